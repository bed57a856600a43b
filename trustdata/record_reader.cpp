#include "record_reader.h"

#include "text.h"

bool read_data_line(data_file_reader& reader, std::string& text) {
  line_reader::line line;
  if (!reader.file.read(line)) {
    text.clear();
    return false;
  }
  text = std::move(line.text);
  trim_left(text);
  trim_right(text);
  ++reader.line_number;
  if (reader.echo) reader.echo(reader.line_number, text);
  return true;
}

bool is_skipped_line(std::string_view trimmed) {
  if (is_blank(trimmed)) return true;
  return trimmed.front() == '#' || trimmed.front() == ';';
}

bool is_record_marker(std::string_view trimmed) {
  return record_field(trimmed) == "[Data]";
}

std::string record_field(std::string_view line) {
  // Dropping the three characters with shift_left keeps the length with
  // trailing blanks; the trim takes them off again.
  std::string field(line);
  shift_left(field, 3);
  trim_left(field);
  trim_right(field);
  return field;
}

char record_kind(std::string_view line) {
  return line.size() >= 2 ? line[1] : '\0';
}

std::string rights_text(std::string_view line) {
  std::string field = record_field(line);
  if (field.size() > 10) field.resize(10);
  return field;
}

bool field_too_long(std::string_view field) {
  return field.size() > record_field_limit;
}
