// QVCHECK's run as a whole: its command line and usage, the data files it
// cannot read, the session it cannot set up, ESC, the report, and the
// directories a restore would create, checked against what QVLOAD then
// does. Each ending that could not check exits with 2 and one line, and
// leaves the workstation's primary connection as it found it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/checker.h"
#include "support/read_fault.h"

namespace {

using namespace checker_e2e;
using testsupport::crlf;
using testsupport::visible;

const std::string jane = "CN=Jane.OU=IT.O=Acme";
const std::string admin = "CN=Admin.OU=IT.O=Acme";

const std::string base_network = restorer_e2e::expect_tree +
                                 "volume add FS2 SYS --long\n"
                                 "mkdir FS2 SYS:PUBLIC\n"
                                 "mkdir FS2 SYS:APPS\n"
                                 "grant FS2 SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n";

std::string trustee(const std::string& item, const std::string& name, const std::string& rights) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + rights + "\n\n";
}

// Two records: Jane missing on APPS, Admin the same on PUBLIC.
const std::string two_records = "[S]NDS_Mode\n" + trustee("[D]SYS:APPS", jane, "[ R      ]") +
                                trustee("[D]SYS:PUBLIC", admin, "[ R    F ]");
const std::string jane_missing = "missing D \"SYS:APPS\" \"" + jane + "\" [ R      ]\n";

const std::string primary_fs1 =
    "FS1 (NDS, connection 1, primary)\nFS2 (NDS, connection 2)\nEXPECT (NDS, not attached)\n";

TEST(CheckerUsage, NamesEveryOptionTheLineGrammarAndTheExitCodes) {
  network net("init\n");
  workspace work;
  for (const char* letter : {"-?", "-h", "-H"}) {
    SCOPED_TRACE(letter);
    // The usage needs no network: the client is never started for it.
    const run_result result =
        qvcheck(net, work, {letter}, "", {{"NWSIM_NETWORK", (work.path() / "none.db").string()}});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.starts_with(banner + "Usage:  QVCHECK ")) << result.out;
    for (const char* option : {"-s", "-b", "-3", "-t", "-i", "-o", "-r", "-a", "-d", "-v", "-x"})
      EXPECT_NE(result.out.find(std::string("\n      ") + option + " = "), std::string::npos)
          << option;
    EXPECT_NE(result.out.find("\n -h or -? = "), std::string::npos);
    for (const char* word :
         {" missing K \"PATH\" \"NAME\" [RIGHTS]",
          " differs K \"PATH\" \"NAME\" [RIGHTS] target [RIGHTS]",
          " differs K \"PATH\" \"NAME\" [RIGHTS] target unreadable CODE",
          " owner   K \"PATH\" \"NAME\" target \"NAME\"",
          " irm     K \"PATH\" [RIGHTS] target [RIGHTS]", " no-path K \"PATH\" \"NAME\" [CODE]",
          " create  K \"PATH\" \"NAME\"", " no-name K \"PATH\" \"NAME\" CODE",
          " refused K \"PATH\" \"NAME\" REASON", " extra   K \"PATH\" \"NAME\" [RIGHTS]",
          " same    K \"PATH\" \"NAME\" [RIGHTS]", " skipped K \"PATH\" \"NAME\" REASON",
          " name    \"NAME\" -> \"NAME\""})
      EXPECT_NE(result.out.find(std::string("\n") + word), std::string::npos) << word;
    EXPECT_NE(result.out.find("\nExit codes: 0 the target holds the save"), std::string::npos);
    EXPECT_NE(result.out.find("1 anything differs, 2 it could not check.\n"), std::string::npos);
  }
}

// A command line it cannot go on with: one line (the option scanner names
// a letter it does not know on standard error), the hint, exit 2, and the
// network is not touched.
TEST(CheckerCommandLine, RefusedWithItsLineAndExitTwo) {
  const std::string hint = "Usage: QVCHECK -s server [options]; QVCHECK -? lists them.\n";
  const struct {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  } cases[] = {
      {{"-s", "FS2", "-q"}, hint, "illegal option q"},
      {{"-o"}, "Must specify a server name [-s].\n" + hint, ""},
      {{"-o", "-s"}, hint, "option requires an argument s"},
      {{"-s", "   "}, "Missing name for -s parameter\n" + hint, ""},
      {{"-s", "FS2", "o"}, "Unexpected argument [o].\n" + hint, ""},
      {{"-s", "FS2", "-t"}, "Nothing to check: -t without -o or -i.\n" + hint, ""},
      {{"-s", "FS\xE2\x82\xAC"},
       "Character U+20AC of -s parameter is not in code page 437.\n" + hint,
       ""},
  };
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", two_records);
  const std::string log = (work.path() / "changes.log").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const run_result result = qvcheck(net, work, c.arguments, "", {{"NWSIM_CHANGE_LOG", log}});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, c.out);
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(log));
  }
}

// Data files that cannot be read, and a session that cannot be set up:
// one line, exit 2, nothing compared and the primary connection as it was.
TEST(CheckerCannotCheck, SaysWhyInOneLine) {
  const std::string reason = std::strerror(EIO);
  const std::string padding = [] {
    std::string text;
    while (text.size() < 100000) text += "# " + std::string(70, '-') + "\n";
    return text;
  }();
  const struct {
    const char* name;
    std::string trustee_file;  // empty: a directory of that name; "|": a FIFO with no writer
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string out;  // after the banner
  } cases[] = {
      {"no_trustee_file",
       "-",
       {"-s", "FS2"},
       {},
       "Error opening [TRUSTEE.DAT] for input: No such file or directory.\n"},
      {"a_directory",
       "",
       {"-s", "FS2"},
       {},
       "Error opening [TRUSTEE.DAT] for input: Is a directory.\n"},
      // Opening it never waits for a writer.
      {"a_fifo",
       "|",
       {"-s", "FS2"},
       {},
       "Error opening [TRUSTEE.DAT] for input: Not a regular file.\n"},
      {"no_owner_file_nothing_compared_first",
       two_records,
       {"-s", "FS2", "-o"},
       {},
       "Error opening [OWNER.IRM] for input: No such file or directory.\n"},
      {"a_read_failing_part_way",
       "[S]NDS_Mode\n" + trustee("[D]SYS:APPS", jane, "[ R      ]") + padding +
           trustee("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       {"-s", "FS2"},
       testsupport::failing_read("TRUSTEE.DAT", 2),
       trustee_title + jane_missing + "Error reading [TRUSTEE.DAT]: " + reason + ".\n"},
      {"a_server_not_attached",
       two_records,
       {"-s", "fs9"},
       {},
       "Cannot check: getting the connection of server [FS9] failed: 0x880f (34831).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    network net(base_network);
    workspace work;
    if (c.trustee_file.empty())
      std::filesystem::create_directory(work.path() / "TRUSTEE.DAT");
    else if (c.trustee_file == "|")
      ASSERT_EQ(::mkfifo((work.path() / "TRUSTEE.DAT").c_str(), 0600), 0);
    else if (c.trustee_file != "-")
      work.write("TRUSTEE.DAT", c.trustee_file);
    const run_result result = qvcheck(net, work, c.arguments, "", c.environment);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(visible(result.out), visible(banner + c.out));
    EXPECT_EQ(net.nwsim({"servers"}).out, primary_fs1);
  }

  network unloaded(base_network + "client unloaded\n");
  workspace work;
  work.write("TRUSTEE.DAT", two_records);
  const run_result result = qvcheck(unloaded, work, {"-s", "FS2"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out,
            "Cannot initialize NetWare API.\nMake sure NetWare client software is loaded.\n"
            "Network file " + unloaded.file().string() +
                ": the workstation's client is unloaded (nwsim client loaded loads it).\n");
}

// ESC ends the check after the lines so far, on the console and in the
// report, with exit 2 and the primary connection switched back. Keys are
// read one before each line of the main loop: three lines, then ESC before
// the second record's marker.
TEST(CheckerAbort, EscEndsItAfterTheLinesSoFar) {
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", two_records);
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-r"}, "\r\r\r\x1b");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(visible(result.out),
            visible(banner + trustee_title + jane_missing + "Check aborted by user.\n"));
  EXPECT_EQ(visible(work.read("QVCHECK.RPT")),
            visible(crlf("# QVCHECK Version 1.00\n"
                         "# File (QVCHECK.RPT) created on 05 Mar 2026 at 14:07:09.\n"
                         "# Target server <FS2>.\n#\n" +
                         trustee_title + jane_missing + "Check aborted by user.\n")));
  EXPECT_EQ(net.nwsim({"servers"}).out, primary_fs1);
}

// The report holds the lines the console shows after the banner, CR LF,
// below its header; -a appends a second run's.
TEST(CheckerReport, HoldsTheSameLinesAndAppendsWithA) {
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n" + trustee("[D]SYS:APPS", jane, "[ R      ]"));
  const std::string header =
      "# QVCHECK Version 1.00\n"
      "# File (QVCHECK.RPT) created on 05 Mar 2026 at 14:07:09.\n"
      "# Target server <FS2>.\n#\n";
  const std::string lines =
      trustee_title + jane_missing + summary({.missing = 1}, would(1, 0, 0, 0));
  const run_result first = qvcheck(net, work, {"-s", "FS2", "-r"});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_EQ(visible(first.out), visible(banner + lines));
  EXPECT_EQ(visible(work.read("QVCHECK.RPT")), visible(crlf(header + lines)));
  const run_result second = qvcheck(net, work, {"-s", "FS2", "-r", "-a"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(visible(work.read("QVCHECK.RPT")), visible(crlf(header + lines + header + lines)));
  // Without -a the report starts again.
  ASSERT_EQ(qvcheck(net, work, {"-s", "FS2", "-r"}).exit_code, 1);
  EXPECT_EQ(visible(work.read("QVCHECK.RPT")), visible(crlf(header + lines)));
}

// -d: plain output with the lines read echoed, as QVLOAD echoes them.
TEST(CheckerDebug, EchoesEveryLineRead) {
  network net(base_network);
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n" + trustee("[D]SYS:APPS", jane, "[ R      ]"));
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-d"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.out.find("Opening [TRUSTEE.DAT] for input.\n"), std::string::npos);
  EXPECT_NE(result.out.find("[Line # 1] = <[S]NDS_Mode>\n[Line # 2] = <***[Data]>\n"
                            "[Line # 3] = <[D]SYS:APPS>\n[Line # 4] = <[?]" +
                            jane + ">\n[Line # 5] = <***[ R      ]>\n" + jane_missing),
            std::string::npos)
      << result.out;
}

// "[K]Create_Directory": a missing directory whose parent is there, or is
// created by a record before it (also below a new directory named by its
// long-name path), is one a restore creates, by an 8.3 name only; QVLOAD
// then creates exactly those, and the same check afterwards finds only the
// records it could not place.
TEST(CheckerCreate, PredictsTheDirectoriesARestoreCreates) {
  network net(base_network + "mkdir FS2 \"SYS:APPS\\Long directory name\"\n");
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n[K]Create_Directory\n[L]EnableLongNameSupport\n" +
                                trustee("[D]SYS:NEW", jane, "[ R    F ]") +
                                trustee("[D]SYS:NEW", admin, "[ R    F ]") +
                                trustee("[D]SYS:NEW\\SUB", jane, "[ R    F ]") +
                                trustee("[D]SYS:NONE\\DEEP", jane, "[ R    F ]") +
                                trustee("[D]SYS:\\APPS\\Long new dir", jane, "[ R    F ]") +
                                trustee("[D]SYS:\\APPS\\long DIRECTORY name", jane, "[ R    F ]") +
                                trustee("[D]SYS:\\APPS\\NEWDIR", jane, "[ R    F ]") +
                                trustee("[D]SYS:\\APPS\\NEWDIR\\SUB", jane, "[ R    F ]"));
  const std::string not_placed = "no-path D \"SYS:NONE\\DEEP\" \"" + jane +
                                 "\"\n"
                                 "no-path D \"SYS:\\APPS\\Long new dir\" \"" +
                                 jane + "\"\n";
  const run_result preview = qvcheck(net, work, {"-s", "FS2"});
  EXPECT_EQ(preview.exit_code, 1);
  EXPECT_EQ(
      visible(preview.out),
      visible(banner + trustee_title + "create  D \"SYS:NEW\" \"" + jane + "\"\n" +
              "create  D \"SYS:NEW\" \"" + admin + "\"\n" + "create  D \"SYS:NEW\\SUB\" \"" + jane +
              "\"\n" + not_placed + "missing D \"SYS:\\APPS\\long DIRECTORY name\" \"" + jane +
              "\" [ R    F ]\n" + "create  D \"SYS:\\APPS\\NEWDIR\" \"" + jane + "\"\n" +
              "create  D \"SYS:\\APPS\\NEWDIR\\SUB\" \"" + jane + "\"\n" +
              summary({.missing = 1, .no_path = 2, .create = 5}, would(6, 0, 4, 2))));
  EXPECT_EQ(net.nwsim({"export", "FS2", "SYS:"}).out.find("NEW"), std::string::npos);

  const run_result restore = restorer_e2e::run_in("QVLOAD", net, work, {"-s", "FS2"});
  ASSERT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find("-- 6 trustee assignments made.         *** 2 errors."),
            std::string::npos)
      << restore.out;
  const run_result verify = qvcheck(net, work, {"-s", "FS2"});
  EXPECT_EQ(verify.exit_code, 1);
  EXPECT_EQ(visible(verify.out), visible(banner + trustee_title + not_placed +
                                         summary({.no_path = 2, .same = 6}, would(0, 0, 0, 2))));
}

// A path below a directory the restore creates leads to it however the
// paths name it: an 8.3 path or a long-name one, by the directory's long
// names or its 8.3 names on the way. QVLOAD creates all four, and the check
// afterwards finds the target holds the save.
TEST(CheckerCreate, BelowANewDirectoryHoweverThePathsNameIt) {
  network net(base_network + "mkdir FS2 \"SYS:APPS\\Long directory name\"\n");
  workspace work;
  work.write("TRUSTEE.DAT",
             "[S]NDS_Mode\n[K]Create_Directory\n[L]EnableLongNameSupport\n" +
                 trustee("[D]SYS:APPS\\NEWDIR", jane, "[ R    F ]") +
                 trustee("[D]SYS:\\APPS\\NEWDIR\\SUB", jane, "[ R    F ]") +
                 trustee("[D]SYS:\\APPS\\Long directory name\\NEW", jane, "[ R    F ]") +
                 trustee("[D]SYS:\\APPS\\LONGDIRE\\NEW\\SUB", jane, "[ R    F ]"));
  const run_result preview = qvcheck(net, work, {"-s", "FS2"});
  EXPECT_EQ(preview.exit_code, 1);
  EXPECT_EQ(visible(preview.out),
            visible(banner + trustee_title + "create  D \"SYS:APPS\\NEWDIR\" \"" + jane + "\"\n" +
                    "create  D \"SYS:\\APPS\\NEWDIR\\SUB\" \"" + jane + "\"\n" +
                    "create  D \"SYS:\\APPS\\Long directory name\\NEW\" \"" + jane + "\"\n" +
                    "create  D \"SYS:\\APPS\\LONGDIRE\\NEW\\SUB\" \"" + jane + "\"\n" +
                    summary({.create = 4}, would(4, 0, 4, 0))));

  const run_result restore = restorer_e2e::run_in("QVLOAD", net, work, {"-s", "FS2"});
  ASSERT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find("-- 4 trustee assignments made.         *** 0 error."),
            std::string::npos)
      << restore.out;
  const run_result verify = qvcheck(net, work, {"-s", "FS2"});
  EXPECT_EQ(verify.exit_code, 0);
  EXPECT_EQ(visible(verify.out),
            visible(banner + trustee_title + summary({.same = 4}, holds_assignments)));
}

// The client takes an 8.3 name in any case (it creates "newdir" as NEWDIR),
// and creates no directory where its directory holds an entry of that name
// already (a file the save has as a directory, by its 8.3 or its long-name
// path), nor anything below one. QVLOAD then creates exactly what the
// preview said, in either pass.
TEST(CheckerCreate, ByTheNameTheClientTakesAndNeverOverAnEntryOfThatName) {
  network net(base_network + "mkfile FS2 SYS:APPS\\TOOL.EXE\n");
  workspace work;
  work.write("TRUSTEE.DAT", "[S]NDS_Mode\n[K]Create_Directory\n" +
                                trustee("[D]SYS:APPS\\newdir", jane, "[ R    F ]") +
                                trustee("[D]SYS:APPS\\newdir\\sub", jane, "[ R    F ]") +
                                trustee("[D]SYS:APPS\\TOOL.EXE", jane, "[ R    F ]") +
                                trustee("[D]SYS:APPS\\TOOL.EXE\\SUB", jane, "[ R    F ]"));
  work.write("OWNER.IRM",
             "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n[L]EnableLongNameSupport\n[K]Create_Directory\n"
             "***[Data]\n[D]SYS:\\APPS\\tool.exe\n[?]" +
                 jane +
                 "\n***[ R    F ]\n\n"
                 "***[Data]\n[D]SYS:\\APPS\\newdir\n[?]" +
                 jane + "\n***[ R    F ]\n\n");
  const std::string not_placed = "no-path D \"SYS:APPS\\TOOL.EXE\" \"" + jane +
                                 "\"\nno-path D \"SYS:APPS\\TOOL.EXE\\SUB\" \"" + jane + "\"\n";
  const std::string owner_not_placed = "no-path D \"SYS:\\APPS\\tool.exe\" \"" + jane + "\"\n";
  const run_result preview = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(preview.exit_code, 1);
  EXPECT_EQ(visible(preview.out),
            visible(banner + trustee_title + "create  D \"SYS:APPS\\newdir\" \"" + jane + "\"\n" +
                    "create  D \"SYS:APPS\\newdir\\sub\" \"" + jane + "\"\n" + not_placed +
                    owner_title + owner_not_placed + "create  D \"SYS:\\APPS\\newdir\" \"" + jane +
                    "\"\n" + summary({.no_path = 3, .create = 3}, would(2, 0, 2, 3))));

  const run_result restore = restorer_e2e::run_in("QVLOAD", net, work, {"-s", "FS2", "-o", "-i"});
  ASSERT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find("-- 2 trustee assignments made.         *** 2 errors."),
            std::string::npos)
      << restore.out;
  const std::string made = net.nwsim({"export", "FS2", "SYS:APPS"}).out;
  EXPECT_NE(made.find("\"NEWDIR\\SUB\" D"), std::string::npos) << made;
  EXPECT_EQ(made.find("TOOL.EXE\\"), std::string::npos) << made;

  const run_result verify = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(verify.exit_code, 1);
  EXPECT_EQ(visible(verify.out),
            visible(banner + trustee_title + not_placed + owner_title + owner_not_placed +
                    summary({.no_path = 3, .same = 4}, would(0, 0, 0, 3))));
}

}  // namespace

namespace {

// Information the run asks for and OWNER.IRM lacks is said once, as QVLOAD
// says it, and never claimed in the verdict: with nothing compared at all
// the check could not check.
TEST(CheckerVerdict, NamesOnlyWhatTheFilesHeld) {
  network net(base_network);
  workspace work;
  work.write("OWNER.IRM", "[I]IRM\n***[Data]\n[D]SYS:PUBLIC\n***[SRWCEMFA]\n\n");
  const std::string lacking = owner_title + "\nNo Ownership information in [OWNER.IRM].\n";
  const run_result owners = qvcheck(net, work, {"-s", "FS2", "-t", "-o"});
  EXPECT_EQ(owners.exit_code, 2);
  EXPECT_EQ(visible(owners.out),
            visible(banner + lacking + summary({}, "Nothing of the save was compared.")));
  const run_result both = qvcheck(net, work, {"-s", "FS2", "-t", "-o", "-i"});
  EXPECT_EQ(both.exit_code, 0);
  EXPECT_EQ(
      visible(both.out),
      visible(banner + lacking + summary({.same = 1}, "The target holds every IRM of the save.")));
}

}  // namespace
