// The world the pass fuzz targets (restore_trustees, restore_owner_irm,
// check_records) run their inputs in: the demo network in a temporary
// folder, put back as it was before every input, with the one fault the
// input arms. The data files and the report are written in that folder,
// by full paths: the current folder is the fuzzer's, whose corpus paths
// may be relative to it.
//
// An input opens with a few bytes of settings (input_settings), then the
// data. Between inputs the client is shut down, the network file is
// written back from the pristine copy held in memory and the fault row is
// added before the target opens the client again: an input never sees what
// an earlier one changed. Console output goes to /dev/null; key waits get the keys the
// settings choose. Single-threaded, like the programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pass_fuzz {

// What the first bytes of an input choose.
struct input_settings {
  bool bindery_mode = false;   // -b
  bool back_to_3x = false;     // -3
  bool report_on = false;      // -r
  bool debug_flag = false;     // -d
  bool process_owner = false;  // -o
  bool process_irm = false;    // -i
  bool verbose = false;        // QVCHECK -v
  bool extras = false;         // QVCHECK -x
  bool no_trustee = false;     // QVCHECK -t (with -o or -i)
  bool use_map = false;        // -m with the world's migration map
  std::string server_name;     // FS1, FS2 or OLD311
  // Keys for the waits: none (the end of scripted input: Enter, ESC to a
  // decision) or a few ordinary keys (a decision goes on).
  std::string keys;
  // The fault to arm, by its operation name; empty for none.
  std::string fault_operation;
  bool fault_of_client = false;  // a client fault, else one of server_name
  int32_t fault_code = 0;
  uint32_t fault_times = 0;  // 0: always
  std::string fault_path_glob;
};

// The number of setting bytes an input opens with.
constexpr std::size_t settings_size = 4;

// Reads the settings from the first settings_size bytes (missing bytes read
// as 0).
input_settings read_settings(const uint8_t* data, std::size_t size);

// Ends the process with why on standard error: the world is broken, and a
// fuzz run on a broken world must not pass silently.
[[noreturn]] void world_failed(const std::string& why);

// Made on first use: the folder, the demo network, the output and keys.
// Aborts the process with a line on standard error when the world cannot
// be made (a fuzz run on a broken machine must not pass silently).
void prepare_world();

// Puts the network back as the demo made it, arms the input's fault and
// sets the console's debug mode and the keys; the target then starts the
// client as its program does.
void begin_input(const input_settings& settings);

// Shuts the client down after the input.
void end_input();

// The world's migration map (names of the demo network renamed, a few of
// its paths moved), for -m.
constexpr const char* map_file_name = "MAP.TXT";

// The full path of name in the world's folder.
std::string world_path(const std::string& name);

// Writes bytes to the file at path (made or emptied first).
void write_data_file(const std::string& path, std::string_view bytes);

}  // namespace pass_fuzz
