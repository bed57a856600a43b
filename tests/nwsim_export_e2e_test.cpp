// nwsim export and diff as users and the other tests run them: the
// documented line grammar, trees compared by names relative to their paths
// whatever IDs the servers give, each differing fact as its own lines, and
// the exit codes 0, 1 and 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/nwsim.h"

namespace {

using testsupport::run_result;

// Tests build their networks from command scripts kept as strings, run export or diff on them, and
// compare the output to the byte. The pieces are joined in the order they depend on: init first,
// then the tree's objects, then servers, volumes and directories, and last the owners and trustees
// that refer to them. Tests that change something do it with a second build on the same network.
// Admin and Staff must exist before tree_at names them as owner and trustee.
const std::string objects =
    "init --tree ACME\n"
    "object add O=Acme\n"
    "object add CN=Admin.O=Acme\n"
    "object add CN=Staff.O=Acme --class Group\n";

// The same small tree below root (a directory path such as SYS:PUBLIC) on a
// server: long names, attributes, masks, owners and trustees of every kind.
std::string tree_at(const std::string& server, const std::string& root) {
  // The opening quote is part of this prefix and each line below closes it, so paths with spaces
  // stay one argument. For FS1 and SYS:PUBLIC the second line begins mkdir FS1 "SYS:PUBLIC\Long
  // name dir".
  const std::string at = server + " \"" + root;
  // The root comes first because the entries below need it, and -p lets it lie under a directory
  // not made yet, as with DATA:Copies\Of public. The owner 0x0BADF00D and the trustee 0x12345678
  // are given as bare IDs that belong to no object, which is how the tree gets its (unknown)
  // names. A mask or grant of - means no rights at all, which differs from having no trustee.
  return "mkdir " + at + "\" -p\n" +                                                        //
         "mkdir " + at + "\\Long name dir\" --attr H --owner CN=Admin.O=Acme --irm RF\n" +  //
         "mkfile " + at + "\\Long name dir\\report.txt\" --attr R,A\n" +                    //
         "mkfile " + at + "\\Müller.txt\" --attr S --owner [Supervisor]\n" +                //
         "mkdir " + at + "\\APPS\" --irm -\n" +                                             //
         "owner " + at + "\\APPS\" --id 0x0BADF00D\n" +                                     //
         "grant " + at + "\" [Public] RF\n" +                                               //
         "grant " + at + "\" --id 0x12345678 R\n" +                                         //
         "grant " + at + "\\Long name dir\" CN=Staff.O=Acme RWCEMF\n" +                     //
         "grant " + at + "\\Long name dir\" [Supervisor] SRWCEMFA\n" +                      //
         "grant " + at + "\\APPS\" CN=Admin.O=Acme -\n";
}

// FS1 and FS2 hold the tree at SYS:PUBLIC; FS2 gives its objects other IDs.
const std::string two_servers = objects +
                                "server add FS1\n"
                                "server add FS2\n"
                                "volume add FS1 SYS --long\n"
                                "volume add FS1 DATA\n"
                                "volume add FS2 SYS --long\n"
                                "volume add FS2 DATA\n"
                                "mkdir FS1 DATA:DB\n"
                                "mkdir FS2 DATA:DB\n"
                                "object id FS2 CN=Admin.O=Acme 0x44000001\n"
                                "object id FS2 CN=Staff.O=Acme 0x44000002\n" +
                                tree_at("FS1", "SYS:PUBLIC") + tree_at("FS2", "SYS:PUBLIC");

// What export prints for the tree, relative to its root.
const std::string tree_lines =
    "\"\" D ---- SRWCEMFA (none)\n"
    "\"\" T -R------ (unknown)\n"
    "\"\" T -R----F- [Public]\n"
    "\"APPS\" D ---- -------- (unknown)\n"
    "\"APPS\" T -------- CN=Admin.O=Acme\n"
    "\"Long name dir\" D H--- -R----F- CN=Admin.O=Acme\n"
    "\"Long name dir\" T -RWCEMF- CN=Staff.O=Acme\n"
    "\"Long name dir\" T SRWCEMFA [Supervisor]\n"
    "\"Long name dir\\report.txt\" F --RA SRWCEMFA (none)\n"
    "\"Müller.txt\" F -S-- SRWCEMFA [Supervisor]\n";

// ---- export --------------------------------------------------------------------------------

TEST(NwsimExport, ATreeInTheDocumentedGrammarRelativeToItsPath) {
  testsupport::network dir;
  // FS1's copy is exported here; FS2 plays no part in this test.
  dir.build(two_servers);
  // The exported directory itself has the empty name, so its lines say nothing about where it
  // lies. Order is by path, the entry's own D or F line first and its T lines after it. The
  // trustee lines do not follow the order of the grants: the bare ID with R comes before [Public]
  // with RF, although [Public] was granted first.
  EXPECT_EQ(dir.export_of({"FS1", "SYS:PUBLIC"}), tree_lines);
  // DOS names and '/' name the same entry; the listing stays by long names.
  EXPECT_EQ(dir.export_of({"FS1", "SYS:/PUBLIC/LONGNAME"}),
            "\"\" D H--- -R----F- CN=Admin.O=Acme\n"
            "\"\" T -RWCEMF- CN=Staff.O=Acme\n"
            "\"\" T SRWCEMFA [Supervisor]\n"
            "\"report.txt\" F --RA SRWCEMFA (none)\n");
}

// With no path given, names start at the volume, and a volume's root has a line of its own such as
// "SYS:". DATA is listed before SYS although the script adds SYS first, so the order is by name
// and not by creation.
TEST(NwsimExport, AWholeServerIsListedVolumeByVolume) {
  testsupport::network dir;
  dir.build(two_servers);
  // The lines from PUBLIC down are those of tree_lines with SYS:\PUBLIC put before the names;
  // rights, attributes and owners stay the same.
  EXPECT_EQ(dir.export_of({"FS1"}),
            "\"DATA:\" D ---- SRWCEMFA (none)\n"
            "\"DATA:\\DB\" D ---- SRWCEMFA (none)\n"
            "\"SYS:\" D ---- SRWCEMFA (none)\n"
            "\"SYS:\\PUBLIC\" D ---- SRWCEMFA (none)\n"
            "\"SYS:\\PUBLIC\" T -R------ (unknown)\n"
            "\"SYS:\\PUBLIC\" T -R----F- [Public]\n"
            "\"SYS:\\PUBLIC\\APPS\" D ---- -------- (unknown)\n"
            "\"SYS:\\PUBLIC\\APPS\" T -------- CN=Admin.O=Acme\n"
            "\"SYS:\\PUBLIC\\Long name dir\" D H--- -R----F- CN=Admin.O=Acme\n"
            "\"SYS:\\PUBLIC\\Long name dir\" T -RWCEMF- CN=Staff.O=Acme\n"
            "\"SYS:\\PUBLIC\\Long name dir\" T SRWCEMFA [Supervisor]\n"
            "\"SYS:\\PUBLIC\\Long name dir\\report.txt\" F --RA SRWCEMFA (none)\n"
            "\"SYS:\\PUBLIC\\Müller.txt\" F -S-- SRWCEMFA [Supervisor]\n");
}

// A bindery name is unique only together with its type, so the type is part of what identifies an
// owner or trustee in the output.
TEST(NwsimExport, BinderyNamesCarryTheirType) {
  testsupport::network dir;
  // PRINTQ is added with a numeric type to cover one that is printed as a number, while user and
  // group come back as words. The owner is typed in lower case and must come back as the stored
  // JOHN. SUPERVISOR is used without being added, since the server has that object from the start.
  dir.build(
      "init\n"
      "server add OLD311 --bindery\n"
      "volume add OLD311 SYS\n"
      "object add --server OLD311 JOHN --type user\n"
      "object add --server OLD311 STAFF --type group\n"
      "object add --server OLD311 PRINTQ --type 0x0003\n"
      "mkdir OLD311 SYS:HOME --owner john\n"
      "grant OLD311 SYS:HOME STAFF RF\n"
      "grant OLD311 SYS:HOME PRINTQ R\n"
      "grant OLD311 SYS:HOME SUPERVISOR -\n"
      // [Public]'s ID names no object on a bindery server.
      "grant OLD311 SYS:HOME --id 0x010000FF R\n"
      "mkfile OLD311 SYS:HOME\\LOGIN.DAT --owner SUPERVISOR\n");
  // SUPERVISOR was granted no rights and still has a line, because a trustee with an empty mask is
  // a fact of its own. The two R lines differ only in the name, and (unknown) sorts before PRINTQ.
  EXPECT_EQ(dir.export_of({"OLD311", "SYS:HOME"}),
            "\"\" D ---- SRWCEMFA JOHN (user)\n"
            "\"\" T -------- SUPERVISOR (user)\n"
            "\"\" T -R------ (unknown)\n"
            "\"\" T -R------ PRINTQ (0x0003)\n"
            "\"\" T -R----F- STAFF (group)\n"
            "\"LOGIN.DAT\" F ---- SRWCEMFA SUPERVISOR (user)\n");
}

TEST(NwsimExport, ErrorsAreOneLineAndPrintNothingElse) {
  testsupport::network dir;
  dir.build(two_servers);
  // A server, path or volume that cannot be found gives 1; a malformed command line gives 2 and
  // also repeats the usage. Missing paths are reported in the normal form, so SYS:NOWHERE comes
  // back as SYS:\NOWHERE.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string error;
  } cases[] = {
      {{"export", "NOSUCH"}, 1, "nwsim: no server NOSUCH\n"},
      {{"export", "FS1", "SYS:NOWHERE"}, 1, "nwsim: SYS:\\NOWHERE does not exist on FS1\n"},
      {{"export", "FS1", "VOL9:"}, 1, "nwsim: no volume VOL9 on FS1\n"},
      {{"export"}, 2, "nwsim: export: missing argument (usage: nwsim export SERVER [PATH])\n"},
      {{"export", "FS1", "SYS:", "DATA:"},
       2,
       "nwsim: export: unexpected argument \"DATA:\" (usage: nwsim export SERVER [PATH])\n"},
  };
  for (const auto& c : cases) {
    // The row with export alone has no second argument, so the size is checked before the element
    // is read.
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "");
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, c.error);
    // Output must stay empty on failure, or a caller that saves it could take a partial listing
    // for a whole tree.
    EXPECT_EQ(result.out, "");
  }
}

// ---- diff ----------------------------------------------------------------------------------

TEST(NwsimDiff, TheSameTreeComparesEqualWhateverItsPlaceAndTheServersIds) {
  testsupport::network dir;
  // A third copy of the tree goes to another volume of FS2, two directories deep, so a match
  // cannot depend on volume, depth or parent name.
  dir.build(two_servers + tree_at("FS2", "DATA:Copies\\Of public"));
  // The last pair mixes a lower-case server, '/' and DOS names: "Of public" without its space and
  // in upper case is OFPUBLIC. It also puts FS2 on the left. Only the first colon ends the server
  // name; the rest, such as SYS:PUBLIC, is the path.
  for (const auto& [left, right] : std::vector<std::pair<std::string, std::string>>{
           {"FS1:SYS:", "FS2:SYS:"},
           {"FS1:SYS:PUBLIC", "FS2:DATA:Copies\\Of public"},
           {"fs2:DATA:COPIES/OFPUBLIC", "FS1:SYS:\\PUBLIC"},
       }) {
    SCOPED_TRACE(left + " " + right);
    const run_result result = dir.nwsim({"diff", left, right});
    // Admin and Staff have IDs on FS2 set by the script, so a comparison by ID would report their
    // lines here.
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }
}

TEST(NwsimDiff, EachDifferingFactShowsAsItsOwnLines) {
  // Both servers start out equal, so the expected output is exactly the effect of the change. A
  // changed fact shows as the old line with - and the new one with +, while a fact on one side
  // only gives a single line. Granting [Public] R where it had RF replaces the mask, which is why
  // that row has a pair.
  const struct {
    std::string change;  // applied to FS2
    std::string out;
  } cases[] = {
      {"revoke FS2 \"SYS:PUBLIC\\Long name dir\" CN=Staff.O=Acme\n",
       "- \"PUBLIC\\Long name dir\" T -RWCEMF- CN=Staff.O=Acme\n"},
      {"grant FS2 SYS:PUBLIC [Public] R\n",
       "- \"PUBLIC\" T -R----F- [Public]\n"
       "+ \"PUBLIC\" T -R------ [Public]\n"},
      {"owner FS2 \"SYS:PUBLIC\\Long name dir\\report.txt\" CN=Admin.O=Acme\n",
       "- \"PUBLIC\\Long name dir\\report.txt\" F --RA SRWCEMFA (none)\n"
       "+ \"PUBLIC\\Long name dir\\report.txt\" F --RA SRWCEMFA CN=Admin.O=Acme\n"},
      {"irm FS2 SYS:PUBLIC\\APPS RF\n",
       "- \"PUBLIC\\APPS\" D ---- -------- (unknown)\n"
       "+ \"PUBLIC\\APPS\" D ---- -R----F- (unknown)\n"},
      {"mkfile FS2 SYS:PUBLIC\\APPS\\NEW.EXE --attr R\n",
       "+ \"PUBLIC\\APPS\\NEW.EXE\" F --R- SRWCEMFA (none)\n"},
      {"grant FS2 SYS: [Supervisor] S\n", "+ \"\" T S------- [Supervisor]\n"},
      // A second trustee whose ID names nothing is one more line.
      {"grant FS2 SYS:PUBLIC --id 0x0000BEEF R\n", "+ \"PUBLIC\" T -R------ (unknown)\n"},
      // Several facts at once, in path order.
      {"revoke FS2 SYS:PUBLIC [Public]\nowner FS2 SYS:PUBLIC CN=Staff.O=Acme\n"
       "grant FS2 SYS:PUBLIC\\Müller.txt CN=Staff.O=Acme RW\n",
       "- \"PUBLIC\" D ---- SRWCEMFA (none)\n"
       "- \"PUBLIC\" T -R----F- [Public]\n"
       "+ \"PUBLIC\" D ---- SRWCEMFA CN=Staff.O=Acme\n"
       "+ \"PUBLIC\\Müller.txt\" T -RW----- CN=Staff.O=Acme\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // A new network for each row keeps the changes from piling up.
    testsupport::network dir;
    dir.build(two_servers);
    dir.build(c.change);
    const run_result result = dir.nwsim({"diff", "FS1:SYS:", "FS2:SYS:"});
    // Here 1 means that the sides differ, not that the command failed, so the error output has to
    // be empty as well.
    EXPECT_EQ(result.exit_code, 1);
    // Equal lines are counted, not merged. After the grant to 0x0000BEEF, FS2 has the line
    // "PUBLIC" T -R------ (unknown) twice and FS1 once, so one + line remains. Within one path the
    // - lines come before the + lines, as the last row shows.
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
}

TEST(NwsimDiff, SidesSwappedSwapTheSigns) {
  testsupport::network dir;
  dir.build(two_servers);
  // The change is made on FS1, which is the right side below. The left side still has the trustee,
  // so its line gets -; with FS1 on the left the same line would get +.
  dir.build("revoke FS1 SYS:PUBLIC [Public]\n");
  const run_result result = dir.nwsim({"diff", "FS2:SYS:PUBLIC", "FS1:SYS:PUBLIC"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "- \"\" T -R----F- [Public]\n");
}

// A whole server's lines name each volume, a path's are relative to it:
// diff warns that such sides cannot agree, and prints and exits as always.
TEST(NwsimDiff, SidesOfDifferentScopeAreWarnedAbout) {
  // Both servers hold the same entries, so any difference found below comes from the scope of the
  // sides alone.
  testsupport::network dir;
  dir.build(objects +
            "server add FS1\n"
            "server add FS2\n"
            "volume add FS1 SYS\n"
            "volume add FS2 SYS\n"
            "mkdir FS1 SYS:PUBLIC\n"
            "mkdir FS2 SYS:PUBLIC\n");
  // This is the end of the warning; the rows put the server compared whole and then the other one
  // before it.
  const std::string warning =
      " at one path, so their lines never match (give SERVER:PATH on both sides, or SERVER "
      "alone on both)\n";
  // A server followed by a bare colon counts as whole, just like the name alone, as the FS2: row
  // shows. Lines of both sides are merged by path, so the signs can alternate: "" and "PUBLIC"
  // sort before "SYS:". The warning prints the stored name FS2 even when fs2 was typed.
  const struct {
    std::vector<std::string> sides;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"FS1", "fs2:SYS:"},
       1,
       "+ \"\" D ---- SRWCEMFA (none)\n"
       "+ \"PUBLIC\" D ---- SRWCEMFA (none)\n"
       "- \"SYS:\" D ---- SRWCEMFA (none)\n"
       "- \"SYS:\\PUBLIC\" D ---- SRWCEMFA (none)\n",
       "nwsim: warning: FS1 is compared whole and FS2" + warning},
      {{"FS1:SYS:PUBLIC", "FS2:"},
       1,
       "- \"\" D ---- SRWCEMFA (none)\n"
       "+ \"SYS:\" D ---- SRWCEMFA (none)\n"
       "+ \"SYS:\\PUBLIC\" D ---- SRWCEMFA (none)\n",
       "nwsim: warning: FS2 is compared whole and FS1" + warning},
      // Sides of one scope: no warning.
      {{"FS1", "FS2"}, 0, "", ""},
      {{"FS1:SYS:", "FS2:SYS:"}, 0, "", ""},
      // An error is only the error.
      {{"FS1", "FS2:SYS:NOWHERE"}, 2, "", "nwsim: SYS:\\NOWHERE does not exist on FS2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sides[0] + " " + c.sides[1]);
    const run_result result = dir.nwsim({"diff", c.sides[0], c.sides[1]});
    // The warning does not change the exit code: such sides still give 1. The last row also mixes
    // scopes, yet it expects only the error and no warning.
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// A missing server, path or volume gives 2 here where export gives 1, because diff needs 1 to say
// that the sides differ.
TEST(NwsimDiff, ErrorsExitTwoWithOneLine) {
  testsupport::network dir;
  dir.build(two_servers);
  const std::string usage = " (usage: nwsim diff SERVER[:PATH] SERVER[:PATH])\n";
  // Only mistakes in the command line itself carry the usage; names that cannot be found do not.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"diff", "FS1:SYS:"}, "nwsim: diff: missing argument" + usage},
      {{"diff", "FS1", "FS2", "FS3"}, "nwsim: diff: unexpected argument \"FS3\"" + usage},
      {{"diff", ":SYS:", "FS2:SYS:"}, "nwsim: diff: \":SYS:\" names no server" + usage},
      {{"diff", "FS1:SYS:", "NOSUCH:SYS:"}, "nwsim: no server NOSUCH\n"},
      {{"diff", "FS1:SYS:NOWHERE", "FS2:SYS:"}, "nwsim: SYS:\\NOWHERE does not exist on FS1\n"},
      {{"diff", "FS1:VOL9:", "FS2:SYS:"}, "nwsim: no volume VOL9 on FS1\n"},
      {{"--network", dir.file().string() + ".absent", "diff", "FS1", "FS2"},
       "nwsim: network file " + dir.file().string() + ".absent does not exist (nwsim init makes one)\n"},
  };
  for (const auto& c : cases) {
    // The error text marks the failing row, since several rows share their first arguments.
    SCOPED_TRACE(c.error);
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
