// What QVSAVE saves from one server, QVLOAD puts back onto another: in NDS
// mode with 8.3 and with long-name paths (the two servers then agree but for
// the supervisor's own assignments, and a second restore changes nothing),
// migrated from a bindery server into the tree, and back onto a 3.1x server
// (both checked by saving the target again).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/restorer.h"
#include "support/sanitizers.h"

namespace {

using namespace restorer_e2e;
using testsupport::visible;

// Directories and files as a plain copy leaves them on both servers; the
// trustees, owners and masks only on FS1.
std::string entries_on(const std::string& server) {
  const std::string m = "mkdir " + server + " ";
  const std::string f = "mkfile " + server + " ";
  return "volume add " + server + " SYS --long\n" + m + "SYS:PUBLIC\n" + f +
         "SYS:PUBLIC\\README.TXT\n" + m + "\"SYS:APPS\\Long directory name\" -p\n" + f +
         "\"SYS:APPS\\Long directory name\\Read me first.txt\"\n" + f + "SYS:APPS\\TOOL.EXE\n" + m +
         "SYS:HOME\\JANE -p\n";
}

const std::string admin = "CN=Admin.OU=IT.O=Acme";
const std::string jane = "CN=Jane.OU=Sales.O=Acme";
const std::string staff = "CN=Staff.OU=IT.O=Acme";

const std::string nds_network =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add OU=Sales.O=Acme\n"
    "object add " +
    admin + "\nobject add " + jane + "\nobject add " + staff +
    " --class Group\n"
    "server add FS1\n"
    "server add FS2\n"
    "attach FS1\n"
    "attach FS2\n" +
    entries_on("FS1") + entries_on("FS2") +
    // Trustees including [Public] and the supervisor, several on one file, one
    // without rights; owners and masks.
    "grant FS1 SYS:PUBLIC [Public] RF\n"
    "grant FS1 SYS:PUBLIC " +
    staff + " RWF\n" + "grant FS1 SYS:PUBLIC\\README.TXT " + jane + " RW\n" +
    "grant FS1 SYS:PUBLIC\\README.TXT " + admin + " SRWCEMFA\n" +
    "grant FS1 SYS:PUBLIC\\README.TXT " + staff + " -\n" +
    "grant FS1 \"SYS:APPS\\Long directory name\" " + admin + " RWCEMFA\n" +
    "grant FS1 \"SYS:APPS\\Long directory name\\Read me first.txt\" " + jane + " R\n" +
    "grant FS1 SYS:HOME\\JANE " + jane + " SRWCEMFA\n" +
    "grant FS1 SYS:APPS [Supervisor] SRWCEMFA\n" + "owner FS1 SYS:PUBLIC\\README.TXT " + jane +
    "\n" + "owner FS1 \"SYS:APPS\\Long directory name\" " + admin + "\n" +
    "owner FS1 \"SYS:APPS\\Long directory name\\Read me first.txt\" " + admin + "\n" +
    "owner FS1 SYS:HOME\\JANE " + jane + "\n" + "owner FS1 SYS:APPS\\TOOL.EXE [Supervisor]\n" +
    "irm FS1 SYS:PUBLIC RF\n" + "irm FS1 \"SYS:APPS\\Long directory name\" RWF\n" +
    "irm FS1 \"SYS:APPS\\Long directory name\\Read me first.txt\" R\n" +
    "irm FS1 SYS:HOME\\JANE -\n";

// The supervisor holds every right anyway: its own trustee assignments and
// ownerships are not restored. Without them FS1 holds what FS2 must hold.
const std::string without_supervisor =
    "revoke FS1 SYS:APPS [Supervisor]\nowner FS1 SYS:APPS\\TOOL.EXE --id 0x00000000\n";

void round_trip(const std::vector<std::string>& save_options) {
  network net(nds_network);
  workspace work;
  std::vector<std::string> save = {"-s", "FS1", "-v", "SYS", "-p", "\\", "-o", "-i"};
  save.insert(save.end(), save_options.begin(), save_options.end());
  const run_result saved = run_in("QVSAVE", net, work, save);
  ASSERT_EQ(saved.exit_code, 0) << saved.out;

  const run_result restored = qvload(net, work, {"-s", "FS2", "-o", "-i"});
  ASSERT_EQ(restored.exit_code, 0) << restored.out;
  net.build(without_supervisor);
  EXPECT_EQ(net.differences("FS1", "FS2"), "");

  // A second restore finds everything in place and changes nothing.
  const std::string after_first = net.listing("FS2");
  const run_result again = qvload(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_EQ(net.listing("FS2"), after_first);
}

TEST(RestorerRoundTrip, ASaveWith83PathsRestoresOntoAnotherServer) {
  round_trip({});
}

TEST(RestorerRoundTrip, ASaveWithLongNamesRestoresOntoAnotherServer) {
  round_trip({"-l"});
}

// Users and groups of a bindery server, and the same names in the
// workstation's context of the tree.
std::string bindery_entries_on(const std::string& server) {
  return "volume add " + server + " SYS\n" + "mkdir " + server + " SYS:HOME\\JSMITH -p\n" +
         "mkfile " + server + " SYS:HOME\\JSMITH\\LETTER.TXT\n" + "mkdir " + server +
         " SYS:APPS\n" + "mkfile " + server + " SYS:APPS\\TOOL.EXE\n";
}

std::string bindery_objects_on(const std::string& server) {
  return "object add --server " + server + " JSMITH --type user\n" + "object add --server " +
         server + " STAFF --type group\n";
}

const std::string migration_network =
    "init --tree ACME --context OU=IT.O=Acme\n"
    "object add O=Acme\n"
    "object add OU=IT.O=Acme\n"
    "object add CN=JSMITH.OU=IT.O=Acme\n"
    "object add CN=STAFF.OU=IT.O=Acme --class Group\n"
    "server add OLD311 --bindery\n"
    "server add OLD2 --bindery\n"
    "server add FS2\n"
    "attach OLD311\n"
    "attach OLD2\n"
    "attach FS2\n" +
    bindery_objects_on("OLD311") + bindery_objects_on("OLD2") + bindery_entries_on("OLD311") +
    bindery_entries_on("OLD2") + bindery_entries_on("FS2") +
    "grant OLD311 SYS:HOME\\JSMITH JSMITH SRWCEMFA\n"
    "grant OLD311 SYS:APPS STAFF RF\n"
    "grant OLD311 SYS:APPS\\TOOL.EXE STAFF R\n"
    "grant OLD311 SYS:APPS\\TOOL.EXE JSMITH RW\n"
    "owner OLD311 SYS:HOME\\JSMITH JSMITH\n"
    "owner OLD311 SYS:HOME\\JSMITH\\LETTER.TXT JSMITH\n"
    "irm OLD311 SYS:APPS RF\n";

// The records part of a saved file: what follows its header comment box.
std::string records_of(const std::string& text) {
  const std::string box_end = "###################################\r\n#\r\n\r\n";
  const std::size_t at = text.rfind(box_end);
  return at == std::string::npos ? "no header: " + text : text.substr(at + box_end.size());
}

TEST(RestorerRoundTrip, AMigrationFromABinderyServerIntoTheTree) {
  network net(migration_network);
  workspace source;
  ASSERT_EQ(
      run_in("QVSAVE", net, source, {"-b", "-s", "OLD311", "-v", "SYS", "-p", "\\", "-o", "-i"})
          .exit_code,
      0);
  ASSERT_EQ(qvload(net, source, {"-b", "-s", "FS2", "-o", "-i"}).exit_code, 0);

  workspace target;
  ASSERT_EQ(
      run_in("QVSAVE", net, target, {"-s", "FS2", "-v", "SYS", "-p", "\\", "-o", "-i"}).exit_code,
      0);
  const std::string trustees = records_of(target.read("TRUSTEE.DAT"));
  const std::string jsmith = "CN=JSMITH.OU=IT.O=Acme";
  const std::string group = "CN=STAFF.OU=IT.O=Acme";
  const std::string expected_trustees =
      "***[Data]\n[D]SYS:\\HOME\\JSMITH\n[?]" + jsmith + "\n***[SRWCEMFA]\n\n" +
      "***[Data]\n[D]SYS:\\APPS\n[?]" + group + "\n***[ R    F ]\n\n" +
      "***[Data]\n[F]SYS:\\APPS\\TOOL.EXE\n[?]" + group + "\n***[ R      ]\n\n" +
      "***[Data]\n[F]SYS:\\APPS\\TOOL.EXE\n[?]" + jsmith + "\n***[ RW     ]\n\n";
  EXPECT_EQ(visible(trustees.substr(0, testsupport::crlf(expected_trustees).size())),
            visible(testsupport::crlf(expected_trustees)));
  const std::string owners = records_of(target.read("OWNER.IRM"));
  for (const std::string& record :
       {"***[Data]\n[D]SYS:\\HOME\\JSMITH\n[?]" + jsmith + "\n***[SRWCEMFA]\n\n",
        "***[Data]\n[F]SYS:\\HOME\\JSMITH\\LETTER.TXT\n[?]" + jsmith + "\n***[SRWCEMFA]\n\n",
        std::string("***[Data]\n[D]SYS:\\APPS\n"
                    "; No owner info: N/A reported! Owner set to [Unknown].\n"
                    "[?][Unknown]\n***[ R    F ]\n\n")}) {
    EXPECT_NE(owners.find(testsupport::crlf(record)), std::string::npos)
        << visible(record) << "\nin\n"
        << visible(owners);
  }
}

TEST(RestorerRoundTrip, BackOntoA3xServerTheSavesAgree) {
  network net(migration_network);
  workspace source;
  ASSERT_EQ(
      run_in("QVSAVE", net, source, {"-b", "-s", "OLD311", "-v", "SYS", "-p", "\\", "-o", "-i"})
          .exit_code,
      0);
  ASSERT_EQ(qvload(net, source, {"-b", "-3", "-s", "OLD2", "-o", "-i"}).exit_code, 0);

  workspace target;
  ASSERT_EQ(run_in("QVSAVE", net, target, {"-b", "-s", "OLD2", "-v", "SYS", "-p", "\\", "-o", "-i"})
                .exit_code,
            0);
  EXPECT_EQ(visible(records_of(target.read("TRUSTEE.DAT"))),
            visible(records_of(source.read("TRUSTEE.DAT"))));
  EXPECT_EQ(visible(records_of(target.read("OWNER.IRM"))),
            visible(records_of(source.read("OWNER.IRM"))));
  EXPECT_EQ(net.differences("OLD311", "OLD2"), "");
}

// One line of an nwsim export, or of nwsim diff without its sign: "PATH"
// KIND REST.
struct export_fact {
  std::string path;
  char kind = '?';
  std::string rest;
};

std::vector<export_fact> facts_of(const std::string& text) {
  std::vector<export_fact> facts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // A line of nwsim diff starts with "- " or "+ ".
    if (line.starts_with("- ") || line.starts_with("+ ")) line.erase(0, 2);
    const std::size_t close = line.find('"', 1);
    if (line.empty() || line[0] != '"' || close == std::string::npos || close + 2 >= line.size())
      continue;
    facts.push_back({line.substr(1, close - 1), line[close + 2],
                     close + 4 <= line.size() ? line.substr(close + 4) : ""});
  }
  return facts;
}

// A generated volume of 100,000 entries on FS1 and the same one on FS2
// stripped of every trustee, owner and mask: saved with -l and restored, FS2
// holds what FS1 holds, hidden and system entries and what lies below them
// included.
TEST(RestorerRoundTrip, AGeneratedVolumeSavedWithLongNamesRestoresOntoABareServer) {
  // A tenth of the volume in the sanitizer build, where the programs run
  // ten times slower.
  const int directories = testsupport::sanitized_build ? 500 : 5000;
  std::string script = "init --tree ACME\nobject add O=Acme\n";
  for (const char* server : {"FS1", "FS2"})
    script += std::string("server add ") + server + "\nattach " + server + "\nvolume add " +
              server + " SYS --long\n";
  network net(script);
  for (const char* server : {"FS1", "FS2"}) {
    const run_result generated = net.nwsim({"generate", server, "SYS", "--dirs", std::to_string(directories), "--files",
                                            "19", "--depth", "4", "--trustees", "0.1", "--seed",
                                            "7"});
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
  }
  std::string strip;
  for (const export_fact& fact : facts_of(net.nwsim({"export", "FS2"}).out)) {
    const std::string target = " \"" + fact.path + "\" ";
    if (fact.kind == 'T') {
      strip += "revoke FS2" + target + fact.rest.substr(fact.rest.find(' ') + 1) + "\n";
      continue;
    }
    // ATTR IRM OWNER
    const std::size_t irm = fact.rest.find(' ') + 1;
    const std::size_t owner = fact.rest.find(' ', irm) + 1;
    if (fact.rest.substr(irm, owner - irm - 1) != "SRWCEMFA")
      strip += "irm FS2" + target + "SRWCEMFA\n";
    if (fact.rest.substr(owner) != "(none)") strip += "owner FS2" + target + "--id 0x00000000\n";
  }
  net.build(strip);
  workspace work;
  const run_result saved =
      run_in("QVSAVE", net, work, {"-s", "FS1", "-v", "SYS", "-p", "\\", "-l", "-o", "-i"});
  ASSERT_EQ(saved.exit_code, 0) << saved.out;

  const run_result restored = qvload(net, work, {"-s", "FS2", "-o", "-i"});
  ASSERT_EQ(restored.exit_code, 0) << restored.out;

  const std::vector<export_fact> source = facts_of(net.nwsim({"export", "FS1"}).out);
  const run_result diff = net.nwsim({"diff", "FS1", "FS2"});
  EXPECT_EQ(diff.out, "");
  EXPECT_EQ(diff.exit_code, 0);
  EXPECT_GT(source.size(), static_cast<std::size_t>(directories) * 20);
}

}  // namespace
