// TRUSTEE.DAT, the collector's main product: the writers of its header, its
// records, the -t box and its two trailers, and the counted texts that the
// trailers share with OWNER.IRM and the collector's run summary.
//
// The writers take what they print as arguments (names, flags, counts); they
// know nothing of the collector's run state. Every "\n" they write reaches
// the disk as CR LF through dos_text_file, and none of them flushes; a
// failed write is remembered there (failed()), for the caller to check.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos_file.h"
#include "rights.h"

constexpr std::string_view trustee_file_name = "TRUSTEE.DAT";
constexpr std::string_view collector_program_name = "QVSAVE";
constexpr std::string_view collector_version_text = "Version 3.12";

// What the headers of a collector run's files (TRUSTEE.DAT, OWNER.IRM and
// the collector's report) say about the run.
struct run_header_fields {
  std::string_view server_name;
  std::string_view date;  // date_text()
  std::string_view time;  // time_text(1)
  bool bindery_mode = false;
  bool long_names = false;
  bool scan_dirs = true;
  bool scan_files = true;
};

// The lines every one of those headers begins with: "# QVSAVE Version 3.12",
// the file's name with the date and time of the run, the source server, and
// the mode keyword "[S]NDS_Mode" or "[S]Bindery_Mode".
void write_header_opening(dos_text_file& file, std::string_view file_name,
                          const run_header_fields& fields);

// "# Directories were scanned." and "# Files were scanned.", each as its
// "# NOTE: No ... were scanned." when that scan is off.
void write_scan_notes(dos_text_file& file, const run_header_fields& fields);

// The first four lines of the banner that says the assignments below were
// removed (ZAP mode); TRUSTEE.DAT and the report end it differently.
extern const std::array<std::string_view, 4> cleared_banner_lines;

// What the header of TRUSTEE.DAT describes.
struct trustee_header_fields : run_header_fields {
  std::string_view volume;      // the data set's volume, always ending in ':'
  std::string_view start_path;  // volume and -p path, upper case (SYS:PUBLIC)
  bool zap_mode = false;        // adds the cleared-trustee banner
};

// The header (and, in ZAP mode, the banner announcing that the assignments
// below were removed). Called once, right after the file is created.
void write_trustee_header(dos_text_file& file, const trustee_header_fields& fields);

// The end of the sample entry and the do-not-edit box that close the headers
// of TRUSTEE.DAT and OWNER.IRM.
void write_sample_closing(dos_text_file& file);

// One record: marker, "[D]" or "[F]" path line, trustee line ("[?]" and the
// canonical name in NDS mode, the bindery kind letter and name otherwise),
// the bracketed rights and the record's empty line.
void write_trustee_record(dos_text_file& file, char item_kind, std::string_view pathname,
                          char trustee_kind, std::string_view stored_name, rights_mask rights);

// The six lines a -t run writes in place of records; each begins with a blank
// (the first with an empty line) so readers see comments. The collector's run
// summary shows the same lines on the console and in the report.
extern const std::array<std::string_view, 6> no_scan_box_lines;

// The counters of a finished walk that the trailers print (signed 32-bit).
struct run_totals {
  int32_t dirs_scanned = 0;
  int32_t dirs_with_trustees = 0;
  int32_t dir_assignments = 0;
  int32_t files_scanned = 0;
  int32_t files_with_trustees = 0;
  int32_t file_assignments = 0;
  int32_t assignments_cleared = 0;
};

// The trailer at the normal end of a run; its last line, the cleared count,
// only in ZAP mode.
void write_trustee_trailer(dos_text_file& file, const run_totals& totals, bool zap_mode);

// The comment that ends TRUSTEE.DAT and OWNER.IRM when a walk is aborted:
// two empty lines, the notice, one empty line.
void write_data_abort_trailer(dos_text_file& file);

// The counted texts. Their plural rules differ on purpose: a count of 0 takes
// the plural in the two "scanned" texts and the singular everywhere else.
//   "Total of %ld director%s scanned."          y when exactly 1, else ies
//   "Total of %ld file%s scanned."              "" when exactly 1, else s
//   "-- %ld director%s trustee assignment."     "y has" below 2, else "ies have"
//   "-- %ld file%s trustee assignment."         " has" below 2, else "s have"
std::string directories_scanned_text(int32_t count);
std::string files_scanned_text(int32_t count);
std::string directories_with_trustees_text(int32_t count);
std::string files_with_trustees_text(int32_t count);
// The ending of every "assignment%s" and "error%s": "s" above 1, else "".
const char* plural_s(int32_t count);
