// nwsim demo as the README and scripts/demo run it: the servers and volumes
// it documents, FS2 holding FS1's files as a plain copy leaves them,
// OLD311's APPS and HOME on FS1 and FS2 with its names in OU=IT.O=Acme, and
// an existing network file kept unless --force is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/nwsim.h"

namespace {

using nwsim_e2e::export_line;
using nwsim_e2e::export_lines;
using testsupport::run_result;

// The server and volume lines of a show listing.
std::string headings(const std::string& listing) {
  std::string out;
  size_t start = 0;
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    // Without a final newline, end is npos and end - start is larger than what is left. substr
    // then stops at the end of the text, so the last line is still read.
    const std::string line = listing.substr(start, end - start);
    if (line.starts_with("server ") || line.starts_with("volume ")) out += line + "\n";
    // Adding 1 to npos would give 0 and start the listing over without end, so the last line sets
    // start to size() instead.
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  return out;
}

// The entries of an export as a plain file copy keeps them: path, kind and
// attributes, without masks, owners and trustees.
std::string files_of(const std::string& text) {
  std::string out;
  for (const export_line& line : export_lines(text)) {
    // Trustee lines (kind T) are dropped here. Of "H--- SRWCEMFA (none)" the first four
    // characters, "H---", are kept, so equal files under different masks or owners give equal
    // text.
    if (line.kind == 'D' || line.kind == 'F') {
      out += line.path + " " + line.kind + " " + line.rest.substr(0, 4) + "\n";
    }
  }
  return out;
}

class NwsimDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed run stops SetUp at the assertion, and GoogleTest then skips the test body, so the
    // tests can take the network as built.
    const run_result made = dir.nwsim({"demo"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.err, "");
    EXPECT_EQ(made.out, "demo network made in " + dir.file().string() +
                            ": tree ACME, NDS servers FS1 and FS2, bindery server OLD311\n");
  }

  testsupport::network dir;
};

TEST_F(NwsimDemo, BuildsTheDocumentedServersAndVolumes) {
  const struct {
    std::string server;
    std::string headings;
  } cases[] = {
      {"FS1",
       "server FS1 (NDS, connection 1)\n"
       "volume SYS: (LONG name space)\n"
       "volume DATA: (DOS name space only)\n"},
      {"FS2",
       "server FS2 (NDS, connection 2)\n"
       "volume SYS: (LONG name space)\n"
       "volume DATA: (DOS name space only)\n"},
      {"OLD311",
       "server OLD311 (bindery, connection 3)\n"
       "volume SYS: (DOS name space only)\n"},
  };
  for (const auto& c : cases) {
    const run_result shown = dir.nwsim({"show", c.server});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_EQ(headings(shown.out), c.headings);
  }
}

TEST_F(NwsimDemo, Fs1HoldsTheKindsOfFactsASaveMeets) {
  // The fields of rest stand in fixed columns. An entry has four attribute letters, eight mask
  // letters from column 5 and the owner from column 14; a trustee has eight rights letters and the
  // name from column 9.
  const std::vector<export_line> lines = export_lines(dir.export_of({"FS1"}));
  std::set<std::string> trustee_names;
  std::set<std::string> rights;
  std::set<std::string> attributes;
  std::map<std::string, int> trustees_per_path;
  bool unowned = false;
  bool long_name = false;
  int entries = 0;
  for (const export_line& line : lines) {
    long_name = long_name || line.path.find(' ') != std::string::npos;
    if (line.kind == 'T') {
      rights.insert(line.rest.substr(0, 8));
      trustee_names.insert(line.rest.substr(9));
      ++trustees_per_path[line.path];
    } else if (!line.path.ends_with(":")) {
      // A path that ends in a colon is a volume's root. It is left out of the count and of the
      // owner check, while trustees granted on it are counted above.
      ++entries;
      unowned = unowned || line.rest.substr(14) == "(none)";
      // Directories are left out, so a hidden directory cannot stand in for the hidden file looked
      // for below.
      if (line.kind == 'F') attributes.insert(line.rest.substr(0, 4));
    }
  }
  EXPECT_GE(entries, 36);
  EXPECT_TRUE(long_name);
  EXPECT_TRUE(unowned);
  EXPECT_TRUE(trustee_names.count("[Public]"));
  EXPECT_TRUE(trustee_names.count("[Supervisor]"));
  EXPECT_TRUE(rights.count("--------")) << "a trustee with no rights";
  EXPECT_TRUE(attributes.count("H---")) << "a hidden file";
  EXPECT_TRUE(attributes.count("-S--")) << "a system file";
  int most = 0;
  for (const auto& [path, count] : trustees_per_path) most = std::max(most, count);
  EXPECT_GE(most, 3) << "a file with several trustees";
}

TEST_F(NwsimDemo, Fs2HoldsFs1sFilesAsAPlainCopyLeavesThem) {
  const std::string fs1 = dir.export_of({"FS1"});
  const std::string fs2 = dir.export_of({"FS2"});
  EXPECT_EQ(files_of(fs2), files_of(fs1));
  for (const export_line& line : export_lines(fs2)) {
    EXPECT_NE(line.kind, 'T') << line.path << " " << line.rest;
    // Cutting "---- SRWCEMFA (none)" at 4 leaves the full mask and no owner. Volume roots are held
    // to this too.
    EXPECT_EQ(line.rest.substr(4), " SRWCEMFA (none)") << line.path;
  }
}

TEST_F(NwsimDemo, Old311sAppsAndHomeAreOnFs1AndFs2AndItsNamesAreInTheTree) {
  std::set<std::string> names;
  for (const std::string tree : {"SYS:APPS", "SYS:HOME"}) {
    SCOPED_TRACE(tree);
    const std::string old = dir.export_of({"OLD311", tree});
    EXPECT_EQ(files_of(dir.export_of({"FS2", tree})), files_of(old));
    EXPECT_EQ(files_of(dir.export_of({"FS1", tree})), files_of(old));
    for (const export_line& line : export_lines(old)) {
      const std::string name = line.kind == 'T' ? line.rest.substr(9) : line.rest.substr(14);
      // Owners and trustees go into one set, which drops repeats, so a name counts whether it owns
      // something or was granted rights.
      if (name != "(none)" && name != "SUPERVISOR (user)") names.insert(name);
    }
  }
  // Asserted, because the loop below tries just the names found: with an empty set it would pass
  // without a single grant.
  ASSERT_EQ(names, (std::set<std::string>{"BACKUP (user)", "HELPDESK (group)", "JSMITH (user)",
                                          "MJONES (user)", "STAFF (group)"}));
  // Each bindery name is an object of OU=IT.O=Acme, which a migration finds.
  for (const std::string& name : names) {
    // "BACKUP (user)" is cut at its first blank, which gives "CN=BACKUP.OU=IT.O=Acme".
    const std::string object = "CN=" + name.substr(0, name.find(' ')) + ".OU=IT.O=Acme";
    const run_result granted = dir.nwsim({"grant", "FS2", "SYS:", object, "R"});
    EXPECT_EQ(granted.exit_code, 0) << granted.err;
  }
}

TEST_F(NwsimDemo, AnExistingNetworkIsKeptUnlessForced) {
  const std::string built = dir.export_of({"FS1"});
  // The bytes are compared after the refused run, since an export of FS1 would not show a change
  // made elsewhere in the file.
  const std::string bytes = testsupport::read_file(dir.file().string());
  const run_result again = dir.nwsim({"demo"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err,
            "nwsim: network file " + dir.file().string() + " already exists (--force replaces it)\n");
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(testsupport::read_file(dir.file().string()), bytes);

  // The extra directory makes the network differ from a fresh demo, so the equal export below
  // shows that --force rebuilt it.
  dir.build("mkdir FS1 SYS:EXTRA\n");
  const run_result forced = dir.nwsim({"demo", "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_EQ(dir.export_of({"FS1"}), built);

  const run_result extra = dir.nwsim({"demo", "now"});
  EXPECT_EQ(extra.exit_code, 2);
  EXPECT_EQ(extra.err, "nwsim: demo: unexpected argument \"now\" (usage: nwsim demo [--force])\n");
  const run_result scripted = dir.nwsim({"script", "-"}, "mkdir FS1 SYS:X\ndemo --force\n");
  EXPECT_EQ(scripted.exit_code, 2);
  EXPECT_EQ(scripted.err, "nwsim: line 2: demo cannot run in a script\n");
  EXPECT_EQ(dir.export_of({"FS1"}), built);
}

}  // namespace
