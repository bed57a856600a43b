/*
 * Runs hand-written TRUSTEE.DAT texts through the reading against a test network and compares the
 * events it reports with an expected list. A test makes the directories it needs, starts the
 * client and calls read(), which writes the text to a file, runs a trustee_reading over it and
 * returns what the event_log collected. The comparison covers the whole list, so a missing, extra
 * or misplaced line fails it. Line numbers in the refusals count from the first line of the text,
 * so a line added to a text shifts the refusals expected after it.
 */
#include "trustee_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_network.h"

namespace {

// Every event of the reading as one line, in the order it came.
class event_log : public trustee_reading_events {
 public:
  std::vector<std::string> lines;
  int main_loop_lines = 0;

  void main_loop_line() override { ++main_loop_lines; }
  void create_directory_keyword() override { lines.push_back("create-directory"); }
  void long_names_keyword() override { lines.push_back("long-names"); }
  void bindery_keyword() override { lines.push_back("bindery"); }
  void record_begun(const trustee_record& r) override {
    // A kind of 0 is written as the digit '0', since the raw character would put a NUL byte into
    // the line.
    lines.push_back(std::string("begun ") + (r.kind ? r.kind : '0'));
  }
  void refused(const trustee_record& r, std::string_view reason) override {
    lines.push_back("refused [" + r.path + "] <" + r.trustee_name + "> " + std::string(reason));
  }
  void name_resolved(const trustee_record& r) override {
    // Indexed by the numeric value of the outcome, so these texts must stay in the order of its
    // enumerators.
    static const char* const outcomes[] = {"found", "public", "supervisor", "wrong form",
                                           "lookup failed"};
    // The code is appended only when it is not zero: a failed lookup reads "lookup failed -601", a
    // name that was found just "found".
    lines.push_back("name <" + r.trustee_name + "> " + outcomes[static_cast<int>(r.name.outcome)] +
                    (r.name.code ? " " + std::to_string(r.name.code) : ""));
  }
  void erase_from_d() override { lines.push_back("erase from D"); }
  void listing_failed(const trustee_record& r, const record_target& t) override {
    lines.push_back("listing failed [" + r.path + "] " + t.listed_directory);
  }
  void record_ready(trustee_record& r, record_target& t, trustee_reading& reading) override {
    // The mask is written as a number beside the rights text it came from, so a wrong reading of
    // the letters shows even when the text is right. " create" is asked of the reading itself and
    // so appears only on records that follow the [K] keyword.
    lines.push_back("ready " + std::string(1, r.kind) + " [" + r.path + "] -> [" + t.path + "] " +
                    r.rights + " " + std::to_string(r.mask) + (r.special ? " special" : "") +
                    (reading.create_directories() ? " create" : ""));
  }
  // Only what a map changed: records without a rule end without a line.
  void record_ended(const trustee_record& r) override {
    // The rule pointers are read here, so the map must outlive the run. This event also follows a
    // refusal or a failed lookup, which is why mapped lines can stand after those; when both rules
    // applied, the path comes before the name.
    if (r.path_rule)
      lines.push_back("mapped [" + r.saved_path + "] by line " + std::to_string(r.path_rule->line));
    if (r.name_rule)
      lines.push_back("mapped <" + r.saved_name + "> by line " + std::to_string(r.name_rule->line));
  }
};

class TrusteeReading : public nwtest::client_fixture {
 protected:
  std::vector<std::string> read(const std::string& text, bool bindery_mode = false,
                                migration_map* map = nullptr) {
    const std::string path = folder_ / "TRUSTEE.DAT";
    nwtest::write_bytes(path, text);
    data_file_reader reader;
    // EXPECT is used because the ASSERT macros cannot stand in a function that returns a value; a
    // failed open is recorded and the function goes on.
    EXPECT_TRUE(reader.file.open(path));
    const name_lookup lookup{0, connection("FS1"), bindery_mode, false};
    trustee_reading reading(reader, lookup, log, map);
    // A refused record does not make run() false; only a failed read does, so this holds for the
    // damaged texts too.
    EXPECT_TRUE(reading.run());
    return log.lines;
  }
  // Nothing empties the log, so a second read() in the same test would return the lines of the
  // first one as well. Each test gets a new fixture and with it an empty log.
  event_log log;
};

TEST_F(TrusteeReading, TellsEachStepOfEachRecordInOrder) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:APPS\\Long directory name", true, {}));
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:APPS\\Dir", true, {}));
  // Differs from the directory above only in case and a trailing blank. The expected targets tell
  // the two apart as DIR and DIR~1.
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:APPS\\DIR ", true, {}));
  start_client();
  const std::string admin = "CN=Admin.OU=IT.O=Acme";
  const std::string text =
      "[S]NDS_Mode\n[S]Bindery_Mode\n[K]Create_Directory\n"
      "***[Data]\n[D]SYS:PUBLIC\n[?]" +
      admin +
      "\n***[ R    F ]\n\n"
      "***[Data]\n[X]SYS:PUBLIC\n[?]" +
      admin +
      "\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:PUBLIC\n# a comment where the trustee line should be\n***[ R ]\n\n"
      "***[Data]\n[D]SYS:PUBLIC\n[?]ADMIN\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:PUBLIC\n[?]CN=Nobody.O=Acme\n***[ R    F ]\n\n"
      "***[Data]\n[D]SYS:PUB?\n[?]" +
      admin +
      "\n***[ R    F ]\n\n"
      "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?][supervisor][bin]\n***[ R  D F\n\n"
      "***[Data]\n[F]SYS:PUBLIC\\A.TXT\n[?][Public][NDS]\n***[ R  D F ]\n\n"
      "[L]EnableLongNameSupport\n"
      "***[Data]\n[D]SYS:\\APPS\\long directory NAME\n[?]" +
      admin +
      "\n***[SRWCEMFA]\n\n"
      // "Dir" and "DIR " side by side: each path line reaches its own, the
      // blank its line ends with included.
      "***[Data]\n[D]SYS:\\APPS\\DIR\n[?]" +
      admin +
      "\n***[SRWCEMFA]\n\n"
      "***[Data]\n[D]SYS:\\APPS\\DIR \n[?]" +
      admin +
      "\n***[SRWCEMFA]\n\n"
      // A last line without a line end is not used by the main loop.
      "***[Data]";
  // Where a refusal falls shows how far the record was read: the X record has neither path nor
  // name, the wildcard path is refused with its trustee line read but before any name event, and
  // the cut rights line comes after the name was resolved. The D in the rights adds 16 to the
  // mask, 65 becoming 81. The last two ready lines show the same trimmed path, so only their
  // targets prove that the trailing blank was used.
  const std::vector<std::string> expected = {
      "bindery",
      "create-directory",
      "begun D",
      "name <" + admin + "> found",
      "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65 create",
      "begun X",
      "refused [] <> kind letter other than D or F in line 10",
      "begun D",
      "refused [SYS:PUBLIC] <> blank or comment line 16 inside the record",
      "begun D",
      "name <ADMIN> wrong form",
      "begun D",
      "name <CN=Nobody.O=Acme> lookup failed -601",
      "begun D",
      "refused [SYS:PUB?] <" + admin + "> wildcard in path [SYS:PUB?]",
      "begun F",
      "name <[supervisor][bin]> supervisor",
      "refused [SYS:PUBLIC\\A.TXT] <[supervisor][bin]> rights line cut short",
      "begun F",
      "name <[Public][NDS]> public",
      "erase from D",
      "ready F [SYS:PUBLIC\\A.TXT] -> [SYS:PUBLIC\\A.TXT] [ R  D F ] 81 create",
      "long-names",
      "begun D",
      "name <" + admin + "> found",
      "ready D [SYS:\\APPS\\long directory NAME] -> [SYS:APPS\\LONGDIRE] [SRWCEMFA] 507 create",
      "begun D",
      "name <" + admin + "> found",
      "ready D [SYS:\\APPS\\DIR] -> [SYS:APPS\\DIR] [SRWCEMFA] 507 create",
      "begun D",
      "name <" + admin + "> found",
      "ready D [SYS:\\APPS\\DIR] -> [SYS:APPS\\DIR~1] [SRWCEMFA] 507 create",
      "refused [] <> file ends inside the record",
  };
  EXPECT_EQ(read(text), expected);
}

// A record that lost lines is refused where the next record's marker stands
// in their place, and that marker starts the next record; a damaged marker
// is refused in the main loop, a cut file at the record it ends in.
TEST_F(TrusteeReading, ARecordThatLostLinesTakesNothingFromTheNext) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  start_client();
  const std::string admin = "[?]CN=Admin.OU=IT.O=Acme\n";
  const std::string whole = "***[Data]\n[D]SYS:PUBLIC\n" + admin + "***[ R    F ]\n";
  // The damaged marker needs its length of 11 given, because a string built from the bare literal
  // would end at the NUL byte.
  const std::string text = "***[Data]\n" + whole + "***[Data]\n[D]SYS:PUBLIC\n" + whole +
                           "***[Data]\n[D]SYS:PUBLIC\n" + admin + whole +
                           std::string("***[Da\0ta]\n", 11) + whole +
                           "***[Data]\n[D]SYS:PUBLIC\n" + admin;
  const std::string name = "name <CN=Admin.OU=IT.O=Acme> found";
  const std::string ready = "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65";
  // A record interrupted at its trustee line has no name event; one interrupted at its rights line
  // has already had its name found. In both cases the record whose marker interrupted it is then
  // read in full.
  const std::vector<std::string> expected = {
      "refused [] <> record marker in line 2",
      "begun D", name, ready,
      "begun D",
      "refused [SYS:PUBLIC] <> record marker in line 8",
      "begun D", name, ready,
      "begun D", name,
      "refused [SYS:PUBLIC] <CN=Admin.OU=IT.O=Acme> record marker in line 15",
      "begun D", name, ready,
      "refused [] <> NUL byte in line 19",
      "begun D", name, ready,
      "begun D", name,
      "refused [SYS:PUBLIC] <CN=Admin.OU=IT.O=Acme> file ends inside the record",
  };
  EXPECT_EQ(read(text), expected);
}

TEST_F(TrusteeReading, InMigrationModeNdsNamesAreOfTheWrongFormAndTheKeywordIsExpected) {
  start_client();
  // No "bindery" line is expected although the text holds the keyword, and both records end at
  // their names, so this test makes no directory.
  const std::vector<std::string> expected = {
      "begun D",
      "name <CN=Admin.OU=IT.O=Acme> wrong form",
      "begun D",
      "name <O=[Unknown]> wrong form",
  };
  EXPECT_EQ(read("[S]Bindery_Mode\n"
                 "***[Data]\n[D]SYS:PUBLIC\n[U]CN=Admin.OU=IT.O=Acme\n***[ R    F ]\n\n"
                 "***[Data]\n[D]SYS:PUBLIC\n[U]O=[Unknown]\n***[ R    F ]\n\n",
                 true),
            expected);
}

// A map changes a record's path and name once both are read: the target
// is found by the new path, and a new name is resolved from the root with
// no test of its form, here in migration mode where the workstation's
// context would read a name relative to OU=IT.O=Acme and refuse an NDS
// name. A special name is mapped only when a rule names it; a new path
// longer than its field is refused, never cut.
TEST_F(TrusteeReading, AMapChangesPathsAndNamesBeforeTheyAreUsed) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:APPS\\Long directory name", true, {}));
  start_client();
  ASSERT_EQ(NWDSSetContext(0, DCK_NAME_CONTEXT, "OU=IT.O=Acme"), 0);
  migration_map map;
  // 254 characters long, so the rule's new path fits by itself. With the "\ABCDE" that the record
  // adds it comes to 260, over the limit of 255, although the path in the file is short.
  const std::string far = "SYS:" + std::string(250, 'X');
  for (const std::string& line : {
           std::string("name FRED = CN=Admin.OU=IT.O=Acme"),
           std::string("name [Supervisor][BIN] = Staff.IT.Acme"),
           std::string("name GONE = CN=Nobody.O=Acme"),
           std::string("path SYS:OLD = SYS:PUBLIC"),
           std::string("path SYS:\\LONGOLD = SYS:APPS"),
           std::string("path SYS:DEEP = ") + far,
           std::string("name STAFF = [Supervisor][BIN]"),
       })
    ASSERT_EQ(map.add_line(1 + static_cast<int>(map.size()), line), "") << line;
  auto record = [](const std::string& path, const std::string& name) {
    return "***[Data]\n[D]" + path + "\n[U]" + name + "\n***[ R    F ]\n\n";
  };
  // The [L] keyword stands just before the last record because it changes how the paths after it
  // are read; the earlier records use ordinary paths.
  const std::string text = "[S]Bindery_Mode\n" + record("SYS:OLD", "fred") +
                           record("SYS:PUBLIC", "ADMIN") +
                           record("SYS:PUBLIC", "[Supervisor][BIN]") +
                           record("sys:old", "GONE") +
                           record("SYS:PUBLIC", "CN=Admin.OU=IT.O=Acme") +
                           record("SYS:DEEP\\ABCDE", "ADMIN") + record("SYS:PUBLIC", "STAFF") +
                           "[L]EnableLongNameSupport\n" +
                           record("SYS:\\longold\\long directory NAME", "ADMIN");
  // CN=Admin.OU=IT.O=Acme is found when a rule gives it but is of the wrong form when the file
  // holds it. STAFF becomes [Supervisor][BIN] and stays so, though another rule maps that name: a
  // result is not mapped again. "fred" and "sys:old" match rules written in capitals, and the
  // overlong path is refused before its name is resolved.
  const std::vector<std::string> expected = {
      "begun D",
      "name <CN=Admin.OU=IT.O=Acme> found",
      "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65",
      "mapped [SYS:OLD] by line 4",
      "mapped <fred> by line 1",
      "begun D",
      "name <ADMIN> found",
      "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65",
      "begun D",
      "name <Staff.IT.Acme> found",
      "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65",
      "mapped <[Supervisor][BIN]> by line 2",
      "begun D",
      "name <CN=Nobody.O=Acme> lookup failed -601",
      "mapped [sys:old] by line 4",
      "mapped <GONE> by line 3",
      "begun D",
      "name <CN=Admin.OU=IT.O=Acme> wrong form",
      "begun D",
      "refused [" + far + "\\ABCDE] <ADMIN> mapped path longer than 255 characters",
      "mapped [SYS:DEEP\\ABCDE] by line 6",
      "begun D",
      "name <[Supervisor][BIN]> supervisor",
      "ready D [SYS:PUBLIC] -> [SYS:PUBLIC] [ R    F ] 65 special",
      "mapped <STAFF> by line 7",
      "long-names",
      "begun D",
      "name <ADMIN> found",
      "ready D [SYS:\\APPS\\long directory NAME] -> [SYS:APPS\\LONGDIRE] [ R    F ] 65",
      "mapped [SYS:\\longold\\long directory NAME] by line 5",
  };
  EXPECT_EQ(read(text, true, &map), expected);
}

}  // namespace
