// QVSAVE's command line, banner, usage text, ZAP access code and the
// session failures as a run shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using collector_test::collector_fixture;

// Messages about single options come out before this banner and everything else in a normal run
// after it. The tests rely on that order when they put the expected output together.
const std::string banner =
    "\nQVSAVE Version 3.12\n"
    "(Get Filesystem Trustee Information in NDS mode)\n"
    "\n";

// Compared character for character, spelling and spacing included, so any change to the program's
// text has to be made here too. The text ends without a line break.
const std::string usage =
    "Usage:  QVSAVE -dh? -v volname -p dirpath "
    "-s server [-n objectname] ...\n\n"
    "      -i = save IRM info\n"
    "      -b = use bindery mode                     -n  = objectname to report on\n"
    "      -r = generate report file                 -a  = append to report file\n"
    "      -o = save file onwership                  -t  = do NOT scan trustees\n"
    "      -p = directory path (default is PUBLIC)   -xF = exclude file scan\n"
    "      -s = server name (REQUIRED)               -xD = exclude directory scan\n"
    "      -v = volume name (default is SYS:)        -l  = enable long name support\n"
    " -h / -? = this message (please see doc for more details)\n\n"
    "Examples:\n"
    "          QVSAVE -s Server1\n"
    "will get the trsutee info of SYS:PUBLIC "
    "on Server1 \n"
    "and save TO file <TRUSTEE>\n\n"
    "          QVSAVE -s Server2 -p TEST -v DATA\n"
    "will get the trustee info of DATA:TEST "
    "on Server2 \n"
    "and save TO file <TRUSTEE>";

const std::string no_server = "Must specify a server name [-s].\n";

// The smallest network a run succeeds on: PUBLIC exists but has no trustees. Tests append their
// own script lines to it, so the last line has to keep its line break.
const std::string one_server_network =
    "init\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS\n"
    "mkdir FS1 SYS:PUBLIC\n";

// Wrong options are answered with help and not treated as a failure, so even a missing server name
// gives exit code 0.
TEST(CollectorCommandLine, ErrorsLeadToTheUsageTextAndExitZero) {
  collector_fixture net;
  net.build(one_server_network);
  struct usage_case {
    std::vector<std::string> arguments;
    std::string before_banner;  // the option messages
    // True when -s is absent or its value was refused. The no_server line is then expected between
    // the banner and the usage text.
    bool server_missing;
  };
  // A value that is empty, blank or too long counts as missing. The value ** is turned down
  // without an option message and shows only as a missing server. The case of a letter matters:
  // -P, -N and -z lead to the usage text, while -p, -n and -Z are real options.
  const usage_case cases[] = {
      {{}, "", true},
      {{"-s", "**"}, "", true},
      {{"-s", "  "}, "Missing name for -s parameter.\n", true},
      {{"-s", "fs1", "-v", ""}, "Missing name for -v parameter.\n", false},
      {{"-s", "fs1", "-p", " "}, "Missing name for -p parameter.\n", false},
      {{"-s", "fs1", "-n", ""}, "Missing name for -n parameter.\n", false},
      {{"-s", "fs1", "-x", "Q"}, "Unknown option [F/D] for -X parameter.\n", false},
      {{"-s", std::string(58, 'S')}, "Missing name for -s parameter.\n", true},
      {{"-s", "fs1", "-p", std::string(256, 'P')}, "Missing name for -p parameter.\n", false},
      // SYS: and 248 characters: the walk's search path "...\*.*" would have 256.
      {{"-s", "fs1", "-p", std::string(248, 'P')}, "Missing name for -p parameter.\n", false},
      {{"-s", "fs1", "-h"}, "", false},
      {{"-s", "fs1", "-?"}, "", false},
      {{"-s", "fs1", "-P", "PUBLIC"}, "", false},
      {{"-s", "fs1", "-N", "Admin"}, "", false},
      {{"-s", "fs1", "-z"}, "", false},
  };
  for (const usage_case& c : cases) {
    testsupport::run_result r = net.qvsave(c.arguments);
    // Each argument is cut to ten characters, or the long names of S and P would bury the failure
    // message.
    std::string label;
    for (const std::string& a : c.arguments) label += a.substr(0, 10) + " ";
    EXPECT_EQ(r.exit_code, 0) << label;
    // The whole output is compared, so an extra or misplaced message fails as surely as a missing
    // one.
    EXPECT_EQ(testsupport::visible(r.out),
              testsupport::visible(c.before_banner + banner + (c.server_missing ? no_server : "") +
                                   usage))
        << label;
    // The run must stop before it opens the save, or a mistyped command would wipe out an earlier
    // one.
    EXPECT_FALSE(net.has_file("TRUSTEE.DAT")) << label;
  }
}

// The client is needed before the options are acted on, so even -? ends with 1. The output is
// compared whole, which also shows that no banner comes first.
TEST(CollectorCommandLine, WithoutTheClientEvenTheUsageTextFails) {
  collector_fixture net;
  net.build(one_server_network + "client unloaded\n");
  testsupport::run_result r = net.qvsave({"-?"});
  EXPECT_EQ(r.exit_code, 1);
  // The two lines of a missing client, then the network file and why.
  EXPECT_EQ(r.out,
            "Cannot initialize NetWare API.\nMake sure NetWare client software is loaded.\n"
            "Network file " +
                net.file().string() +
                ": the workstation's client is unloaded (nwsim client loaded loads it).\n");
}

TEST(CollectorCommandLine, SessionFailuresEndTheRunWithOne) {
  struct session_case {
    std::string script;
    std::vector<std::string> arguments;
    std::string expected;  // what the output must hold after the banner
  };
  // Each script line breaks one step of setting up the session. The second case needs none,
  // because the network has no FS9; its message shows the name in capitals. In the third, -328
  // also appears as its low 16 bits: 65536 - 328 = 65208, which is 0xfeb8.
  const session_case cases[] = {
      {"client unicode missing\n", {"-s", "fs1"}, "Please make sure you have the unicode files "},
      {"",
       {"-s", "fs9"},
       "Cannot get connection handle information.\n"
       "Make sure you have a connection to server [FS9]\n"},
      {"fault add client NWDSCreateContext --code -328\n",
       {"-s", "fs1"},
       "Error in NWDSCreateContext: 0xfeb8 (-328)\n"},
      {"fault add client get-primary --code 0x8831\n",
       {"-s", "fs1"},
       "Cannot GET PrimaryConnectionID information.\n"},
  };
  // Every case builds a new network, so a fault set for one cannot reach the next.
  for (const session_case& c : cases) {
    collector_fixture net;
    net.build(one_server_network + c.script);
    testsupport::run_result r = net.qvsave(c.arguments);
    EXPECT_EQ(r.exit_code, 1) << c.script;
    // With 0 as the start, rfind tries only the beginning of the text, so this holds only if the
    // output opens with the banner.
    EXPECT_EQ(r.out.rfind(banner, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    EXPECT_FALSE(net.has_file("TRUSTEE.DAT")) << c.script;
  }
}

TEST(CollectorCommandLine, StartPathAndSearchNameAreChecked) {
  collector_fixture net;
  net.build(one_server_network);
  // No volume is given, so the default SYS: is put before the name and the message speaks of
  // [SYS:NOWHERE]. The code 0x899c is 35228 in decimal.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-p", "NOWHERE"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("NWAllocTemporaryDirectoryHandle failed: 0x899c (35228)\n"
                       "Check for valid path specification.\n"
                       "[SYS:NOWHERE] is invalid. Exiting ...\n"),
            std::string::npos)
      << r.out;
  // The start path is checked before the save is opened, so a wrong path leaves no empty file.
  EXPECT_FALSE(net.has_file("TRUSTEE.DAT"));

  // This run has a good start path, so the object name given with -n is all that can end it.
  r = net.qvsave({"-s", "fs1", "-n", "CN=.Bad"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Please ensure [CN=.Bad] is a valid NDS object.\n"), std::string::npos)
      << r.out;
}

// The word in place of a volume or a path means that there is nothing to scan. That is a success,
// and not even the report and owner files asked for with -r and -o are created.
TEST(CollectorCommandLine, NoneAsVolumeOrPathSkipsTheSet) {
  collector_fixture net;
  net.build(one_server_network);
  for (const char* option : {"-v", "-p"}) {
    testsupport::run_result r = net.qvsave({"-s", "fs1", option, "(*none*)", "-r", "-o"});
    EXPECT_EQ(r.exit_code, 0) << option;
    EXPECT_FALSE(net.has_file("TRUSTEE.DAT"));
    EXPECT_FALSE(net.has_file("QVSAVE.RPT"));
    EXPECT_FALSE(net.has_file("OWNER.IRM"));
  }
}

TEST(CollectorCommandLine, ZapCodeRefusedUnlessItMatchesTheSetting) {
  collector_fixture net;
  // The grant to [Public] gives ZAP something to remove. Without it the last check of this test
  // could not tell a refused run from one that cleared the directory.
  net.build(one_server_network + "grant FS1 SYS:PUBLIC [Public] RF\n");
  struct refusal_case {
    std::string setting;
    std::string keys;
  };
  // In the third case the keys match the setting, yet ZAP stays locked because the setting itself
  // is not valid. The last case leaves the prompt with ESC and gets the same refusal as a wrong
  // code.
  const refusal_case cases[] = {
      {"2468", "1357\r"},
      {"", "2468\r"},        // no setting: nothing unlocks ZAP
      {"24680", "24680\r"},  // not four digits
      {"2468", "\x1b"},
  };
  for (const refusal_case& c : cases) {
    testsupport::run_result r = net.qvsave({"-s", "fs1", "-Z"}, c.keys, c.setting);
    EXPECT_EQ(r.exit_code, 1) << c.keys;
    // The warning is the first thing on the console, before even the banner.
    EXPECT_EQ(r.out.rfind("*** WARNING ***   Activating CLEAR ALL TRUSTEE option!\n", 0), 0u);
    const std::string tail = "\n\nInvalid password! Operation aborted.\n";
    // Without this check a short output would make the subtraction below wrap round, and substr
    // would throw instead of giving a readable failure.
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    // An empty string is found in every text at position 0, so the search makes sense only when
    // there is a setting.
    if (!c.setting.empty()) {
      EXPECT_EQ(r.out.find(c.setting), std::string::npos);
    }
    EXPECT_FALSE(net.has_file("TRUSTEE.DAT"));
  }
  // Nothing was removed.
  EXPECT_NE(net.nwsim({"show", "FS1", "SYS:PUBLIC"}).out.find("[Public]"), std::string::npos);
}

}  // namespace

namespace {

TEST(CollectorOutputFiles, FilesThatCannotBeOpened) {
  struct open_case {
    std::string blocked;  // a directory of that name stands in the way
    std::vector<std::string> arguments;
    // The save, the report and the owner file are needed, and the run ends with 1 if one of them
    // cannot be opened. batchjob.bat is not: the run says so, goes on and ends with 0.
    int exit_code;
    std::string message;
    bool trustee_file_complete;
  };
  const open_case cases[] = {
      {"TRUSTEE.DAT",
       {"-s", "fs1"},
       1,
       "Error opening [TRUSTEE.DAT] for output. File busy?\n",
       false},
      {"QVSAVE.RPT",
       {"-s", "fs1", "-r"},
       1,
       "Error opening [QVSAVE.RPT] for output. File busy?\n",
       false},
      {"OWNER.IRM",
       {"-s", "fs1", "-i"},
       1,
       "Error opening [OWNER.IRM] for output. File busy?\n",
       false},
      {"batchjob.bat",
       {"-s", "fs1", "-f"},
       0,
       "NO FUDGE POSSIBLE. Can't open batchjob.bat for output.\n\n",
       true},
  };
  for (const open_case& c : cases) {
    collector_fixture net;
    net.build(one_server_network + "object add O=Acme\ngrant FS1 SYS:PUBLIC O=Acme R\n");
    // A directory cannot be opened for writing whatever rights the test runs with, so the open
    // fails for an administrator too.
    std::filesystem::create_directory(net.work_file(c.blocked));
    testsupport::run_result r = net.qvsave(c.arguments);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.blocked;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // Going on has to mean a full save, so both a record and the closing total are looked for.
    if (c.trustee_file_complete) {
      EXPECT_NE(net.file("TRUSTEE.DAT").find("[?]O=Acme\r\n***[ R      ]\r\n"), std::string::npos);
      EXPECT_NE(net.file("TRUSTEE.DAT").find("# Total of 1 directory scanned."), std::string::npos);
    }
  }
}

TEST(CollectorDebug, DebugModeWritesEveryStepAsPlainLines) {
  collector_fixture net;
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS\n"
      "object add O=Acme\nobject add CN=Admin.O=Acme\n"
      "object id FS1 CN=Admin.O=Acme 0x0A000001\n"
      "mkdir FS1 SYS:PUBLIC\ngrant FS1 SYS:PUBLIC CN=Admin.O=Acme RF\n"
      "mkfile FS1 SYS:PUBLIC\\A.TXT\n");
  // The volume is given in small letters and without its colon. The debug lines tell of the added
  // colon, and the paths show SYS: in capitals.
  testsupport::run_result r = net.qvsave({"-s", "fs1", "-d", "-v", "sys"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The ID 0x0A000001 appears with its bytes reversed, as 0x0100000A, which is 16777226; the 0xa
  // in brackets is the low 16 bits of that. The rights mask 0x41 is R (0x01) and F (0x40)
  // together.
  const std::string expected =
      banner +
      "Old context <[Root]> saved.\n"
      "Switched context to [Root].\n"
      "oldPrimaryConnection = <1>\n\n\n"
      "Missing colon after volume name appended.\n"
      "(canon)SearchName = <>\n"
      "\n\n"
      " Reading File Trustee information from [FS1/SYS:PUBLIC]\ninto [TRUSTEE.DAT].\n"
      "\n\n"
      // The directory: one batch of one entry, then the end of the list.
      "numberOfEntries = 1\n"
      "[1], Object ID = 16777226 (0xa)\n"
      "     CanonName  = <CN=Admin.O=Acme>\n"
      "     RightsMask = 0x41\n"
      "[D]SYS:PUBLIC\n"
      "[?]CN=Admin.O=Acme\n"
      "   [ R    F ]\n"
      "\n"
      "All trustees found.\n\n"
      // The file: its echo, then no trustee at all.
      "     <SYS:PUBLIC\\A.TXT>\n"
      "No trustee found.\n\n"
      "\n\n\t\t* * *   R u n   S u m m a r y   * * *\n\t\t\t     (Data Set #1)\n\n"
      " Starting path: [FS1/SYS:PUBLIC].\n"
      " *** Scanned directories and files.\n\n"
      "Total of 1 directory scanned.\n"
      "     -- 1 directory has trustee assignment.\n"
      "     -- Total of 1 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      "Total of 1 file scanned.\n"
      "     -- 0 file has trustee assignment.\n"
      "     -- Total of 0 assignment found.\n"
      "     -- 0 error encountered.\n\n"
      " [TRUSTEE.DAT] file generated for trustees data.\n"
      "Restore PrimaryConnectionID information.\n"
      "oldPrimaryConnection = <1>\n\n\n";
  EXPECT_EQ(testsupport::visible(r.out), testsupport::visible(expected));
  // The path line is the only one on standard error, so it is missing from the expected standard
  // output above.
  EXPECT_EQ(r.err, "Current path is <SYS:PUBLIC>\n");

  // One log of both streams keeps the line beside its directory.
  r = net.qvsave_logged({"-s", "fs1", "-d", "-v", "sys"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::string log = expected;
  // The path line belongs just before the directory's first batch. The marker occurs once in the
  // expected text; if it were reworded there, find would return npos and insert would throw.
  log.insert(log.find("numberOfEntries = 1\n"), "Current path is <SYS:PUBLIC>\n");
  EXPECT_EQ(testsupport::visible(r.out), testsupport::visible(log));
}

}  // namespace
