/*
 * Checks long_path against a small test network: the result code, the part of the path built and
 * the console text. The entries are made on FS1 before the client starts, and the run then takes
 * its connection to that server.
 */
#include "long_path.h"

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "test_network.h"

namespace {

class LongPath : public nwtest::client_fixture {
 protected:
  void SetUp() override {
    nwtest::client_fixture::SetUp();
    entry_options plain;
    ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:Long directory", false, plain));
    ADMIN_OK(admin_make_file(*network, "FS1", "SYS:Long directory\\Read me.txt", plain));
    ADMIN_OK(admin_make_directory(*network, "FS1", "DATA:APPS", false, plain));
    start_client();
    run.session.connection = connection("FS1");
    console_reset();
    console_capture(&output);
  }
  void TearDown() override {
    // Ends the capture while output, a member of the fixture, still exists.
    console_capture(nullptr);
    nwtest::client_fixture::TearDown();
  }

  collector_run run;
  std::string output;
};

TEST_F(LongPath, EveryComponentIsLookedUpInTheLongNameSpace) {
  struct path_case {
    const char* path;
    int result;
    const char* out;
  };
  // A space after the leading backslash is trimmed and a doubled backslash skipped, so the fifth
  // case equals the fourth. DATA:APPS fails at its first component, which leaves only the volume
  // and a backslash.
  const path_case cases[] = {
      {"SYS:", 0, "SYS:"},
      {"SYS:\\", 0, "SYS:"},
      {"SYS:LONGDIRE", 0, "SYS:\\Long directory"},
      {"SYS:\\LONGDIRE\\README.TXT", 0, "SYS:\\Long directory\\Read me.txt"},
      {"SYS:\\ LONGDIRE\\\\README.TXT ", 0, "SYS:\\Long directory\\Read me.txt"},
      // A failed lookup gives its code and the part built so far.
      {"SYS:LONGDIRE\\NOPE.TXT", nw_no_more_entries, "SYS:\\Long directory\\"},
      {"DATA:APPS", nw_invalid_name_space, "DATA:\\"},
  };
  for (const path_case& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(long_path(run, c.path, out), c.result) << c.path;
    EXPECT_EQ(out, c.out) << c.path;
  }
  EXPECT_EQ(output, "");
}

TEST_F(LongPath, MoreThan300CharactersAreRefusedWithAMessage) {
  std::string path = "SYS:" + std::string(296, 'A');
  ASSERT_EQ(path.size(), 300u);
  std::string out = "untouched";
  // 300 is the last accepted length: the lookup may fail, but without the refusal's -1 or its
  // message.
  EXPECT_NE(long_path(run, path, out), -1);
  EXPECT_EQ(output, "");

  path += 'A';
  out = "untouched";
  EXPECT_EQ(long_path(run, path, out), -1);
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(output, "Path name > 300 bytes. More than I'm designed to handle!\n");
}

}  // namespace
