// Input field templates with keys: the input is a template, a NUL byte, and
// the keys typed into the field (as scripted keys: a NUL byte takes the next
// byte as an extended key's scan code). Every template and key sequence
// must end (the keys run out into Enters), with 0, 1 or 2, and the result
// empty after 1 and 2.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console.h"
#include "fuzz_support.h"
#include "keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string template_text = input.substr(0, split);
  const std::string keys = split == std::string::npos ? std::string() : input.substr(split + 1);

  std::string shown;
  console_reset();
  console_capture(&shown);
  keyboard_use_script(keys);
  std::string result = "stale";
  const int code = input_field(result, template_text.c_str());
  console_capture(nullptr);
  fuzz_require(code == 0 || code == 1 || code == 2, "input_field returns 0, 1 or 2");
  if (code != 0) fuzz_require(result.empty(), "no result after ESC or a template error", result);
  fuzz_require(result.find('\0') == std::string::npos, "no NUL in a result", result);
  return 0;
}
