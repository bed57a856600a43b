#include "trustee_to_csv.h"

#include <filesystem>
#include <string>

#include "console.h"
#include "csv_line.h"
#include "record_reader.h"

namespace {

constexpr const char* input_name = "TRUSTEE.DAT";
constexpr const char* output_name = "TRUSTEE.CSV";

// The steps of the character that turns after the processing line.
constexpr const char* spinner_steps[8] = {"\b/", "\b-", "\b\\", "\b|", "\b/", "\b-", "\b\\", "\b|"};

struct conversion {
  data_file_reader input;  // its line_number counts the physical lines read
  dos_text_file output;
  long records_written = 0;
  int spinner_position = 0;
  bool refusal_shown = false;  // the spinner then stands alone on its own line
};

// Writes the next spinner step: one per line read outside records.
void turn_spinner(conversion& run) {
  plain_write(spinner_steps[run.spinner_position]);
  run.spinner_position = (run.spinner_position + 1) % 8;
}

// One line for a record that is not converted, "Record at line N refused:"
// and the reason. The first one leaves the processing line; later ones take
// the place of the spinner character, which then stands alone at the start
// of its line.
void refuse(conversion& run, long marker_line, const std::string& reason) {
  plain_printf("%sRecord at line %ld refused: %s.\n", run.refusal_shown ? "\b" : "\n", marker_line,
               reason.c_str());
  run.refusal_shown = true;
}

bool has_nul(const std::string& line) {
  return line.find('\0') != std::string::npos;
}

// The name of the first field longer than its limit, or null.
const char* overlong_field(const std::string& path, const std::string& trustee,
                           const std::string& rights) {
  if (field_too_long(path)) return "path";
  if (field_too_long(trustee)) return "trustee name";
  if (field_too_long(rights)) return "rights text";
  return nullptr;
}

// Reads the three lines after a marker, whatever they hold, and writes the
// record's CSV line. False when the end of the file has been reached. A NUL
// byte in a line refuses the record: cut there, the path would name another
// entry (its parent), and copied whole, no reader of the CSV would agree on
// what it names.
bool convert_record(conversion& run, int marker_line) {
  std::string item, trustee, rights;
  // A record cut short by the end of the file is not converted.
  if (!read_data_line(run.input, item) || !read_data_line(run.input, trustee) ||
      !read_data_line(run.input, rights))
    return false;
  const char kind = record_kind(item) == 'F' || record_kind(item) == 'f' ? 'F' : 'D';
  const std::string path = record_field(item);
  const std::string name = record_field(trustee);
  if (has_nul(item) || has_nul(trustee) || has_nul(rights)) {
    refuse(run, marker_line, "NUL byte");
  } else if (const char* field = overlong_field(path, name, record_field(rights))) {
    refuse(
        run, marker_line,
        std::string(field) + " longer than " + std::to_string(record_field_limit) + " characters");
  } else {
    run.output.write(csv_line(kind, path, name, rights_text(rights)));
    ++run.records_written;
  }
  return !run.input.file.at_end();
}

void convert_lines(conversion& run) {
  std::string text;
  for (;;) {
    const bool found = read_data_line(run.input, text);
    turn_spinner(run);
    // A last line without a line end is not examined.
    if (!found || run.input.file.at_end()) return;
    if (is_skipped_line(text) || !is_record_marker(text)) continue;
    if (!convert_record(run, run.input.line_number)) return;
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
  if (std::filesystem::is_directory(input_name, error) || !run.input.file.open(input_name)) {
    plain_printf("Error opening [%s] for input.\n", input_name);
    return 1;
  }
  if (!run.output.open(output_name, dos_text_file::mode::create)) {
    plain_printf("Error opening [%s] for output.\n", output_name);
    return 1;
  }

  plain_printf("Processing %s:  ", input_name);
  convert_lines(run);
  run.input.file.close();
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
