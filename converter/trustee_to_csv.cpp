#include "trustee_to_csv.h"

#include <cstdio>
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

// One of the three lines after a marker, as read.
struct record_line {
  std::string text;
  int number = 0;
  bool cut = false;  // longer than the reader holds (data_line_limit)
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

bool read_record_line(conversion& run, record_line& line) {
  if (!read_data_line(run.input, line.text)) return false;
  line.number = run.input.line_number;
  line.cut = run.input.line_cut;
  return true;
}

// Why the record of these three lines is not converted, or empty. A line
// longer than the reader holds was not read whole, so what it names is not
// known. A NUL byte: cut there, the path would name another entry (its
// parent), and copied whole, no reader of the CSV would agree on what it
// names.
std::string record_refusal(const record_line (&lines)[3], const std::string& path,
                           const std::string& name, const std::string& rights) {
  for (const record_line& line : lines) {
    if (line.cut)
      return "line " + std::to_string(line.number) + " longer than " +
             std::to_string(data_line_limit) + " characters";
  }
  for (const record_line& line : lines) {
    if (has_nul(line.text)) return "NUL byte";
  }
  if (const char* field = overlong_field(path, name, rights))
    return std::string(field) + " longer than " + std::to_string(record_field_limit) +
           " characters";
  return {};
}

// Reads the three lines after a marker, whatever they hold, and writes the
// record's CSV line. False when the end of the file has been reached or a
// read failed.
bool convert_record(conversion& run, int marker_line) {
  record_line lines[3];
  // A record cut short by the end of the file is not converted.
  for (record_line& line : lines) {
    if (!read_record_line(run, line)) return false;
  }
  const std::string& item = lines[0].text;
  const char kind = record_kind(item) == 'F' || record_kind(item) == 'f' ? 'F' : 'D';
  const std::string path = record_field(item);
  const std::string name = record_field(lines[1].text);
  const std::string refusal = record_refusal(lines, path, name, record_field(lines[2].text));
  if (!refusal.empty()) {
    refuse(run, marker_line, refusal);
  } else {
    run.output.write(csv_line(kind, path, name, rights_text(lines[2].text)));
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
  if (!run.input.file.open(input_name)) {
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
  if (run.input.file.failed()) {
    // Only part of the file was read: a CSV of the records before the
    // failure would pass for the whole list, so none is left.
    std::remove(output_name);
    plain_printf("\bfailed.\nError reading [%s]: %s.\n", input_name,
                 run.input.file.error_text().c_str());
    return 1;
  }
  if (run.output.failed()) {
    plain_printf("\bfailed.\nError writing [%s].\n", output_name);
    return 1;
  }

  plain_printf("\bdone.\nNumber of trustee assignment records processed = %ld\n",
               run.records_written);
  plain_printf("(Output file is %s)\n", output_name);
  return 0;
}
