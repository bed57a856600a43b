#include "record_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

// The system's read, with a seam for the tests: while reads_before_failure
// is above 0 it counts down the reads of the process, and the read that
// brings it to 0 fails with EIO.
namespace {
int reads_before_failure = 0;
}  // namespace

extern "C" ssize_t read(int descriptor, void* buffer, size_t size) {
  if (reads_before_failure > 0 && --reads_before_failure == 0) {
    errno = EIO;
    return -1;
  }
  return ::syscall(SYS_read, descriptor, buffer, size);
}

namespace {

// A data file with exactly these bytes, removed with the object.
class data_file {
 public:
  data_file(const char* name, const std::string& bytes)
      : path_((std::filesystem::temp_directory_path() /
               (std::string("record_reader_test_") + std::to_string(::getpid()) + "_" + name))
                  .string()) {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~data_file() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct read_step {
  bool got;
  std::string text;
  bool at_end;
};

std::vector<read_step> read_all(data_file_reader& reader) {
  std::vector<read_step> steps;
  for (int i = 0; i < 10; ++i) {
    std::string text;
    bool got = read_data_line(reader, text);
    steps.push_back({got, text, reader.file.at_end()});
    if (!got) break;
  }
  return steps;
}

TEST(ReadDataLine, TrimsEveryLineAndCountsAndEchoesEachRead) {
  data_file file("trim", "  ***[Data]\r\n\t[D]SYS:PUBLIC \x0b\x0c\r\n\r\nlast");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  std::vector<std::pair<int, std::string>> echoed;
  reader.echo = [&](int number, const std::string& text) { echoed.emplace_back(number, text); };

  std::vector<read_step> steps = read_all(reader);

  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].text, "***[Data]");
  EXPECT_EQ(steps[1].text, "[D]SYS:PUBLIC");
  EXPECT_EQ(steps[2].text, "");
  // The last line has no line end: it is read, and the end is met with it.
  EXPECT_TRUE(steps[3].got);
  EXPECT_EQ(steps[3].text, "last");
  EXPECT_TRUE(steps[3].at_end);
  EXPECT_FALSE(steps[2].at_end);
  EXPECT_FALSE(steps[4].got);
  // The read that found nothing is neither counted nor echoed.
  EXPECT_EQ(reader.line_number, 4);
  std::vector<std::pair<int, std::string>> expected = {
      {1, "***[Data]"}, {2, "[D]SYS:PUBLIC"}, {3, ""}, {4, "last"}};
  EXPECT_EQ(echoed, expected);
}

// The trim takes the blanks off a line's end, but they are kept apart
// (without the line end): a long name may end in blanks.
TEST(ReadDataLine, TheBlanksALineEndsWithAreKeptApart) {
  data_file file("trailing", "[F]SYS:\\N\\Trail  \r\n[F]SYS:X \t\n[F]SYS:Y\r\n[F]SYS:Z  ");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  const struct {
    const char* text;
    const char* trailing;
  } lines[] = {{"[F]SYS:\\N\\Trail", "  "}, {"[F]SYS:X", " \t"}, {"[F]SYS:Y", ""},
               {"[F]SYS:Z", "  "}};
  std::string text;
  for (const auto& line : lines) {
    ASSERT_TRUE(read_data_line(reader, text));
    EXPECT_EQ(text, line.text);
    EXPECT_EQ(reader.line_trailing, line.trailing) << line.text;
  }
}

TEST(ReadDataLine, AFinalLineEndDoesNotReachTheEndOfTheFile) {
  data_file file("ended", "***[    F  ]\r\n");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  std::vector<read_step> steps = read_all(reader);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].text, "***[    F  ]");
  EXPECT_FALSE(steps[0].at_end);
  EXPECT_FALSE(steps[1].got);
  EXPECT_TRUE(steps[1].at_end);
}

// A cut line could name a parent directory on its next "line"; a long line
// must come back whole, however long it is.
TEST(ReadDataLine, ALongLineComesBackWholeAsOneLine) {
  std::string path = "[D]SYS:" + std::string(300, 'A') + "\\B";
  data_file file("long", path + "\r\n[?]CN=Admin.O=Acme\r\n");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  std::vector<read_step> steps = read_all(reader);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].text, path);
  EXPECT_EQ(steps[1].text, "[?]CN=Admin.O=Acme");
  EXPECT_EQ(reader.line_number, 2);
}

TEST(ReadDataLine, AnEmptyFileGivesNothing) {
  data_file file("empty", "");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  std::string text = "old";
  EXPECT_FALSE(read_data_line(reader, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(reader.file.at_end());
  EXPECT_EQ(reader.line_number, 0);
}

// Only a regular file is a data file, and opening one never waits: a FIFO
// without a writer would block the open, a device such as /dev/zero would
// give one endless line.
TEST(ReadDataLine, OnlyARegularFileCanBeOpenedAsADataFile) {
  const std::string fifo = (std::filesystem::temp_directory_path() /
                            ("record_reader_test_" + std::to_string(::getpid()) + "_fifo"))
                               .string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {std::filesystem::temp_directory_path().string(), std::strerror(EISDIR)},
      {"/nonexistent/TRUSTEE.DAT", std::strerror(ENOENT)},
      {fifo, "Not a regular file"},
      {"/dev/zero", "Not a regular file"},
  };
  data_file_reader reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(reader.file.open(c.path));
    EXPECT_FALSE(reader.file.is_open());
    EXPECT_EQ(reader.file.error_text(), c.reason);
  }
  std::remove(fifo.c_str());
  // A regular file opens for blocking reads as usual.
  data_file file("regular", "***[Data]\r\n");
  ASSERT_TRUE(reader.file.open(file.path()));
  std::string text;
  EXPECT_TRUE(read_data_line(reader, text));
  EXPECT_EQ(text, "***[Data]");
}

// A failed read is never taken for the end of the file: the lines before it
// come back, the read that meets it fails and says why, and nothing follows.
TEST(ReadDataLine, AReadErrorIsNotTheEndOfTheFile) {
  // More than one block of the reader, so its second read meets the failure.
  std::string bytes;
  int lines = 0;
  while (bytes.size() < 100000) bytes += "[D]SYS:LINE" + std::to_string(lines++) + "\r\n";
  data_file file("failing", bytes);
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  reads_before_failure = 1;
  std::string text;
  int read_before = 0;
  while (read_data_line(reader, text)) {
    EXPECT_EQ(text, "[D]SYS:LINE" + std::to_string(read_before));
    ++read_before;
  }
  reads_before_failure = 0;
  EXPECT_GT(read_before, 1000);
  EXPECT_LT(read_before, lines);
  EXPECT_TRUE(reader.file.failed());
  EXPECT_FALSE(reader.file.at_end());
  EXPECT_EQ(reader.file.error_text(), std::strerror(EIO));
  EXPECT_EQ(reader.line_number, read_before);
  EXPECT_FALSE(read_data_line(reader, text));

  // A file whose first read fails cannot be opened.
  reads_before_failure = 1;
  EXPECT_FALSE(reader.file.open(file.path()));
  reads_before_failure = 0;
  EXPECT_EQ(reader.file.error_text(), std::strerror(EIO));
}

// Lines longer than the reader holds are cut, never split into further
// lines and never held whole; what is kept never trims into a short text
// that a field or a keyword could take for a whole line.
TEST(ReadDataLine, LinesBeyondTheLimitAreCutInBoundedMemory) {
  const std::size_t limit = data_line_limit;
  const std::string long_path = "[D]SYS:" + std::string(limit * 3, 'P');
  const std::string gap = "[D]SYS:X" + std::string(limit * 2, ' ') + "Y";
  const std::string comment = "# " + std::string(limit * 2, 'c');
  const std::string blank_tail = "[K]Create_Directory" + std::string(limit * 2, ' ');
  const std::string leading = std::string(limit * 2, ' ') + "[?]CN=Admin.O=Acme";
  data_file file("cut", long_path + "\r\n" + gap + "\r\n" + comment + "\r\n" + blank_tail +
                            "\r\n" + leading + "\r\nlast\r\n");
  data_file_reader reader;
  ASSERT_TRUE(reader.file.open(file.path()));
  std::string text;

  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_TRUE(reader.line_cut);
  EXPECT_EQ(text, long_path.substr(0, limit));
  EXPECT_TRUE(field_too_long(record_field(text)));

  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_TRUE(reader.line_cut);
  EXPECT_EQ(text.size(), limit);
  EXPECT_EQ(text.substr(0, 8), "[D]SYS:X");
  EXPECT_EQ(text.back(), 'Y');
  EXPECT_TRUE(field_too_long(record_field(text)));

  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_TRUE(reader.line_cut);
  EXPECT_TRUE(is_skipped_line(text));

  // Only blanks beyond the limit: the line is whole once trimmed.
  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_FALSE(reader.line_cut);
  EXPECT_EQ(text, "[K]Create_Directory");

  // Leading blanks are not held, so they do not count.
  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_FALSE(reader.line_cut);
  EXPECT_EQ(text, "[?]CN=Admin.O=Acme");

  ASSERT_TRUE(read_data_line(reader, text));
  EXPECT_FALSE(reader.line_cut);
  EXPECT_EQ(text, "last");
  EXPECT_EQ(reader.line_number, 6);
  EXPECT_FALSE(read_data_line(reader, text));
  EXPECT_TRUE(reader.file.at_end());
}

struct line_case {
  std::string line;  // already trimmed, as the passes hold it
  bool skipped;
  bool marker;
  std::string field;
  char kind;
  std::string rights;
};

TEST(RecordLines, ClassifyAndTakeApartTrimmedLines) {
  const line_case cases[] = {
      {"", true, false, "", '\0', ""},
      {"# Source server <FS1>", true, false, "ource server <FS1>", ' ', "ource serv"},
      {"; [SYS:X] NWScanDirEntryInfo failed", true, false, "SYS:X] NWScanDirEntryInfo failed", ' ',
       "SYS:X] NWS"},
      {"#***[Data]", true, false, "*[Data]", '*', "*[Data]"},
      {"***[Data]", false, true, "[Data]", '*', "[Data]"},
      // Any three characters may stand before the marker, and blanks after them.
      {"xyz  [Data]", false, true, "[Data]", 'y', "[Data]"},
      {"***[data]", false, false, "[data]", '*', "[data]"},
      {"***[Data]x", false, false, "[Data]x", '*', "[Data]x"},
      {"[Data]", false, false, "ta]", 'D', "ta]"},
      {"[D]SYS:PUBLIC\\NLS", false, false, "SYS:PUBLIC\\NLS", 'D', "SYS:PUBLIC"},
      {"[F]  SYS:A.TXT", false, false, "SYS:A.TXT", 'F', "SYS:A.TXT"},
      {"[G]STAFF", false, false, "STAFF", 'G', "STAFF"},
      {"***[SRWCEMFA]", false, false, "[SRWCEMFA]", '*', "[SRWCEMFA]"},
      {"***[ R    F ] trailing text", false, false, "[ R    F ] trailing text", '*', "[ R    F ]"},
      {"***[????????]", false, false, "[????????]", '*', "[????????]"},
      {"[D", false, false, "", 'D', ""},
      {"x", false, false, "", '\0', ""},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(is_skipped_line(c.line), c.skipped);
    EXPECT_EQ(is_record_marker(c.line), c.marker);
    EXPECT_EQ(record_field(c.line), c.field);
    EXPECT_EQ(record_kind(c.line), c.kind);
    EXPECT_EQ(rights_text(c.line), c.rights);
  }
}

// A rights or IRM line needs the "]" that closes its field; without it the
// save was cut there and what is left may name fewer rights.
TEST(RecordLines, ARightsLineWithoutItsClosingBracketIsCutShort) {
  const struct {
    const char* line;
    bool cut;
  } cases[] = {
      {"***[SRWCEMFA]", false}, {"***[ R    F ]", false}, {"***[????????]", false},
      {"***[        ]", false}, {"***[SR]", false},       {"***[S", true},
      {"***[SRWCEMFA", true},   {"***", true},            {"***SRWCEMFA", true},
      {"***]SR[", true},        {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(rights_line_cut_short(c.line), c.cut) << c.line;
}

TEST(RecordLines, FieldsHoldAtMost255Characters) {
  EXPECT_FALSE(field_too_long(""));
  EXPECT_FALSE(field_too_long(std::string(255, 'A')));
  EXPECT_TRUE(field_too_long(std::string(256, 'A')));
}

}  // namespace
