// The option scanner: the input is an option string and an argument vector,
// the parts separated by NUL bytes (the first part the option string, the
// rest the elements, the first of them the program name). Any vector must
// end the scan within a few calls per element, return only letters of the
// option string, '?' or -1, and give arguments that point into the vector.
#include "options.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  const std::string option_string = parts.front();
  std::vector<char*> argv;
  for (size_t i = 1; i < parts.size(); ++i) argv.push_back(parts[i].data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  // The messages go to fd 2, which libFuzzer also writes to: only short
  // vectors print them, enough to run that code.
  option_errors = argc < 4 ? 1 : 0;
  // A refused option text is told on plain standard output.
  std::string shown;
  console_capture(&shown);
  option_index = 0;
  const size_t letters = [&] {
    size_t count = 0;
    for (size_t i = 1; i < parts.size(); ++i) count += parts[i].size();
    return count;
  }();
  size_t calls = 0;
  for (;;) {
    const int16_t letter = scan_option(argc, argv.data(), option_string.c_str());
    ++calls;
    fuzz_require(calls <= letters + parts.size() + 2, "the scan ends");
    if (letter == -1) break;
    fuzz_require(letter == '?' || (letter > 0 && letter < 256 && letter != ':' &&
                                   std::strchr(option_string.c_str(), letter) != nullptr),
                 "a letter of the option string or '?'", option_string);
    fuzz_require(option_index >= 0 && option_index <= argc + 1, "the index stays in the vector");
    if (option_argument != nullptr) {
      bool inside = false;
      for (int i = 0; i < argc && !inside; ++i) {
        const char* element = argv[static_cast<size_t>(i)];
        inside = option_argument >= element && option_argument <= element + std::strlen(element);
      }
      fuzz_require(inside, "an argument points into the vector");
      std::string text;
      const bool converted = option_text_to_cp437(option_argument, static_cast<char>(letter), text);
      fuzz_require(converted || text.empty(), "a refused text is left empty");
    }
  }
  // A further call after the end must not read past the vector either
  // (after "--" it may go on with the next element: that is the rule).
  scan_option(argc, argv.data(), option_string.c_str());
  console_capture(nullptr);
  return 0;
}
