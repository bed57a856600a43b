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

// The long name of the entry at an 8.3 path of FS1, or why there is none.
std::string long_name_at(nw_connection connection, const std::string& path) {
  std::string name;
  const nw_code code = nw_long_name(connection, 0, path, 0, 4, name);
  return code == nw_success ? name : "(code " + std::to_string(code) + ")";
}

// FS1 (the primary connection) with long names that a careless match would
// confuse: "Report file.txt" has the 8.3 name REPORTFI.TXT, so the later
// "reportfi.txt" gets another; "No tes.txt" has NOTES.TXT, so the later
// "NOTES.TXT" gets another; "Long dir" has LONGDIR, so the later "LONGDIR"
// gets another; "Dir" and "Dir " (a blank at its end) are two directories;
// "Trail  " ends in blanks and is alone with its trimmed name; ".profile"
// begins with a dot; "Long directory name" is LONGDIRE. Each test runs with
// the listings held and with a bound too small for any of them, so that every
// directory is searched in place: both find the same.
class LongPaths : public nwtest::client_fixture,
                  public ::testing::WithParamInterface<std::size_t> {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    const entry_options none;
    for (const char* directory : {"SYS:PUBLIC", "SYS:APPS\\Dir", "SYS:APPS\\Dir ",
                                  "SYS:APPS\\Long directory name", "DATA:REPORTS", "SYS:T"})
      ADMIN_OK(admin_make_directory(*network, "FS1", directory, true, none));
    // Without -p: "LONGDIR" names "Long dir" by its 8.3 name until it exists.
    for (const char* directory : {"SYS:T\\Long dir", "SYS:T\\LONGDIR"})
      ADMIN_OK(admin_make_directory(*network, "FS1", directory, false, none));
    entry_options hidden;
    hidden.attributes = 0x02 | 0x04;
    ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:APPS\\Hidden system", true, hidden));
    for (const char* file :
         {"SYS:PUBLIC\\Report file.txt", "SYS:PUBLIC\\reportfi.txt", "SYS:PUBLIC\\No tes.txt",
          "SYS:PUBLIC\\NOTES.TXT", "SYS:PUBLIC\\Trail  ", "SYS:PUBLIC\\.profile",
          "SYS:APPS\\Dir\\A.TXT", "SYS:APPS\\Dir \\A.TXT", "SYS:APPS\\Long directory name\\B.TXT",
          "SYS:T\\Long dir\\A.TXT", "SYS:T\\LONGDIR\\B.TXT"})
      ADMIN_OK(admin_make_file(*network, "FS1", file, none));
  }
};

TEST_P(LongPaths, EachPathDesignatesOneEntryOrNone) {
  start_client();
  const nw_connection fs1 = connection("FS1");
  const struct {
    const char* path;
    path_search outcome;
    bool parent_found;
    // Found: the long name of the entry found; otherwise the 8.3 path of its
    // directory when that was found.
    const char* expected;
  } cases[] = {
      {"SYS:\\public", path_search::found, true, "PUBLIC"},
      {"SYS:\\PUBLIC\\Report file.txt", path_search::found, true, "Report file.txt"},
      // A long name, and an 8.3 name where no long name matches; a name that
      // could be an 8.3 name and is one entry's long name and another's 8.3
      // name could mean either.
      {"SYS:\\PUBLIC\\reportfi.txt", path_search::found, true, "reportfi.txt"},
      {"SYS:\\PUBLIC\\REPORTFI.TXT", path_search::ambiguous, false, ""},
      {"SYS:\\PUBLIC\\NOTES.TXT", path_search::ambiguous, false, ""},
      {"SYS:\\PUBLIC\\REPORT~1.TXT", path_search::found, true, "reportfi.txt"},
      {"SYS:\\APPS\\DIR", path_search::found, true, "Dir"},
      {"SYS:\\T\\LONGDIR\\A.TXT", path_search::ambiguous, false, ""},
      // Found in a long-form path, the directory is not taken as it is for an
      // 8.3-form path that follows.
      {"SYS:\\T\\LONGDIR\\b.txt", path_search::found, true, "B.TXT"},
      {"SYS:\\T\\LONGDIR\\B.TXT", path_search::ambiguous, false, ""},
      {"SYS:\\T\\Long dir\\A.TXT", path_search::found, true, "A.TXT"},
      // A name no 8.3 name could be is never taken for another entry's.
      {"SYS:\\PUBLIC\\notes.TXT", path_search::found, true, "NOTES.TXT"},
      {"SYS:\\PUBLIC\\Report~1.txt", path_search::missing, true, "SYS:PUBLIC"},
      {"SYS:\\Apps\\LONGDIRE", path_search::missing, true, "SYS:APPS"},
      {"SYS:\\PUBLIC\\notes.txt", path_search::found, true, "NOTES.TXT"},
      // Names beginning with a dot, and hidden and system entries, are there.
      {"SYS:\\PUBLIC\\.profile", path_search::found, true, ".profile"},
      {"SYS:\\APPS\\hidden SYSTEM", path_search::found, true, "Hidden system"},
      // The last long name as written, with the blanks its line ended with,
      // and trimmed when the blanks were lost: taken when one entry matches.
      {"SYS:\\PUBLIC\\trail  ", path_search::found, true, "Trail  "},
      {"SYS:\\PUBLIC\\Trail", path_search::found, true, "Trail  "},
      {"SYS:\\PUBLIC\\Trail ", path_search::found, true, "Trail  "},
      {"SYS:\\APPS\\Dir", path_search::found, true, "Dir"},
      {"SYS:\\APPS\\Dir ", path_search::found, true, "Dir "},
      {"SYS:\\APPS\\Dir  ", path_search::ambiguous, false, ""},
      // Inside the path the blank belongs to the long name.
      {"SYS:\\APPS\\Dir \\A.TXT", path_search::found, true, "A.TXT"},
      {"SYS:\\APPS\\Dir\\A.TXT", path_search::found, true, "A.TXT"},
      // No long name matches: the 8.3 names do (the collector's fallback).
      {"SYS:\\APPS\\LONGDIRE", path_search::found, true, "Long directory name"},
      {"SYS:\\APPS\\LONGDIRE\\B.TXT", path_search::found, true, "B.TXT"},
      // Right after it, the same directory in a long-form path is a long name.
      {"SYS:\\APPS\\LONGDIRE\\b.txt", path_search::missing, false, ""},
      {"SYS:\\APPS\\longdire\\B.TXT", path_search::missing, false, ""},
      {"SYS:\\APPS\\Long directory name\\C.TXT", path_search::missing, true,
       "SYS:APPS\\LONGDIRE"},
      {"SYS:\\APPS\\Missing\\X", path_search::missing, false, ""},
      // A volume without the LONG name space has 8.3 names only.
      {"DATA:\\reports", path_search::found, true, "(code 35263)"},
  };
  long_path_resolver resolver(GetParam());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const short_path found = resolver.find(fs1, c.path);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(found.parent_found, c.parent_found);
    if (c.outcome == path_search::found) {
      EXPECT_EQ(long_name_at(fs1, found.path), c.expected);
    } else if (c.parent_found) {
      EXPECT_EQ(found.parent, c.expected);
    }
  }
  const short_path root = resolver.find(fs1, "SYS:\\");
  EXPECT_EQ(root.outcome, path_search::found);
  EXPECT_EQ(root.path, "SYS:");
  EXPECT_FALSE(root.parent_found);
  // A name that is not there carries the code its directory's search ended
  // with.
  EXPECT_EQ(resolver.find(fs1, "SYS:\\PUBLIC\\none.txt").code, nw_no_files_found);
}

TEST_P(LongPaths, AFailedListingIsNeverKeptAndNamesItsDirectoryAndCode) {
  fault_spec fault;
  fault.server = "FS1";
  fault.operation = "find-next";
  fault.path_glob = "SYS:PUBLIC\\*";
  fault.code = 0x8801;
  fault.times = 1;
  ADMIN_OK(admin_add_fault(*network, fault));
  fault.operation = "long-name";
  fault.path_glob = "SYS:APPS\\DIR\\A.TXT";
  fault.code = 0x89A8;
  ADMIN_OK(admin_add_fault(*network, fault));
  start_client();
  const nw_connection fs1 = connection("FS1");
  long_path_resolver resolver(GetParam());

  const short_path failed = resolver.find(fs1, "SYS:\\PUBLIC\\Trail");
  EXPECT_EQ(failed.outcome, path_search::listing_failed);
  EXPECT_EQ(failed.code, 0x8801);
  EXPECT_EQ(failed.listed_directory, "SYS:PUBLIC");
  // The next path in that directory asks again, and finds it whole.
  const short_path again = resolver.find(fs1, "SYS:\\PUBLIC\\Trail  ");
  EXPECT_EQ(again.outcome, path_search::found);
  EXPECT_EQ(long_name_at(fs1, again.path), "Trail  ");

  // An entry whose long name could not be read fails its directory's
  // listing: it could be the one the path means.
  const short_path unnamed = resolver.find(fs1, "SYS:\\APPS\\Dir\\A.TXT");
  EXPECT_EQ(unnamed.outcome, path_search::listing_failed);
  EXPECT_EQ(unnamed.code, 0x89A8);
  EXPECT_EQ(unnamed.listed_directory, "SYS:APPS\\DIR");
  EXPECT_EQ(resolver.find(fs1, "SYS:\\APPS\\Dir\\A.TXT").outcome, path_search::found);
}

INSTANTIATE_TEST_SUITE_P(Listings, LongPaths,
                         ::testing::Values(long_path_resolver::default_byte_budget, 1),
                         [](const auto& test) {
                           return test.param == 1 ? "searched_in_place" : "held";
                         });

// Paths in the order the collector walks them (a directory, its files, then
// its subdirectories): each directory is listed once, and what is kept stays
// within the bound however many directories there are, the directories that
// lead to the latest path kept first.
class LongPathWalk : public nwtest::client_fixture {
 protected:
  static constexpr int tops = 12, subs = 3, files = 10;

  static std::string top(int i) { return "Top directory " + std::to_string(i); }
  static std::string sub(int i, int k) { return top(i) + "\\Sub directory " + std::to_string(k); }
  static std::string file(const std::string& directory, int j) {
    return directory + "\\File number " + std::to_string(j) + ".txt";
  }

  void SetUp() override {
    client_fixture::SetUp();
    const entry_options none;
    for (int i = 0; i < tops; ++i)
      for (int k = 0; k < subs; ++k)
        ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:" + sub(i, k), true, none));
    for (int i = 0; i < tops; ++i)
      for (int j = 0; j < files; ++j) {
        ADMIN_OK(admin_make_file(*network, "FS1", "SYS:" + file(top(i), j), none));
        for (int k = 0; k < subs; ++k)
          ADMIN_OK(admin_make_file(*network, "FS1", "SYS:" + file(sub(i, k), j), none));
      }
    start_client();
  }

  // Every path of the tree in walk order, in its long form.
  static std::vector<std::string> walk() {
    std::vector<std::string> paths;
    for (int i = 0; i < tops; ++i) {
      paths.push_back("SYS:\\" + top(i));
      for (int j = 0; j < files; ++j) paths.push_back("SYS:\\" + file(top(i), j));
      for (int k = 0; k < subs; ++k) {
        paths.push_back("SYS:\\" + sub(i, k));
        for (int j = 0; j < files; ++j) paths.push_back("SYS:\\" + file(sub(i, k), j));
      }
    }
    return paths;
  }
};

TEST_F(LongPathWalk, AWalkListsEachDirectoryOnceWithinTheBound) {
  // The bytes the listings of the directories on the way to a file of the
  // last subdirectory take (the root, a top directory, a subdirectory; the
  // others have names as long or shorter): they fit the bound, the whole
  // tree does not.
  const nw_connection fs1 = connection("FS1");
  long_path_resolver measure;
  ASSERT_EQ(measure.find(fs1, "SYS:\\" + file(sub(tops - 1, subs - 1), 0)).outcome,
            path_search::found);
  // Twice that: a listing being built may hold twice its names.
  const std::size_t budget = 2 * measure.bytes_kept();
  long_path_resolver resolver(budget);
  for (const std::string& path : walk()) {
    SCOPED_TRACE(path);
    const short_path found = resolver.find(fs1, path);
    ASSERT_EQ(found.outcome, path_search::found);
    const std::size_t cut = path.rfind('\\');
    EXPECT_EQ(long_name_at(fs1, found.path), path.substr(cut + 1));
    EXPECT_LE(resolver.bytes_kept(), budget);
  }
  EXPECT_EQ(resolver.listings_made(), 1u + tops + tops * subs);
  EXPECT_EQ(resolver.entries_searched(), 0u);
}

// Directories too large for the bound are searched in place: the walk still
// finds every path, holds nothing, and looks at each entry about once, from
// where the search stands; each directory is begun as a listing once.
TEST_F(LongPathWalk, DirectoriesTooLargeToHoldAreSearchedInWalkOrder) {
  long_path_resolver resolver(1);
  const nw_connection fs1 = connection("FS1");
  const std::vector<std::string> paths = walk();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const short_path found = resolver.find(fs1, path);
    ASSERT_EQ(found.outcome, path_search::found);
    const std::size_t cut = path.rfind('\\');
    EXPECT_EQ(long_name_at(fs1, found.path), path.substr(cut + 1));
    EXPECT_EQ(resolver.bytes_kept(), 0u);
  }
  EXPECT_EQ(resolver.listings_made(), 1u + tops + tops * subs);
  const std::size_t entries = tops + tops * (subs + files) + tops * subs * files;
  // Each entry once, and a top directory's subdirectories a second time (the
  // search goes on from its last file through the end and from its start).
  EXPECT_LE(resolver.entries_searched(), entries + tops * subs);
  // A missing directory on the way is searched through once, not for each
  // path below it.
  const std::size_t before = resolver.entries_searched();
  for (int j = 0; j < files; ++j) {
    const short_path missing = resolver.find(fs1, "SYS:\\Gone directory\\" + file("Sub", j));
    EXPECT_EQ(missing.outcome, path_search::missing);
    EXPECT_FALSE(missing.parent_found);
  }
  EXPECT_LE(resolver.entries_searched() - before, static_cast<std::size_t>(tops));
}

}  // namespace
