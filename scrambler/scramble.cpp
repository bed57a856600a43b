// The columnar transposition of UserPassword, both directions, and its
// hexadecimal text form.
#include "scramble.h"

#include <algorithm>

#include "text.h"

namespace {

// Value of one hexadecimal digit, or -1 when the character is not one.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Why the way back would not give back the password whose scrambled text
// this is. It trims the text and pads it with blanks to whole rows: when the
// trim leaves fewer rows than the grid has, every character comes back in
// another place; otherwise only the whitespace trimmed off changes, a tab or
// another control character there becoming a blank.
scramble_status why_not_read_back(std::string scrambled, std::size_t password_length) {
  const std::size_t c = static_cast<std::size_t>(scramble_columns);
  const std::size_t rows = (password_length + c - 1) / c;
  trim_right(scrambled);
  const std::size_t rows_back = (scrambled.size() + c - 1) / c;
  return rows_back < rows ? scramble_status::unreadable : scramble_status::control_character;
}

}  // namespace

scramble_status scramble_text(std::string_view password, std::string& scrambled, int columns) {
  scrambled.clear();
  const std::size_t n = password.size();
  const std::size_t c = static_cast<std::size_t>(columns);
  if (n + c > scramble_text_limit) return scramble_status::too_long;

  // The buffer starts as all '!' so that every place the password does not
  // reach can be told apart and blanked afterwards.
  std::string buffer(scramble_text_limit, '!');
  const std::size_t rows = (n + c - 1) / c;
  for (std::size_t j = 0; j < n; ++j) buffer[(j % c) * rows + j / c] = password[j];
  buffer.resize(n + c);
  // A '!' typed in the password cannot be told from an unfilled place, so it
  // is blanked as well.
  std::replace(buffer.begin(), buffer.end(), '!', ' ');
  scrambled = std::move(buffer);
  return scramble_status::done;
}

scramble_status unscramble_text(std::string_view scrambled, std::string& password, int columns) {
  password.clear();
  const std::size_t c = static_cast<std::size_t>(columns);
  const std::size_t k = (scrambled.size() + c - 1) / c * c;
  if (k > scramble_text_limit) return scramble_status::too_long;

  std::string text(scrambled);
  text.resize(k, ' ');
  std::string buffer(k, ' ');
  const std::size_t rows = k / c;
  for (std::size_t i = 0; i < k; ++i) buffer[(i % rows) * c + i / rows] = text[i];
  password = std::move(buffer);
  return scramble_status::done;
}

std::string hex_form(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(text.size() * 2);
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    hex.push_back(digits[byte >> 4]);
    hex.push_back(digits[byte & 0x0F]);
  }
  return hex;
}

scramble_status decode_hex(std::string_view hex, std::string& bytes) {
  bytes.clear();
  if (std::any_of(hex.begin(), hex.end(), [](char ch) { return hex_digit_value(ch) < 0; }))
    return scramble_status::not_hex;

  std::string decoded;
  decoded.reserve(hex.size() / 2 + 1);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int value = hex_digit_value(hex[i]);
    if (i + 1 < hex.size()) value = value * 16 + hex_digit_value(hex[i + 1]);
    // The scrambled text is a C string: a zero byte ends it.
    if (value == 0) break;
    decoded.push_back(static_cast<char>(value));
  }
  bytes = std::move(decoded);
  return scramble_status::done;
}

scramble_status zovivez_password(std::string_view password, std::string& hex) {
  hex.clear();
  std::string scrambled;
  const scramble_status status = scramble_text(password, scrambled);
  if (status != scramble_status::done) return status;
  if (password.find('!') != std::string_view::npos) return scramble_status::exclamation;
  std::string text = hex_form(scrambled);

  // The way back must give the password itself; without a '!' only the
  // whitespace at the end of the grid can make it read another one.
  std::string recovered;
  if (recover_password(text, recovered) != scramble_status::done || recovered != password)
    return why_not_read_back(scrambled, password.size());
  hex = std::move(text);
  return scramble_status::done;
}

scramble_status recover_password(std::string_view hex, std::string& password) {
  password.clear();
  std::string scrambled;
  scramble_status status = decode_hex(hex, scrambled);
  if (status != scramble_status::done) return status;
  // The trims take away the blanks the scrambling added after the grid.
  trim_left(trim_right(scrambled));
  std::string result;
  status = unscramble_text(scrambled, result);
  if (status != scramble_status::done) return status;
  trim_left(trim_right(result));
  password = std::move(result);
  return scramble_status::done;
}
