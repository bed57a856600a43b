// Fuzz target: TRUSTEE.DAT bytes through QVLOAD's trustee pass, applied to
// the demo network with the input's settings and fault (pass_fuzz_world.h),
// and the run summary after it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pass_fuzz_world.h"
#include "restore_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const pass_fuzz::input_settings settings = pass_fuzz::read_settings(data, size);
  const std::size_t skip = size < pass_fuzz::settings_size ? size : pass_fuzz::settings_size;
  pass_fuzz::begin_input(settings);
  pass_fuzz::write_data_file(pass_fuzz::world_path("TRUSTEE.DAT"),
                             {reinterpret_cast<const char*>(data) + skip, size - skip});
  pass_fuzz::restore_once(settings, true, false);
  pass_fuzz::end_input();
  return 0;
}
