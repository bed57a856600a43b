// nwsim's faults as the end-to-end tests of the programs set them: every
// fixed operation name taken, for the client or for one server, and nothing
// else; a fault listed in the words of the fault add that makes it again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/nwsim.h"

namespace {

using testsupport::run_result;

// Faults are stored through the command line and read back with fault list, whose output is
// compared to the byte; no faulted operation is run here. The network needs only two servers, so
// that faults of one can be told from those of the other and from the client's. It has no volumes
// or objects, and yet faults with a path on SYS: or an object ID are taken, so these are filters
// that need not match anything that exists.
const std::string servers =
    "init\n"
    "server add FS1\n"
    "server add FS2\n";

// Refusals end with this text, after the message that says what was wrong.
const std::string fault_add_usage =
    " (usage: nwsim fault add SERVER|client OPERATION [--path GLOB] [--id 0xHHHHHHHH] --code "
    "CODE [--times N])\n";

// The fixed operation names, in the order of the design's list, as an error
// that refuses another name lists them.
const std::string operations_one_of =
    " (one of: client-init, locale, NWInitUnicodeTables, NWDSCreateContext, NWDSGetContext, "
    "NWDSSetContext, connection-by-name, get-primary, set-primary, "
    "NWAllocTemporaryDirectoryHandle, NWDeallocateDirectoryHandle, NWDSCanonicalizeName, "
    "NWScanForTrustees, NWDSMapIDToName, NWGetObjectName, remove-trustee, NWScanDirEntryInfo, "
    "long-name, NWDSMapNameToID, bindery-id-by-name, create-directory, NWAddTrustee, "
    "NWSetDirEntryInfo, find-first, find-next, open-file)";

// ---- operation names -----------------------------------------------------------------------

TEST(NwsimFaultNames, EveryFixedNameIsTakenForItsScope) {
  // The order of the rows matters, because the names are compared with the help text in sequence.
  // A new operation has to go in at the same place here, in operations_one_of and in the help.
  const struct {
    std::string operation;
    bool server_call;  // a server's fault can name it; otherwise only the client's
  } names[] = {
      {"client-init", false},
      {"locale", false},
      {"NWInitUnicodeTables", false},
      {"NWDSCreateContext", false},
      {"NWDSGetContext", false},
      {"NWDSSetContext", false},
      {"connection-by-name", true},
      {"get-primary", true},
      {"set-primary", true},
      {"NWAllocTemporaryDirectoryHandle", true},
      {"NWDeallocateDirectoryHandle", true},
      {"NWDSCanonicalizeName", false},
      {"NWScanForTrustees", true},
      {"NWDSMapIDToName", true},
      {"NWGetObjectName", true},
      {"remove-trustee", true},
      {"NWScanDirEntryInfo", true},
      {"long-name", true},
      {"NWDSMapNameToID", true},
      {"bindery-id-by-name", true},
      {"create-directory", true},
      {"NWAddTrustee", true},
      {"NWSetDirEntryInfo", true},
      {"find-first", true},
      {"find-next", true},
      {"open-file", true},
  };
  testsupport::network dir;
  dir.build(servers);

  // Help lists these names, in this order, and no other.
  const std::string help = dir.nwsim({"help"}).out;
  const std::string heading = "Fault operations (OPERATION):\n";
  const size_t start = help.find(heading);
  // Without the heading the positions below would be meaningless, so the test stops here and shows
  // the help it got.
  ASSERT_NE(start, std::string::npos) << help;
  const size_t end = help.find("\n\n", start);
  // The section runs from the end of the heading to the next blank line. Reading it word by word
  // leaves the help free to wrap its lines or put several names on one.
  std::istringstream section(help.substr(start + heading.size(), end - start - heading.size()));
  std::vector<std::string> help_names;
  for (std::string word; section >> word;) help_names.push_back(word);
  std::vector<std::string> fixed_names;
  for (const auto& n : names) fixed_names.push_back(n.operation);
  EXPECT_EQ(help_names, fixed_names);

  // Expected fault list, built up as faults are accepted. A server operation such as find-first
  // adds two lines, client then FS1; a workstation one such as locale adds only the client's.
  std::string listed;
  for (const auto& n : names) {
    SCOPED_TRACE(n.operation);
    const run_result client = dir.nwsim({"fault", "add", "client", n.operation, "--code", "0x8801"});
    EXPECT_EQ(client.exit_code, 0) << client.err;
    listed += "client " + n.operation + " --code 0x8801\n";

    // A negative decimal code is used here and a hexadecimal one above, so both spellings are
    // checked to come back as they were typed.
    const run_result server = dir.nwsim({"fault", "add", "FS1", n.operation, "--code", "-601"});
    if (n.server_call) {
      EXPECT_EQ(server.exit_code, 0) << server.err;
      listed += "FS1 " + n.operation + " --code -601\n";
    } else {
      // A fault of one server would never reach a call that names none.
      EXPECT_EQ(server.exit_code, 2);
      EXPECT_EQ(server.err, "nwsim: fault add: " + n.operation +
                                " is the workstation's own, not a server's: use fault add client " +
                                n.operation + fault_add_usage);
    }
  }
  const run_result list = dir.nwsim({"fault", "list"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  // Faults are listed in the order they were added, not grouped by scope. A refused fault that had
  // been stored anyway would show up here as an extra line.
  EXPECT_EQ(list.out, listed);
}

TEST(NwsimFaultNames, AnyOtherNameIsRefusedAndNothingIsStored) {
  testsupport::network dir;
  dir.build(servers);
  // Names must match exactly: wrong case, an extra letter, an underscore or space for the hyphen,
  // a trailing space, a mere prefix, a wildcard and the empty name are all refused. Arguments are
  // passed as separate strings, so "find first" arrives as one name.
  for (const std::string name : {"nwscanfortrustees", "NWSCANFORTRUSTEES", "NWAddTrustees",
                                 "client_init", "find first", "open-file ", "NW", "*", ""}) {
    SCOPED_TRACE(name);
    // Both scopes must give the same message, so an unknown name is never reported as one that
    // belongs to the workstation.
    for (const std::string scope : {"client", "FS1"}) {
      const run_result refused = dir.nwsim({"fault", "add", scope, name, "--code", "0x8801"});
      EXPECT_EQ(refused.exit_code, 2);
      EXPECT_EQ(refused.err, "nwsim: fault add: unknown operation \"" + name + "\"" +
                                 operations_one_of + fault_add_usage);
    }
  }
  const run_result list = dir.nwsim({"fault", "list"});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  // An empty list is a success that prints nothing.
  EXPECT_EQ(list.out, "");
}

// ---- fault list ----------------------------------------------------------------------------

TEST(NwsimFaultList, KeepsPathIdCodeAndTimesAsFaultAddTakesThem) {
  testsupport::network dir;
  // The first fault is typed with lower case and '/', and must come back as SYS:PUBLIC\*. The last
  // has a space in its path, so it needs quotes both here and in the listing.
  dir.build(servers +
            "fault add FS1 NWScanForTrustees --path SYS:public/* --id 0x12345678 --code 0x899C "
            "--times 2\n"
            "fault add client client-init --code 0x8836\n"
            "fault add FS2 NWDSMapIDToName --code -601\n"
            "fault add FS1 long-name --path \"SYS:A B*\" --code 0x89BF\n");
  // Options that were not given are left out of the line instead of being shown with a default.
  // Naming a scope, in any case, filters the list and keeps the order of adding, so the two FS1
  // faults stay in sequence although others lie between them.
  const struct {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"fault", "list"},
       "FS1 NWScanForTrustees --path SYS:PUBLIC\\* --id 0x12345678 --code 0x899C --times 2\n"
       "client client-init --code 0x8836\n"
       "FS2 NWDSMapIDToName --code -601\n"
       "FS1 long-name --path \"SYS:A B*\" --code 0x89BF\n"},
      {{"fault", "list", "fs1"},
       "FS1 NWScanForTrustees --path SYS:PUBLIC\\* --id 0x12345678 --code 0x899C --times 2\n"
       "FS1 long-name --path \"SYS:A B*\" --code 0x89BF\n"},
      {{"fault", "list", "client"}, "client client-init --code 0x8836\n"},
  };
  for (const auto& c : cases) {
    const run_result result = dir.nwsim(c.arguments);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  const run_result unknown = dir.nwsim({"fault", "list", "NOSUCH"});
  // An unknown server is a failed lookup and gives 1, unlike the bad operation names above, which
  // give 2.
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.err, "nwsim: no server NOSUCH\n");

  // A listed line, given back to fault add, makes the same fault again.
  dir.build(
      "fault clear\nfault add FS1 NWScanForTrustees --path SYS:PUBLIC\\* --id 0x12345678 "
      "--code 0x899C --times 2\n");
  EXPECT_EQ(dir.nwsim({"fault", "list"}).out,
            "FS1 NWScanForTrustees --path SYS:PUBLIC\\* --id 0x12345678 --code 0x899C --times 2\n");
}

}  // namespace
