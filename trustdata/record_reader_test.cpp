#include "record_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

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

TEST(RecordLines, FieldsHoldAtMost255Characters) {
  EXPECT_FALSE(field_too_long(""));
  EXPECT_FALSE(field_too_long(std::string(255, 'A')));
  EXPECT_TRUE(field_too_long(std::string(256, 'A')));
}

}  // namespace
