/*
 * Turns the parts of an owner and IRM record into text for dos_text_file. The writers keep no
 * state between calls, so nothing here checks their order or compares a record's lines with the
 * [O] and [I] lines of the header. The caller has to keep both in step for the whole run.
 */
#include "owner_irm_file.h"

#include <string>

void write_owner_irm_header(dos_text_file& file, const owner_irm_header_fields& f) {
  write_header_opening(file, owner_irm_file_name, f);
  file.write("#\n\n");
  write_scan_notes(file, f);
  file.write("#\n\n");
  if (f.save_ownership) file.write("[O]Ownership\n");
  if (f.save_irm) file.write("[I]IRM\n");
  if (f.long_names) file.write("[L]EnableLongNameSupport\n");
  file.write("\n");
  file.write("#    --- Sample entry; do not use ---\n");
  // The sample lines start with '#', so is_skipped_line passes over them and the sample marker
  // isn't taken for a record.
  file.write("#***[Data]\n");
  file.write("#[x]file_or_directory_name [x=F or D]\n");
  file.write("#***[........]             [IRM rights]\n");
  file.write(f.bindery_mode ? "#[?]Bindery_object_name\n" : "#[?]NDS_object_name\n");
  write_sample_closing(file);
}

void write_owner_irm_record_start(dos_text_file& file, char item_kind, std::string_view pathname) {
  std::string text;
  text.reserve(16 + pathname.size());
  // The three stars fill the places that record_field drops, which leaves exactly "[Data]" for
  // is_record_marker.
  text += "***[Data]\n[";
  text += item_kind;
  text += ']';
  text += pathname;
  text += '\n';
  file.write(text);
}

void write_owner_irm_comment(dos_text_file& file, std::string_view label, std::string_view text) {
  file.write("; [");
  file.write(label);
  file.write("] ");
  file.write(text);
}

void write_owner_irm_no_owner_comment(dos_text_file& file) {
  file.write("; No owner info: N/A reported! Owner set to [Unknown].\n");
}

void write_owner_irm_owner(dos_text_file& file, char kind, std::string_view stored_name) {
  std::string text;
  // The 4 is exact: two brackets, the kind letter and the line feed.
  text.reserve(4 + stored_name.size());
  text += '[';
  text += kind;
  text += ']';
  text += stored_name;
  text += '\n';
  file.write(text);
}

void write_owner_irm_irm(dos_text_file& file, rights_mask irm) {
  std::string text = "***[";
  text += format_rights(irm);
  text += "]\n";
  file.write(text);
}

void write_owner_irm_unreadable(dos_text_file& file, bool save_ownership, bool save_irm) {
  if (save_ownership) file.write("[?][Unknown]\n");
  // Eight question marks keep the width of a real mask; with the brackets that is ten characters,
  // the length rights_text keeps.
  if (save_irm) file.write("***[????????]\n");
}

void write_owner_irm_record_end(dos_text_file& file) {
  file.write("\n");
}

void write_owner_irm_trailer(dos_text_file& file, int32_t dirs_scanned, int32_t dir_errors,
                             int32_t files_scanned, int32_t file_errors) {
  // The counts are cast to long for the %ld formats below because int32_t may be a different type.
  // These text lines start with '#', so a reader skips them like the header's comments.
  file.printf("\n# %s\n", directories_scanned_text(dirs_scanned).c_str());
  file.printf("#      -- %ld error%s encountered.\n", static_cast<long>(dir_errors),
              plural_s(dir_errors));
  file.printf("# %s\n", files_scanned_text(files_scanned).c_str());
  file.printf("#      -- %ld error%s encountered.\n", static_cast<long>(file_errors),
              plural_s(file_errors));
  file.write("\n#                            ");
  file.write("*** End of Report ***\n");
}
