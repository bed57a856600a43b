/*
 * Exercises the fault table from both ends: the glob matcher and the operation name check
 * directly, and the client operations against a network where faults were planted through the
 * admin calls. The fixture tests plant faults with admin_add_fault, start the client and compare
 * the code of a call with the planted one. A near miss in path, server, object ID or count must
 * give the call's ordinary result instead. Directories are made on both servers before a test body
 * runs, so calls that no fault catches still have real paths to work on.
 */
#include "faults.h"

#include "client.h"
#include "test_network.h"

namespace {

using nwtest::client_fixture;

// The rows pin the edges of the wildcards: '*' may match nothing, so "sys:public*" takes
// SYS:PUBLIC itself, while "SYS:PUBLIC\*" insists on the backslash and refuses it. '?' takes
// exactly one character, so one '?' is too short for AB and two fit.
TEST(FaultGlobs, MatchTable) {
  const struct {
    const char* glob;
    const char* text;
    bool match;
  } cases[] = {
      {"SYS:PUBLIC\\*", "SYS:PUBLIC\\README.TXT", true},
      {"SYS:PUBLIC\\*", "SYS:PUBLIC\\SUB\\DEEP.TXT", true},
      {"SYS:PUBLIC\\*", "SYS:PUBLIC", false},
      {"sys:public*", "SYS:PUBLIC", true},
      {"SYS:*.TXT", "SYS:A\\B.TXT", true},
      {"SYS:?.TXT", "SYS:AB.TXT", false},
      {"SYS:??.TXT", "SYS:AB.TXT", true},
      {"*", "", true},
      {"DATA:*", "SYS:X", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.glob, c.text), c.match) << c.glob;
}

// The scope "client" sets the flag and leaves the server name empty; any other text is taken as a
// server name. The path glob, object ID and count are not touched here; a test that needs them
// sets them on the result.
fault_spec fault(const char* scope, const char* operation, nw_code code) {
  fault_spec wanted;
  wanted.client = std::string(scope) == "client";
  wanted.server = wanted.client ? "" : scope;
  wanted.operation = operation;
  wanted.code = code;
  return wanted;
}

class Faults : public client_fixture {
 protected:
  void SetUp() override {
    client_fixture::SetUp();
    for (const char* server : {"FS1", "FS2"}) {
      ADMIN_OK(admin_make_directory(*network, server, "SYS:PUBLIC\\SUB", true, {}));
      ADMIN_OK(admin_make_directory(*network, server, "SYS:OTHER", true, {}));
    }
  }

  // Starts a fresh scan each time (sequence 0), so calls do not depend on one another. The
  // directories used here have no trustees: without a fault the answer is nw_no_more_entries, not
  // success.
  nw_code trustees(const char* server, const char* path) {
    uint32_t sequence = 0;
    uint16_t count = 0;
    std::array<nw_trustee, nw_trustees_per_scan> batch{};
    return NWScanForTrustees(connection(server), 0, path, sequence, count, batch);
  }
};

// The glob is written in lower case with forward slashes, and one call has extra backslashes
// around its path, yet both must meet in the same normalized form. SYS:PUBLIC has nothing after it
// for "\*" to match, and FS2 fails on the server alone.
TEST_F(Faults, PathGlobAndServerSelectCalls) {
  fault_spec wanted = fault("FS1", "NWScanForTrustees", 0x8998);
  wanted.path_glob = "sys:/public/*";
  ADMIN_OK(admin_add_fault(*network, wanted));
  start_client();
  EXPECT_EQ(trustees("FS1", "SYS:PUBLIC\\SUB"), 0x8998);
  EXPECT_EQ(trustees("FS1", "SYS:\\PUBLIC\\SUB\\"), 0x8998);
  EXPECT_EQ(trustees("FS1", "SYS:PUBLIC"), nw_no_more_entries);
  EXPECT_EQ(trustees("FS1", "SYS:OTHER"), nw_no_more_entries);
  EXPECT_EQ(trustees("FS2", "SYS:PUBLIC\\SUB"), nw_no_more_entries);
}

TEST_F(Faults, ObjectIdSelectsCalls) {
  start_client();
  const nw_object_id admin = nds_id("FS1", "Admin.IT.Acme");
  fault_spec wanted = fault("FS1", "NWDSMapIDToName", nds_no_such_value);
  // Packs the bytes with the first as the most significant, as id_value does: {0, 0, 0, 1} would
  // give 0x00000001. Widening to uint32_t before the shift keeps a first byte of 0x80 or more out
  // of the sign bit of an int.
  wanted.object_id = (uint32_t{admin[0]} << 24) | (uint32_t{admin[1]} << 16) |
                   (uint32_t{admin[2]} << 8) | admin[3];
  ADMIN_OK(admin_add_fault(*network, wanted));
  std::string name;
  EXPECT_EQ(NWDSMapIDToName(0, connection("FS1"), admin, name), nds_no_such_value);
  EXPECT_EQ(NWDSMapIDToName(0, connection("FS1"), {0, 0, 0, 1}, name), 0);
  EXPECT_EQ(NWDSMapIDToName(0, connection("FS2"), nds_id("FS2", "Admin.IT.Acme"), name), 0);
}

// The count goes 2, 1, gone: the call on FS2 leaves 1 in the stored table, the restarted client
// uses that up on FS1, and the next call succeeds. A client fault therefore has one count shared
// by the servers, and a used-up fault leaves the list.
TEST_F(Faults, CountedFaultsAreUsedUpAcrossRuns) {
  fault_spec wanted = fault("client", "NWAddTrustee", 0x8980);
  wanted.times = 2;
  ADMIN_OK(admin_add_fault(*network, wanted));
  start_client();
  const nw_object_id everyone{0x01, 0x00, 0x00, 0xFF};
  EXPECT_EQ(NWAddTrustee(connection("FS2"), 0, "SYS:OTHER", everyone, 1), 0x8980);
  std::vector<fault_view> listed;
  ADMIN_OK(admin_list_faults(*network, listed));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].times, 1u);
  restart_client();
  EXPECT_EQ(NWAddTrustee(connection("FS1"), 0, "SYS:OTHER", everyone, 1), 0x8980);
  EXPECT_EQ(NWAddTrustee(connection("FS1"), 0, "SYS:OTHER", everyone, 1), 0);
  ADMIN_OK(admin_list_faults(*network, listed));
  EXPECT_TRUE(listed.empty());
}

// The client has already cached the table when the admin side clears faults, so the next call has
// to notice the change and read it again. The FS2 fault stays silent until FS2 becomes the primary
// server, because find_first works on the primary connection.
TEST_F(Faults, ChangesByAnotherProgramAreSeenAtOnce) {
  ADMIN_OK(admin_add_fault(*network, fault("client", "find-first", 0x89FF)));
  ADMIN_OK(admin_add_fault(*network, fault("FS2", "find-first", 0x8801)));
  start_client();
  find_record record;
  EXPECT_EQ(find_first("SYS:*.*", 0x10, record), 0x89FF);
  fault_scope scope;
  // A default fault_scope clears everything, as the last clear below relies on, so this must be
  // turned off to remove the client's faults alone.
  scope.everything = false;
  scope.client = true;
  ADMIN_OK(admin_clear_faults(*network, scope));
  EXPECT_EQ(find_first("SYS:*.*", 0x10, record), 0);
  ASSERT_EQ(nw_set_primary_connection(connection("FS2")), 0);
  EXPECT_EQ(find_first("SYS:*.*", 0x10, record), 0x8801);
  ADMIN_OK(admin_clear_faults(*network, fault_scope{}));
  EXPECT_EQ(find_first("SYS:*.*", 0x10, record), 0);
}

TEST_F(Faults, ClientLevelFailures) {
  ADMIN_OK(admin_add_fault(*network, fault("client", "client-init", 0x8836)));
  EXPECT_EQ(nw_init_client(), 0x8836);
  // The client-init fault has to go before the next nw_init_client, which must succeed for the
  // later calls to be reached.
  ADMIN_OK(admin_clear_faults(*network, fault_scope{}));
  for (const char* operation : {"NWDSCreateContext", "NWInitUnicodeTables", "get-primary"}) {
    ADMIN_OK(admin_add_fault(*network, fault("client", operation, nds_context_creation)));
  }
  ADMIN_OK(admin_add_fault(*network, fault("FS2", "set-primary", 0x8801)));
  ASSERT_EQ(nw_init_client(), 0);
  EXPECT_EQ(NWDSCreateContext(), nds_context_creation);
  EXPECT_EQ(NWInitUnicodeTables(1, 437), nds_context_creation);
  nw_connection primary = 0;
  EXPECT_EQ(nw_get_primary_connection(primary), nds_context_creation);
  EXPECT_EQ(nw_set_primary_connection(connection("FS2")), 0x8801);
  EXPECT_EQ(nw_set_primary_connection(connection("FS1")), 0);
}

TEST_F(Faults, EveryOperationNameCanFail) {
  // One fault per operation that takes a path or server, then each call.
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:PUBLIC\\FILE.TXT", {}));
  // client-init and NWDSCreateContext are left out of this list because both must succeed below
  // before the other calls are made.
  for (const char* operation :
       {"NWAllocTemporaryDirectoryHandle", "long-name", "create-directory", "remove-trustee",
        "open-file", "NWDSCanonicalizeName", "NWDSMapNameToID", "bindery-id-by-name",
        "NWGetObjectName", "connection-by-name", "NWDSGetContext", "NWDSSetContext", "locale"}) {
    ADMIN_OK(admin_add_fault(*network, fault("client", operation, 0x89A1)));
  }

  ASSERT_EQ(nw_init_client(), 0);
  ASSERT_EQ(NWDSCreateContext(), 0);
  const nw_code failed = 0x89A1;
  std::string text;
  nw_locale locale;
  EXPECT_EQ(nw_get_locale(locale), failed);
  EXPECT_EQ(NWDSGetContext(0, DCK_NAME_CONTEXT, text), failed);
  EXPECT_EQ(NWDSSetContext(0, DCK_NAME_CONTEXT, "[Root]"), failed);
  EXPECT_EQ(NWDSCanonicalizeName(0, "Admin", text), failed);
  nw_connection number = 0;
  EXPECT_EQ(nw_connection_by_name("FS1", number), failed);
  nw_object_id id{};
  EXPECT_EQ(NWDSMapNameToID(0, 1, "Admin.IT.Acme", id), failed);
  EXPECT_EQ(nw_bindery_id_by_name(3, "JDOE", 1, id), failed);
  nw_object_type type = 0;
  EXPECT_EQ(NWGetObjectName(3, {0, 0, 0, 1}, text, type), failed);
  nw_directory_handle handle = 0;
  EXPECT_EQ(NWAllocTemporaryDirectoryHandle(1, 0, "SYS:PUBLIC", handle, nullptr), failed);
  EXPECT_EQ(nw_long_name(1, 0, "SYS:PUBLIC", 0, 4, text), failed);
  EXPECT_EQ(nw_create_directory(1, 0, "SYS:NEW", 0xFF), failed);
  EXPECT_EQ(nw_remove_trustee(1, 0, "SYS:PUBLIC", {0, 0, 0, 1}), failed);
  EXPECT_EQ(open_for_reading("SYS:PUBLIC\\FILE.TXT"), failed);
}

TEST_F(Faults, EntryOperationsFailByPathAndOwner) {
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:PUBLIC\\FILE.TXT", {}));
  fault_spec scan = fault("FS1", "NWScanDirEntryInfo", 0x89A2);
  // The glob is held against the whole path, here the handle's directory SYS:PUBLIC joined with
  // the entry name FILE.TXT, not against the name passed to the scan.
  scan.path_glob = "SYS:PUBLIC\\FILE.TXT";
  ADMIN_OK(admin_add_fault(*network, scan));
  fault_spec set = fault("FS1", "NWSetDirEntryInfo", 0x89A3);
  // For this operation the object ID compared is the owner in the entry information: owner {0, 0,
  // 0, 1} fails below and owner 0 goes through.
  set.object_id = 0x00000001;
  ADMIN_OK(admin_add_fault(*network, set));
  fault_spec release = fault("FS1", "NWDeallocateDirectoryHandle", 0x89A4);
  release.path_glob = "SYS:PUBLIC\\SUB";
  ADMIN_OK(admin_add_fault(*network, release));
  start_client();
  const nw_connection fs1 = connection("FS1");
  nw_directory_handle handle = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(fs1, 0, "SYS:PUBLIC\\", handle, nullptr), 0);
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  EXPECT_EQ(NWScanDirEntryInfo(fs1, handle, 0, sequence, "FILE.TXT", info), 0x89A2);
  // This scan must succeed, since the set calls below reuse the sequence and the information it
  // fills in.
  ASSERT_EQ(NWScanDirEntryInfo(fs1, handle, 0x10, sequence, "SUB", info), 0);
  info.owner = {0, 0, 0, 1};
  EXPECT_EQ(NWSetDirEntryInfo(fs1, handle, 0x10, sequence, 0x1010, info), 0x89A3);
  info.owner = {0, 0, 0, 0};
  EXPECT_EQ(NWSetDirEntryInfo(fs1, handle, 0x10, sequence, 0x1010, info), 0);
  EXPECT_EQ(NWDeallocateDirectoryHandle(fs1, handle), 0);
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(fs1, 0, "SYS:PUBLIC\\SUB", handle, nullptr), 0);
  EXPECT_EQ(NWDeallocateDirectoryHandle(fs1, handle), 0x89A4);
}

// Refused are an unknown operation, a code of 0 (which callers would read as success), an unknown
// server and a count of zero. An unset count means always, so zero is a different case from unset.
TEST_F(Faults, AddingIsChecked) {
  EXPECT_FALSE(admin_add_fault(*network, fault("client", "NWNoSuchCall", 1)).ok());
  EXPECT_FALSE(admin_add_fault(*network, fault("client", "find-first", 0)).ok());
  EXPECT_FALSE(admin_add_fault(*network, fault("NOSUCH", "find-first", 1)).ok());
  fault_spec never = fault("client", "find-first", 1);
  never.times = 0;
  EXPECT_FALSE(admin_add_fault(*network, never).ok());
  // The names outside tests use, exactly as they are written.
  for (const char* name : {"client-init",
                           "locale",
                           "NWInitUnicodeTables",
                           "NWDSCreateContext",
                           "NWDSGetContext",
                           "NWDSSetContext",
                           "connection-by-name",
                           "get-primary",
                           "set-primary",
                           "NWAllocTemporaryDirectoryHandle",
                           "NWDeallocateDirectoryHandle",
                           "NWDSCanonicalizeName",
                           "NWScanForTrustees",
                           "NWDSMapIDToName",
                           "NWGetObjectName",
                           "remove-trustee",
                           "NWScanDirEntryInfo",
                           "long-name",
                           "NWDSMapNameToID",
                           "bindery-id-by-name",
                           "create-directory",
                           "NWAddTrustee",
                           "NWSetDirEntryInfo",
                           "find-first",
                           "find-next",
                           "open-file"}) {
    EXPECT_TRUE(is_fault_operation(name)) << name;
  }
  // Operation names are compared with regard to case, unlike path globs.
  EXPECT_FALSE(is_fault_operation("nwscanfortrustees"));
}

}  // namespace
