// The conversion run of Quorvel-2-CSV: reads the trustee records of
// TRUSTEE.DAT in the current directory and writes one TRUSTEE.CSV line per
// record, with the banner, the spinner and the summary on plain standard
// output.
#pragma once

// The longest path, trustee name or rights text a record may carry; a record
// with a longer one is refused with one console line and not converted.
constexpr int longest_csv_field = 255;

// Runs the whole conversion. Returns the exit code: 0 after a complete run,
// 1 when TRUSTEE.DAT cannot be read or TRUSTEE.CSV cannot be created or
// written.
int convert_trustee_file();
