/*
 * Builds one lrights command line in two writes: the path piece leaves the line open and the
 * rights piece ends it, so they must be called in that order.
 */
#include "batch_file.h"

#include <string>

std::string batch_argument(std::string_view text) {
  if (text.find_first_of(" \t&|<>^()%!\"") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '%') out += c;
    out += c;
  }
  out += '"';
  return out;
}

void write_batch_path_piece(dos_text_file& file, std::string_view pathname) {
  std::string text;
  // 11 covers "lrights ", the blank after the path and two quotes; doubled characters can still
  // make the string grow.
  text.reserve(11 + pathname.size());
  text += "lrights ";
  text += batch_argument(pathname);
  text += ' ';
  file.write(text);
}

void write_batch_rights_piece(dos_text_file& file, rights_mask rights,
                              std::string_view canonical_name) {
  std::string text = format_rights_spaced(rights);
  text.reserve(text.size() + 9 + canonical_name.size());
  text += " /name=.";
  text += batch_argument(canonical_name);
  text += '\n';
  file.write(text);
}
