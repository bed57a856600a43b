/*
 * Runs the client calls against a simulated network and checks both their result codes and the
 * values they return. A test usually furnishes the network through the admin functions, starts the
 * client, turns a server name into a connection number and passes that number to the calls under
 * test. The network is shared state: admin changes made while the client runs show up in later
 * calls, and a restart in mid-test proves that a change was stored and not just remembered. Object
 * IDs and directory handles belong to one connection's server, so tests obtain them per server.
 */
#include "client.h"

#include <filesystem>

#include "test_network.h"

namespace {

using Client = nwtest::client_fixture;

// ---- client start, locale, unicode tables, context ------------------------------------------

TEST_F(Client, ClientLoadsOnlyFromAUsableNetwork) {
  // The fixture's network is usable as it stands, so a later failure comes from what the test
  // changes.
  EXPECT_EQ(nw_init_client(), 0);
  nw_locale locale;
  EXPECT_EQ(nw_get_locale(locale), 0);
  EXPECT_EQ(locale.country_code, 1);
  EXPECT_EQ(locale.code_page, 437);
  EXPECT_EQ(NWInitUnicodeTables(1, 437), 0);
  // Tables are looked up per country and code page: this pair has none even while those for 1 and
  // 437 are present.
  EXPECT_EQ(NWInitUnicodeTables(49, 850), nw_unicode_tables_missing);

  // The pair that loaded a moment ago must now fail, so an earlier success may not be remembered.
  ADMIN_OK(admin_set_unicode_present(*network, false));
  EXPECT_EQ(NWInitUnicodeTables(1, 437), nw_unicode_tables_missing);
  ADMIN_OK(admin_set_client_loaded(*network, false));
  EXPECT_NE(nw_init_client(), 0);

  // The client finds its network through this variable. A path with no file must fail the start
  // without creating one, which opening a database can easily do.
  const std::string elsewhere = folder_ / "none.db";
  ::setenv("NWSIM_NETWORK", elsewhere.c_str(), 1);
  EXPECT_NE(nw_init_client(), 0);
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
  // A file that is not a network must be refused and also left byte for byte as it was.
  nwtest::write_bytes(elsewhere, "plain text");
  EXPECT_NE(nw_init_client(), 0);
  EXPECT_EQ(nwtest::read_bytes(elsewhere), "plain text");
}

TEST_F(Client, ContextStartsAsTheWorkstationsAndCanonicalizesRelativeNames) {
  // The context is given without types and reads back with them: the last part becomes O and the
  // one before it OU.
  ADMIN_OK(admin_set_context(*network, "IT.Acme"));
  ASSERT_EQ(nw_init_client(), 0);
  ASSERT_EQ(NWDSCreateContext(), 0);
  std::string value;
  ASSERT_EQ(NWDSGetContext(0, DCK_NAME_CONTEXT, value), 0);
  EXPECT_EQ(value, "OU=IT.O=Acme");
  std::string canonical;
  // A relative name gets its CN type and then the context: Admin becomes CN=Admin, followed by
  // OU=IT.O=Acme.
  EXPECT_EQ(NWDSCanonicalizeName(0, "Admin", canonical), 0);
  EXPECT_EQ(canonical, "CN=Admin.OU=IT.O=Acme");
  // With the root as context nothing is appended, so a single part stands at the top of the tree
  // and is typed O instead of CN.
  ASSERT_EQ(NWDSSetContext(0, DCK_NAME_CONTEXT, "[Root]"), 0);
  EXPECT_EQ(NWDSCanonicalizeName(0, "[Supervisor]", canonical), 0);
  EXPECT_EQ(canonical, "O=[Supervisor]");
  EXPECT_EQ(NWDSCanonicalizeName(0, "XX=Bad", canonical), nds_invalid_name);
  // Only context 0 was created. Once it is freed below, it is refused with the same code as this
  // unknown one.
  EXPECT_EQ(NWDSCanonicalizeName(1, "Admin", canonical), nds_invalid_context);
  EXPECT_EQ(NWDSFreeContext(0), 0);
  EXPECT_EQ(NWDSCanonicalizeName(0, "Admin", canonical), nds_invalid_context);
}

// ---- connections --------------------------------------------------------------------------

TEST_F(Client, ConnectionsByExactNameAndADurablePrimary) {
  // LONELY is part of the network but has no connection, and the lookup reports it just like a
  // name that does not exist.
  ADMIN_OK(admin_add_server(*network, "LONELY", false));
  start_client();
  nw_connection number = 0;
  EXPECT_EQ(nw_connection_by_name("FS2", number), 0);
  EXPECT_EQ(number, 2);
  // Server names are matched by exact case, unlike object names and paths.
  EXPECT_EQ(nw_connection_by_name("fs2", number), nw_not_attached);
  EXPECT_EQ(nw_connection_by_name("LONELY", number), nw_not_attached);
  EXPECT_EQ(nw_connection_by_name("NOSUCH", number), nw_not_attached);
  nw_connection primary = 0;
  ASSERT_EQ(nw_get_primary_connection(primary), 0);
  EXPECT_EQ(primary, 1);
  EXPECT_EQ(nw_set_primary_connection(9), nw_invalid_connection);
  ASSERT_EQ(nw_set_primary_connection(3), 0);
  restart_client();  // the primary connection is the workstation's, not the run's
  ASSERT_EQ(nw_get_primary_connection(primary), 0);
  EXPECT_EQ(primary, 3);
  // An empty name clears the primary server, and the running client notices without a restart.
  ADMIN_OK(admin_set_primary(*network, ""));
  EXPECT_EQ(nw_get_primary_connection(primary), nw_no_primary_connection);
}

// ---- objects and IDs -----------------------------------------------------------------------

TEST_F(Client, IdsArePerServerAndMapBackToTypedNames) {
  start_client();
  // Both spellings name the same object, since types may be omitted and case is ignored. The IDs
  // still differ because each server numbers objects for itself.
  const nw_object_id on_fs1 = nds_id("FS1", "Admin.IT.Acme");
  const nw_object_id on_fs2 = nds_id("FS2", "cn=admin.ou=it.o=acme");
  EXPECT_NE(on_fs1, on_fs2);
  std::string name;
  ASSERT_EQ(NWDSMapIDToName(0, connection("FS1"), on_fs1, name), 0);
  EXPECT_EQ(name, "CN=Admin.OU=IT.O=Acme");
  // An ID taken from FS1 means nothing on FS2, so it has to be mapped to a name before it can
  // cross servers.
  EXPECT_EQ(NWDSMapIDToName(0, connection("FS2"), on_fs1, name), nds_no_such_entry);

  // These two IDs are the exception to per-server numbering: they stand for the same names on both
  // servers.
  const nw_object_id supervisor{0x00, 0x00, 0x00, 0x01};
  const nw_object_id everyone{0x01, 0x00, 0x00, 0xFF};
  for (const char* server : {"FS1", "FS2"}) {
    ASSERT_EQ(NWDSMapIDToName(0, connection(server), supervisor, name), 0);
    EXPECT_EQ(name, "[Supervisor]");
    ASSERT_EQ(NWDSMapIDToName(0, connection(server), everyone, name), 0);
    EXPECT_EQ(name, "[Public]");
    EXPECT_EQ(nds_id(server, "[Public]"), everyone);
  }
  nw_object_id id{};
  // A well-formed name without an object and a malformed name give different codes.
  EXPECT_EQ(NWDSMapNameToID(0, connection("FS1"), "Nobody.IT.Acme", id), nds_no_such_entry);
  EXPECT_EQ(NWDSMapNameToID(0, connection("FS1"), "XX=Bad", id), nds_invalid_name);
}

TEST_F(Client, BinderyNamesAndTypes) {
  start_client();
  const nw_connection old = connection("OLD311");
  nw_object_id jdoe{};
  ASSERT_EQ(nw_bindery_id_by_name(old, "jdoe", 1, jdoe), 0);
  // The type is part of the key, so the user is not found as type 2. The test goes on using jdoe
  // below and so relies on a failed lookup leaving it unchanged.
  EXPECT_EQ(nw_bindery_id_by_name(old, "JDOE", 2, jdoe), nw_no_such_object);
  nw_object_id staff{};
  ASSERT_EQ(nw_bindery_id_by_name(old, "STAFF", 2, staff), 0);
  std::string name;
  nw_object_type type = 0;
  ASSERT_EQ(NWGetObjectName(old, jdoe, name, type), 0);
  EXPECT_EQ(name, "JDOE");
  EXPECT_EQ(type, 0x0100);  // bytes 00 01 read little-endian
  ASSERT_EQ(NWGetObjectName(old, staff, name, type), 0);
  // The group was looked up as type 2 and comes back as 0x0200, so a returned type differs from
  // the one used for the lookup.
  EXPECT_EQ(type, 0x0200);
  ASSERT_EQ(NWGetObjectName(old, {0x00, 0x00, 0x00, 0x01}, name, type), 0);
  EXPECT_EQ(name, "SUPERVISOR");
  // The bindery server knows the fixed supervisor ID but not the public one.
  EXPECT_EQ(NWGetObjectName(old, {0x01, 0x00, 0x00, 0xFF}, name, type), nw_no_such_object);
  // A valid bindery ID still has no NDS name on this server.
  EXPECT_EQ(NWDSMapIDToName(0, old, jdoe, name), nds_no_such_entry);
  // The bindery emulation of an NDS server shows the tree's users and groups.
  const nw_object_id admin = nds_id("FS1", "CN=Admin.OU=IT.O=Acme");
  ASSERT_EQ(NWGetObjectName(connection("FS1"), admin, name, type), 0);
  // The emulated name is the leaf of the NDS name in upper case: CN=Admin.OU=IT.O=Acme becomes
  // ADMIN. The ID is the same by either route.
  EXPECT_EQ(name, "ADMIN");
  nw_object_id found{};
  ASSERT_EQ(nw_bindery_id_by_name(connection("FS1"), "Admin", 1, found), 0);
  EXPECT_EQ(found, admin);
  ASSERT_EQ(nw_bindery_id_by_name(connection("FS1"), "STAFF", 2, found), 0);
  EXPECT_EQ(found, nds_id("FS1", "CN=Staff.OU=IT.O=Acme"));
}

TEST_F(Client, TrusteeIdOfAnotherServerIsRefused) {
  ADMIN_OK(admin_make_directory(*network, "FS2", "SYS:HOME", false, {}));
  start_client();
  const nw_object_id on_fs1 = nds_id("FS1", "Admin.IT.Acme");
  // The directory exists on FS2 and the object exists in the tree, so the foreign ID is the only
  // reason to refuse. The next call differs just in using FS2's own ID.
  EXPECT_EQ(NWAddTrustee(connection("FS2"), 0, "SYS:HOME", on_fs1, 0x00FB), nw_no_such_object);
  EXPECT_EQ(NWAddTrustee(connection("FS2"), 0, "SYS:HOME", nds_id("FS2", "Admin.IT.Acme"), 0xFB),
            0);
}

// ---- paths -----------------------------------------------------------------------------------

TEST_F(Client, PathsStayOnTheirVolume) {
  // The DOS name drops the space and is upper-cased, giving LONGNAME, the form the cases below
  // use.
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC\\Long name", true, {}));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:PUBLIC\\README.TXT", {}));
  start_client();
  // Either slash separates parts, case is ignored, and one leading or trailing separator is
  // accepted, but an empty part in the middle is not. Dot parts are refused even when the path
  // would end up back in PUBLIC. The last path has 4 + 252 = 256 characters.
  const struct {
    std::string path;
    nw_code code;
  } cases[] = {
      {"SYS:", 0},
      {"SYS:\\", 0},
      {"sys:public", 0},
      {"SYS:\\PUBLIC\\", 0},
      {"SYS:PUBLIC/LONGNAME", 0},
      {"SYS:PUBLIC\\README.TXT", nw_no_more_entries},  // a file, not a directory
      {"SYS:PUBLIC\\Long name", nw_no_more_entries},   // DOS names only
      {"SYS:PUBLIC\\..\\PUBLIC", nw_access_denied},
      {"SYS:PUBLIC\\.", nw_access_denied},
      {"SYS:..", nw_access_denied},
      {"SYS:PUBLIC\\\\LONGNAME", nw_no_more_entries},
      {"SYS:MISSING", nw_no_more_entries},
      {"PUBLIC", nw_no_more_entries},
      {":PUBLIC", nw_no_more_entries},
      {"NOVOL:PUBLIC", nw_no_such_volume},
      {"SYS:PUBLIC\\ABCDEFGHIJKLM", nw_name_too_long},
      {"SYS:" + std::string(252, 'A'), nw_name_too_long},
  };
  for (const auto& c : cases) {
    nw_directory_handle handle = 0;
    EXPECT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, c.path, handle, nullptr),
              c.code)
        << c.path;
    // The handle starts at 0 for each case, so a nonzero value means one was allocated and has to
    // be given back.
    if (handle != 0) {
      EXPECT_EQ(NWDeallocateDirectoryHandle(connection("FS1"), handle), 0);
    }
  }
  // The same volume name on another server is another volume.
  nw_directory_handle handle = 0;
  // FS2 has a SYS volume without PUBLIC but no DATA volume at all, hence the two different codes.
  EXPECT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS2"), 0, "SYS:PUBLIC", handle, nullptr),
            nw_no_more_entries);
  EXPECT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS2"), 0, "DATA:", handle, nullptr),
            nw_no_such_volume);
  EXPECT_EQ(NWDeallocateDirectoryHandle(connection("FS1"), 77), nw_bad_directory_handle);
}

TEST_F(Client, LongNamesNeedTheLongNameSpace) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:Program files\\Office suite", true, {}));
  ADMIN_OK(admin_make_directory(*network, "FS1", "DATA:Shared files", true, {}));
  start_client();
  std::string name;
  // The path is given in DOS names, cut to eight characters here, and only the last part's long
  // name comes back, not the whole path.
  ASSERT_EQ(nw_long_name(connection("FS1"), 0, "SYS:PROGRAMF\\OFFICESU", 0, 4, name), 0);
  EXPECT_EQ(name, "Office suite");
  ASSERT_EQ(nw_long_name(connection("FS1"), 0, "SYS:\\PROGRAMF", 0, 4, name), 0);
  EXPECT_EQ(name, "Program files");
  // The directory exists, but its volume lacks the long name space, and that is reported instead
  // of a missing entry.
  EXPECT_EQ(nw_long_name(connection("FS1"), 0, "DATA:SHAREDFI", 0, 4, name), nw_invalid_name_space);
  EXPECT_EQ(nw_long_name(connection("FS1"), 0, "SYS:PROGRAMF\\NOSUCH", 0, 4, name),
            nw_no_more_entries);
}

// ---- entry information ------------------------------------------------------------------------

TEST_F(Client, EntryInformationReadAndWrittenBack) {
  // One options object serves both entries: the directory gets rights 0x0041, then the file gets
  // 0x00FB and size 99. The owner is the same for both.
  entry_options options;
  options.owner = "Admin.IT.Acme";
  options.irm = 0x0041;
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:USERS", false, options));
  options.irm = 0x00FB;
  options.size = 99;
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:USERS\\NOTES.TXT", options));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:USERS\\BUSY.DAT", {}));
  ADMIN_OK(admin_set_busy(*network, "FS1", "SYS:USERS\\BUSY.DAT", true));
  start_client();
  const nw_connection fs1 = connection("FS1");
  const nw_object_id admin = nds_id("FS1", "Admin.IT.Acme");

  nw_directory_handle users = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(fs1, 0, "SYS:USERS\\", users, nullptr), 0);
  // This value starts a scan. The call replaces it with the found entry's sequence, so it must be
  // set again before each new scan.
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  ASSERT_EQ(NWScanDirEntryInfo(fs1, users, 0, sequence, "", info), 0);  // the directory itself
  EXPECT_EQ(info.name, "USERS");
  EXPECT_EQ(info.attributes, 0x10);
  EXPECT_EQ(info.owner, admin);
  EXPECT_EQ(info.inherited_rights, 0x0041);

  sequence = 0xFFFFFFFF;
  ASSERT_EQ(NWScanDirEntryInfo(fs1, users, 0, sequence, "notes.txt", info), 0);
  EXPECT_EQ(info.name, "NOTES.TXT");
  EXPECT_EQ(info.size, 99u);
  EXPECT_EQ(info.inherited_rights, 0x00FB);
  EXPECT_EQ(sequence, info.sequence);
  // The failing scans use their own variable, because the sequence found above is still needed to
  // write the entry back.
  uint32_t missing = 0xFFFFFFFF;
  EXPECT_EQ(NWScanDirEntryInfo(fs1, users, 0, missing, "NONE.TXT", info), nw_no_files_found);
  EXPECT_EQ(NWScanDirEntryInfo(fs1, 0, 0, missing, "NOTES.TXT", info), nw_bad_directory_handle);

  // Starting from the scanned entry keeps the fields that are not being changed at their current
  // values.
  nw_entry_info changed = info;
  changed.owner = {0x00, 0x00, 0x00, 0x01};
  changed.inherited_rights = 0x0001;
  // The entry to change is picked by the sequence from its scan, not by name.
  ASSERT_EQ(NWSetDirEntryInfo(fs1, users, 0, sequence, 0x1010, changed), 0);

  uint32_t busy_sequence = 0xFFFFFFFF;
  nw_entry_info busy;
  ASSERT_EQ(NWScanDirEntryInfo(fs1, users, 0, busy_sequence, "BUSY.DAT", busy), 0);
  // A busy entry can be scanned but not changed. The scan after the restart confirms that nothing
  // was written.
  EXPECT_EQ(NWSetDirEntryInfo(fs1, users, 0, busy_sequence, 0x1010, changed), nw_entry_in_use);
  EXPECT_EQ(NWDeallocateDirectoryHandle(fs1, users), 0);

  restart_client();  // the change was durable
  nw_directory_handle again = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, "SYS:USERS", again, nullptr), 0);
  sequence = 0xFFFFFFFF;
  ASSERT_EQ(NWScanDirEntryInfo(connection("FS1"), again, 0, sequence, "NOTES.TXT", info), 0);
  EXPECT_EQ(info.owner, (nw_object_id{0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(info.inherited_rights, 0x0001);
  sequence = 0xFFFFFFFF;
  ASSERT_EQ(NWScanDirEntryInfo(connection("FS1"), again, 0, sequence, "BUSY.DAT", info), 0);
  EXPECT_EQ(info.owner, (nw_object_id{}));  // untouched: no owner
  EXPECT_EQ(info.inherited_rights, 0x01FB);
}

TEST_F(Client, VolumeRootHasItsEntry) {
  start_client();
  nw_directory_handle root = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, "SYS:", root, nullptr), 0);
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  ASSERT_EQ(NWScanDirEntryInfo(connection("FS1"), root, 0x10, sequence, "", info), 0);
  EXPECT_EQ(info.attributes, 0x10);
  EXPECT_EQ(info.inherited_rights, 0x01FB);
  // The root's rights can be changed like those of other entries, and the scan below must start
  // afresh to read them back.
  nw_entry_info changed = info;
  changed.inherited_rights = 0x0101;
  EXPECT_EQ(NWSetDirEntryInfo(connection("FS1"), root, 0x10, sequence, 0x1010, changed), 0);
  sequence = 0xFFFFFFFF;
  ASSERT_EQ(NWScanDirEntryInfo(connection("FS1"), root, 0x10, sequence, "", info), 0);
  EXPECT_EQ(info.inherited_rights, 0x0101);
}

// ---- creating directories, opening files ------------------------------------------------------

TEST_F(Client, CreateDirectoryIsCheckedAndDurable) {
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:FILE.TXT", {}));
  start_client();
  const nw_connection fs1 = connection("FS1");
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:NEW", 0xFF), 0);
  // Names that differ only in case collide.
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:new", 0xFF), nw_name_exists);
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:NEW\\SUB.DIR", 0xFF), 0);
  // Only the last part is created. A missing parent is not made on the way, and a file in its
  // place counts as missing.
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:MISSING\\SUB", 0xFF), nw_no_more_entries);
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:FILE.TXT\\SUB", 0xFF), nw_no_more_entries);
  // A plus sign is not accepted in a DOS name, and the code is the same as for a missing parent.
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:NEW\\A+B", 0xFF), nw_no_more_entries);
  EXPECT_EQ(nw_create_directory(fs1, 0, "SYS:NEW\\..\\ESCAPE", 0xFF), nw_access_denied);
  restart_client();
  nw_directory_handle handle = 0;
  ASSERT_EQ(
      NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, "SYS:NEW\\SUB.DIR", handle, nullptr),
      0);
  std::string name;
  ASSERT_EQ(nw_long_name(connection("FS1"), 0, "SYS:NEW\\SUB.DIR", 0, 4, name), 0);
  EXPECT_EQ(name, "SUB.DIR");
}

TEST_F(Client, OpenForReadingOnThePrimaryServer) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:PUBLIC\\README.TXT", {}));
  ADMIN_OK(admin_make_file(*network, "FS2", "SYS:ONLY2.TXT", {}));
  start_client();
  EXPECT_EQ(open_for_reading("SYS:PUBLIC\\readme.txt"), 0);
  EXPECT_EQ(open_for_reading("SYS:PUBLIC"), nw_no_more_entries);
  // Only the primary server is searched, which is FS1 at first. The file on FS2 opens once the
  // primary is switched, without a restart.
  EXPECT_EQ(open_for_reading("SYS:ONLY2.TXT"), nw_no_more_entries);
  ASSERT_EQ(nw_set_primary_connection(connection("FS2")), 0);
  EXPECT_EQ(open_for_reading("SYS:ONLY2.TXT"), 0);
  ADMIN_OK(admin_set_primary(*network, ""));
  EXPECT_EQ(open_for_reading("SYS:ONLY2.TXT"), nw_no_primary_connection);
}

}  // namespace
