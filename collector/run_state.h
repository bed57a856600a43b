// The collector's run state: its settings, the data set, the counters, the
// item of the walk being handled, the shared name buffers, the session and
// the open output files. main owns the one instance; the ESC handler and
// end_run reach it through current_run, so an abort can always write the
// trailers into the files that are open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "colour.h"
#include "dos_file.h"
#include "rights.h"
#include "session.h"

// Field limits, in characters (the fields hold one byte more for the
// terminator): an argument longer than its field is refused.
constexpr std::size_t server_name_limit = 57;
constexpr std::size_t volume_limit = 255;
constexpr std::size_t set_path_limit = 255;
constexpr std::size_t search_name_limit = 256;
constexpr std::size_t start_path_limit = 255;
// The walk's paths: an item path within 255 characters (a directory is
// entered only when its path plus "*.*" fits the client's 255 too), a
// long-name path within 511.
constexpr std::size_t item_path_limit = 255;
constexpr std::size_t long_path_limit = 511;

constexpr std::string_view report_file_name = "QVSAVE.RPT";
constexpr std::string_view no_server_marker = "**";

struct run_options {
  std::string server_name{no_server_marker};  // upper case
  std::string SearchName;                     // canonical in NDS mode (set up by the run)
  bool debug_flag = false;
  bool bindery_mode = false;
  bool long_names = false;
  bool report_on = false;
  bool append_report = false;
  bool save_irm = false;
  bool save_ownership = false;
  bool batch_on = false;
  bool no_trustee_scan = false;
  bool scan_dirs = true;
  bool scan_files = true;
  bool zap_mode = false;
  bool search_mode = false;
};

// One entry of the data set table; the collector fills and scans entry 1.
struct data_set_entry {
  std::string volume = "SYS:";
  std::string path = "PUBLIC";
};
constexpr int data_set_count = 10;

// Signed 32-bit, as the summary prints them.
struct run_counters {
  int32_t dirs_scanned = 0;
  int32_t files_scanned = 0;
  int32_t progress_files = 0;
  int32_t dirs_with_trustees = 0;
  int32_t files_with_trustees = 0;
  int32_t dir_assignments = 0;
  int32_t file_assignments = 0;
  int32_t dir_scan_errors = 0;
  int32_t file_scan_errors = 0;
  int32_t object_assignments = 0;
  int32_t assignments_cleared = 0;
  int32_t clear_errors = 0;
  int32_t owner_irm_dir_errors = 0;
  int32_t owner_irm_file_errors = 0;
};

// The item of the walk being handled, shared by the two scans.
struct item_state {
  bool item_is_directory = true;
  std::string item_path;         // directory with trailing backslash, or dir + file name
  std::string long_path_buffer;  // with -l, the long form of the item's path
  std::string pathname;          // the item's path as the output files show it
  // pathname and long_path_buffer are worked out once per item (see
  // item_pathname); a walk step clears pathname_ready when it starts a new
  // item.
  bool pathname_ready = false;
  int long_path_result = 0;  // what long_path returned for the item (with -l)
  bool scan_in_progress = false;
};

// The names of the entry in hand, overwritten for every trustee and owner.
struct name_buffers {
  std::string objectName;
  std::string CanonName;
  object_type type = 0;  // left as it was when a bindery lookup fails
};

// The run's output files, by what they hold.
enum class output_kind { trustee, report, owner_irm, batch };
constexpr std::size_t output_kind_count = 4;

struct output_streams {
  dos_text_file TrusteeFile;
  dos_text_file ReportFile;
  dos_text_file OwnerIRMFile;
  dos_text_file BatchFile;
  // Until the run ends each file is written under a temporary name of its
  // own (see output_files.h), by output_kind; empty for a file that is not
  // open or is written in place (the report with -a).
  std::array<std::string, output_kind_count> temporary_names;
  bool settled = false;  // the files are moved into place or dropped: nothing left to do
};

// The plain-mode throttle of the progress line, and the counts of the last
// item that was handled whole.
struct progress_state {
  long last_written_ms = -1;  // -1: no progress line written yet (plain output)
  bool line_shown = false;    // a progress line stands on the console
  int32_t written_dirs = 0;   // the counts the last line written showed
  int32_t written_files = 0;
  int32_t completed_dirs = 0;
  int32_t completed_files = 0;
};

struct collector_run {
  run_options options;
  std::array<data_set_entry, data_set_count> data_sets;
  int set_number = 1;
  std::string start_path;  // volume and path of the set, upper case
  run_counters counters;
  item_state item;
  name_buffers names;
  session_state session;
  output_streams streams;
  progress_state progress;
  int16_t paging_line_count = 0;
  int16_t paging_enabled = 1;
};

// The run main owns; set before anything can end the run.
extern collector_run* current_run;

// Console output of the run: page_print with the run's pager.
void show(collector_run& run, std::string_view text, int colour);

// A report line, when the report is on.
void report(collector_run& run, std::string_view text);

// Prints a completion code as the messages do: "0x%x" of the 32-bit value
// and "%d" of the signed one.
inline unsigned code_hex(int32_t code) {
  return static_cast<uint32_t>(code);
}

// An object ID as debug and error lines print it: the signed reading of its
// little-endian value.
long id_signed(const object_id& id);
