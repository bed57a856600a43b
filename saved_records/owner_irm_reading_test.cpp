#include "owner_irm_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_network.h"

namespace {

// Every event of the reading as one line, in the order it came, with
// whether the debug echo would go to the restorer's report at the time.
class event_log : public owner_irm_reading_events {
 public:
  std::vector<std::string> lines;
  const bool* echo = nullptr;

  void irm_information_missing() override { lines.push_back("no IRM information"); }
  void ownership_information_missing() override { lines.push_back("no ownership information"); }
  void record_begun(const owner_irm_record& e) override {
    lines.push_back(std::string("begun ") + (e.kind ? e.kind : '0'));
  }
  void refused(const owner_irm_record& e, std::string_view reason) override {
    lines.push_back("refused [" + e.path + "] " + std::string(reason));
  }
  void owner_resolved(const owner_irm_record& e) override {
    static const char* const outcomes[] = {"found", "public", "supervisor", "wrong form",
                                           "lookup failed"};
    lines.push_back("owner <" + e.owner_name + "> " + outcomes[static_cast<int>(e.owner.outcome)] +
                    (e.owner_refused ? " refused" : ""));
  }
  void listing_failed(const owner_irm_record&, const record_target&) override {
    lines.push_back("listing failed");
  }
  void record_ready(owner_irm_record& e, record_target& t, owner_irm_reading&) override {
    lines.push_back("ready [" + e.path + "] parent [" + e.parent + "] name [" + e.name + "] -> [" +
                    t.path + "]" + (e.owner_read ? " owner <" + e.owner_name + ">" : "") +
                    (e.irm_read ? " irm " + e.irm_text + " " + std::to_string(e.irm) : ""));
  }
  // Only what a map changed: records without a rule end without a line.
  void record_ended(const owner_irm_record& e) override {
    if (e.path_rule) lines.push_back("mapped [" + e.saved_path + "]");
    if (e.owner_rule) lines.push_back("mapped <" + e.saved_owner_name + ">");
  }
};

class OwnerIrmReading : public nwtest::client_fixture {
 protected:
  std::vector<std::string> read(const std::string& text, owner_irm_wanted wanted,
                                const std::vector<int>& echo_off_at = {},
                                migration_map* map = nullptr) {
    const std::string path = folder_ / "OWNER.IRM";
    nwtest::write_bytes(path, text);
    data_file_reader reader;
    EXPECT_TRUE(reader.file.open(path));
    const name_lookup lookup{0, connection("FS1"), false, false};
    owner_irm_reading reading(reader, lookup, wanted, log, map);
    std::vector<int> echo_off;
    const bool* echo = reading.echo_to_report();
    reader.echo = [&](int number, const std::string&) {
      if (!*echo) echo_off.push_back(number);
    };
    EXPECT_TRUE(reading.run());
    EXPECT_EQ(echo_off, echo_off_at);
    return log.lines;
  }
  event_log log;
};

TEST_F(OwnerIrmReading, ReadsTheLinesItsKeywordsAnnounceSkippingComments) {
  start_client();
  const std::string admin = "CN=Admin.OU=IT.O=Acme";
  const std::string text =
      "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n"
      "***[Data]\n[D]SYS:PUBLIC\n; a comment of the collector\n\n[?]" +
      admin +
      "\n***[ R    F ]\n\n"
      "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?][Supervisor][BIN]\n***[????????]\n\n"
      "***[Data]\n[D]SYS:APPS\n[?][Unknown]\n***[ R  D   ]\n\n"
      "***[Data]\n[D]NOVOLUME\n[?]" +
      admin +
      "\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:APPS\n[?]" +
      admin +
      "\n***[ R\n\n"
      "***[Data]\n[D]SYS:\n[?]CN=Nobody.O=Acme\n***[SRWCEMFA]\n\n";
  const std::vector<std::string> expected = {
      "begun D",
      "owner <" + admin + "> found",
      "ready [SYS:PUBLIC] parent [SYS:] name [PUBLIC] -> [SYS:PUBLIC] owner <" + admin +
          "> irm [ R    F ] 65",
      "begun F",
      "owner <[Supervisor][BIN]> supervisor refused",
      "ready [SYS:PUBLIC\\A.TXT] parent [SYS:PUBLIC] name [A.TXT] -> [SYS:PUBLIC\\A.TXT] owner "
      "<[Supervisor][BIN]> irm [????????] 0",
      "begun D",
      "owner <[Unknown]> wrong form refused",
      "ready [SYS:APPS] parent [SYS:] name [APPS] -> [SYS:APPS] owner <[Unknown]> irm [ R  D   ] "
      "17",
      "begun D",
      "refused [NOVOLUME] no volume in path [NOVOLUME]",
      "begun D",
      "owner <" + admin + "> found",
      "refused [SYS:APPS] rights line cut short",
      "begun D",
      "owner <CN=Nobody.O=Acme> lookup failed refused",
      "ready [SYS:] parent [SYS:] name [] -> [SYS:] owner <CN=Nobody.O=Acme> irm [SRWCEMFA] 507",
  };
  // The echo of the IRM lines is not for the report (lines 9, 14, 19, 29, 34).
  EXPECT_EQ(read(text, {true, true}, {9, 14, 19, 29, 34}), expected);
}

TEST_F(OwnerIrmReading, LinesTheRunDoesNotAskForAreCheckedButNotUsed) {
  start_client();
  const std::vector<std::string> expected = {
      "begun D",
      "ready [SYS:PUBLIC] parent [SYS:] name [PUBLIC] -> [SYS:PUBLIC] irm [ R    F ] 65",
      "begun D",
      "refused [SYS:APPS] NUL byte in line 10",
  };
  EXPECT_EQ(read(std::string("[O]Ownership\n[I]IRM\n") +
                     "***[Data]\n[D]SYS:PUBLIC\n[?]NOT LOOKED UP\n***[ R    F ]\n\n" +
                     "***[Data]\n[D]SYS:APPS\n[?]A" + std::string(1, '\0') + "B\n***[ R ]\n\n",
                 {false, true}, {6}),
            expected);
}

// A record that lost lines is refused where the next record's marker stands
// in their place (after the comment lines passed over), and that marker
// starts the next record; a cut file is refused at the record it ends in.
TEST_F(OwnerIrmReading, ARecordThatLostLinesTakesNothingFromTheNext) {
  start_client();
  const std::string whole = "***[Data]\n[D]SYS:\n[?]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n";
  const std::vector<std::string> expected = {
      "begun D",
      "refused [SYS:] record marker in line 6",
      "begun D",
      "owner <CN=Admin.OU=IT.O=Acme> found",
      "ready [SYS:] parent [SYS:] name [] -> [SYS:] owner <CN=Admin.OU=IT.O=Acme> irm [ R    F ] "
      "65",
      "begun D",
      "owner <CN=Admin.OU=IT.O=Acme> found",
      "refused [SYS:] file ends inside the record",
  };
  EXPECT_EQ(read("[O]Ownership\n[I]IRM\n***[Data]\n[D]SYS:\n; a comment\n" + whole +
                     "***[Data]\n[D]SYS:\n[?]CN=Admin.OU=IT.O=Acme\n\n# nothing follows\n",
                 {true, true}, {9, 13, 14}),
            expected);
}

// Asked for what the file lacks: said once each; the reading ends at the
// first record unless the run asks for the other kind too.
TEST_F(OwnerIrmReading, InformationTheFileLacksIsSaidOnce) {
  start_client();
  const std::string records =
      "***[Data]\n[D]SYS:PUBLIC\n***[ R    F ]\n\n***[Data]\n[D]SYS:APPS\n***[ R    F ]\n\n";
  EXPECT_EQ(read("[I]IRM\n" + records, {true, false}),
            std::vector<std::string>{"no ownership information"});
  log.lines.clear();
  const std::vector<std::string> both = {
      "no ownership information",
      "begun D",
      "ready [SYS:PUBLIC] parent [SYS:] name [PUBLIC] -> [SYS:PUBLIC] irm [ R    F ] 65",
      "begun D",
      "ready [SYS:APPS] parent [SYS:] name [APPS] -> [SYS:APPS] irm [ R    F ] 65",
  };
  EXPECT_EQ(read("[I]IRM\n" + records, {true, true}, {4, 8}), both);
}

// A map changes a record's path before it is split into the entry's
// directory and name, and the owner name before it is resolved: in NDS
// mode a bindery name and "O=[Unknown]" are of the wrong form, but a new
// name is resolved whatever its form.
TEST_F(OwnerIrmReading, AMapChangesThePathBeforeItIsSplitAndTheOwnerBeforeItIsResolved) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  start_client();
  migration_map map;
  for (const char* line : {"path SYS:OLD = SYS:", "name JSMITH = CN=Admin.OU=IT.O=Acme",
                           "name O=[Unknown] = .Staff.IT.Acme"})
    ASSERT_EQ(map.add_line(1, line), "") << line;
  const std::string text =
      "[O]Ownership\n[I]IRM\n"
      "***[Data]\n[D]SYS:OLD\\PUBLIC\n[U]JSMITH\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:OLD\\PUBLIC\n[?]O=[Unknown]\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:OLD\n[U]WILMA\n***[ R    F ]\n\n";
  const std::vector<std::string> expected = {
      "begun D",
      "owner <CN=Admin.OU=IT.O=Acme> found",
      "ready [SYS:PUBLIC] parent [SYS:] name [PUBLIC] -> [SYS:PUBLIC] owner "
      "<CN=Admin.OU=IT.O=Acme> irm [ R    F ] 65",
      "mapped [SYS:OLD\\PUBLIC]",
      "mapped <JSMITH>",
      "begun D",
      "owner <.Staff.IT.Acme> found",
      "ready [SYS:PUBLIC] parent [SYS:] name [PUBLIC] -> [SYS:PUBLIC] owner <.Staff.IT.Acme> irm "
      "[ R    F ] 65",
      "mapped [SYS:OLD\\PUBLIC]",
      "mapped <O=[Unknown]>",
      "begun D",
      "owner <WILMA> wrong form refused",
      "ready [SYS:] parent [SYS:] name [] -> [SYS:] owner <WILMA> irm [ R    F ] 65",
      "mapped [SYS:OLD]",
  };
  EXPECT_EQ(read(text, {true, true}, {6, 11, 16}, &map), expected);
}

}  // namespace
