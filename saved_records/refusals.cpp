/*
 * Checks on paths, names and lines that a record must pass before use, each giving an empty string
 * to pass or a reason to refuse. The reading code calls them as a record comes in and stops at the
 * first text that is not empty. Line checks look at the reader's state as well as the text, so
 * they must run before another line is read. Nothing here is kept between calls.
 */
#include "refusals.h"

#include "long_paths.h"
#include "text.h"

namespace {

// "%.*s" takes its length as an int, and a string_view need not end in a NUL, so each text is
// printed with its size.
int size_of(std::string_view text) {
  return static_cast<int>(text.size());
}

long line_number(const data_file_reader& reader) {
  return static_cast<long>(reader.line_number);
}

}  // namespace

std::string path_refusal(std::string_view path, bool long_names) {
  // The longer limit needs both conditions: a long-form path read while long names are off is
  // still held to the short field.
  const std::size_t limit =
      long_names && is_long_form(path) ? long_path_field_limit : record_field_limit;
  // A path of exactly the limit passes: with 255, 255 characters go on and 256 are refused.
  if (path.size() > limit) return format_text("path longer than %zu characters", limit);
  if (path.find_first_of("*?") != std::string_view::npos)
    return format_text("wildcard in path [%.*s]", size_of(path), path.data());
  return {};
}

// A rule can lengthen a path that passed path_refusal, so the length is measured again after
// mapping.
std::string mapped_path_refusal(std::string_view path, bool long_names) {
  const std::size_t limit =
      long_names && is_long_form(path) ? long_path_field_limit : record_field_limit;
  if (path.size() > limit) return format_text("mapped path longer than %zu characters", limit);
  return {};
}

std::string name_refusal(std::string_view name, std::string_view what) {
  if (!field_too_long(name)) return {};
  return format_text("%.*s longer than %zu characters", size_of(what), what.data(),
                     record_field_limit);
}

std::string main_loop_refusal(const data_file_reader& reader, std::string_view line) {
  // Tested first, so a line both cut and holding a NUL is reported as too long.
  if (reader.line_cut)
    return format_text("line %ld longer than %zu characters", line_number(reader), data_line_limit);
  if (line.find('\0') != std::string_view::npos)
    return format_text("NUL byte in line %ld", line_number(reader));
  return {};
}

std::string line_refusal(const data_file_reader& reader, std::string_view line,
                         std::string_view what) {
  std::string refusal = main_loop_refusal(reader, line);
  // Being at the end of the file just after a read means this line had no line end. An earlier
  // refusal keeps its text.
  if (refusal.empty() && reader.file.at_end())
    refusal = format_text("%.*s line cut short", size_of(what), what.data());
  return refusal;
}

std::string rights_line_refusal(std::string_view line) {
  if (!rights_line_cut_short(line)) return {};
  return "rights line cut short";
}

std::string file_end_refusal() {
  return "file ends inside the record";
}

std::string marker_refusal(const data_file_reader& reader) {
  return format_text("record marker in line %ld", line_number(reader));
}

std::string skipped_line_refusal(const data_file_reader& reader) {
  return format_text("blank or comment line %ld inside the record", line_number(reader));
}

std::string kind_refusal(const data_file_reader& reader) {
  return format_text("kind letter other than D or F in line %ld", line_number(reader));
}

std::string no_volume_refusal(std::string_view path) {
  return format_text("no volume in path [%.*s]", size_of(path), path.data());
}

std::string ambiguous_path_refusal(std::string_view path) {
  return format_text("ambiguous name in path [%.*s]", size_of(path), path.data());
}

std::string refusal_line(std::string_view reason) {
  return format_text(" *** Record refused: %.*s.\n", size_of(reason), reason.data());
}
