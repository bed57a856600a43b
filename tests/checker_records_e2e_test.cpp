// QVCHECK's findings record by record, on a small network: every word a
// TRUSTEE.DAT or OWNER.IRM record can give, the faults met on one record
// (its path test, its listing, its entry information, its trustee scan,
// its name lookup), the refusals a restore makes before it asks the server,
// and the directories a restore would create, checked against what QVLOAD
// then does. The whole output is compared, written from the documented
// line grammar and summary.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/checker.h"

namespace {

using namespace checker_e2e;
using testsupport::visible;

// Used both to write the data files and to spell the expected findings, so input and output can't
// drift apart. The base network gives this name [ R    F ] on PUBLIC together with its ownership,
// and PUBLIC has the mask [ R    F ]. A record saying so is therefore "same", which prints nothing
// without -v and shows up only in the summary's count. Several fault cases end with such a record
// to prove that the check went on after the fault.
const std::string admin = "CN=Admin.OU=IT.O=Acme";
// Holds [ R      ] on APPS and nothing on PUBLIC or README.TXT, so the same name can give "same",
// "differs" or "missing" depending on the record's path and rights.
const std::string jane = "CN=Jane.OU=IT.O=Acme";
// Has no assignment anywhere in the base network: a record for this name on APPS is "missing"
// there, not "differs".
const std::string staff = "CN=Staff.OU=IT.O=Acme";

// FS2, the target: SYS with long names, PUBLIC holding README.TXT, APPS
// holding "Long directory name" (LONGDIRE); Admin a trustee of PUBLIC with
// [ R    F ] and its owner, PUBLIC's mask [ R    F ], Jane a trustee of APPS
// with [ R      ].
const std::string base_network = restorer_e2e::expect_tree +
                                 "volume add FS2 SYS --long\n"
                                 "mkdir FS2 SYS:PUBLIC\n"
                                 "mkfile FS2 SYS:PUBLIC\\README.TXT\n"
                                 "mkdir FS2 SYS:APPS\n"
                                 "mkdir FS2 \"SYS:APPS\\Long directory name\"\n"
                                 "grant FS2 SYS:PUBLIC CN=Admin.OU=IT.O=Acme RF\n"
                                 "owner FS2 SYS:PUBLIC CN=Admin.OU=IT.O=Acme\n"
                                 "irm FS2 SYS:PUBLIC RF\n"
                                 "grant FS2 SYS:APPS CN=Jane.OU=IT.O=Acme R\n";

// Builds one complete trustee record of five lines: marker, item, name, rights and a closing blank
// line. The item brings its own kind tag and the rights their brackets, while the name gets the
// tag "[?]" here. Cases about damaged records write their text by hand, because this helper can't
// leave a line out. The five lines matter where a finding quotes a line number.
std::string trustee(const std::string& item, const std::string& name, const std::string& rights) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + rights + "\n\n";
}

// Gives the same five-line shape as trustee(), but the last field is the entry's mask. One such
// record is judged twice, for its owner and for its mask, unless the entry itself can't be found
// or read. In the last case seven records give thirteen counts: two each, less one for GONE.TXT,
// whose missing path is a single finding.
std::string owner_irm(const std::string& item, const std::string& name, const std::string& irm) {
  return "***[Data]\n" + item + "\n[?]" + name + "\n***" + irm + "\n\n";
}

const std::string owner_header = "[S]NDS_Mode\n[O]Ownership\n[I]IRM\n";

// One row of the table: what goes into the run, then what must come out. The rows are filled by
// position and most fields are strings, so a field added or moved in the middle can shift texts
// into the wrong place and still compile.
struct record_case {
  // Becomes part of the test's name through case_name, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  // May open with further keyword lines, such as "[L]EnableLongNameSupport", before its first
  // record.
  std::string trustee_file;  // after "[S]NDS_Mode"; empty: -t
  std::string owner_file;    // after owner_header; empty: no -o -i
  // Appended directly to base_network, which ends with a line end, so these commands can refer to
  // the volumes, directories and names set up there.
  std::string setup;         // nwsim commands after the base network (faults, ...)
  std::vector<std::string> options;
  // Without -v, matching and skipped records have no line here and appear only in the counts. With
  // -v, a "name" line stands before the first finding that needed the lookup; skipped names and
  // names refused for their form have none.
  std::string trustee_lines;  // the findings of the trustee pass
  // Compared only when owner_file is not empty, since the title of this pass is expected only
  // then.
  std::string owner_lines;    // of the owner and IRM pass
  // Empty when the network fails: the "Cannot check" line then closes the findings of the pass it
  // happened in, and no summary follows.
  std::string ending;         // the summary (or what ends the check)
  // The rows use 0 when everything agrees, 1 when there is something to report, and 2 when the
  // network failure ended the check.
  int exit_code;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// record_case. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const record_case& c, std::ostream* out) {
  *out << c.name;
}

// Gives a path of exactly the size asked for, as long as that is at least 11, the length of the
// prefix; a smaller size returns the prefix unchanged. For 256 it adds 245 letters, one character
// past the 255 that the refusal names.
std::string long_path(std::size_t size) {
  std::string path = "SYS:PUBLIC\\";
  while (path.size() < size) path += 'A';
  return path;
}

// The arguments of would() follow from the counts: the first is missing, the second differs, owner
// and irm together, the fourth no-path, no-name and refused together. The owner and mask case has
// one owner and two masks, and one each of no-path, no-name and refused, hence would(0, 3, 0, 3).
// An entry that can't be read counts as "differs" in the table but not in would(); it gets the
// "could not be compared" sentence instead.
std::vector<record_case> cases() {
  // The fault cases turn on the code: 0x8801 is a finding of the record that met it and the next
  // record is still checked, while 0x88FF from the same call ends the run after that finding. Two
  // details of the printed lines are easy to miss: the field "[ R  D   ]" comes out as "[ R  E
  // ]", and names differing only in case keep their own spelling in the findings but share one
  // summary entry under the first spelling.
  return {
      {"each_trustee_record_against_what_the_entry_holds",
       trustee("[D]SYS:PUBLIC", admin, "[ R    F ]") + trustee("[D]SYS:APPS", jane, "[ RW   F ]") +
           trustee("[D]SYS:APPS", staff, "[ R    F ]") +
           trustee("[F]SYS:PUBLIC\\README.TXT", jane, "[ R      ]") +
           trustee("[F]SYS:PUBLIC\\GONE.TXT", jane, "[ R      ]") +
           trustee("[D]SYS:OLD\\GONE", jane, "[ R      ]"),
       "",
       "",
       {},
       "differs D \"SYS:APPS\" \"" + jane +
           "\" [ RW   F ] target [ R      ]\n"
           "missing D \"SYS:APPS\" \"" +
           staff +
           "\" [ R    F ]\n"
           "missing F \"SYS:PUBLIC\\README.TXT\" \"" +
           jane +
           "\" [ R      ]\n"
           "no-path F \"SYS:PUBLIC\\GONE.TXT\" \"" +
           jane +
           "\"\n"
           "no-path D \"SYS:OLD\\GONE\" \"" +
           jane + "\"\n",
       "",
       summary({.missing = 2, .differs = 1, .no_path = 2, .same = 1}, would(2, 1, 0, 2)),
       1},
      {"with_v_what_matches_is_skipped_and_what_names_resolved_to",
       trustee("[D]SYS:PUBLIC", admin, "[ R    F ]") +
           trustee("[D]SYS:PUBLIC", "[Supervisor][BIN]", "[SRWCEMFA]") +
           trustee("[D]SYS:APPS", jane, "[ R      ]") +
           trustee("[D]SYS:APPS", "CN=Nobody.OU=IT.O=Acme", "[ R      ]"),
       "",
       "",
       {"-v"},
       "name    \"" + admin + "\" -> \"" + admin +
           "\"\n"
           "same    D \"SYS:PUBLIC\" \"" +
           admin +
           "\" [ R    F ]\n"
           "skipped D \"SYS:PUBLIC\" \"[Supervisor][BIN]\" the supervisor is never assigned\n"
           "name    \"" +
           jane + "\" -> \"" + jane +
           "\"\n"
           "same    D \"SYS:APPS\" \"" +
           jane +
           "\" [ R      ]\n"
           "name    \"CN=Nobody.OU=IT.O=Acme\" -> (none)\n"
           "no-name D \"SYS:APPS\" \"CN=Nobody.OU=IT.O=Acme\" -601\n",
       "",
       summary({.no_name = 1, .same = 2, .skipped = 1}, would(0, 0, 0, 1),
               {{"CN=Nobody.OU=IT.O=Acme", 1, "-601"}}),
       1},
      {"names_the_target_lacks_are_listed_once_with_their_records",
       trustee("[D]SYS:PUBLIC", "CN=Nobody.OU=IT.O=Acme", "[ R      ]") +
           trustee("[D]SYS:APPS", "CN=Gone.O=Acme", "[ R      ]") +
           trustee("[D]SYS:APPS", "cn=nobody.ou=it.o=acme", "[ R      ]"),
       "",
       "",
       {},
       "no-name D \"SYS:PUBLIC\" \"CN=Nobody.OU=IT.O=Acme\" -601\n"
       "no-name D \"SYS:APPS\" \"CN=Gone.O=Acme\" -601\n"
       "no-name D \"SYS:APPS\" \"cn=nobody.ou=it.o=acme\" -601\n",
       "",
       summary({.no_name = 3}, would(0, 0, 0, 3),
               {{"CN=Nobody.OU=IT.O=Acme", 2, "-601"}, {"CN=Gone.O=Acme", 1, "-601"}}),
       1},
      {"records_a_restore_refuses_before_it_asks_the_server",
       "***[Data]\n[D]SYS:APPS\n[?]" + jane + "\n***[ R    F\n\n" +
           trustee("[D]" + long_path(256), jane, "[ R      ]") +
           trustee("[D]SYS:PUB*", jane, "[ R      ]") +
           trustee("[D]SYS:APPS", "BARNEY", "[ R      ]") +
           trustee("[D]SYS:APPS", jane, "[ R  D   ]"),
       "",
       "",
       {},
       "refused D \"SYS:APPS\" \"" + jane +
           "\" rights line cut short\n"
           "refused D \"" +
           long_path(256) + "\" \"" + jane +
           "\" path longer than 255 characters\n"
           "refused D \"SYS:PUB*\" \"" +
           jane +
           "\" wildcard in path [SYS:PUB*]\n"
           "refused D \"SYS:APPS\" \"BARNEY\" not an NDS name\n"
           "differs D \"SYS:APPS\" \"" +
           jane + "\" [ R  E   ] target [ R      ]\n",
       "",
       summary({.differs = 1, .refused = 4}, would(0, 1, 0, 4)),
       1},
      // A damaged record is refused with QVLOAD's reason; one that lost a
      // line takes nothing from the next record, whose marker starts it. A
      // record refused before its kind was read shows the kind '?'.
      {"damaged_records_are_refused_as_a_restore_refuses_them",
       "***[Data]\n[D]SYS:APPS\n[?]" + jane + "\n" +
           trustee("[D]SYS:PUBLIC", admin, "[ R    F ]") +
           "***[Data]\n[X]SYS:APPS\n[?]" + jane + "\n***[ R      ]\n\n" +
           std::string("***[Da\0ta]\n", 11) + "[D]SYS:APPS\n[?]" + jane + "\n***[SRWCEMFA]\n\n" +
           "***[Data]\n[D]SYS:APPS\n[?]" + jane + "\n",
       "***[Data]\n[D]SYS:APPS\n[?]" + jane + "\n" +
           owner_irm("[D]SYS:PUBLIC", admin, "[ R    F ]") + "***[Data]\n[D]SYS:APPS\n[?]" +
           jane + "\n***[ R      ]",
       "",
       {},
       "refused D \"SYS:APPS\" \"" + jane +
           "\" record marker in line 5\n"
           "refused ? \"\" \"\" kind letter other than D or F in line 11\n"
           "refused ? \"\" \"\" NUL byte in line 15\n"
           "refused D \"SYS:APPS\" \"" +
           jane + "\" file ends inside the record\n",
       "refused D \"SYS:APPS\" \"" + jane +
           "\" record marker in line 7\n"
           "refused D \"SYS:APPS\" \"" +
           jane + "\" rights line cut short\n",
       summary({.refused = 6, .same = 3}, would(0, 0, 0, 6)),
       1},
      {"long_name_paths_are_found_as_a_restore_finds_them",
       "[L]EnableLongNameSupport\n" +
           trustee("[D]SYS:\\APPS\\long DIRECTORY name", jane, "[ R      ]") +
           trustee("[D]SYS:\\APPS\\No such name", jane, "[ R      ]") +
           trustee("[D]SYS:\\PUBLIC", admin, "[ R    F ]"),
       "",
       "",
       {},
       "missing D \"SYS:\\APPS\\long DIRECTORY name\" \"" + jane +
           "\" [ R      ]\n"
           "no-path D \"SYS:\\APPS\\No such name\" \"" +
           jane + "\"\n",
       "",
       summary({.missing = 1, .no_path = 1, .same = 1}, would(1, 0, 0, 1)),
       1},
      // A name that could be an 8.3 name and is one entry's long name and
      // another's 8.3 name could mean either; "Dir" and "Dir " are each
      // reached by their own path line.
      {"long_name_paths_are_refused_where_a_restore_refuses_them",
       "[L]EnableLongNameSupport\n" + trustee("[D]SYS:\\APPS\\LONGDIRE", jane, "[ R      ]") +
           trustee("[D]SYS:\\APPS\\Dir", jane, "[ R      ]") +
           trustee("[D]SYS:\\APPS\\Dir ", admin, "[ R    F ]"),
       "",
       "mkdir FS2 SYS:APPS\\LONGDIRE\nmkdir FS2 SYS:APPS\\Dir\nmkdir FS2 \"SYS:APPS\\Dir \"\n"
       "grant FS2 \"SYS:APPS\\Dir \" " +
           admin + " RF\n",
       {},
       "refused D \"SYS:\\APPS\\LONGDIRE\" \"" + jane +
           "\" ambiguous name in path [SYS:\\APPS\\LONGDIRE]\n"
           "missing D \"SYS:\\APPS\\Dir\" \"" +
           jane + "\" [ R      ]\n",
       "",
       summary({.missing = 1, .refused = 1, .same = 1}, would(1, 0, 0, 1)),
       1},
      {"a_failed_trustee_scan_is_the_record_s_finding_with_its_code",
       trustee("[D]SYS:APPS", jane, "[ R      ]") + trustee("[D]SYS:APPS", staff, "[ R      ]") +
           trustee("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       "",
       "fault add FS2 NWScanForTrustees --path SYS:APPS --code 0x8801\n",
       {"-x"},
       "differs D \"SYS:APPS\" \"" + jane +
           "\" [ R      ] target unreadable 0x8801\n"
           "differs D \"SYS:APPS\" \"" +
           staff + "\" [ R      ] target unreadable 0x8801\n",
       "",
       summary({.differs = 2, .same = 1, .extra = 0},
               would(0, 0, 0, 0) + " 2 could not be compared."),
       1},
      {"a_failed_path_test_is_no_path_with_its_code",
       trustee("[D]SYS:APPS", jane, "[ R      ]") + trustee("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       "",
       "fault add FS2 NWAllocTemporaryDirectoryHandle --path SYS:APPS --code 0x8801\n",
       {},
       "no-path D \"SYS:APPS\" \"" + jane + "\" 0x8801\n",
       "",
       summary({.no_path = 1, .same = 1}, would(0, 0, 0, 1)),
       1},
      {"a_failed_listing_is_no_path_with_its_code",
       "[L]EnableLongNameSupport\n" +
           trustee("[D]SYS:\\APPS\\Long directory name", jane, "[ R      ]"),
       "",
       "fault add FS2 find-first --path SYS:APPS\\* --code 0x8801\n",
       {},
       "no-path D \"SYS:\\APPS\\Long directory name\" \"" + jane + "\" 0x8801\n",
       "",
       summary({.no_path = 1}, would(0, 0, 0, 1)),
       1},
      {"a_failed_name_lookup_is_no_name_with_its_code",
       trustee("[D]SYS:APPS", jane, "[ R      ]"),
       "",
       "fault add FS2 NWDSMapNameToID --code 0x8801\n",
       {},
       "no-name D \"SYS:APPS\" \"" + jane + "\" 0x8801\n",
       "",
       summary({.no_name = 1}, would(0, 0, 0, 1), {{jane, 1, "0x8801"}}),
       1},
      {"the_network_itself_failing_ends_the_check",
       trustee("[D]SYS:APPS", jane, "[ R      ]") + trustee("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       "",
       "fault add FS2 NWScanForTrustees --path SYS:APPS --code 0x88FF\n",
       {},
       "differs D \"SYS:APPS\" \"" + jane +
           "\" [ R      ] target unreadable 0x88ff\n"
           "Cannot check: the network failed: 0x88ff (35071).\n",
       "",
       "",
       2},
      // Met at the owner's lookup, in the middle of a record: the rest of
      // that record and the next one are neither compared nor shown.
      {"the_network_failing_at_an_owner_lookup_ends_the_check",
       "",
       owner_irm("[D]SYS:APPS", jane, "[ R      ]") +
           owner_irm("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       "fault add FS2 NWDSMapNameToID --code 0x88FF\n",
       {},
       "",
       "no-name D \"SYS:APPS\" \"" + jane + "\" 0x88ff\n"
       "Cannot check: the network failed: 0x88ff (35071).\n",
       "",
       2},
      {"a_bindery_save_in_nds_mode_is_warned_of_and_checked",
       "[S]Bindery_Mode\n" + trustee("[D]SYS:APPS", jane, "[ R      ]"),
       "",
       "",
       {},
       "\nWARNING: Bindery_Mode keyword found in data file (TRUSTEE.DAT)\n"
       "but -B flag not used!!\n",
       "",
       summary({.same = 1}, holds_assignments),
       0},
      // A long name read as an 8.3 path (no "[L]EnableLongNameSupport"):
      // the file neither opens nor is found in its directory, so a restore
      // says it does not exist, in either pass.
      {"a_file_no_8_3_name_designates_is_no_path_in_both_passes",
       trustee("[F]SYS:PUBLIC\\Read me first.txt", admin, "[ R    F ]"),
       owner_irm("[F]SYS:PUBLIC\\Read me first.txt", admin, "[ R    F ]"),
       "",
       {},
       "no-path F \"SYS:PUBLIC\\Read me first.txt\" \"" + admin + "\" 0x8984\n",
       "no-path F \"SYS:PUBLIC\\Read me first.txt\" \"" + admin + "\" 0x8984\n",
       summary({.no_path = 2}, would(0, 0, 0, 2)),
       1},
      {"an_entry_whose_information_cannot_be_read",
       "",
       owner_irm("[D]SYS:APPS", jane, "[ R      ]") +
           owner_irm("[D]SYS:PUBLIC", admin, "[ R    F ]"),
       "fault add FS2 NWScanDirEntryInfo --path SYS:APPS --code 0x8801\n",
       {},
       "",
       "differs D \"SYS:APPS\" \"" + jane + "\" target unreadable 0x8801\n",
       summary({.differs = 1, .same = 2}, would(0, 0, 0, 0) + " 1 could not be compared."),
       1},
      {"each_owner_and_mask_against_what_the_entry_holds",
       "",
       owner_irm("[D]SYS:PUBLIC", admin, "[ R    F ]") +
           owner_irm("[D]SYS:APPS", jane, "[ R      ]") +
           owner_irm("[F]SYS:PUBLIC\\README.TXT", "[Supervisor][BIN]", "[SRWCEMFA]") +
           owner_irm("[F]SYS:PUBLIC\\GONE.TXT", admin, "[SRWCEMFA]") +
           owner_irm("[D]SYS:APPS\\LONGDIRE", "[Unknown]", "[ R      ]") +
           owner_irm("[D]SYS:PUBLIC", "BARNEY", "[ R    F ]") +
           owner_irm("[D]SYS:APPS", "CN=Nobody.OU=IT.O=Acme", "[SRWCEMFA]"),
       "",
       {"-v"},
       "",
       "name    \"" + admin + "\" -> \"" + admin +
           "\"\n"
           "same    D \"SYS:PUBLIC\" \"" +
           admin +
           "\" owner\n"
           "same    D \"SYS:PUBLIC\" [ R    F ] irm\n"
           "name    \"" +
           jane + "\" -> \"" + jane +
           "\"\n"
           "owner   D \"SYS:APPS\" \"" +
           jane +
           "\" target \"[Unknown]\"\n"
           "irm     D \"SYS:APPS\" [ R      ] target [SRWCEMFA]\n"
           "skipped F \"SYS:PUBLIC\\README.TXT\" \"[Supervisor][BIN]\" the supervisor is never "
           "made "
           "owner\n"
           "same    F \"SYS:PUBLIC\\README.TXT\" [SRWCEMFA] irm\n"
           "no-path F \"SYS:PUBLIC\\GONE.TXT\" \"" +
           admin +
           "\"\n"
           "skipped D \"SYS:APPS\\LONGDIRE\" \"[Unknown]\" an unknown owner is never set\n"
           "irm     D \"SYS:APPS\\LONGDIRE\" [ R      ] target [SRWCEMFA]\n"
           "refused D \"SYS:PUBLIC\" \"BARNEY\" owner not an NDS name\n"
           "same    D \"SYS:PUBLIC\" [ R    F ] irm\n"
           "name    \"CN=Nobody.OU=IT.O=Acme\" -> (none)\n"
           "no-name D \"SYS:APPS\" \"CN=Nobody.OU=IT.O=Acme\" -601\n"
           "same    D \"SYS:APPS\" [SRWCEMFA] irm\n",
       summary({.owner = 1,
                .irm = 2,
                .no_path = 1,
                .no_name = 1,
                .refused = 1,
                .same = 5,
                .skipped = 2},
               would(0, 3, 0, 3), {{"CN=Nobody.OU=IT.O=Acme", 1, "-601"}}),
       1},
  };
}

// Holds no state. The test body makes its own network and workspace, so a fault or grant set up
// for one case can't reach another.
class CheckerRecords : public ::testing::TestWithParam<record_case> {};

// Builds the command line and the expected output side by side, in the order the program prints:
// banner, trustee pass, owner and mask pass, ending. A pass left out of the command line must
// leave its title out of the expected text too.
TEST_P(CheckerRecords, GiveTheirFindingsAndSummary) {
  const record_case& c = GetParam();
  // Everything is set up in one go, so injected faults are already in place when the check starts.
  network net(base_network + c.setup);
  workspace work;
  std::vector<std::string> arguments = {"-s", "FS2"};
  std::string expected = banner;
  if (c.trustee_file.empty()) {
    arguments.push_back("-t");
  } else {
    work.write("TRUSTEE.DAT", "[S]NDS_Mode\n" + c.trustee_file);
    expected += trustee_title + c.trustee_lines;
  }
  if (!c.owner_file.empty()) {
    work.write("OWNER.IRM", owner_header + c.owner_file);
    // Both options go together, so a case with owner records has to list the findings for masks as
    // well as owners.
    arguments.insert(arguments.end(), {"-o", "-i"});
    expected += owner_title + c.owner_lines;
  }
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const run_result result = qvcheck(net, work, arguments);
  // EXPECT rather than ASSERT, so that a wrong exit code still lets the comparison below show what
  // was printed.
  EXPECT_EQ(result.exit_code, c.exit_code);
  // Comparing the whole text also catches lines that should not be there, such as a matching
  // record listed without -v.
  EXPECT_EQ(visible(result.out), visible(expected + c.ending));
}

// The outer param is googletest's description of the case, the inner one the record_case itself.
// Without this function the tests would be numbered, and a new row in the middle would rename
// those after it.
std::string case_name(const ::testing::TestParamInfo<record_case>& param) {
  return param.param.name;
}

// Makes one test per row. ValuesIn copies the rows, so the temporary vector from cases() need not
// outlive this call, and a new row in cases() becomes a test without any change here.
INSTANTIATE_TEST_SUITE_P(Cases, CheckerRecords, ::testing::ValuesIn(cases()), case_name);

}  // namespace
