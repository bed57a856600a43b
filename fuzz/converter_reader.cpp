// The converter's reader of TRUSTEE.DAT records: each input is a
// TRUSTEE.DAT, converted by the program's own run in a scratch folder.
// Every input must end in a complete run (exit 0) with a TRUSTEE.CSV whose
// lines are whole CSV records, one per converted record.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "console.h"
#include "fuzz_support.h"
#include "trustee_to_csv.h"

namespace {

void write_file(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  fuzz_require(file != nullptr, "TRUSTEE.DAT can be written");
  if (size != 0) fuzz_require(std::fwrite(data, 1, size, file) == size, "TRUSTEE.DAT written");
  fuzz_require(std::fclose(file) == 0, "TRUSTEE.DAT closed");
}

std::string read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t count_of(const std::string& text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The conversion works in the current folder; libFuzzer's own paths
  // (corpus, findings) may be relative to the one it was started in.
  const int started_in = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fuzz_require(started_in >= 0, "the current folder opens");
  fuzz_require(chdir(fuzz_scratch_folder().c_str()) == 0, "into the scratch folder");
  write_file("TRUSTEE.DAT", data, size);
  std::remove("TRUSTEE.CSV");
  std::string shown;
  console_reset();
  console_capture(&shown);
  const int code = convert_trustee_file();
  console_capture(nullptr);
  fuzz_require(code == 0, "a readable TRUSTEE.DAT converts", shown);
  const std::string csv = read_file("TRUSTEE.CSV");
  // Every CSV line ends in CR LF, and no field holds a line feed of its own:
  // a reader of the CSV sees exactly the records converted.
  const size_t lines = count_of(csv, "\r\n");
  fuzz_require(count_of(csv, "\n") == lines, "CSV lines end in CR LF only");
  fuzz_require(csv.empty() || csv.ends_with("\r\n"), "the CSV ends with a whole line");
  // Each line is a D or F record: the kind letter and a comma, then the
  // blank before the path, inside the quotes of a quoted path.
  for (size_t start = 0; start < csv.size(); start = csv.find("\r\n", start) + 2) {
    const std::string_view line = std::string_view(csv).substr(start, 4);
    fuzz_require(
        line.starts_with("D, ") || line.starts_with("F, ") || line == "D,\" " || line == "F,\" ",
        "a CSV line starts with its kind", csv);
  }
  // At most one line per record marker of the input.
  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz_require(lines <= count_of(input, "[Data]"), "no more CSV lines than records");
  fuzz_require(fchdir(started_in) == 0 && close(started_in) == 0, "back in the first folder");
  return 0;
}
