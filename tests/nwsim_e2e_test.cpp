// nwsim as users and the other tests run it: scripts applied whole or not at
// all, one-line errors with their exit codes, network files that are not
// networks left alone, UTF-8 at the edge, and show's listing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/nwsim.h"
#include "support/process.h"
#include "support/read_fault.h"
#include "support/sanitizers.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_request;
using testsupport::run_result;

// One server FS1 with a LONG volume SYS and a DOS volume DATA, a few objects,
// and a small tree with trustees, owners and IRMs.
const std::string small_network =
    "init --tree ACME --context O=Acme\n"
    "server add FS1\n"
    "volume add FS1 SYS --long\n"
    "volume add FS1 DATA\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "object add CN=Staff.O=Acme --class Group\n"
    "attach FS1\n"
    "# the tree\n"
    "mkdir FS1 SYS:PUBLIC\n"
    "mkdir FS1 \"SYS:PUBLIC\\Long name dir\" --attr H --owner CN=Admin.O=Acme --irm RF\n"
    "mkfile FS1 \"SYS:PUBLIC/Long name dir/report.txt\" --attr R,A\n"
    "\n"
    "grant FS1 SYS:PUBLIC [Public] RF\n"
    "grant FS1 \"SYS:PUBLIC\\Long name dir\" CN=Staff.O=Acme RWCEMF\n"
    "grant FS1 \"SYS:PUBLIC\\Long name dir\" [Supervisor] SRWCEMFA\n"
    "busy FS1 \"SYS:PUBLIC\\Long name dir\\report.txt\" on\n"
    "grant FS1 SYS: --id 0x12345678 R\n";

// Every command's name, in the order nwsim help lists them, as an error for
// a word that names none lists them.
const std::string commands_one_of =
    " (one of: init, client, client unicode, client context, server add, attach, detach, "
    "primary, servers, volume add, volumes, object add, object id, objects, mkdir, mkfile, grant, "
    "revoke, owner, irm, busy, fault add, fault clear, fault list, show, export, diff, generate, "
    "demo, script, help)";

// ---- show --------------------------------------------------------------------------------

TEST(NwsimShow, ListsServerVolumesEntriesAndTrusteesInTheDocumentedLayout) {
  testsupport::network dir;
  dir.build(small_network);
  // The script's spellings come back in one form: --attr R,A shows as --RA and --irm RF as
  // -R----F-, with the letters in fixed places. Slash and backslash in a path lead to the same
  // directory. The last grant, by number, belongs to no object, so its trustee shows as unknown
  // with the ID.
  EXPECT_EQ(dir.show("FS1"),
            "server FS1 (NDS, connection 1)\n"
            "volume SYS: (LONG name space)\n"
            "D ---- SRWCEMFA SYS: \"\" owner (none)\n"
            "    -R------ (unknown 0x12345678)\n"
            "D ---- SRWCEMFA SYS:PUBLIC \"PUBLIC\" owner (none)\n"
            "    -R----F- [Public]\n"
            "D H--- -R----F- SYS:PUBLIC\\LONGNAME \"Long name dir\" owner CN=Admin.O=Acme\n"
            "    -RWCEMF- CN=Staff.O=Acme\n"
            "    SRWCEMFA [Supervisor]\n"
            "F --RA SRWCEMFA SYS:PUBLIC\\LONGNAME\\REPORT.TXT \"report.txt\" busy owner (none)\n"
            "volume DATA: (DOS name space only)\n"
            "D ---- SRWCEMFA DATA: \"\" owner (none)\n");

  // A path lists only the tree there; the server's name is read in any case.
  const run_result part = dir.nwsim({"show", "fs1", "SYS:PUBLIC\\Long name dir"});
  // The part starts at the directory named, without the volume line and without SYS:PUBLIC above
  // it, but with the server line. Its lines are the same as in the full listing.
  EXPECT_EQ(part.exit_code, 0) << part.err;
  EXPECT_EQ(part.out,
            "server FS1 (NDS, connection 1)\n"
            "D H--- -R----F- SYS:PUBLIC\\LONGNAME \"Long name dir\" owner CN=Admin.O=Acme\n"
            "    -RWCEMF- CN=Staff.O=Acme\n"
            "    SRWCEMFA [Supervisor]\n"
            "F --RA SRWCEMFA SYS:PUBLIC\\LONGNAME\\REPORT.TXT \"report.txt\" busy owner (none)\n");
}

TEST(NwsimShow, BinderyServerShowsItsOwnNames) {
  testsupport::network dir;
  // The server is never attached, and the changes and the listing work all the same. The object
  // added as john is found as JOHN, rights are read in lower case, and a grant of - leaves a
  // trustee with no rights instead of removing it. SUPERVISOR is granted without having been
  // added.
  dir.build(
      "init\n"
      "server add OLD311 --bindery\n"
      "volume add OLD311 SYS\n"
      "object add --server OLD311 john --type user\n"
      "object add --server OLD311 STAFF --type group\n"
      "mkdir OLD311 SYS:HOME --owner JOHN\n"
      "grant OLD311 SYS:HOME STAFF rf\n"
      "grant OLD311 SYS:HOME SUPERVISOR -\n");
  EXPECT_EQ(dir.show("OLD311"),
            "server OLD311 (bindery, not attached)\n"
            "volume SYS: (DOS name space only)\n"
            "D ---- SRWCEMFA SYS: \"\" owner (none)\n"
            "D ---- SRWCEMFA SYS:HOME \"HOME\" owner JOHN\n"
            "    -R----F- STAFF\n"
            "    -------- SUPERVISOR\n");
}

TEST(NwsimShow, Utf8NamesRoundTripAndCharactersOutsideTheCodePageAreRefused) {
  testsupport::network dir;
  dir.build(small_network);
  dir.build("mkdir FS1 \"SYS:PUBLIC\\Müller Ä ½\"\n");
  const std::string listing = dir.show("FS1");
  // The text starts at the quoted long name, so the test does not depend on the DOS name made for
  // the entry.
  EXPECT_NE(listing.find(" \"Müller Ä ½\" owner (none)\n"), std::string::npos) << listing;
  // The same name finds the entry again.
  const run_result found = dir.nwsim({"show", "FS1", "SYS:PUBLIC\\Müller Ä ½"});
  EXPECT_EQ(found.exit_code, 0) << found.err;

  // The message names the character that has no place in the code page, not the first one outside
  // ASCII: in "Zoë Kőrös" the ë comes earlier but is in code page 437, so ő is named. The whole
  // argument is repeated as it was typed.
  const struct {
    std::vector<std::string> arguments;
    std::string character;
    std::string word;
  } refusals[] = {
      {{"mkdir", "FS1", "SYS:PUBLIC\\€uro"}, "€", "SYS:PUBLIC\\€uro"},
      {{"grant", "FS1", "SYS:PUBLIC", "CN=Zoë Kőrös.O=Acme", "R"}, "ő", "CN=Zoë Kőrös.O=Acme"},
  };
  for (const auto& r : refusals) {
    const run_result refused = dir.nwsim(r.arguments);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err, "nwsim: character \"" + r.character + "\" in \"" + r.word +
                               "\" is not in code page 437\n");
  }
  const run_result scripted = dir.nwsim({"script", "-"}, "mkdir FS1 SYS:ok\nmkdir FS1 SYS:€\n");
  EXPECT_EQ(scripted.exit_code, 2);
  EXPECT_EQ(scripted.err, "nwsim: line 2: character \"€\" in \"SYS:€\" is not in code page 437\n");
  EXPECT_EQ(dir.show("FS1"), listing);
}

TEST(NwsimShow, VolumesAreNamedWithOrWithoutTheirColon) {
  testsupport::network dir;
  dir.build(
      "init\n"
      "server add FS1\n"
      "volume add FS1 sys:\n"
      "volume add FS1 Data --long\n");
  // One trailing colon is not part of the name, and names are shown in upper case: "sys:" becomes
  // SYS and "Data" becomes DATA. Without --long a volume has the DOS name space alone.
  EXPECT_EQ(dir.show("FS1"),
            "server FS1 (NDS, not attached)\n"
            "volume SYS: (DOS name space only)\n"
            "D ---- SRWCEMFA SYS: \"\" owner (none)\n"
            "volume DATA: (LONG name space)\n"
            "D ---- SRWCEMFA DATA: \"\" owner (none)\n");
  // "SYS" and "sys:" are the volume that is already there, "SYS::" has a colon too many and ":"
  // has no name. All four end with code 1, as refusals by the network and not as usage errors.
  for (const std::string name : {"SYS", "sys:", "SYS::", ":"}) {
    SCOPED_TRACE(name);
    const run_result refused = dir.nwsim({"volume", "add", "FS1", name});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(refused.err.starts_with("nwsim: ")) << refused.err;
  }
}

// ---- listings ----------------------------------------------------------------------------

TEST(NwsimListings, ServersVolumesAndObjectsOneLineEachInTheDocumentedLayout) {
  testsupport::network dir;
  // The IDs are set by hand so that the listings with --server can be compared as whole texts. FS2
  // is not attached and gets no volume, which gives the cases below a server without a connection
  // and one with nothing to list.
  dir.build(small_network +
            "server add FS2\n"
            "server add OLD311 --bindery\n"
            "attach OLD311\n"
            "volume add OLD311 SYS\n"
            "object add OU=IT.O=Acme\n"
            "object add CN=Helpdesk.OU=IT.O=Acme --class Group\n"
            // An escaped dot: the object stands in O=Acme, not in OU=IT.O=Acme.
            "object add \"CN=Smith\\.OU=IT.O=Acme\"\n"
            "object add --server OLD311 JOHN --type user\n"
            "object add --server OLD311 STAFF --type group\n"
            "object add --server OLD311 PRINTQ --type 0x0003\n"
            "object id FS1 O=Acme 0x0A000001\n"
            "object id FS1 CN=Admin.O=Acme 0x0A000002\n"
            "object id FS1 CN=Staff.O=Acme 0x0A000003\n"
            "object id FS1 OU=IT.O=Acme 0x0A000004\n"
            "object id FS1 CN=Helpdesk.OU=IT.O=Acme 0x0A000005\n"
            "object id FS1 \"CN=Smith\\.OU=IT.O=Acme\" 0x0A000006\n"
            "object id OLD311 JOHN 0x0B000001\n"
            "object id OLD311 STAFF 0x0B000002\n"
            "object id OLD311 PRINTQ 0x0B000003\n");
  // The expected order is the one in which the script adds the objects. The names are written with
  // their types, and the escaped dot of the last one stays escaped.
  const std::string tree =
      "O=Acme (Organization)\n"
      "CN=Admin.O=Acme (User)\n"
      "CN=Staff.O=Acme (Group)\n"
      "OU=IT.O=Acme (Organizational Unit)\n"
      "CN=Helpdesk.OU=IT.O=Acme (Group)\n"
      "CN=Smith\\.OU=IT.O=Acme (User)\n";
  // A context leaves itself out: "acme" gives the tree without its first line, which substr cuts
  // off after the first newline. "IT.Acme" gives Helpdesk alone, although the text of the Smith
  // object also ends in OU=IT.O=Acme; comparing name endings as plain text would list it wrongly.
  // A server without volumes gives no output and exit code 0. PRINTQ has a type without a word of
  // its own here, so it shows as the number 0x0003.
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"servers"},
       "FS1 (NDS, connection 1, primary)\n"
       "FS2 (NDS, not attached)\n"
       "OLD311 (bindery, connection 2)\n"},
      {{"volumes", "fs1"}, "SYS: (LONG name space)\nDATA: (DOS name space only)\n"},
      {{"volumes", "OLD311"}, "SYS: (DOS name space only)\n"},
      {{"volumes", "FS2"}, ""},
      {{"objects"}, tree},
      {{"objects", "[Root]"}, tree},
      // Below the context at any depth; typeless and in any case.
      {{"objects", "acme"}, tree.substr(tree.find('\n') + 1)},
      {{"objects", "IT.Acme"}, "CN=Helpdesk.OU=IT.O=Acme (Group)\n"},
      {{"objects", "OU=IT.O=Acme", "--server", "FS1"},
       "0x0A000005 CN=Helpdesk.OU=IT.O=Acme (Group)\n"},
      {{"objects", "--server", "FS1"},
       "0x0A000001 O=Acme (Organization)\n"
       "0x0A000002 CN=Admin.O=Acme (User)\n"
       "0x0A000003 CN=Staff.O=Acme (Group)\n"
       "0x0A000004 OU=IT.O=Acme (Organizational Unit)\n"
       "0x0A000005 CN=Helpdesk.OU=IT.O=Acme (Group)\n"
       "0x0A000006 CN=Smith\\.OU=IT.O=Acme (User)\n"},
      {{"objects", "--server", "old311"},
       "0x0B000001 JOHN (user)\n"
       "0x0B000002 STAFF (group)\n"
       "0x0B000003 PRINTQ (0x0003)\n"},
  };
  for (const auto& c : cases) {
    // The joined words go into the trace, so a failure in the table tells which command line it
    // came from.
    std::string label;
    for (const std::string& word : c.arguments) label += word + " ";
    SCOPED_TRACE(label);
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }

  // The primary mark follows the primary connection.
  dir.build("primary OLD311\n");
  EXPECT_EQ(dir.nwsim({"servers"}).out,
            "FS1 (NDS, connection 1)\n"
            "FS2 (NDS, not attached)\n"
            "OLD311 (bindery, connection 2, primary)\n");
  // Without a primary connection no line has the mark, but both servers keep their connections and
  // numbers.
  dir.build("primary none\n");
  EXPECT_EQ(dir.nwsim({"servers"}).out,
            "FS1 (NDS, connection 1)\n"
            "FS2 (NDS, not attached)\n"
            "OLD311 (bindery, connection 2)\n");

  // Code 2 stands for a command line that cannot be read, and code 1 for a readable one that the
  // network cannot answer. "XX=Bad" is no context at all and gives 2, while "OU=Sales.O=Acme" is
  // well formed but has no object, and gives 1.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error;
  } refused[] = {
      {{"servers", "FS1"},
       2,
       "nwsim: servers: unexpected argument \"FS1\" (usage: nwsim servers)\n"},
      {{"volumes"}, 2, "nwsim: volumes: missing argument (usage: nwsim volumes SERVER)\n"},
      {{"volumes", "NOSUCH"}, 1, "nwsim: no server NOSUCH\n"},
      {{"objects", "XX=Bad"},
       2,
       "nwsim: objects: \"XX=Bad\" is not a name context (usage: nwsim objects [CONTEXT] "
       "[--server SERVER])\n"},
      {{"objects", "OU=Sales.O=Acme"}, 1, "nwsim: no object OU=Sales.O=Acme in the tree\n"},
      {{"objects", "--server", "NOSUCH"}, 1, "nwsim: no server NOSUCH\n"},
      {{"objects", "O=Acme", "--server", "OLD311"},
       1,
       "nwsim: OLD311 is a bindery server: its objects have no context\n"},
  };
  for (const auto& c : refused) {
    std::string label;
    for (const std::string& word : c.arguments) label += word + " ";
    SCOPED_TRACE(label);
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.error);
  }
}

// ---- scripts -----------------------------------------------------------------------------

TEST(NwsimScript, AFailureOnTheLastLineChangesNothing) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");

  // The lines before the last change several kinds of state: a new server, entries, trustees,
  // masks, owners, the busy mark, the primary connection and the client. The tenth fails because
  // the parent directories do not exist and -p is not given.
  const std::string script =
      "server add FS2\n"
      "mkdir FS1 SYS:NEW -p --owner CN=Admin.O=Acme\n"
      "grant FS1 SYS:NEW CN=Staff.O=Acme RF\n"
      "revoke FS1 SYS:PUBLIC [Public]\n"
      "irm FS1 SYS:PUBLIC R\n"
      "owner FS1 SYS:PUBLIC CN=Admin.O=Acme\n"
      "busy FS1 \"SYS:PUBLIC\\Long name dir\\report.txt\" off\n"
      "primary none\n"
      "client unloaded\n"
      "mkdir FS1 SYS:NO\\SUCH\\PARENT\n";
  testsupport::write_file(dir.folder() / "change.txt", script);
  const run_result failed = dir.nwsim({"script", "change.txt"});
  EXPECT_EQ(failed.exit_code, 1);
  ASSERT_TRUE(failed.err.starts_with("nwsim: line 10: ")) << failed.err;
  // The first newline must be the last character, so the error is one complete line. The prefix
  // has to be asserted first: for an empty text, find returns npos and size() - 1 wraps round to
  // the same value, so this check alone would pass.
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;

  EXPECT_EQ(dir.show("FS1"), before);
  EXPECT_EQ(dir.nwsim({"show", "FS2"}).exit_code, 1);
  // The same script without its last line goes through.
  testsupport::write_file(dir.folder() / "change.txt", script.substr(0, script.rfind("mkdir")));
  EXPECT_EQ(dir.nwsim({"script", "change.txt"}).exit_code, 0);
  EXPECT_NE(dir.show("FS1"), before);
}

TEST(NwsimScript, AScriptThatBeginsWithInitAndFailsLeavesNoHalfBuiltNetwork) {
  testsupport::network dir;
  const run_result fresh =
      dir.nwsim({"script", "-"}, "init\nserver add FS1\nvolume add FS1 SYS\nattach NOSUCH\n");
  // The first three lines are valid, so a whole network would exist if they had been saved before
  // attach failed on the unknown server.
  EXPECT_EQ(fresh.exit_code, 1);
  EXPECT_TRUE(fresh.err.starts_with("nwsim: line 4: ")) << fresh.err;
  EXPECT_FALSE(fs::exists(dir.file().string()));
  // Nothing else was left beside it either.
  EXPECT_TRUE(fs::is_empty(dir.folder()));

  // With --force over an existing network the old one stays as it was.
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  // Here the failing command comes after init --force has been accepted. The old network may be
  // given up only when the last line has gone through, which the next comparison checks.
  const run_result forced = dir.nwsim({"script", "-"}, "init --force\nserver add FS9\nbogus words\n");
  EXPECT_EQ(forced.exit_code, 2);
  EXPECT_EQ(forced.err, "nwsim: line 3: unknown command \"bogus\"" + commands_one_of + "\n");
  EXPECT_EQ(dir.show("FS1"), before);

  // Succeeding, it replaces the old network.
  dir.build("init --force\nserver add FS9\n");
  // FS1 is gone, and so FS9 does not join the old servers: a forced init starts from an empty
  // network.
  EXPECT_EQ(dir.nwsim({"show", "FS1"}).exit_code, 1);
  EXPECT_EQ(dir.show("FS9"), "server FS9 (NDS, not attached)\n");
}

TEST(NwsimScript, ErrorsNameTheirLine) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  const struct {
    std::string script;
    int exit_code;
    std::string error;  // the whole standard error; empty: only the prefix is checked
    std::string prefix;
  } cases[] = {
      {"# comment\n\n   \nbogus FS1\n", 2,
       "nwsim: line 4: unknown command \"bogus\"" + commands_one_of + "\n", ""},
      {"mkdir FS1 SYS:A\r\nmkdir FS1 \"SYS:B\r\n", 2, "nwsim: line 2: unterminated double quote\n",
       ""},
      {"mkdir FS1 SYS:A\ninit\n", 2,
       "nwsim: line 2: init can only be the first command of a script\n", ""},
      {"script other.txt\n", 2, "nwsim: line 1: a script cannot run another script\n", ""},
      {"mkdir FS1 SYS:A\n  # indented comment\ngrant FS1 SYS:A CN=Admin.O=Acme RX\n", 2,
       "nwsim: line 3: grant: bad rights \"RX\" (use letters of SRWCEMFA, or - for none) "
       "(usage: nwsim grant SERVER PATH NAME RIGHTS)\n",
       ""},
      {"mkdir FS1 SYS:A\nmkdir FS1 SYS:A\n", 1, "", "nwsim: line 2: "},
      {"grant NOSUCH SYS:PUBLIC CN=Admin.O=Acme R\n", 1, "nwsim: line 1: no server NOSUCH\n", ""},
      {"mkdir FS1 SYS:A\ngrant FS1 SYS:A CN=Nobody.O=Acme R\n", 1, "", "nwsim: line 2: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const run_result result = dir.nwsim({"script", "-"}, c.script);
    EXPECT_EQ(result.exit_code, c.exit_code);
    // An empty error means that the message is not compared word for word, just its start with the
    // line number and that it is a single line.
    if (!c.error.empty()) {
      EXPECT_EQ(result.err, c.error);
    } else {
      EXPECT_TRUE(result.err.starts_with(c.prefix)) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(dir.show("FS1"), before);
  }
}

TEST(NwsimScript, MissingScriptFileIsOneLine) {
  testsupport::network dir;
  dir.build(small_network);
  const run_result result = dir.nwsim({"script", "absent.txt"});
  EXPECT_EQ(result.exit_code, 1);
  // The text after the file name is not compared. The check for one line below still holds it to a
  // single newline at the end.
  EXPECT_TRUE(result.err.starts_with("nwsim: cannot read script absent.txt: ")) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
}

// A script line holds at most 64 KiB (without its line end). A longer
// command line is refused with its number and nothing is applied; a longer
// comment or blank line is passed over; a line of exactly the limit is run.
TEST(NwsimScript, ALineLongerThanTheLimitIsRefusedWithItsNumber) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  // One small visible change serves all the scripts. In those that fail it comes first and must
  // not be kept; in those that succeed it comes after the long line, which shows that reading went
  // on in the right place.
  const std::string change = "mkdir FS1 SYS:NEW\n";
  // A comment of exactly the limit; with its CR the line is one byte over
  // it, and the CR is only the line end.
  const std::string comment_at_limit = "#" + std::string(65535, '-');
  // The limit is 65536 bytes for a line without its end. In the first case the word alone fills
  // it, and "grant FS1 SYS:NEW " and " R" add 20 more. Leading blanks count, so 70000 of them
  // before "bogus" give the length error and not an unknown command. The last line of 65537 bytes
  // is one over, and having no newline does not excuse it. The comment at the limit has 1 + 65535
  // = 65536 bytes before its CR.
  const struct {
    const char* what;
    std::string script;
    int exit_code;
    std::string error;
  } cases[] = {
      {"a word", change + "grant FS1 SYS:NEW " + std::string(65536, 'N') + " R\n", 2,
       "nwsim: line 2: longer than 65536 bytes\n"},
      {"blanks before a command", change + std::string(70000, ' ') + "bogus\n", 2,
       "nwsim: line 2: longer than 65536 bytes\n"},
      {"a last line without a line end", change + "\n" + std::string(65537, 'x'), 2,
       "nwsim: line 3: longer than 65536 bytes\n"},
      {"a comment", "# " + std::string(70000, '-') + "\n" + change, 0, ""},
      {"an indented comment", std::string(70000, ' ') + "#\n" + change, 0, ""},
      {"a blank line", std::string(70000, '\t') + "\n" + change, 0, ""},
      {"a comment of exactly the limit", comment_at_limit + "\r\n" + change, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const run_result result = dir.nwsim({"script", "-"}, c.script);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, c.error);
    if (c.exit_code == 0) {
      EXPECT_NE(dir.show("FS1"), before);
      // The next case needs the starting state again. init must be the first command, so the
      // script's own init line is cut off and replaced by one with --force. The tree name and
      // context given there are lost, but the listing of FS1 shows neither, so it equals before
      // again.
      dir.build("init --force\n" + small_network.substr(small_network.find('\n') + 1));
    } else {
      EXPECT_EQ(dir.show("FS1"), before);
    }
  }
}

// A script holding one word of 50 MB cost five times that when it was held
// whole; read a line at a time, the run stays at its usual few megabytes,
// from a file and from standard input alike.
TEST(NwsimScript, ALineOfAnyLengthIsReadInBoundedMemory) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  const fs::path script = dir.folder() / "huge.txt";
  // The long word is appended to the file in pieces of 1 MiB, so the test does not need to build a
  // string of 50 MiB itself.
  testsupport::write_file(script, "mkdir FS1 SYS:NEW\ngrant FS1 SYS:NEW ");
  testsupport::append_repeated(script, std::string(1u << 20, 'N'), 50);
  testsupport::append_repeated(script, " R\n", 1);
  for (const bool from_input : {false, true}) {
    SCOPED_TRACE(from_input ? "script -" : "script FILE");
    // The request is put together here because the run has to be measured. It therefore has to
    // name the network file in the environment itself.
    run_request request;
    request.program = "nwsim";
    request.arguments = {"script", from_input ? "-" : script.string()};
    request.environment["NWSIM_NETWORK"] = dir.file().string();
    // The second argument is the file for standard input. In the first round it is an empty path
    // and nwsim opens the script by its name; in the second the same file is the input, and "-" is
    // the argument.
    const testsupport::measured_result result =
        testsupport::run_measured(request, from_input ? script : fs::path());
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "nwsim: line 2: longer than 65536 bytes\n");
    // A measurement that came back as 0 would pass the upper limit below without saying anything,
    // so it is ruled out first.
    EXPECT_GT(result.peak_memory_kib, 0);
    // Sanitizers need much memory of their own, so the limit is left out of such builds. It is 32
    // MiB, less than the word of 50 MiB, so a run that held the word in memory could not stay
    // under it.
    if (!testsupport::sanitized_build) {
      EXPECT_LT(result.peak_memory_kib, 32 * 1024);
    }
  }
  EXPECT_EQ(dir.show("FS1"), before);
}

// Standard input that is not a file (a pipe here) is read to its end before
// the script is applied; a script whose read fails applies nothing.
TEST(NwsimScript, AScriptFromAPipeOrWhoseReadFails) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  // Lines of several blocks of the reader, in pieces of the pipe.
  std::string script;
  // Each line has 2 + 60 + 1 = 63 bytes, which makes 189000 bytes of comments in front of the
  // command.
  for (int i = 0; i < 3000; ++i) script += "# " + std::string(60, '-') + "\n";
  // The command comes last, so the change in the listing shows that the input was read to its end
  // and not just as far as the first piece.
  script += "mkdir FS1 SYS:NEW\n";
  const run_result piped = dir.nwsim({"script", "-"}, script);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_NE(dir.show("FS1"), before);

  // The network is put back so that the failing run can be compared with the same listing as
  // before.
  dir.build("init --force\n" + small_network.substr(small_network.find('\n') + 1));
  // This script has a valid command on its first line as well. If lines were applied before the
  // rest had been read, SYS:NEW would remain after the read error.
  testsupport::write_file(dir.folder() / "change.txt", "mkdir FS1 SYS:NEW\n" + script);
  run_request request;
  request.program = "nwsim";
  request.arguments = {"script", "change.txt"};
  // The run starts in the folder of the script, so that the relative name is found there and the
  // error repeats it without a path.
  request.directory = dir.folder();
  // This assignment replaces the whole environment map, so it has to come before NWSIM_NETWORK is
  // set. In the other order the variable would be lost and the run would not use the test's
  // network.
  request.environment = testsupport::failing_read("change.txt", 2);
  request.environment["NWSIM_NETWORK"] = dir.file().string();
  const run_result failed = testsupport::run(request);
  EXPECT_EQ(failed.exit_code, 1);
  // The reason is taken from strerror, so the test follows the wording of the system's C library
  // instead of fixing it.
  EXPECT_EQ(failed.err,
            "nwsim: cannot read script change.txt: " + std::string(std::strerror(EIO)) + "\n");
  EXPECT_EQ(dir.show("FS1"), before);
}

// ---- command-line errors ----------------------------------------------------------------

TEST(NwsimErrors, EveryMistakeIsOneLineWithItsExitCode) {
  testsupport::network dir;
  dir.build(small_network);
  const std::string before = dir.show("FS1");
  // Most command lines that break the usage end with 2, and those the network refuses with 1; an
  // unknown object class also ends with 1. In the case with "FS\r\n\x1b[31m" the name is put in
  // upper case before it is escaped: the m becomes M, while the digits in \x0d stay in lower case.
  // That spelling is part of the expected text.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error;  // empty: only one line with the prefix is checked
  } cases[] = {
      {{}, 2, "nwsim: no command given (nwsim help lists the commands)\n"},
      {{"bogus"}, 2, "nwsim: unknown command \"bogus\"" + commands_one_of + "\n"},
      // A first word of commands of two words: those commands.
      {{"server"}, 2, "nwsim: unknown command \"server\" (one of: server add)\n"},
      {{"fault", "remove", "FS1"},
       2,
       "nwsim: unknown command \"fault remove\" (one of: fault add, fault clear, fault list)\n"},
      {{"--verbose", "show", "FS1"},
       2,
       "nwsim: unknown option --verbose (one of: --network FILE, --help, -h)\n"},
      {{"object", "add", "CN=X.O=Acme", "--class", "Bogus"},
       1,
       "nwsim: unknown object class \"Bogus\" (one of: User, Group, Organization, "
       "Organizational Unit, Country, Locality, Organizational Role, Profile, Computer, "
       "NCP Server, Volume, Directory Map, Print Queue, Printer, Print Server)\n"},
      {{"--network"}, 2, "nwsim: --network needs a file name\n"},
      {{"server", "add"},
       2,
       "nwsim: server add: missing argument (usage: nwsim server add NAME [--bindery])\n"},
      {{"attach", "FS1", "FS2"},
       2,
       "nwsim: attach: unexpected argument \"FS2\" (usage: nwsim attach NAME)\n"},
      {{"mkdir", "FS1", "SYS:X", "--color"},
       2,
       "nwsim: mkdir: unknown option --color (usage: nwsim mkdir SERVER PATH [-p] "
       "[--attr LIST] [--owner NAME] [--irm RIGHTS])\n"},
      {{"mkdir", "FS1", "SYS:X", "--attr", "HX"},
       2,
       "nwsim: mkdir: bad attribute list \"HX\" (use letters of H S R A, as HS or H,S) "
       "(usage: nwsim mkdir SERVER PATH [-p] [--attr LIST] [--owner NAME] [--irm RIGHTS])\n"},
      {{"busy", "FS1", "SYS:PUBLIC", "yes"},
       2,
       "nwsim: busy: expected on or off, not \"yes\" (usage: nwsim busy SERVER PATH on|off)\n"},
      {{"client", "maybe"},
       2,
       "nwsim: client: expected loaded or unloaded, not \"maybe\" "
       "(usage: nwsim client loaded|unloaded)\n"},
      {{"fault", "add", "FS1", "NWAddTrustee"},
       2,
       "nwsim: fault add: --code CODE is required (usage: nwsim fault add SERVER|client "
       "OPERATION [--path GLOB] [--id 0xHHHHHHHH] --code CODE [--times N])\n"},
      {{"fault", "add", "FS1", "NWAddTrustees", "--code", "0x8801"}, 2, ""},
      {{"fault", "add", "client", "get-primary", "--code", "0"}, 2, ""},
      {{"fault", "add", "client", "get-primary", "--code", "1", "--times", "0"}, 2, ""},
      {{"object", "add", "--server", "FS1", "JOHN"}, 2, ""},
      {{"object", "id", "FS1", "CN=Admin.O=Acme", "12"}, 2, ""},
      {{"grant", "FS1", "SYS:PUBLIC", "CN=Admin.O=Acme", "--id", "0x1", "R"}, 2, ""},
      {{"show", "NOSUCH"}, 1, "nwsim: no server NOSUCH\n"},
      // Control characters of an argument show as \xHH: the line stays one
      // line and sends the terminal no sequence (here: set its title).
      {{"bogus\x1b]2;X\x07"},
       2,
       "nwsim: unknown command \"bogus\\x1b]2;X\\x07\"" + commands_one_of + "\n"},
      {{"show", "FS\r\n\x1b[31m"}, 1, "nwsim: no server FS\\x0d\\x0a\\x1b[31M\n"},
      {{"show", "FS1", "SYS:NOSUCH"}, 1, ""},
      {{"show", "FS1", "VOL9:"}, 1, ""},
      {{"mkdir", "FS2", "SYS:X"}, 1, ""},
      {{"grant", "FS1", "SYS:PUBLIC", "CN=Nobody.O=Acme", "R"}, 1, ""},
      {{"revoke", "FS1", "SYS:PUBLIC", "CN=Admin.O=Acme"}, 1, ""},
      {{"attach", "FS1"}, 1, ""},
      {{"server", "add", "FS1"}, 1, ""},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& word : c.arguments) label += word + " ";
    SCOPED_TRACE(label);
    // The cases run one after another on the same network, which works because each is expected to
    // fail without changing it. The listing after the loop checks this for FS1.
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    if (!c.error.empty()) {
      EXPECT_EQ(result.err, c.error);
    } else {
      EXPECT_TRUE(result.err.starts_with("nwsim: ")) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    // Whether the arguments are empty has to be tested first, because the first case has none and
    // arguments[0] would then read past the end. For show, standard output is left unchecked.
    if (c.arguments.empty() || c.arguments[0] != "show") {
      EXPECT_EQ(result.out, "");
    }
  }
  // Compared once after the loop: a change to FS1 made by one of the commands would show here, but
  // not which command made it.
  EXPECT_EQ(dir.show("FS1"), before);
}

TEST(NwsimErrors, FilesThatAreNotNetworksAreRefusedAndLeftUntouched) {
  testsupport::network dir;
  // Missing: every command but init says so and makes nothing.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"show", "FS1"}, std::vector<std::string>{"server", "add", "FS1"},
        std::vector<std::string>{"script", "-"}}) {
    // The same input goes to all three runs, but it is meant for "script -". Its one command would
    // be valid if there were a network, so what is refused is the missing file and not the script.
    const run_result result = dir.nwsim(arguments, "server add FS1\n");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("nwsim: network file " + dir.file().string() + " does not exist"))
        << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1);
    // SQLite by default creates a missing database when it is opened. This check catches a run
    // that reports the error but leaves an empty file behind.
    EXPECT_FALSE(fs::exists(dir.file().string()));
  }

  // A text file, another program's SQLite database, and a damaged network.
  testsupport::temp_dir other;
  run_request sqlite;
  sqlite.program = "/usr/bin/sqlite3";
  sqlite.arguments = {(other / "other.db").string(),
                      "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('keep me');"};
  // The case needs a database made by another program, so the test depends on the sqlite3 command
  // at this path. Without it the assertion ends the test here.
  ASSERT_EQ(testsupport::run(sqlite).exit_code, 0);
  const std::string foreign_database = testsupport::read_file(other / "other.db");

  // A second network is built in a place of its own, and its bytes are copied and changed in
  // memory. The file at dir stays free for the cases.
  testsupport::network healthy;
  healthy.build(small_network);
  std::string damaged = testsupport::read_file(healthy.file().string());
  // The loop below writes up to byte 4095, so the file has to be longer than that. A database
  // header takes the first 100 bytes, which is why the damage starts at 100: the file still looks
  // like SQLite and the fault shows when the schema is read.
  ASSERT_GT(damaged.size(), 4096u);
  // The header survives; the rest of the first page (the schema) does not.
  for (size_t i = 100; i < 4096; ++i) damaged[i] = '\x55';
  // A sound network of another schema version (its header's user version).
  std::string other_version = testsupport::read_file(healthy.file().string());
  // SQLite keeps the user version as four bytes at offset 60, the highest first, so 00 00 00 63 is
  // read as 99. The length 4 is given because the literal begins with a zero byte and would
  // otherwise become an empty string.
  other_version.replace(60, 4, std::string("\0\0\0\x63", 4));

  const struct {
    std::string label;
    std::string bytes;
    std::string says;  // a part of the error line, when it says more than the file's name
  } files[] = {
      {"text", "server add FS1\nthis is not a network\n", ""},
      {"other database", foreign_database, ""},
      {"damaged network", damaged, ""},
      {"another schema version", other_version, " has schema version 99, expected "},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.label);
    testsupport::write_file(dir.file().string(), f.bytes);
    // init is among the commands because it is the one that makes files. Without --force it too
    // must refuse what is already there, whether or not that is a network.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"show", "FS1"}, std::vector<std::string>{"server", "add", "FS2"},
          std::vector<std::string>{"init"}}) {
      const run_result result = dir.nwsim(arguments);
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_TRUE(result.err.starts_with("nwsim: ")) << result.err;
      EXPECT_NE(result.err.find(dir.file().string()), std::string::npos) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      // init is held to the checks before this one, but not to the closing words or to the extra
      // detail about the version. An empty says is found in every text, so that line asks nothing
      // of the other three files.
      if (arguments[0] != "init") {
        EXPECT_NE(result.err.find(f.says), std::string::npos) << result.err;
        EXPECT_TRUE(result.err.ends_with("; it was left untouched\n")) << result.err;
      }
      // Compared after each command, so a change is tied to the command that made it, and the next
      // command meets the same bytes again.
      EXPECT_EQ(testsupport::read_file(dir.file().string()), f.bytes);
    }
    fs::remove(dir.file().string());
  }
}

// ---- the network file's location ------------------------------------------------------

TEST(NwsimLocation, OptionWinsOverTheVariableWhichWinsOverHome) {
  testsupport::temp_dir home;
  // The other tests name the network file through dir. Here the choice of the file is what is
  // tested, so the runs are put together by hand, with the variable present or absent as asked.
  const auto nwsim = [&](std::vector<std::string> arguments, bool with_variable) {
    run_request request;
    request.program = "nwsim";
    request.arguments = std::move(arguments);
    // HOME points to a temporary folder, so that the default location can be tried without
    // touching the network of the user who runs the tests.
    request.environment["HOME"] = home.path().string();
    if (with_variable) {
      request.environment["NWSIM_NETWORK"] = (home / "variable.db").string();
    } else {
      // Leaving the variable out of the request is not enough, since the environment of the test
      // run may hold one. It has to be taken away for the location under HOME to be used.
      request.unset = {"NWSIM_NETWORK"};
    }
    return testsupport::run(request);
  };
  // No network exists yet under HOME, so this fails. It also shows that the success of init below
  // is not owed to a file from before.
  ASSERT_EQ(nwsim({"script", "-"}, false).exit_code, 1);
  ASSERT_EQ(nwsim({"init"}, false).exit_code, 0);
  EXPECT_TRUE(fs::exists(home / ".nwsim" / "network.db"));
  // init refuses an existing network, and the one under HOME was made just above. Exit code 0
  // therefore already shows that the variable was followed, and the file checked next confirms
  // where.
  ASSERT_EQ(nwsim({"init"}, true).exit_code, 0);
  EXPECT_TRUE(fs::exists(home / "variable.db"));
  const std::string option_file = (home / "option.db").string();
  // The same holds here: variable.db exists by now, so init can succeed only by following the
  // option.
  ASSERT_EQ(nwsim({"--network", option_file, "init"}, true).exit_code, 0);
  // This uses the form with an equals sign, and the next line the form with two words. Finding the
  // server there shows that both reach the same file.
  ASSERT_EQ(nwsim({"--network=" + option_file, "server", "add", "OPT"}, true).exit_code, 0);
  EXPECT_EQ(nwsim({"--network", option_file, "show", "OPT"}, true).exit_code, 0);
  // OPT was added to option.db alone. That it is unknown through the variable and through HOME
  // shows that the three networks are separate.
  EXPECT_EQ(nwsim({"show", "OPT"}, true).exit_code, 1);
  EXPECT_EQ(nwsim({"show", "OPT"}, false).exit_code, 1);
  // init refuses an existing network without --force.
  const run_result again = nwsim({"--network", option_file, "init"}, true);
  EXPECT_EQ(again.exit_code, 1);
  // The server is still there after the refused init, so the refusal came before anything in the
  // file was replaced.
  EXPECT_EQ(nwsim({"--network", option_file, "show", "OPT"}, true).exit_code, 0);
}

// ---- help --------------------------------------------------------------------------------

// Every command: its name and its form as help lists it.
const struct {
  // The words a user puts after "help", separated by a blank. A command with two forms has two
  // entries with the same name, as object add does, so the name does not identify an entry.
  std::string name;
  // The synopsis without "nwsim " in front. The tests compare it as exact text with the list of
  // commands and with the usage lines, so a changed synopsis has to be changed here too.
  std::string form;
} command_forms[] = {
    {"init", "init [--tree NAME] [--context CTX] [--force]"},
    {"client", "client loaded|unloaded"},
    {"client unicode", "client unicode present|missing"},
    {"client context", "client context CTX"},
    {"server add", "server add NAME [--bindery]"},
    {"attach", "attach NAME"},
    {"detach", "detach NAME"},
    {"primary", "primary NAME|none"},
    {"servers", "servers"},
    {"volume add", "volume add SERVER VOL [--long]"},
    {"volumes", "volumes SERVER"},
    {"object add", "object add NAME [--class CLASS]"},
    {"object add", "object add --server SERVER NAME --type user|group|0xNNNN"},
    {"object id", "object id SERVER NAME 0xHHHHHHHH"},
    {"objects", "objects [CONTEXT] [--server SERVER]"},
    {"mkdir", "mkdir SERVER PATH [-p] [--attr LIST] [--owner NAME] [--irm RIGHTS]"},
    {"mkfile", "mkfile SERVER PATH [--attr LIST] [--owner NAME] [--irm RIGHTS] [--size N]"},
    {"grant", "grant SERVER PATH NAME RIGHTS"},
    {"revoke", "revoke SERVER PATH NAME"},
    {"owner", "owner SERVER PATH NAME"},
    {"irm", "irm SERVER PATH RIGHTS"},
    {"busy", "busy SERVER PATH on|off"},
    {"fault add",
     "fault add SERVER|client OPERATION [--path GLOB] [--id 0xHHHHHHHH] --code CODE [--times N]"},
    {"fault clear", "fault clear [SERVER|client]"},
    {"fault list", "fault list [SERVER|client]"},
    {"show", "show SERVER [PATH]"},
    {"export", "export SERVER [PATH]"},
    {"diff", "diff SERVER[:PATH] SERVER[:PATH]"},
    {"generate",
     "generate SERVER VOL [--dirs N] [--files N] [--depth D] [--trustees R] [--seed S]"},
    {"demo", "demo [--force]"},
    {"script", "script FILE|-"},
    {"help", "help [COMMAND]"},
};

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  // Reading with >> skips runs of white space and fails at the end of the text, which ends the
  // loop. "fault add" gives two words, and an empty text gives none.
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

TEST(NwsimHelp, ListsEveryCommandForm) {
  testsupport::network dir;
  const run_result help = dir.nwsim({"help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  // The newline and two blanks in front and the newline behind make this a match of a whole line,
  // so a form is not found as a part of a longer one.
  for (const auto& command : command_forms) {
    EXPECT_NE(help.out.find("\n  " + command.form + "\n"), std::string::npos) << command.form;
  }
  // A sample of the operations that a fault can be set on, with names in both styles. The blank in
  // front keeps a name from matching as the end of a longer word.
  for (const std::string operation : {"client-init", "NWInitUnicodeTables", "connection-by-name",
                                      "NWScanForTrustees", "open-file"}) {
    EXPECT_NE(help.out.find(" " + operation), std::string::npos) << operation;
  }
  // The export's two line forms, which other tools parse.
  for (const std::string grammar : {"\"PATH\" K ATTR IRM OWNER", "\"PATH\" T RIGHTS NAME"}) {
    EXPECT_NE(help.out.find("\n  " + grammar + "\n"), std::string::npos) << grammar;
  }
  // --help and -h, before or after --network, are help.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--network", dir.file().string(), "--help"}}) {
    // The network file named in the last of these does not exist, because this test builds none.
    // Help has to be given before the file is opened.
    const run_result same = dir.nwsim(words);
    EXPECT_EQ(same.exit_code, 0) << words[0];
    EXPECT_EQ(same.out, help.out) << words[0];
  }
}

// help COMMAND for every command, with no network: the usage of each form
// of it, and no other command's but those its one word begins (help client
// shows client unicode and client context too).
TEST(NwsimHelp, EveryCommandHasItsOwnHelp) {
  testsupport::network dir;
  for (const auto& command : command_forms) {
    SCOPED_TRACE(command.name);
    std::vector<std::string> words = {"help"};
    for (const std::string& word : words_of(command.name)) words.push_back(word);
    const run_result help = dir.nwsim(words);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_EQ(help.err, "");
    // The command's own usage comes first in the text, even where the help goes on with other
    // commands, as for client.
    EXPECT_TRUE(help.out.starts_with("usage: nwsim " + command.name)) << help.out;
    EXPECT_NE(help.out.find("usage: nwsim " + command.form + "\n"), std::string::npos) << help.out;
    for (const auto& other : command_forms) {
      // For "client" this skips "client unicode" and "client context", whose forms may appear. The
      // blank added to the name matters: without it, a command whose name merely begins with the
      // same letters would be skipped as well. Forms with the same name are skipped here because
      // they get their own turn in the outer loop.
      if (other.name == command.name || other.name.starts_with(command.name + " ")) continue;
      EXPECT_EQ(help.out.find("usage: nwsim " + other.form + "\n"), std::string::npos)
          << other.form;
    }
    // nwsim COMMAND --help is the same text.
    std::vector<std::string> asked = words_of(command.name);
    // The option goes after the last word of the name, so "fault add" is asked as "fault add
    // --help" and not as an unknown option of "fault".
    asked.push_back("--help");
    EXPECT_EQ(dir.nwsim(asked).out, help.out);
  }
}

TEST(NwsimHelp, ACommandsHelpHoldsItsValuesAndDetails) {
  testsupport::network dir;
  // holds lists parts that must appear in the help, and lacks lists parts that must not. For
  // "object" the text "usage: nwsim objects" has to be absent, since objects is another command
  // that merely starts with the same letters. The line break in "differ in\nscope" belongs to the
  // expected text, so wrapping that help differently would fail the test. The leading newline and
  // blanks tie a value such as PATH to its own line of explanation, not to its use in the
  // synopsis.
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  } cases[] = {
      // The values its synopsis names, and no others.
      {{"mkdir"},
       {"\n  PATH      VOLUME:DIR\\...\\NAME", "\n  NAME      on an NDS server", "\n  RIGHTS ",
        "\n  LIST "},
       {"\n  CODE ", "\n  GLOB ", "Fault operations"}},
      {{"fault", "add"},
       {"\n  CODE ", "\n  GLOB ", "\n  N ", "\n  0xHHHHHHHH ", "Fault operations (OPERATION):\n",
        " NWScanForTrustees ", " open-file\n"},
       {"usage: nwsim fault clear", "\n  PATH "}},
      {{"fault"},
       {"usage: nwsim fault add", "usage: nwsim fault clear", "usage: nwsim fault list"},
       {}},
      {{"object"},
       {"usage: nwsim object add NAME", "usage: nwsim object add --server",
        "usage: nwsim object id"},
       {"usage: nwsim objects"}},
      {{"export"}, {"\n  \"PATH\" K ATTR IRM OWNER\n", "\n  \"PATH\" T RIGHTS NAME\n"}, {}},
      {{"diff"}, {"\n  \"PATH\" K ATTR IRM OWNER\n", "differ in\nscope"}, {}},
      {{"show"}, {"\n  K ATTR IRM DOSPATH \"LONG NAME\" [busy ]owner OWNER\n"}, {}},
      {{"objects"},
       {"\n  NAME (CLASS)\n", "\n  0xHHHHHHHH NAME (CLASS)\n", "\n  CTX, CONTEXT "},
       {}},
      {{"servers"}, {"\n  NAME (NDS|bindery, connection N|not attached[, primary])\n"}, {}},
      {{"script"}, {"\"line N: MESSAGE\""}, {}},
      {{"generate"}, {"--seed (default 1)"}, {}},
      {{"demo"}, {"tree ACME"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"help"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(c.words[0]);
    const run_result help = dir.nwsim(words);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    for (const std::string& text : c.holds)
      EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // An empty list asks for nothing, so the commands without a lacks entry are checked just for
    // what they must contain.
    for (const std::string& text : c.lacks)
      EXPECT_EQ(help.out.find(text), std::string::npos) << text;
  }

  // A word that names no command lists them all.
  const run_result unknown = dir.nwsim({"help", "bogus"});
  // An unknown word after help is an error like an unknown command: the list goes to standard
  // error with code 2, and standard output stays empty.
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "nwsim: help: unknown command \"bogus\"" + commands_one_of + "\n");
}

}  // namespace
