// The conversion run of Quorvel-2-CSV: reads the trustee records of
// TRUSTEE.DAT in the current directory and writes one TRUSTEE.CSV line per
// record, with the banner, the spinner and the summary on plain standard
// output.
//
// Each physical line is one line, whatever its length, so a long path line
// can never turn into further lines that shift the fields of the records
// after it; at most 64 KiB of a line is held. A record is refused with one
// console line and not converted when one of its lines is longer than that,
// holds a NUL byte, or its path, trustee name or rights text is longer than
// its field (255 characters); a longer comment line is passed over.
#pragma once

// Runs the whole conversion. Returns the exit code: 0 after a complete run,
// 1 when TRUSTEE.DAT cannot be opened or read to its end (no TRUSTEE.CSV is
// left then) or TRUSTEE.CSV cannot be created or written.
int convert_trustee_file();
