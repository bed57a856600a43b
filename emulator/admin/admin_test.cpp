/*
 * Checks the admin API from the outside, each test working on its own network file in a temporary
 * folder. A test builds its state with the same calls a user of the API would make, then reads it
 * back through the list, read and walk functions, so both sides are exercised together. Refused
 * calls are mixed in with accepted ones, and the final counts show that the refused ones left
 * nothing behind. The order of calls within a test matters, because IDs, connection numbers and
 * DOS names depend on what exists already.
 */
#include "admin.h"

#include <sqlite3.h>

#include <filesystem>

#include "test_network.h"

namespace {

using nwtest::make_network;
using nwtest::read_bytes;
using nwtest::temp_dir;
using nwtest::write_bytes;

// ---- the network file -----------------------------------------------------------------

void make_sqlite_file(const std::string& path, const char* sql) {
  // Goes straight to SQLite, past the admin API, to make files the API would not. It also opens an
  // existing file, which is how the schema version is altered below.
  sqlite3* db = nullptr;
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Every case must be refused by admin_open with its own message, and by admin_create without
// force. The bytes are compared after each attempt, as opening a database is enough to change a
// file if done carelessly.
TEST(AdminFile, UnusableFilesAreRefusedAndLeftUntouched) {
  temp_dir folder;
  struct file_case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* error_part;
  } cases[] = {
      {"text", [](const std::string& p) { write_bytes(p, "not a database at all\n"); },
       "is not a network file"},
      {"empty", [](const std::string& p) { write_bytes(p, ""); }, "is not a network file"},
      {"other sqlite",
       [](const std::string& p) {
         // A sound SQLite database that merely belongs to something else, so being readable by
         // SQLite is not enough.
         make_sqlite_file(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
       },
       "is not a network file"},
      {"other version",
       [](const std::string& p) {
         // The handle is dropped first, so that the network is no longer held open when the file
         // is changed directly.
         make_network(p).reset();
         // The expected message repeats this 7, which shows that the schema version is kept in
         // SQLite's user_version field.
         make_sqlite_file(p, "PRAGMA user_version = 7");
       },
       "has schema version 7, expected 1"},
      {"damaged",
       [](const std::string& p) {
         make_network(p).reset();
         // SQLite's file header takes the first 100 bytes. With it intact the file still passes
         // for a network file, so the error has to be about damage and not about the kind of file.
         std::string bytes = read_bytes(p);
         // Keep the header, ruin the schema page behind it.
         for (size_t i = 100; i < 4096 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
         write_bytes(p, bytes);
       },
       "is damaged"},
  };
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    c.make(path);
    const std::string before = read_bytes(path);
    std::string error;
    network_handle network = admin_open(path, error);
    EXPECT_FALSE(network) << c.name;
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    // Errors are shown as one line, so text passed on from SQLite must not bring line breaks
    // along.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_EQ(read_bytes(path), before) << c.name;
    // Refusing to overwrite it without force, too.
    network_handle created = admin_create(path, init_options{}, error);
    EXPECT_FALSE(created) << c.name;
    EXPECT_EQ(read_bytes(path), before) << c.name;
  }
}

// sqlite3_open creates a missing file by default, so a mistyped path would leave an empty database
// behind if it were not caught first.
TEST(AdminFile, MissingFileIsNamedAndNotCreated) {
  temp_dir folder;
  std::string error;
  EXPECT_FALSE(admin_open((folder / "none.db").string(), error));
  EXPECT_EQ(error, "network file " + (folder / "none.db").string() + " does not exist");
  EXPECT_FALSE(std::filesystem::exists(folder / "none.db"));
}

TEST(AdminFile, NewNetworkAppearsOnlyWhenClosed) {
  temp_dir folder;
  const std::string path = folder / "net.db";
  std::string error;
  {
    // The inner block lets the handle go out of scope without admin_close, as happens when a
    // caller gives up half way.
    network_handle created = admin_create(path, init_options{}, error);
    ASSERT_TRUE(created) << error;
    ADMIN_OK(admin_add_server(*created, "FS1", false));
    // The work done so far is not visible under the final name until the network is closed.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  // Dropped without closing: nothing is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

  network_handle created = admin_create(path, init_options{}, error);
  ASSERT_TRUE(created) << error;
  ADMIN_OK(admin_add_server(*created, "FS1", false));
  // Here the network is closed properly, and reopening it proves that the server reached the file.
  ADMIN_OK(admin_close(created));
  network_handle opened = admin_open(path, error);
  ASSERT_TRUE(opened) << error;
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*opened, servers));
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(servers[0].name, "FS1");
}

TEST(AdminFile, ExistingFileNeedsForce) {
  temp_dir folder;
  const std::string path = folder / "net.db";
  make_network(path).reset();
  std::string error;
  init_options options;
  // The refusal comes from the default options; the same call succeeds below once force is set.
  EXPECT_FALSE(admin_create(path, options, error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  options.force = true;
  // Given in lower case and expected back as ACME, which also proves that the old file was
  // replaced.
  options.tree = "acme";
  network_handle created = admin_create(path, options, error);
  ASSERT_TRUE(created) << error;
  ADMIN_OK(admin_close(created));
  network_handle opened = admin_open(path, error);
  ASSERT_TRUE(opened) << error;
  workstation_view workstation;
  ADMIN_OK(admin_read_workstation(*opened, workstation));
  EXPECT_EQ(workstation.tree, "ACME");
  // These values were not set above, so they are the defaults of a new network.
  EXPECT_TRUE(workstation.client_loaded);
  EXPECT_TRUE(workstation.unicode_present);
  EXPECT_EQ(workstation.context, "[Root]");
}

// The server is added before admin_begin, so it survives and its volumes can still be listed after
// the rollback.
TEST(AdminFile, RollbackUndoesTheWholeTransaction) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_begin(*network));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC", false, {}));
  // A failing call inside a caller's transaction undoes only its own savepoint. The next call
  // needs SYS:PUBLIC, so its success shows that the earlier steps are still there.
  EXPECT_FALSE(admin_add_server(*network, "FS1", false).ok());  // fails alone
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:PUBLIC\\Long name", false, {}));
  admin_rollback(*network);
  std::vector<volume_view> volumes;
  ADMIN_OK(admin_list_volumes(*network, "FS1", volumes));
  EXPECT_TRUE(volumes.empty());
}

// ---- workstation, servers, connections ----------------------------------------------------

TEST(AdminServers, ConnectionsTakeTheLowestFreeNumber) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  // Only OLD311 is a bindery server; it shares the same numbering of connections.
  for (const char* name : {"FS1", "FS2", "OLD311"}) {
    ADMIN_OK(admin_add_server(*network, name, std::string(name) == "OLD311"));
  }
  ADMIN_OK(admin_attach(*network, "fs1"));
  ADMIN_OK(admin_attach(*network, "FS2"));
  ADMIN_OK(admin_attach(*network, "OLD311"));
  // Frees number 1 and, as FS1 was the primary, leaves the workstation without one.
  ADMIN_OK(admin_detach(*network, "FS1"));
  workstation_view workstation;
  ADMIN_OK(admin_read_workstation(*network, workstation));
  EXPECT_EQ(workstation.primary_connection, 0);  // FS1 was the primary
  // FS1 takes the free 1 rather than 4, and becomes primary again because there is none at this
  // point, although FS2 and OLD311 are attached.
  ADMIN_OK(admin_attach(*network, "FS1"));
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*network, servers));
  ASSERT_EQ(servers.size(), 3u);
  EXPECT_EQ(servers[0].connection, 1);
  EXPECT_EQ(servers[1].connection, 2);
  EXPECT_EQ(servers[2].connection, 3);
  EXPECT_TRUE(servers[2].bindery);
  ADMIN_OK(admin_read_workstation(*network, workstation));
  EXPECT_EQ(workstation.primary_connection, 1);
  EXPECT_EQ(workstation.primary_server, "FS1");
  // FS2 is attached already, and a second attach is refused rather than ignored.
  EXPECT_FALSE(admin_attach(*network, "FS2").ok());
  EXPECT_FALSE(admin_set_primary(*network, "NOSUCH").ok());
  ADMIN_OK(admin_set_primary(*network, "OLD311"));
  ADMIN_OK(admin_read_workstation(*network, workstation));
  EXPECT_EQ(workstation.primary_server, "OLD311");
}

TEST(AdminServers, NamesAreChecked) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  EXPECT_FALSE(admin_add_server(*network, "", false).ok());
  EXPECT_FALSE(admin_add_server(*network, "FS 1", false).ok());
  // One character over the limit; the next line shows that 47 is still accepted.
  EXPECT_FALSE(admin_add_server(*network, std::string(48, 'A'), false).ok());
  ADMIN_OK(admin_add_server(*network, std::string(47, 'A'), false));
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  EXPECT_FALSE(admin_add_volume(*network, "FS1", "SYS:", false).ok());
  // Sixteen letters are too long for a volume name, a much tighter limit than for servers.
  EXPECT_FALSE(admin_add_volume(*network, "FS1", std::string(16, 'V'), false).ok());
  ADMIN_OK(admin_add_volume(*network, "FS1", "sys", false));
  // The volume was added as sys, and names are kept in upper case, so this is a duplicate despite
  // the different long name setting.
  EXPECT_FALSE(admin_add_volume(*network, "FS1", "SYS", true).ok());
  EXPECT_FALSE(admin_set_context(*network, "XX=Bad").ok());
  // Untyped parts get their types by position: the last becomes O and the one before it OU.
  ADMIN_OK(admin_set_context(*network, "IT.Acme"));
  workstation_view workstation;
  ADMIN_OK(admin_read_workstation(*network, workstation));
  EXPECT_EQ(workstation.context, "OU=IT.O=Acme");
}

// ---- objects and IDs ----------------------------------------------------------------------

uint32_t id_on(network_store& network, const std::string& server, const std::string& name) {
  // Names are compared exactly as listed, so callers pass the canonical spelling. The result is 0
  // when the object is absent, a value that cannot be pinned as an ID.
  std::vector<object_view> objects;
  // EXPECT is used because ASSERT can only return from a void function.
  EXPECT_TRUE(admin_list_objects(network, server, objects).ok());
  for (const auto& object : objects) {
    if (object.name == name) return object.id;
  }
  return 0;
}

TEST(AdminObjects, IdsDifferPerServerAndCanBePinned) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  // With no type and no class given, the name becomes O=Acme and the class follows from O. Each
  // container has to exist before the object below it is added.
  ADMIN_OK(admin_add_nds_object(*network, "Acme", ""));
  ADMIN_OK(admin_add_nds_object(*network, "OU=IT.O=Acme", ""));
  ADMIN_OK(admin_add_nds_object(*network, "Admin.IT.Acme", ""));
  ADMIN_OK(admin_add_server(*network, "FS2", false));  // gets the existing objects too
  const uint32_t on_fs1 = id_on(*network, "FS1", "CN=Admin.OU=IT.O=Acme");
  const uint32_t on_fs2 = id_on(*network, "FS2", "CN=Admin.OU=IT.O=Acme");
  EXPECT_NE(on_fs1, 0u);
  EXPECT_NE(on_fs2, 0u);
  EXPECT_NE(on_fs1, on_fs2);
  // The fixed IDs and 0 are refused before the object is even looked up.
  for (uint32_t fixed : {0x00000001u, 0x010000FFu, 0u}) {
    EXPECT_FALSE(admin_pin_object_id(*network, "FS1", "Admin.IT.Acme", fixed).ok());
  }
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:HOME", false, {}));
  // The object becomes both trustee and owner before its ID is changed, so that the pin has two
  // kinds of reference to move. Each call spells the name differently, and all must reach the same
  // object.
  ADMIN_OK(admin_grant(*network, "FS1", "SYS:HOME", "CN=Admin.OU=IT.O=Acme", 0x00FB));
  ADMIN_OK(admin_set_owner(*network, "FS1", "SYS:HOME", ".Admin.IT.Acme"));
  ADMIN_OK(admin_pin_object_id(*network, "FS1", "cn=admin.ou=it.o=acme", 0x12345678));
  EXPECT_EQ(id_on(*network, "FS1", "CN=Admin.OU=IT.O=Acme"), 0x12345678u);
  // Pinning is a matter for one server: the ID on FS2 stays as it was.
  EXPECT_EQ(id_on(*network, "FS2", "CN=Admin.OU=IT.O=Acme"), on_fs2);
  // What the object held follows it to the new ID.
  std::vector<entry_view> entries;
  // The view is passed by reference and reused by the walk, so what is needed later is copied.
  ADMIN_OK(admin_walk_entries(*network, "FS1", "SYS:HOME", [&](const entry_view& e) {
    entries.push_back(e);
    return true;
  }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].owner, 0x12345678u);
  EXPECT_EQ(entries[0].owner_name, "CN=Admin.OU=IT.O=Acme");
  ASSERT_EQ(entries[0].trustees.size(), 1u);
  EXPECT_EQ(entries[0].trustees[0].id, 0x12345678u);
  // Another object's ID cannot be taken.
  const uint32_t acme = id_on(*network, "FS1", "O=Acme");
  // O=Acme holds this ID on FS1, and the pin is refused instead of swapping the two.
  EXPECT_FALSE(admin_pin_object_id(*network, "FS1", "Admin.IT.Acme", acme).ok());
}

TEST(AdminObjects, NdsObjectsNeedTheirContainerAndAFittingClass) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  EXPECT_FALSE(admin_add_nds_object(*network, "CN=Admin.O=Acme", "").ok());  // no O=Acme
  EXPECT_FALSE(admin_add_nds_object(*network, "CN=Admin", "").ok());         // CN at the root
  ADMIN_OK(admin_add_nds_object(*network, "O=Acme", ""));
  EXPECT_FALSE(admin_add_nds_object(*network, "o=ACME", "").ok());  // same name, other case
  // The class is given in lower case and listed below as Group, the spelling in the class table.
  ADMIN_OK(admin_add_nds_object(*network, "Staff.Acme", "group"));
  EXPECT_FALSE(admin_add_nds_object(*network, "CN=Joe.CN=Staff.O=Acme", "").ok());  // a group
  // Here the name is valid and its container exists; only the class is wrong, as a User must be
  // named by CN.
  EXPECT_FALSE(admin_add_nds_object(*network, "OU=Dev.O=Acme", "User").ok());
  EXPECT_FALSE(admin_add_nds_object(*network, "CN=X.O=Acme", "Spaceship").ok());
  EXPECT_FALSE(admin_add_nds_object(*network, "[Supervisor]", "").ok());
  EXPECT_FALSE(admin_add_nds_object(*network, "[Public]", "").ok());
  std::vector<object_view> objects;
  // An empty server name asks for the objects of the tree itself. Exactly two were accepted above,
  // so a third would mean that a refused call left a row.
  ADMIN_OK(admin_list_objects(*network, "", objects));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].name, "O=Acme");
  EXPECT_EQ(objects[0].object_class, "Organization");
  EXPECT_EQ(objects[1].name, "CN=Staff.O=Acme");
  EXPECT_EQ(objects[1].object_class, "Group");
}

TEST(AdminObjects, BinderyObjectsBelongToTheirServer) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "OLD311", true));
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_bindery_object(*network, "OLD311", "jdoe", 1));
  ADMIN_OK(admin_add_bindery_object(*network, "OLD311", "staff", 2));
  // Names are raised to upper case before they are stored, so this is the same user again.
  EXPECT_FALSE(admin_add_bindery_object(*network, "OLD311", "JDOE", 1).ok());
  EXPECT_FALSE(admin_add_bindery_object(*network, "OLD311", "supervisor", 1).ok());
  // FS1 is an NDS server and takes no bindery objects.
  EXPECT_FALSE(admin_add_bindery_object(*network, "FS1", "JDOE", 1).ok());
  std::vector<object_view> objects;
  ADMIN_OK(admin_list_objects(*network, "OLD311", objects));
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].name, "JDOE");
  EXPECT_EQ(objects[0].object_class, "user");
  EXPECT_EQ(objects[1].object_class, "group");
  ADMIN_OK(admin_add_volume(*network, "OLD311", "SYS", false));
  ADMIN_OK(admin_make_directory(*network, "OLD311", "SYS:APPS", false, {}));
  // The supervisor was never added, yet it can be granted rights, since its name leads directly to
  // the fixed ID.
  ADMIN_OK(admin_grant(*network, "OLD311", "SYS:APPS", "Supervisor", 0x01FB));
  ADMIN_OK(admin_grant(*network, "OLD311", "SYS:APPS", "jdoe", 0x0041));
  // [Public] exists on NDS servers only.
  EXPECT_FALSE(admin_grant(*network, "OLD311", "SYS:APPS", "[Public]", 0x0041).ok());
  std::vector<entry_view> entries;
  ADMIN_OK(admin_walk_entries(*network, "OLD311", "SYS:APPS", [&](const entry_view& e) {
    entries.push_back(e);
    return true;
  }));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].trustees.size(), 2u);
  // Trustees come in the order they were granted, so the supervisor is first.
  EXPECT_EQ(entries[0].trustees[0].id, 0x00000001u);
  EXPECT_EQ(entries[0].trustees[0].name, "SUPERVISOR");
  EXPECT_EQ(entries[0].trustees[1].name, "JDOE");
}

// ---- directories and files ----------------------------------------------------------------

TEST(AdminEntries, TreeWithDosNamesAndOptions) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  // The true argument creates missing parents, here Program files. Forward slashes and one
  // directly after the colon are accepted.
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:/Program files/Office suite", true, {}));
  entry_options options;
  ASSERT_TRUE(parse_attribute_letters("h,s", options.attributes));
  options.owner = "[Supervisor]";
  options.irm = 0x0041;
  options.size = 1234;
  // The first component is a DOS name and the second a long one; the two may be mixed within a
  // path.
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:PROGRAMF\\Office suite\\Read me.txt", options));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:Program files\\Program data", {}));
  ADMIN_OK(admin_make_file(*network, "FS1", "SYS:Program fileset", {}));
  // Differs from the directory only in case, and a file cannot share its name.
  EXPECT_FALSE(admin_make_file(*network, "FS1", "SYS:program FILES", {}).ok());
  EXPECT_FALSE(admin_make_directory(*network, "FS1", "SYS:Program files", false, {}).ok());
  // With the flag that creates parents, a directory that exists already is a success; the call
  // before, without it, is refused.
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:Program files", true, {}));
  // Without that flag the parent has to exist.
  EXPECT_FALSE(admin_make_directory(*network, "FS1", "SYS:Missing\\Child", false, {}).ok());
  EXPECT_FALSE(admin_make_directory(*network, "FS1", "SYS:A\\..\\B", true, {}).ok());
  EXPECT_FALSE(admin_make_directory(*network, "FS1", "SYS:A*B", true, {}).ok());
  // 256 characters is too long for one name, even when parents may be created.
  EXPECT_FALSE(
      admin_make_directory(*network, "FS1", "SYS:" + std::string(256, 'n'), true, {}).ok());

  std::vector<entry_view> entries;
  ADMIN_OK(admin_walk_entries(*network, "FS1", "SYS:", [&](const entry_view& e) {
    entries.push_back(e);
    return true;
  }));
  // The volume root, two directories and three files. The refused calls added nothing, not even
  // the A of the path with the two dots.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].path, "SYS:");
  EXPECT_EQ(entries[0].relative_path, "");
  EXPECT_TRUE(entries[0].directory);
  EXPECT_EQ(entries[1].path, "SYS:\\Program files");
  // The DOS name drops the space and keeps eight letters: Program files gives PROGRAMF, Office
  // suite gives OFFICESU.
  EXPECT_EQ(entries[1].dos_path, "SYS:PROGRAMF");
  EXPECT_EQ(entries[2].dos_path, "SYS:PROGRAMF\\OFFICESU");
  // The file was made through PROGRAMF, but the listing gives the long names.
  EXPECT_EQ(entries[3].path, "SYS:\\Program files\\Office suite\\Read me.txt");
  EXPECT_EQ(entries[3].relative_path, "Program files\\Office suite\\Read me.txt");
  EXPECT_EQ(entries[3].dos_name, "README.TXT");
  // Depth counts from the entry where the walk began, here the volume root at 0.
  EXPECT_EQ(entries[3].depth, 3);
  EXPECT_EQ(entries[3].attributes, attribute_hidden | attribute_system);
  EXPECT_EQ(entries[3].owner, 0x00000001u);
  EXPECT_EQ(entries[3].owner_name, "[Supervisor]");
  EXPECT_EQ(entries[3].irm, 0x0041);
  EXPECT_EQ(entries[3].size, 1234u);
  EXPECT_EQ(entries[4].long_name, "Program data");
  // Names only compete within one directory, so Program data is checked against the contents of
  // Program files.
  EXPECT_EQ(entries[4].dos_name, "PROGRAMD");
  EXPECT_EQ(entries[5].long_name, "Program fileset");
  // Program fileset would also shorten to PROGRAMF, so six letters are kept and a number is added.
  EXPECT_EQ(entries[5].dos_name, "PROGRA~1");  // PROGRAMF is taken in the root
  EXPECT_EQ(entries[5].depth, 1);
}

TEST(AdminEntries, CollisionsTakeTheLowestFreeNumber) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  ADMIN_OK(admin_begin(*network));  // one transaction, as a script runs
  // The order matters, as each name meets the ones before it. The second and third also shorten to
  // REPORTON.TXT and get ~1 and ~2, while Report one has no extension and so does not clash. The
  // plus signs are dropped, which leaves only the number before the extension.
  const std::pair<const char*, const char*> cases[] = {
      {"Report one.txt", "REPORTON.TXT"},
      {"Report on.txt", "REPORT~1.TXT"},
      {"Report on 2.txt", "REPORT~2.TXT"},
      {"Report one", "REPORTON"},
      {"+.txt", "~1.TXT"},
      {"++.txt", "~2.TXT"},
      {"+.doc", "~1.DOC"},
      // Leading dots are dropped: the two compete for TXT.
      {".txt", "TXT"},
      {"..txt", "TXT~1"},
  };
  for (const auto& [long_name, dos_name] : cases) {
    ADMIN_OK(admin_make_file(*network, "FS1", std::string("SYS:") + long_name, {}));
  }
  ADMIN_OK(admin_commit(*network));
  std::vector<std::string> names;
  ADMIN_OK(admin_walk_entries(*network, "FS1", "SYS:", [&](const entry_view& e) {
    // The root itself is visited at depth 0 and is not one of the cases.
    if (e.depth == 1) names.push_back(e.dos_name);
    return true;
  }));
  // Must hold before the loop below indexes both lists together; they line up because siblings are
  // listed in order of id, here the order of creation.
  ASSERT_EQ(names.size(), std::size(cases));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], cases[i].second) << cases[i].first;
}

}  // namespace
