// Fuzz target: OWNER.IRM bytes through QVLOAD's owner and IRM pass (-o, -i
// or both, as the settings choose; both when they choose neither), applied
// to the demo network with the input's settings and fault
// (pass_fuzz_world.h), and the run summary after it.
#include <cstddef>
#include <cstdint>

#include "pass_fuzz_world.h"
#include "restore_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  pass_fuzz::input_settings settings = pass_fuzz::read_settings(data, size);
  if (!settings.process_owner && !settings.process_irm)
    settings.process_owner = settings.process_irm = true;
  const std::size_t skip = size < pass_fuzz::settings_size ? size : pass_fuzz::settings_size;
  pass_fuzz::begin_input(settings);
  pass_fuzz::write_data_file(pass_fuzz::world_path("OWNER.IRM"),
                             {reinterpret_cast<const char*>(data) + skip, size - skip});
  pass_fuzz::restore_once(settings, false, true);
  pass_fuzz::end_input();
  return 0;
}
