#include "trustee_to_csv.h"

#include <filesystem>
#include <string>

#include "console.h"
#include "csv_line.h"
#include "dos_file.h"
#include "text.h"

namespace {

constexpr const char* input_name = "TRUSTEE.DAT";
constexpr const char* output_name = "TRUSTEE.CSV";

// The steps of the character that turns after the processing line.
constexpr const char* spinner_steps[8] = {"\b/", "\b-", "\b\\", "\b|", "\b/", "\b-", "\b\\", "\b|"};

struct conversion {
  line_reader input;
  dos_text_file output;
  long line_number = 0;  // physical lines read so far
  long records_written = 0;
  int spinner_position = 0;
  bool refusal_shown = false;  // the spinner then stands alone on its own line
};

// Reads the next physical line, trimmed. False when the read found nothing.
bool read_line(conversion& run, std::string& text) {
  line_reader::line line;
  if (!run.input.read(line)) {
    text.clear();
    return false;
  }
  ++run.line_number;
  text = std::move(line.text);
  trim(text);
  return true;
}

// Writes the next spinner step: one per line read outside records.
void turn_spinner(conversion& run) {
  plain_write(spinner_steps[run.spinner_position]);
  run.spinner_position = (run.spinner_position + 1) % 8;
}

// The text after a record line's three-character prefix, trimmed.
std::string after_prefix(std::string text) {
  shift_left(text, 3);
  return trim(text);
}

// A trimmed line outside records that is passed over without a look.
bool is_comment(const std::string& text) {
  return is_blank(text) || text[0] == '#' || text[0] == ';';
}

// One line for a record that is not converted. The first one leaves the
// processing line; later ones take the place of the spinner character, which
// then stands alone at the start of its line.
void refuse(conversion& run, long marker_line, const char* field) {
  plain_printf("%sRecord at line %ld refused: %s longer than %d characters.\n",
               run.refusal_shown ? "\b" : "\n", marker_line, field, longest_csv_field);
  run.refusal_shown = true;
}

// The name of the first field longer than its limit, or null.
const char* overlong_field(const std::string& path, const std::string& trustee,
                           const std::string& rights) {
  const size_t limit = longest_csv_field;
  if (path.size() > limit) return "path";
  if (trustee.size() > limit) return "trustee name";
  if (rights.size() > limit) return "rights text";
  return nullptr;
}

// Reads the three lines after a marker and writes the record's CSV line.
// False when the end of the file has been reached.
bool convert_record(conversion& run, long marker_line) {
  std::string item, trustee, rights;
  // A record cut short by the end of the file is not converted.
  if (!read_line(run, item) || !read_line(run, trustee) || !read_line(run, rights)) return false;
  char kind = item.size() > 1 && (item[1] == 'F' || item[1] == 'f') ? 'F' : 'D';
  std::string path = after_prefix(std::move(item));
  std::string name = after_prefix(std::move(trustee));
  std::string rights_text = after_prefix(std::move(rights));
  if (const char* field = overlong_field(path, name, rights_text)) {
    refuse(run, marker_line, field);
  } else {
    if (rights_text.size() > 10) rights_text.resize(10);
    run.output.write(csv_line(kind, path, name, rights_text));
    ++run.records_written;
  }
  return !run.input.at_end();
}

void convert_lines(conversion& run) {
  std::string text;
  for (;;) {
    bool found = read_line(run, text);
    turn_spinner(run);
    // A last line without a line end is not examined.
    if (!found || run.input.at_end()) return;
    if (is_comment(text)) continue;
    if (after_prefix(text) != "[Data]") continue;
    if (!convert_record(run, run.line_number)) return;
  }
}

}  // namespace

int convert_trustee_file() {
  clear_screen();
  plain_write("Quorvel-2-CSV v1.0 (990501)\n");
  plain_write("(Reformats TRUSTEE.DAT file to CSV format)\n");

  conversion run;
  // A directory opens like a file here but cannot be read as one.
  std::error_code error;
  if (std::filesystem::is_directory(input_name, error) || !run.input.open(input_name)) {
    plain_printf("Error opening [%s] for input.\n", input_name);
    return 1;
  }
  if (!run.output.open(output_name, dos_text_file::mode::create)) {
    plain_printf("Error opening [%s] for output.\n", output_name);
    return 1;
  }

  plain_printf("Processing %s:  ", input_name);
  convert_lines(run);
  run.input.close();
  run.output.close();
  if (run.output.failed()) {
    plain_printf("\bfailed.\nError writing [%s].\n", output_name);
    return 1;
  }

  plain_printf("\bdone.\nNumber of trustee assignment records processed = %ld\n",
               run.records_written);
  plain_printf("(Output file is %s)\n", output_name);
  return 0;
}
