#include "batch_file.h"

#include <string>

void write_batch_path_piece(dos_text_file& file, std::string_view pathname) {
  std::string text;
  text.reserve(9 + pathname.size());
  text += "lrights ";
  text += pathname;
  text += ' ';
  file.write(text);
}

void write_batch_rights_piece(dos_text_file& file, rights_mask rights,
                              std::string_view canonical_name) {
  std::string text = format_rights_spaced(rights);
  text.reserve(text.size() + 9 + canonical_name.size());
  text += " /name=.";
  text += canonical_name;
  text += '\n';
  file.write(text);
}
