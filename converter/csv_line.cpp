#include "csv_line.h"

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string csv_line(char kind, std::string_view path, std::string_view trustee,
                     std::string_view rights) {
  std::string line(1, kind);
  line += ", ";
  line += csv_field(path);
  line += ", ";
  line += csv_field(trustee);
  line += ", ";
  line += csv_field(rights);
  line += "\r\n";
  return line;
}
