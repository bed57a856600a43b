// Fuzz target: TRUSTEE.DAT and OWNER.IRM bytes through QVCHECK's
// comparison with the demo network, with the input's settings and fault
// (pass_fuzz_world.h), and the summary and verdict after it. After the
// settings, two bytes (low byte first) give the length of the TRUSTEE.DAT
// part; the rest is OWNER.IRM.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "migration_map.h"
#include "pass_fuzz_world.h"
#include "run_control.h"
#include "run_state.h"
#include "session.h"

namespace {

// Runs one comparison on the files already written. current_check points into run, so it is
// cleared before run is freed on return.
void check_once(const pass_fuzz::input_settings& settings) {
  const auto run = std::make_unique<check_run>();
  current_check = run.get();
  check_options& options = run->options;
  options.server_name = settings.server_name;
  options.bindery_mode = settings.bindery_mode;
  options.back_to_3x = settings.back_to_3x;
  options.report_on = false;
  options.debug_flag = settings.debug_flag;
  options.process_owner = settings.process_owner;
  options.process_irm = settings.process_irm;
  // Leaving trustees out counts only when owners or rights masks are processed; alone, the setting
  // is dropped.
  options.no_trustee = settings.no_trustee && (options.process_owner || options.process_irm);
  options.verbose = settings.verbose;
  options.extras = settings.extras;
  options.trustee_file_name = pass_fuzz::world_path("TRUSTEE.DAT");
  options.owner_irm_file_name = pass_fuzz::world_path("OWNER.IRM");

  if (settings.use_map) {
    options.map_file_name = pass_fuzz::world_path(pass_fuzz::map_file_name);
    // The map belongs to the world and not to the input, so a refusal means the setup is broken
    // and is no finding.
    if (!read_map_file(options.map_file_name, run->map).empty())
      pass_fuzz::world_failed("the world's migration map is refused");
  }
  // Each step runs only if the one before it went on. An input that stops early is an ordinary
  // result and still reaches the cleanup below.
  if (session_init_client(nw_access::read).how == session_end::go_on &&
      session_set_up(run->session, session_flavour::checker, options.server_name,
                     options.bindery_mode, options.debug_flag)
              .how == session_end::go_on &&
      open_data_files(*run) && compare_data_set(*run)) {
    // The summary and exit code are worked out only to run their code on this input's tally; their
    // values are dropped.
    const std::string summary = run->tally.summary_text(
        run->compared, options.extras, options.map_file_name.empty() ? nullptr : &run->map);
    (void)summary;
    (void)run->tally.exit_code(run->compared, options.extras);
  }
  session_release(run->session);
  run->trustee_file.file.close();
  run->owner_irm_file.file.close();
  current_check = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const pass_fuzz::input_settings settings = pass_fuzz::read_settings(data, size);
  // Kept at or below size, so that size - at cannot wrap round further down.
  std::size_t at = size < pass_fuzz::settings_size ? size : pass_fuzz::settings_size;
  std::size_t trustee_size = 0;
  // Bytes 05 01 give 5 + 256 = 261. With fewer than two bytes left the length stays 0, and a
  // single leftover byte goes to OWNER.IRM.
  if (size >= at + 2) {
    trustee_size = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
    at += 2;
  }
  // A length beyond the input takes what is left: 261 with 10 bytes remaining becomes 10, and
  // OWNER.IRM is empty.
  if (trustee_size > size - at) trustee_size = size - at;
  const char* const bytes = reinterpret_cast<const char*>(data) + at;
  pass_fuzz::begin_input(settings);
  pass_fuzz::write_data_file(pass_fuzz::world_path("TRUSTEE.DAT"), {bytes, trustee_size});
  pass_fuzz::write_data_file(pass_fuzz::world_path("OWNER.IRM"),
                             {bytes + trustee_size, size - at - trustee_size});
  check_once(settings);
  pass_fuzz::end_input();
  return 0;
}
