// A save holds every assignment: hidden and system files and directories,
// what lies below a hidden directory, dot names. Saved from FS1 and
// restored with QVLOAD onto FS2, which holds the same entries bare, the two
// servers agree but for the supervisor's own facts (the restorer never
// assigns the supervisor, who holds every right anyway). And no name can
// turn a line of batchjob.bat into a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/collector.h"

namespace {

using namespace collector_test;

const std::string admin = "CN=Admin.OU=IT.O=Acme";
const std::string eve = "CN=Eve.OU=IT.O=Acme";

// The same entries on a server, as a plain copy leaves them.
std::string entries_on(const std::string& server) {
  const std::string m = "mkdir " + server + " SYS:";
  const std::string f = "mkfile " + server + " SYS:";
  return "volume add " + server + " SYS --long\n" +  //
         m + "PUBLIC\n" +                             //
         f + "PUBLIC\\PLAIN.TXT\n" +                  //
         f + "PUBLIC\\HIDDEN.TXT --attr H\n" +        //
         f + "PUBLIC\\IO.SYS --attr S,R\n" +          //
         f + "PUBLIC\\BOTH.BIN --attr H,S\n" +        //
         f + "PUBLIC\\.profile\n" +                   //
         m + "PUBLIC\\SECRET --attr H\n" +            //
         f + "PUBLIC\\SECRET\\INSIDE.TXT\n" +         //
         m + "PUBLIC\\SECRET\\DEEPER\n" +             //
         f + "PUBLIC\\SECRET\\DEEPER\\LAST.TXT\n" +   //
         m + "PUBLIC\\SYSDIR --attr S\n" +            //
         m + "PUBLIC\\.config\n" +                    //
         f + "PUBLIC\\.config\\app.ini\n";
}

std::string network() {
  std::string s =
      "init --tree ACME --context OU=IT.O=Acme\n"
      "object add O=Acme\nobject add OU=IT.O=Acme\n"
      "object add " +
      admin + "\nobject add " + eve +
      "\n"
      "server add FS1\nserver add FS2\nattach FS1\nattach FS2\n" +
      entries_on("FS1") + entries_on("FS2");
  // Trustees, owners and masks on FS1 only, most of them where a search
  // with attribute 0 does not look.
  const struct {
    const char* path;
    const char* trustee_rights;
    const char* owner;
    const char* irm;
  } facts[] = {
      {"PUBLIC", "RF", "Admin", "RF"},
      {"PUBLIC\\HIDDEN.TXT", "RW", "Eve", "R"},
      {"PUBLIC\\IO.SYS", "R", "Admin", "-"},
      {"PUBLIC\\BOTH.BIN", "RWF", "Eve", "RW"},
      {"PUBLIC\\.profile", "RWCEMF", "Eve", "RF"},
      {"PUBLIC\\SECRET", "SRWCEMFA", "Admin", "F"},
      {"PUBLIC\\SECRET\\INSIDE.TXT", "RF", "Eve", "RWF"},
      {"PUBLIC\\SECRET\\DEEPER", "R", "Eve", "R"},
      {"PUBLIC\\SECRET\\DEEPER\\LAST.TXT", "W", "Admin", "W"},
      {"PUBLIC\\SYSDIR", "RWCE", "Admin", "RWCE"},
      {"PUBLIC\\.config", "RF", "Eve", "RF"},
      {"PUBLIC\\.config\\app.ini", "RW", "Eve", "RW"},
  };
  for (const auto& fact : facts) {
    const std::string path = std::string("\"SYS:") + fact.path + "\"";
    const std::string trustee = std::string(fact.owner) == "Eve" ? eve : admin;
    s += "grant FS1 " + path + " " + trustee + " " + fact.trustee_rights + "\n";
    s += "owner FS1 " + path + " " + trustee + "\n";
    s += "irm FS1 " + path + " " + fact.irm + "\n";
  }
  s += "grant FS1 SYS:PUBLIC\\HIDDEN.TXT [Supervisor] SRWCEMFA\n";
  return s;
}

testsupport::run_result qvload(collector_fixture& net, const std::vector<std::string>& arguments) {
  testsupport::keyed_run run;
  run.program = "QVLOAD";
  run.arguments = arguments;
  run.directory = net.work_directory();
  run.environment["QUORVEL_CLOCK"] = fixed_clock;
  return net.run_keyed(run);
}

TEST(CollectorRoundTrip, HiddenSystemAndDotEntriesAreSavedAndRestoredWhole) {
  collector_fixture net;
  net.build(network());
  const testsupport::run_result saved =
      net.qvsave({"-s", "FS1", "-v", "SYS", "-p", "\\", "-o", "-i"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out;
  // Twelve entries with a trustee each, and the supervisor's.
  EXPECT_NE(net.file("TRUSTEE.DAT")
                .find(testsupport::crlf(trustee_trailer(
                    "Total of 6 directories scanned.", "-- 5 directories have trustee assignment.",
                    "5 assignments", "Total of 8 files scanned.",
                    "-- 7 files have trustee assignment.", "8 assignments"))),
            std::string::npos)
      << net.file("TRUSTEE.DAT");
  EXPECT_NE(net.file("TRUSTEE.DAT").find("[F]SYS:\\PUBLIC\\PROFILE\r\n"), std::string::npos);

  const testsupport::run_result restored = qvload(net, {"-s", "FS2", "-o", "-i"});
  ASSERT_EQ(restored.exit_code, 0) << restored.out;
  EXPECT_EQ(restored.out.find("failed"), std::string::npos) << restored.out;
  EXPECT_EQ(restored.out.find("does not exist"), std::string::npos) << restored.out;

  const testsupport::run_result diff = net.nwsim({"diff", "FS1:SYS:", "FS2:SYS:"});
  EXPECT_EQ(diff.exit_code, 1) << diff.out << diff.err;
  EXPECT_EQ(diff.out, "- \"PUBLIC\\HIDDEN.TXT\" T SRWCEMFA [Supervisor]\n");
}

TEST(CollectorRoundTrip, NoNameInTheBatchFileCanRunAsACommand) {
  collector_fixture net;
  net.build(
      "init\nserver add FS1\nattach FS1\nvolume add FS1 SYS --long\n"
      "object add O=Acme\nobject add \"CN=Tom & Jerry.O=Acme\"\n"
      "mkdir FS1 SYS:PUBLIC\n"
      "mkfile FS1 \"SYS:PUBLIC\\x & shutdown -s -t 0 & rem.txt\"\n"
      "grant FS1 \"SYS:PUBLIC\\x & shutdown -s -t 0 & rem.txt\" O=Acme R\n"
      "mkfile FS1 \"SYS:PUBLIC\\100% (final)!.doc\"\n"
      "grant FS1 \"SYS:PUBLIC\\100% (final)!.doc\" \"CN=Tom & Jerry.O=Acme\" RF\n"
      "mkfile FS1 SYS:PUBLIC\\PLAIN.TXT\n"
      "grant FS1 SYS:PUBLIC\\PLAIN.TXT O=Acme RW\n");
  const testsupport::run_result r = net.qvsave({"-s", "FS1", "-l", "-f"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Each line one lrights command: the path and the name each one argument
  // in quotes, every % doubled; a plain path as it is.
  expect_file(net.file("batchjob.bat"),
              "lrights \"SYS:\\PUBLIC\\x & shutdown -s -t 0 & rem.txt\"   R             "
              "/name=.O=Acme\n"
              "lrights \"SYS:\\PUBLIC\\100%% (final)!.doc\"   R         F   "
              "/name=.\"CN=Tom & Jerry.O=Acme\"\n"
              "lrights SYS:\\PUBLIC\\PLAIN.TXT   R W           /name=.O=Acme\n");
  // TRUSTEE.DAT keeps its format.
  EXPECT_NE(net.file("TRUSTEE.DAT")
                .find(testsupport::crlf("[F]SYS:\\PUBLIC\\100% (final)!.doc\n"
                                        "[?]CN=Tom & Jerry.O=Acme\n")),
            std::string::npos);
}

}  // namespace
