// Value parsers of nwsim's command arguments.
#include "values.h"

#include <charconv>

#include "admin.h"

namespace {

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// Hex digits after "0x" (or "0X"), at most max_digits of them.
bool parse_hex(std::string_view text, size_t max_digits, uint32_t& value) {
  // Three characters are the least, so "0x" alone is refused, and text[0] and text[1] are read
  // only when they exist.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const std::string_view digits = text.substr(2);
  // The digit limit is what keeps the value in range for the caller: 8 digits fill 32 bits, 4
  // digits fill 16. Leading zeros count as digits.
  if (digits.size() > max_digits) return false;
  const char* last = digits.data() + digits.size();
  const auto [end, status] = std::from_chars(digits.data(), last, value, 16);
  // from_chars stops at the first character that is no digit, so end must have reached last:
  // "0x12G" parses as 0x12 but leaves the G and is refused.
  return status == std::errc() && end == last;
}

}  // namespace

bool parse_rights_value(std::string_view text, uint16_t& rights, std::string& error) {
  if (parse_rights_letters(text, rights)) return true;
  error = "bad rights " + quoted(text) + " (use letters of SRWCEMFA, or - for none)";
  return false;
}

bool parse_attributes_value(std::string_view text, uint8_t& attributes, std::string& error) {
  if (parse_attribute_letters(text, attributes)) return true;
  error = "bad attribute list " + quoted(text) + " (use letters of H S R A, as HS or H,S)";
  return false;
}

bool parse_id_value(std::string_view text, uint32_t& id, std::string& error) {
  if (parse_object_id(text, id)) return true;
  error = "bad object ID " + quoted(text) + " (use 0xHHHHHHHH)";
  return false;
}

bool parse_code(std::string_view text, nw_code& code, std::string& error) {
  uint32_t hex = 0;
  if (parse_hex(text, 8, hex)) {
    // The 32 bits are kept and read as signed: 0xFFFFFDA7 is 4294966695, less 4294967296 gives
    // -601, the same code as the decimal form.
    code = static_cast<nw_code>(hex);
  } else {
    int32_t decimal = 0;
    const char* last = text.data() + text.size();
    const auto [end, status] = std::from_chars(text.data(), last, decimal, 10);
    // from_chars takes a leading minus but no plus and skips no blanks. A number beyond 32 signed
    // bits gives an error status, so it is refused, not cut short.
    if (text.empty() || status != std::errc() || end != last) {
      error = "bad code " + quoted(text) + " (use hexadecimal as 0x899C or decimal as -601)";
      return false;
    }
    code = decimal;
  }
  // Tested after both forms have met, so "0", "-0" and "0x0" all get this message.
  if (code == 0) {
    error = "code 0 means success, not a failure";
    return false;
  }
  return true;
}

bool parse_count(std::string_view text, uint32_t& count, std::string& error) {
  const char* last = text.data() + text.size();
  const auto [end, status] = std::from_chars(text.data(), last, count, 10);
  // For an unsigned type from_chars takes no minus, so "-1" fails to parse, while "0" parses and
  // fails the lower bound. With "2x" count already holds 2 when false comes back, so callers may
  // use it only after true.
  if (text.empty() || status != std::errc() || end != last || count < 1) {
    error = "bad count " + quoted(text) + " (use a whole number of 1 or more)";
    return false;
  }
  return true;
}

bool parse_on_off(std::string_view text, bool& on, std::string& error) {
  if (text == "on" || text == "off") {
    on = text == "on";
    return true;
  }
  error = "expected on or off, not " + quoted(text);
  return false;
}

bool parse_bindery_type(std::string_view text, uint16_t& type, std::string& error) {
  uint32_t value = 0;
  if (text == "user") {
    type = 1;
  } else if (text == "group") {
    type = 2;
  } else if (parse_hex(text, 4, value)) {
    // Four hex digits reach at most 0xFFFF, so the cast loses nothing.
    type = static_cast<uint16_t>(value);
  } else {
    error = "bad object type " + quoted(text) + " (use user, group or 0xNNNN)";
    return false;
  }
  return true;
}
