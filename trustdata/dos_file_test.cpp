/*
 * Writes small files through dos_text_file and reads them back in binary, so the CR bytes are
 * compared as they lie on disk. The inner blocks matter: the writer's destructor closes the file
 * and hands over its last buffered bytes before slurp reads them. Names hold the process id, which
 * keeps test processes running side by side apart.
 */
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
    // The CR ends one write and the LF starts the next, so only the remembered last_was_cr_ can
    // show that the pair is already complete.
    f.write("x\r");
    f.write("\ny\n");
  }
  EXPECT_EQ(slurp(path), "x\r\ny\r\n");
  std::remove(path.c_str());
}

TEST(DosTextFile, AppendKeepsWhatTheFileHeldAndCreatesAMissingOne) {
  std::string path = temp_path("append");
  // A file left behind under this name would hide whether append creates a missing one, and would
  // add its lines to the result.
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
    // Nothing is written here: opening with create is enough to empty the file of its two lines.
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
  // With no file open, write returns before it touches the stream.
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
  // Checked before slurp and remove, whose system calls could change errno.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(slurp(path), "first\r\n");
  std::remove(path.c_str());
}

TEST(DosTextFile, AFailedWriteIsRememberedWithItsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dos_text_file f;
  ASSERT_TRUE(f.open("/dev/full", dos_text_file::mode::create));
  // Ten bytes with the added CR, far below the 65536 byte buffer, so the device isn't reached
  // until the flush.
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

}  // namespace
