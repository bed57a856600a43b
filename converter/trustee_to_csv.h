// The conversion run of Quorvel-2-CSV: reads the trustee records of
// TRUSTEE.DAT in the current directory and writes one TRUSTEE.CSV line per
// record, with the banner, the spinner and the summary on plain standard
// output.
//
// Lines are read whole, whatever their length, so a long path line can never
// turn into further lines that shift the fields of the records after it; a
// record whose path, trustee name or rights text is longer than its field
// (255 characters) is refused with one console line and not converted.
#pragma once

// Runs the whole conversion. Returns the exit code: 0 after a complete run,
// 1 when TRUSTEE.DAT cannot be read or TRUSTEE.CSV cannot be created or
// written.
int convert_trustee_file();
