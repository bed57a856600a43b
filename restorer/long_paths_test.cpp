#include "long_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "test_network.h"

namespace {

TEST(LongForm, OnlyABackslashRightAfterTheColon) {
  const struct {
    const char* path;
    bool long_form;
  } cases[] = {
      {"SYS:\\PUBLIC", true}, {"SYS:\\", true},  {"SYS:PUBLIC\\NLS", false},
      {"SYS:", false},        {"PUBLIC", false}, {"\\PUBLIC", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_long_form(c.path), c.long_form) << c.path;
}

// FS1 (the primary connection) with long names that a careless match would
// confuse: "Report file.txt" has the 8.3 name REPORTFI.TXT, so the later
// "reportfi.txt" gets REPORT~1.TXT; "No tes.txt" has NOTES.TXT, so the later
// "NOTES.TXT" gets NOTES~1.TXT; "Dir" has DIR, so "Dir " (a blank at its end)
// gets DIR~1.
class LongPaths : public nwtest::client_fixture {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    const entry_options none;
    for (const char* directory : {"SYS:PUBLIC", "SYS:APPS\\Dir", "SYS:APPS\\Dir ",
                                  "SYS:APPS\\Long directory name", "DATA:REPORTS"})
      ADMIN_OK(admin_make_directory(*network, "FS1", directory, true, none));
    for (const char* file :
         {"SYS:PUBLIC\\Report file.txt", "SYS:PUBLIC\\reportfi.txt", "SYS:PUBLIC\\No tes.txt",
          "SYS:PUBLIC\\NOTES.TXT", "SYS:APPS\\Dir\\A.TXT", "SYS:APPS\\Dir \\A.TXT"})
      ADMIN_OK(admin_make_file(*network, "FS1", file, none));
    start_client();
  }
};

TEST_F(LongPaths, EachPathDesignatesOneEntryOrNone) {
  const struct {
    const char* path;
    bool found;
    bool ambiguous;
    bool parent_found;
    const char* short_form;  // the entry's 8.3 path when found, else its parent's
  } cases[] = {
      {"SYS:\\", true, false, false, "SYS:"},
      {"SYS:\\public", true, false, true, "SYS:PUBLIC"},
      {"SYS:\\PUBLIC\\Report file.txt", true, false, true, "SYS:PUBLIC\\REPORTFI.TXT"},
      // A long name, never the 8.3 name of another entry.
      {"SYS:\\PUBLIC\\reportfi.txt", true, false, true, "SYS:PUBLIC\\REPORT~1.TXT"},
      {"SYS:\\PUBLIC\\notes.txt", true, false, true, "SYS:PUBLIC\\NOTES~1.TXT"},
      // In upper case it may also be the 8.3 name of "No tes.txt".
      {"SYS:\\PUBLIC\\NOTES.TXT", false, true, false, ""},
      {"SYS:\\PUBLIC\\NOTES.TXT\\X", false, true, false, ""},
      // The blank belongs to the long name.
      {"SYS:\\APPS\\Dir \\A.TXT", true, false, true, "SYS:APPS\\DIR~1\\A.TXT"},
      {"SYS:\\APPS\\Dir\\A.TXT", true, false, true, "SYS:APPS\\DIR\\A.TXT"},
      // An 8.3 name is not a long name.
      {"SYS:\\APPS\\LONGDIRE", false, false, true, "SYS:APPS"},
      {"SYS:\\APPS\\Long directory name", true, false, true, "SYS:APPS\\LONGDIRE"},
      {"SYS:\\APPS\\Missing\\X", false, false, false, ""},
      // A volume without the LONG name space has 8.3 names only.
      {"DATA:\\reports", true, false, true, "DATA:REPORTS"},
  };
  long_path_cache cache;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const short_path found = find_short_path(connection("FS1"), cache, c.path);
    EXPECT_EQ(found.found, c.found);
    EXPECT_EQ(found.ambiguous, c.ambiguous);
    EXPECT_EQ(found.parent_found, c.parent_found);
    EXPECT_EQ(c.found ? found.path : found.parent, c.short_form);
  }
}

}  // namespace
