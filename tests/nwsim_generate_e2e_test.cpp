// nwsim generate as the benchmarks run it: the same arguments build the same
// tree, the shape, counts, names and trustee share the help text documents,
// the users and groups it takes or makes, and refusals that change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/nwsim.h"

namespace {

using nwsim_e2e::export_line;
using nwsim_e2e::export_lines;
using testsupport::run_result;

// Runs nwsim generate on small throwaway networks and judges the outcome by what other commands
// then print: the export for single entries, diff and show for whole trees. A test builds its
// network from this script, calls generate, and sorts the parsed export lines by kind, cutting
// owner and trustee names out at fixed columns. The script provides three servers with a long-name
// SYS so that trees can be compared, a DATA volume without long names, and a bindery server.
const std::string servers =
    "init --tree ACME\n"
    "object add O=Acme\n"
    "server add FS1\n"
    "server add FS2\n"
    "server add FS3\n"
    "volume add FS1 SYS --long\n"
    "volume add FS2 SYS --long\n"
    "volume add FS3 SYS --long\n"
    "volume add FS1 DATA\n"
    "server add OLD --bindery\n"
    "volume add OLD SYS\n";

run_result generate(const testsupport::network& dir, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {"generate"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return dir.nwsim(words);
}

// The owner at the end of an entry line's rest ("ATTR IRM OWNER").
std::string owner_of(const export_line& line) {
  // Attributes, mask and their blanks take 14 columns. Use this for D and F lines: trustee lines
  // have another layout, and a rest under 14 characters makes substr throw.
  return line.rest.substr(14);
}
// The name at the end of a trustee line's rest ("RIGHTS NAME").
std::string trustee_of(const export_line& line) {
  return line.rest.substr(9);
}

// Levels below the volume root: the empty path is 0, A is 1, A\B is 2.
size_t depth_of(const std::string& path) {
  return path.empty() ? 0 : 1 + static_cast<size_t>(std::count(path.begin(), path.end(), '\\'));
}

// Cuts at the last backslash; an entry directly under the root has none and gives the empty path,
// which stands for the root.
std::string parent_of(const std::string& path) {
  const size_t cut = path.rfind('\\');
  return cut == std::string::npos ? "" : path.substr(0, cut);
}

TEST(NwsimGenerate, TheSameArgumentsBuildTheSameTreeAnotherSeedAnother) {
  const std::vector<std::string> options = {"--dirs", "30",         "--files", "4",      "--depth",
                                            "3",      "--trustees", "0.4",     "--seed", "7"};
  testsupport::network dir;
  dir.build(servers);
  for (const std::string server : {"FS1", "FS2"}) {
    std::vector<std::string> arguments = {server, "SYS"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(generate(dir, arguments).exit_code, 0);
  }
  // The objects have other IDs on FS2; by names the trees agree.
  const run_result same = dir.nwsim({"diff", "FS1:SYS:", "FS2:SYS:"});
  EXPECT_EQ(same.exit_code, 0) << same.out;

  std::vector<std::string> other = {"FS3", "SYS"};
  // The seed stands last in the options: end() - 1 drops the 7 but keeps the word --seed, so the 8
  // pushed next becomes its value.
  other.insert(other.end(), options.begin(), options.end() - 1);
  other.push_back("8");
  ASSERT_EQ(generate(dir, other).exit_code, 0);
  const run_result different = dir.nwsim({"diff", "FS1:SYS:", "FS3:SYS:"});
  EXPECT_EQ(different.exit_code, 1);
  EXPECT_NE(different.out, "");

  // Another network built the same way holds the same tree, DOS names too.
  testsupport::network again;
  again.build(servers);
  std::vector<std::string> arguments = {"FS1", "SYS"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  ASSERT_EQ(generate(again, arguments).exit_code, 0);
  // By now dir has trees on FS2 and FS3 too, so only FS1 is compared, the first server filled in
  // both networks.
  EXPECT_EQ(again.export_of({"FS1"}), dir.export_of({"FS1"}));
  EXPECT_EQ(again.nwsim({"show", "FS1"}).out, dir.nwsim({"show", "FS1"}).out);
}

TEST(NwsimGenerate, ShapeCountsNamesAndTrusteeShareAreAsDocumented) {
  testsupport::network dir;
  dir.build(servers);
  const run_result made = generate(dir, {"FS1", "SYS", "--dirs", "100", "--files", "9", "--depth",
                                         "3", "--trustees", "0.5", "--seed", "3"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // The trustee figures between head and tail depend on the random draw, so they are compared at
  // the end with what the export holds.
  const std::string head = "generated on FS1 SYS: 100 directories, 900 files, ";
  const std::string tail = "; users 20 (20 made), groups 5 (5 made)\n";
  ASSERT_TRUE(made.out.starts_with(head)) << made.out;
  ASSERT_TRUE(made.out.ends_with(tail)) << made.out;

  std::map<size_t, int> directories_at_depth;
  std::map<std::string, int> files_in;
  std::map<std::string, int> trustees_of;
  std::set<std::string> directories;
  bool long_name_seen = false;
  // Owners must be users while a trustee may also be a group, hence two patterns. They accept just
  // the numbers made, so User00 or User21 fails.
  const std::regex user(R"(CN=User(0[1-9]|1[0-9]|20)\.OU=Generated\.O=Acme)");
  const std::regex user_or_group(
      R"(CN=(User(0[1-9]|1[0-9]|20)|Group0[1-5])\.OU=Generated\.O=Acme)");
  for (const export_line& line : export_lines(dir.export_of({"FS1", "SYS:"}))) {
    // The parser gives '?' to a line outside the grammar; stopping here keeps such a line from
    // being cut at fixed columns below.
    ASSERT_NE(line.kind, '?') << line.rest;
    long_name_seen = long_name_seen || line.path.find(' ') != std::string::npos;
    // An entry with three trustees has three T lines under one path, so counting by path gives
    // both the entries and the trustees on each.
    if (line.kind == 'T') {
      ++trustees_of[line.path];
      EXPECT_TRUE(std::regex_match(trustee_of(line), user_or_group)) << line.rest;
      continue;
    }
    if (line.path.empty()) continue;  // the root
    const std::string owner = owner_of(line);
    EXPECT_TRUE(owner == "(none)" || std::regex_match(owner, user)) << line.rest;
    if (line.kind == 'D') {
      ++directories_at_depth[depth_of(line.path)];
      directories.insert(line.path);
    } else {
      ++files_in[parent_of(line.path)];
    }
  }
  // 5 + 25 + 125 is the least that holds 100 over three levels.
  EXPECT_EQ(directories_at_depth, (std::map<size_t, int>{{1, 5}, {2, 25}, {3, 70}}));
  EXPECT_EQ(files_in.count(""), 0u);
  // Equal sizes, and each parent being a known directory below, together prove that no directory
  // is left without files.
  EXPECT_EQ(files_in.size(), directories.size());
  for (const auto& [directory, count] : files_in) {
    EXPECT_TRUE(directories.count(directory)) << directory;
    EXPECT_EQ(count, 9) << directory;
  }
  EXPECT_TRUE(long_name_seen);

  // One to three trustees on about half of the 1000 entries, as summed up.
  size_t trustees = 0;
  for (const auto& [path, count] : trustees_of) {
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 3) << path;
    trustees += static_cast<size_t>(count);
  }
  // 1000 * 0.5 gives 500; the margin of 50 allows for the draw, which the fixed seed keeps the
  // same from run to run.
  EXPECT_GT(trustees_of.size(), 450u);
  EXPECT_LT(trustees_of.size(), 550u);
  EXPECT_EQ(made.out, head + std::to_string(trustees) + " trustees on " +
                          std::to_string(trustees_of.size()) + " entries" + tail);
}

TEST(NwsimGenerate, NoShareMeansNoTrusteesAndAllMeansOnEveryEntry) {
  // Six directories with three files each are 6 + 18 = 24 entries, the number to reach when the
  // share is 1. 1.000000 uses all six decimals allowed.
  const struct {
    std::string share;
    size_t entries_with_trustees;
  } cases[] = {{"0", 0}, {"0.0", 0}, {"1", 24}, {"1.000000", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    testsupport::network dir;
    dir.build(servers);
    ASSERT_EQ(generate(dir, {"FS1", "SYS", "--dirs", "6", "--files", "3", "--trustees", c.share})
                  .exit_code,
              0);
    std::set<std::string> with_trustees;
    for (const export_line& line : export_lines(dir.export_of({"FS1", "SYS:"}))) {
      if (line.kind == 'T') with_trustees.insert(line.path);
    }
    EXPECT_EQ(with_trustees.size(), c.entries_with_trustees);
    // The root is not a generated entry, so even a share of 1 leaves it without a trustee.
    EXPECT_EQ(with_trustees.count(""), 0u);
  }
}

TEST(NwsimGenerate, AVolumeWithoutLongNamesGets83Names) {
  testsupport::network dir;
  dir.build(servers);
  ASSERT_EQ(
      generate(dir, {"FS1", "DATA:", "--dirs", "12", "--files", "2", "--depth", "2"}).exit_code, 0);
  // DIR and five digits fill the eight characters of a DOS name, as FILE and four digits do before
  // the extension. The file pattern demands a directory in front, since no file goes into the
  // root.
  const std::regex directory(R"((DIR\d{5}\\)*DIR\d{5})");
  const std::regex file(R"((DIR\d{5}\\)+FILE\d{4}\.(TXT|DOC|XLS|PDF|JPG|DAT))");
  int entries = 0;
  for (const export_line& line : export_lines(dir.export_of({"FS1", "DATA:"}))) {
    if (line.path.empty() || line.kind == 'T') continue;
    ++entries;
    EXPECT_TRUE(std::regex_match(line.path, line.kind == 'D' ? directory : file)) << line.path;
  }
  EXPECT_EQ(entries, 12 + 24);
}

TEST(NwsimGenerate, UsersAndGroupsAreTakenFromTheServerOrMadeThere) {
  // The bindery server lists objects without a context and with their kind in parentheses, so its
  // patterns differ. Where users or groups exist already, none of that kind are made and the
  // summary counts those found, as in 1 (0 made).
  const struct {
    std::string setup;
    std::string server;
    std::string tail;     // of the summary
    std::string owners;   // what an owner matches when there is one
    std::string members;  // what a trustee matches
  } cases[] = {
      {"", "OLD", "; users 20 (20 made), groups 5 (5 made)\n", R"(USER(0[1-9]|1[0-9]|20) \(user\))",
       R"(USER(0[1-9]|1[0-9]|20) \(user\)|GROUP0[1-5] \(group\))"},
      {"object add CN=Jane.O=Acme\nobject add CN=Staff.O=Acme --class Group\n", "FS1",
       "; users 1 (0 made), groups 1 (0 made)\n", "CN=Jane\\.O=Acme",
       "CN=Jane\\.O=Acme|CN=Staff\\.O=Acme"},
      // Users but no groups: the groups are made in OU=Generated.
      {"object add CN=Jane.O=Acme\n", "FS1", "; users 1 (0 made), groups 5 (5 made)\n",
       "CN=Jane\\.O=Acme", "CN=Jane\\.O=Acme|CN=Group0[1-5]\\.OU=Generated\\.O=Acme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server + " " + c.setup);
    testsupport::network dir;
    dir.build(servers + c.setup);
    const run_result made = generate(dir, {c.server, "SYS", "--dirs", "8", "--files", "4"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(made.out.ends_with(c.tail)) << made.out;
    const std::regex owner(c.owners);
    const std::regex member(c.members);
    for (const export_line& line : export_lines(dir.export_of({c.server, "SYS:"}))) {
      if (line.path.empty()) continue;
      if (line.kind == 'T') {
        EXPECT_TRUE(std::regex_match(trustee_of(line), member)) << line.rest;
      } else {
        EXPECT_TRUE(owner_of(line) == "(none)" || std::regex_match(owner_of(line), owner))
            << line.rest;
      }
    }
  }
}

TEST(NwsimGenerate, RefusalsChangeNothing) {
  testsupport::network dir;
  dir.build(servers);
  // A tree is made first so that a refused call has entries it could alter, and so that the last
  // call meets names already in use.
  ASSERT_EQ(generate(dir, {"FS1", "SYS", "--dirs", "5", "--files", "1"}).exit_code, 0);
  const std::string before = dir.export_of({"FS1"});
  const std::string usage =
      " (usage: nwsim generate SERVER VOL [--dirs N] [--files N] [--depth D] [--trustees R] "
      "[--seed S])\n";
  // Code 2 goes with arguments that are missing, malformed or out of range, code 1 with
  // well-formed ones that cannot be carried out. In the last case each number is within its own
  // range, but the entries they ask for together are far over the limit.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error;  // empty: one line beginning "nwsim: generate: "
  } cases[] = {
      {{"FS1", "SYS", "--trustees", "1.5"},
       2,
       "nwsim: generate: bad --trustees \"1.5\" (a share from 0 to 1 such as 0.3, at most six "
       "decimals)" +
           usage},
      {{"FS1", "SYS", "--dirs", "0"},
       2,
       "nwsim: generate: bad --dirs \"0\" (a whole number from 1 to 9999999)" + usage},
      {{"FS1", "SYS", "--depth", "0"}, 2, ""},
      {{"FS1", "SYS", "--files", "-1"}, 2, ""},
      {{"FS1", "SYS", "--seed", "x"}, 2, ""},
      {{"FS1", "SYS", "--trustees", "0.1234567"}, 2, ""},
      {{"FS1", "SYS", "--trustees", "."}, 2, ""},
      {{"FS1"}, 2, ""},
      {{"NOSUCH", "SYS"}, 1, "nwsim: no server NOSUCH\n"},
      {{"FS1", "VOL9"}, 1, "nwsim: no volume VOL9 on FS1\n"},
      {{"FS1", "SYS", "--dirs", "9999999", "--files", "9999999"},
       1,
       "nwsim: at most 100000000 entries can be generated at once\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const run_result result = generate(dir, c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (c.error.empty()) {
      EXPECT_TRUE(result.err.starts_with("nwsim: generate: ")) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    } else {
      EXPECT_EQ(result.err, c.error);
    }
    EXPECT_EQ(result.out, "");
  }
  // The same tree again would take names the root holds already.
  const run_result twice = generate(dir, {"FS1", "SYS", "--dirs", "5", "--files", "1"});
  EXPECT_EQ(twice.exit_code, 1);
  // Both calls leave out --seed and build the same names. Which clash is reported is left open, so
  // only the start and end of the message are fixed.
  EXPECT_TRUE(twice.err.starts_with("nwsim: SYS:\\")) << twice.err;
  EXPECT_TRUE(twice.err.ends_with(" already exists on FS1\n")) << twice.err;
  // The snapshot dates from before the first refusal, so neither a bad argument nor the name clash
  // may leave a partial tree on FS1.
  EXPECT_EQ(dir.export_of({"FS1"}), before);
}

}  // namespace
