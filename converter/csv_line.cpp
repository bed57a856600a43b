#include "csv_line.h"

namespace {

// Appends the separator and the field, quoted when the field needs it.
void append_field(std::string& line, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += ", ";
    line += text;
    return;
  }
  line += ",\" ";
  for (char c : text) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace

std::string csv_line(char kind, std::string_view path, std::string_view trustee,
                     std::string_view rights) {
  std::string line(1, kind);
  append_field(line, path);
  append_field(line, trustee);
  append_field(line, rights);
  line += "\r\n";
  return line;
}
