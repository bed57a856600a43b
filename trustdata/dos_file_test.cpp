#include "dos_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string temp_path(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("dos_file_test_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DosTextFile, WritesEveryLineFeedAsCrLf) {
  std::string path = temp_path("crlf");
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::create));
    f.write("a\n\nb");
    f.write("\n");
    f.printf("[%c]%s\n\n", 'D', "SYS:PUBLIC");
    f.write("kept\r\n");
  }
  EXPECT_EQ(slurp(path), "a\r\n\r\nb\r\n[D]SYS:PUBLIC\r\n\r\nkept\r\n");
  std::remove(path.c_str());
}

TEST(DosTextFile, CrAtTheEndOfOneWriteIsNotDoubledByTheNext) {
  std::string path = temp_path("split");
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::create));
    f.write("x\r");
    f.write("\ny\n");
  }
  EXPECT_EQ(slurp(path), "x\r\ny\r\n");
  std::remove(path.c_str());
}

TEST(DosTextFile, AppendKeepsWhatTheFileHeldAndCreatesAMissingOne) {
  std::string path = temp_path("append");
  std::remove(path.c_str());
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::append));
    f.write("one\n");
  }
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::append));
    f.write("two\n");
  }
  EXPECT_EQ(slurp(path), "one\r\ntwo\r\n");
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::create));
  }
  EXPECT_EQ(slurp(path), "");
  std::remove(path.c_str());
}

TEST(DosTextFile, OpenFailsForAFolder) {
  dos_text_file f;
  EXPECT_FALSE(
      f.open(std::filesystem::temp_directory_path().string(), dos_text_file::mode::create));
  EXPECT_FALSE(f.is_open());
  f.write("ignored\n");
}

TEST(DosTextFile, CreateNewRefusesANameThatExists) {
  std::string path = temp_path("new");
  std::remove(path.c_str());
  {
    dos_text_file f;
    ASSERT_TRUE(f.open(path, dos_text_file::mode::create_new));
    f.write("first\n");
  }
  dos_text_file again;
  EXPECT_FALSE(again.open(path, dos_text_file::mode::create_new));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(slurp(path), "first\r\n");
  std::remove(path.c_str());
}

TEST(DosTextFile, AFailedWriteIsRememberedWithItsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dos_text_file f;
  ASSERT_TRUE(f.open("/dev/full", dos_text_file::mode::create));
  f.write("buffered\n");
  EXPECT_FALSE(f.failed());  // still in the buffer
  f.flush();
  EXPECT_TRUE(f.failed());
  EXPECT_EQ(f.error_number(), ENOSPC);
  f.write("more\n");
  f.close();
  EXPECT_TRUE(f.failed());
  EXPECT_EQ(f.error_number(), ENOSPC);  // the first failure's reason
  // A new open starts afresh.
  std::string path = temp_path("afresh");
  ASSERT_TRUE(f.open(path, dos_text_file::mode::create));
  EXPECT_FALSE(f.failed());
  f.close();
  EXPECT_FALSE(f.failed());
  std::remove(path.c_str());
}

TEST(FormatText, HasNoLengthLimit) {
  std::string long_text(5000, 'x');
  EXPECT_EQ(format_text("<%s>", long_text.c_str()), "<" + long_text + ">");
}

struct read_case {
  const char* name;
  std::string bytes;
  std::vector<std::pair<std::string, bool>> lines;  // text, ended by LF
  std::vector<bool> at_end_after;                   // at_end() after each read
};

class LineReaderCases : public ::testing::TestWithParam<read_case> {};

TEST_P(LineReaderCases, ReadsWholePhysicalLines) {
  const read_case& c = GetParam();
  std::string path = temp_path(c.name);
  {
    std::ofstream out(path, std::ios::binary);
    out << c.bytes;
  }
  line_reader r;
  ASSERT_TRUE(r.open(path));
  line_reader::line l;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    ASSERT_TRUE(r.read(l)) << i;
    EXPECT_EQ(l.text, c.lines[i].first) << i;
    EXPECT_EQ(l.ended, c.lines[i].second) << i;
    EXPECT_EQ(r.at_end(), c.at_end_after[i]) << i;
  }
  EXPECT_FALSE(r.read(l));
  EXPECT_TRUE(r.at_end());
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LineReaderCases,
    ::testing::Values(
        read_case{"crlf", "one\r\ntwo\r\n", {{"one", true}, {"two", true}}, {false, false}},
        read_case{"no_final_lf", "one\ntwo", {{"one", true}, {"two", false}}, {false, true}},
        read_case{"long",
                  std::string(700, 'p') + "\r\nnext\n",
                  {{std::string(700, 'p'), true}, {"next", true}},
                  {false, false}},
        read_case{"lone_cr_kept", "a\rb\n", {{"a\rb", true}}, {false}},
        read_case{"empty_lines", "\n\r\n", {{"", true}, {"", true}}, {false, false}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
