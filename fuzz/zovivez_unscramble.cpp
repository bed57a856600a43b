// Zovivez -r: the input is the text given for a zovivezed UserPassword,
// read as the program reads it (trimmed, then decoded and unscrambled).
// Any text ends in one of the program's answers; a password that comes back
// fits the buffer, and scrambled again it must come back the same, or be
// refused by the scrambling.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "scramble.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  trim_left(trim_right(text));
  if (is_blank(text)) return 0;

  std::string password = "unchanged";
  const scramble_status status = recover_password(text, password);
  fuzz_require(status == scramble_status::done || status == scramble_status::not_hex ||
                   status == scramble_status::too_long,
               "recover_password answers done, not_hex or too_long", text);
  if (status != scramble_status::done) {
    fuzz_require(password.empty(), "a refused text gives no password", text);
    return 0;
  }
  fuzz_require(password.size() <= scramble_text_limit, "the password fits the buffer", text);
  std::string trimmed = password;
  trim_left(trim_right(trimmed));
  fuzz_require(trimmed == password, "the password comes back trimmed", password);
  if (password.empty()) return 0;

  std::string hex;
  if (zovivez_password(password, hex) != scramble_status::done) {
    fuzz_require(hex.empty(), "a refused password gives no text", password);
    return 0;
  }
  std::string back;
  fuzz_require(recover_password(hex, back) == scramble_status::done && back == password,
               "a zovivezed password comes back the same", password);
  return 0;
}
