// QVCHECK on the demo network, the preview, restore, verify workflow: a
// save of FS1 compared with FS2 before QVLOAD restores it (every saved
// assignment, owner and mask the target lacks), after (nothing), after a
// few changes on FS2 (exactly those), with a trustee the save does not
// hold (-x), and a bindery save migrated with -b whose name the tree
// lacks. The expected lines are made from the data files the collector
// wrote, by the documented formats; no run changes anything on a server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/checker.h"

namespace {

using namespace checker_e2e;
using testsupport::visible;

// The lines of a data file without their CR.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct saved_record {
  char kind;
  std::string path;
  std::string name;   // trustee or owner ("" without an owner line)
  std::string field;  // "[........]": rights or IRM ("" without an IRM line)
};

// TRUSTEE.DAT's records: marker, item line, trustee line, rights line.
std::vector<saved_record> trustee_records(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  std::vector<saved_record> records;
  for (std::size_t i = 0; i + 3 < lines.size(); ++i) {
    if (lines[i] != "***[Data]") continue;
    records.push_back(
        {lines[i + 1][1], lines[i + 1].substr(3), lines[i + 2].substr(3), lines[i + 3].substr(3)});
  }
  return records;
}

// OWNER.IRM's records: marker, item line, ';' comments, owner line, IRM line.
std::vector<saved_record> owner_records(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  std::vector<saved_record> records;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "***[Data]") continue;
    saved_record record{lines[i + 1][1], lines[i + 1].substr(3), "", ""};
    std::size_t at = i + 2;
    while (lines[at].starts_with(";")) ++at;
    record.name = lines[at].substr(3);
    record.field = lines[at + 1].substr(3);
    records.push_back(record);
  }
  return records;
}

std::string entry(const saved_record& r) {
  return std::string(1, r.kind) + " \"" + r.path + "\"";
}

bool never_applied(const std::string& name) {
  return name == "[Supervisor][BIN]" || name == "[Unknown]";
}

class CheckerDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(net.nwsim({"demo", "--force"}).exit_code, 0);
    const run_result save = restorer_e2e::run_in(
        "QVSAVE", net, work, {"-s", "FS1", "-v", "SYS", "-p", "\\", "-l", "-o", "-i"});
    ASSERT_EQ(save.exit_code, 0) << save.out;
    trustees = trustee_records(work.read("TRUSTEE.DAT"));
    owners = owner_records(work.read("OWNER.IRM"));
    ASSERT_GT(trustees.size(), 10u);
    ASSERT_GT(owners.size(), 20u);
  }

  run_result restore() {
    return restorer_e2e::run_in("QVLOAD", net, work, {"-s", "FS2", "-o", "-i"});
  }

  network net{"init\n"};
  workspace work;
  std::vector<saved_record> trustees;
  std::vector<saved_record> owners;
};

// Before the restore FS2 has the same entries without trustees, owners or
// masks: every saved assignment is missing, every owner and every mask
// other than [SRWCEMFA] differs; the supervisor and unknown owners are
// skipped, as a restore never applies them.
TEST_F(CheckerDemo, BeforeTheRestoreEverySavedAssignmentIsMissing) {
  std::string expected = banner + trustee_title;
  counts c;
  for (const saved_record& r : trustees) {
    if (never_applied(r.name)) {
      ++c.skipped;
      continue;
    }
    expected += "missing " + entry(r) + " \"" + r.name + "\" " + r.field + "\n";
    ++c.missing;
  }
  expected += owner_title;
  for (const saved_record& r : owners) {
    if (never_applied(r.name)) {
      ++c.skipped;
    } else {
      expected += "owner   " + entry(r) + " \"" + r.name + "\" target \"[Unknown]\"\n";
      ++c.owner;
    }
    if (r.field == "[SRWCEMFA]") {
      ++c.same;
    } else {
      expected += "irm     " + entry(r) + " " + r.field + " target [SRWCEMFA]\n";
      ++c.irm;
    }
  }
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(visible(result.out),
            visible(expected + summary(c, would(c.missing, c.owner + c.irm, 0, 0))));
  EXPECT_EQ(result.err, "");
}

// After the restore the target holds the save; a second look with -v lists
// every record as the same, and the names once each as they resolved.
TEST_F(CheckerDemo, AfterTheRestoreTheTargetHoldsTheSave) {
  ASSERT_EQ(restore().exit_code, 0);
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(result.exit_code, 0);
  counts c;
  for (const saved_record& r : trustees) ++(never_applied(r.name) ? c.skipped : c.same);
  for (const saved_record& r : owners) {
    ++(never_applied(r.name) ? c.skipped : c.same);
    ++c.same;  // the mask
  }
  EXPECT_EQ(visible(result.out),
            visible(banner + trustee_title + owner_title + summary(c, holds_all)));

  const run_result verbose = qvcheck(net, work, {"-s", "FS2", "-o", "-i", "-v"});
  EXPECT_EQ(verbose.exit_code, 0);
  EXPECT_NE(verbose.out.find("\nsame    D \"SYS:\\PUBLIC\" \"[Public][NDS]\" [ R    F ]\n"),
            std::string::npos)
      << verbose.out;
  EXPECT_NE(verbose.out.find("\nname    \"CN=Helpdesk.OU=IT.O=Acme\" -> "
                             "\"CN=Helpdesk.OU=IT.O=Acme\"\n"),
            std::string::npos);
  EXPECT_NE(verbose.out.find("\nskipped D \"SYS:\\SYSTEM\" \"[Supervisor][BIN]\" the supervisor "
                             "is never assigned\n"),
            std::string::npos);
  EXPECT_NE(verbose.out.find("\nsame    D \"SYS:\\APPS\" [ R    F ] irm\n"), std::string::npos);
  EXPECT_NE(verbose.out.find("\nsame    D \"SYS:\\APPS\" \"CN=Admin.OU=IT.O=Acme\" owner\n"),
            std::string::npos);
  // Each name once.
  std::size_t names = 0;
  for (std::size_t at = 0;
       (at = verbose.out.find("\nname    \"CN=Staff.OU=IT.O=Acme\"", at)) != std::string::npos;
       ++at)
    ++names;
  EXPECT_EQ(names, 1u);
  EXPECT_EQ(last_line(verbose.out), holds_all);
}

// One trustee's rights, one owner and one mask changed on FS2: exactly
// those three lines.
TEST_F(CheckerDemo, ThreeChangesOnTheTargetGiveExactlyThreeLines) {
  ASSERT_EQ(restore().exit_code, 0);
  net.build(
      "grant FS2 SYS:APPS CN=Staff.OU=IT.O=Acme RW\n"
      "owner FS2 SYS:HOME\\JSMITH CN=Admin.OU=IT.O=Acme\n"
      "irm FS2 SYS:APPS SRWCEMFA\n");
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(result.exit_code, 1);
  const std::string findings =
      "differs D \"SYS:\\APPS\" \"CN=Staff.OU=IT.O=Acme\" [ R    F ] target [ RW     ]\n" +
      owner_title + "irm     D \"SYS:\\APPS\" [ R    F ] target [SRWCEMFA]\n" +
      "owner   D \"SYS:\\HOME\\JSMITH\" \"CN=JSmith.OU=IT.O=Acme\" target "
      "\"CN=Admin.OU=IT.O=Acme\"\n";
  const std::size_t summary_at = result.out.find("\n Summary of the check:\n");
  ASSERT_NE(summary_at, std::string::npos);
  EXPECT_EQ(visible(result.out.substr(0, summary_at)), visible(banner + trustee_title + findings));
  EXPECT_EQ(last_line(result.out), would(0, 3, 0, 0));
}

// A trustee the save does not hold: a restore keeps it, so only -x lists
// it and only with -x does it count.
TEST_F(CheckerDemo, ATrusteeTheSaveLacksIsListedAndCountedOnlyWithX) {
  ASSERT_EQ(restore().exit_code, 0);
  net.build("grant FS2 SYS:PUBLIC CN=Bob.OU=Sales.O=Acme R\n");
  const run_result without = qvcheck(net, work, {"-s", "FS2", "-o", "-i"});
  EXPECT_EQ(without.exit_code, 0);
  EXPECT_EQ(without.out.find("Bob"), std::string::npos);
  EXPECT_EQ(last_line(without.out), holds_all);

  const run_result with = qvcheck(net, work, {"-s", "FS2", "-o", "-i", "-x"});
  EXPECT_EQ(with.exit_code, 1);
  EXPECT_NE(with.out.find("\nextra   D \"SYS:\\PUBLIC\" \"CN=Bob.OU=Sales.O=Acme\" [ R      ]\n"),
            std::string::npos)
      << with.out;
  EXPECT_NE(with.out.find("\n  extra    1\n"), std::string::npos);
  EXPECT_EQ(last_line(with.out),
            would(0, 0, 0, 0) +
                " The target holds 1 trustee assignment the save does not; a restore keeps it.");
}

// -x on an entry OWNER.IRM names and TRUSTEE.DAT does not: each of its
// trustees is one the save lacks.
TEST_F(CheckerDemo, ExtrasOfAnEntryOnlyOwnerIrmNames) {
  ASSERT_EQ(restore().exit_code, 0);
  net.build("grant FS2 SYS:APPS\\WP51 CN=Bob.OU=Sales.O=Acme RF\n");
  const run_result result = qvcheck(net, work, {"-s", "FS2", "-o", "-i", "-x"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(
      result.out.find(owner_title +
                      "extra   D \"SYS:\\APPS\\WP51\" \"CN=Bob.OU=Sales.O=Acme\" [ R    F ]\n"),
      std::string::npos)
      << result.out;
}

// Whatever it finds and however it ends, the check changes nothing on any
// server (the whole export of each is the same), and it asks the client to
// change nothing but the primary connection, switched to the target and
// back.
TEST_F(CheckerDemo, NothingOnAnyServerChanges) {
  auto exports = [&] {
    std::string text;
    for (const char* target : {"FS1", "FS2", "OLD311"}) text += net.nwsim({"export", target}).out;
    return text + net.nwsim({"servers"}).out;
  };
  net.build("grant FS2 SYS:PUBLIC CN=Bob.OU=Sales.O=Acme R\n");
  work.write_bytes(
      "TRUSTEE.DAT",
      work.read("TRUSTEE.DAT") + testsupport::crlf("[K]Create_Directory\n***[Data]\n[D]SYS:\\NEW\n"
                                                   "[?]CN=Bob.OU=Sales.O=Acme\n***[ R    F ]\n\n"));
  const std::string before = exports();
  ASSERT_NE(before.find("FS1 (NDS, connection 1, primary)"), std::string::npos);
  const std::string log = (work.path() / "changes.log").string();
  const std::map<std::string, std::string> logged = {{"NWSIM_CHANGE_LOG", log}};
  struct {
    std::vector<std::string> options;
    std::string keys;
    int exit_code;
  } runs[] = {
      {{"-s", "FS2", "-o", "-i", "-x", "-v", "-r"}, "", 1},
      {{"-s", "FS2", "-o", "-i", "-d"}, "", 1},
      {{"-s", "FS2", "-o", "-i"},
       "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\x1b",
       2},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.options.back());
    std::filesystem::remove(log);
    const run_result result = qvcheck(net, work, r.options, r.keys, logged);
    EXPECT_EQ(result.exit_code, r.exit_code) << result.out;
    EXPECT_EQ(testsupport::read_file(log), "set-primary\nset-primary\n");
    EXPECT_EQ(exports(), before);
  }
}

// A bindery save migrated into the tree (-b): names are resolved in the
// workstation's context, and one the tree lacks is no-name with the code
// Directory Services gives, and named once in the summary with its
// records.
TEST_F(CheckerDemo, ABinderySaveWhoseNameTheTreeLacks) {
  net.build(
      "object add --server OLD311 BARNEY --type user\n"
      "grant OLD311 SYS:APPS BARNEY RF\n"
      "grant OLD311 SYS:APPS\\WP51 BARNEY R\n");
  workspace bindery;
  ASSERT_EQ(restorer_e2e::run_in("QVSAVE", net, bindery,
                                 {"-b", "-s", "OLD311", "-v", "SYS", "-p", "APPS"})
                .exit_code,
            0);
  ASSERT_EQ(restorer_e2e::run_in("QVLOAD", net, bindery, {"-b", "-s", "FS2"}).exit_code, 0);
  const run_result result = qvcheck(net, bindery, {"-b", "-s", "FS2"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(
      visible(result.out),
      visible(banner + "(Migration/Bindery mode - Workstation name context = <OU=IT.O=Acme>)\n" +
              trustee_title + "no-name D \"SYS:APPS\" \"BARNEY\" -601\n" +
              "no-name D \"SYS:APPS\\WP51\" \"BARNEY\" -601\n" +
              summary({.no_name = 2, .same = 4}, would(0, 0, 0, 2), {{"BARNEY", 2, "-601"}})));
}

// Back onto a 3.1x server (-b -3): names are looked up in its bindery by
// name and type, so a group saved as a user is not found there.
TEST_F(CheckerDemo, OnA3xServerNamesAreLookedUpByNameAndType) {
  workspace bindery;
  ASSERT_EQ(restorer_e2e::run_in("QVSAVE", net, bindery,
                                 {"-b", "-s", "OLD311", "-v", "SYS", "-p", "APPS"})
                .exit_code,
            0);
  const run_result same = qvcheck(net, bindery, {"-b", "-3", "-s", "OLD311", "-v"});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_NE(same.out.find("\nname    \"STAFF\" -> \"STAFF\"\n"), std::string::npos) << same.out;
  EXPECT_EQ(last_line(same.out), holds_assignments);

  net.build("grant OLD311 SYS:APPS STAFF RW\n");
  bindery.write_bytes("TRUSTEE.DAT",
                      bindery.read("TRUSTEE.DAT") +
                          testsupport::crlf("***[Data]\n[D]SYS:APPS\n[U]STAFF\n***[ R    F ]\n\n"));
  const run_result changed = qvcheck(net, bindery, {"-b", "-3", "-s", "OLD311"});
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_NE(changed.out.find("\ndiffers D \"SYS:APPS\" \"STAFF\" [ R    F ] target [ RW     ]\n"),
            std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find("\nno-name D \"SYS:APPS\" \"STAFF\" 0x89fc\n"), std::string::npos);
}

// "[Public][NDS]" is assigned by its fixed ID without a lookup, and a 3.1x
// server has no such object: QVLOAD's assignment fails there, so it is a
// name the target lacks, whether the entry is there or would be created.
TEST_F(CheckerDemo, PublicOnA3xServerIsANameItLacks) {
  workspace save;
  save.write("TRUSTEE.DAT",
             "[S]Bindery_Mode\n[K]Create_Directory\n"
             "***[Data]\n[D]SYS:APPS\n[G]STAFF\n***[ R    F ]\n\n"
             "***[Data]\n[D]SYS:APPS\n[?][Public][NDS]\n***[ R      ]\n\n"
             "***[Data]\n[D]SYS:APPS\\NEW\n[?][Public][NDS]\n***[ R      ]\n\n");
  const std::string lacking =
      "no-name D \"SYS:APPS\" \"[Public][NDS]\" 0x89fc\n"
      "no-name D \"SYS:APPS\\NEW\" \"[Public][NDS]\" 0x89fc\n";
  const run_result preview = qvcheck(net, save, {"-b", "-3", "-s", "OLD311"});
  EXPECT_EQ(preview.exit_code, 1);
  EXPECT_EQ(
      visible(preview.out),
      visible(banner + "(Migration/Bindery mode - Workstation name context = <OU=IT.O=Acme>)\n" +
              trustee_title + lacking +
              summary({.no_name = 2, .same = 1}, would(0, 0, 1, 2), {{"[Public][NDS]", 2, "0x89fc"}})));

  const run_result restore =
      restorer_e2e::run_in("QVLOAD", net, save, {"-b", "-3", "-s", "OLD311"});
  ASSERT_EQ(restore.exit_code, 0);
  EXPECT_NE(restore.out.find("-- 1 trustee assignments made.         *** 2 errors."),
            std::string::npos)
      << restore.out;
  const run_result verify = qvcheck(net, save, {"-b", "-3", "-s", "OLD311"});
  EXPECT_EQ(verify.exit_code, 1);
  EXPECT_NE(verify.out.find(trustee_title + lacking), std::string::npos) << verify.out;
  EXPECT_EQ(last_line(verify.out), would(0, 0, 0, 2));
}

}  // namespace
