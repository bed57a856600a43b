#include "storage_vfs.h"

#include <sqlite3.h>

#include <string>

#include "test_network.h"

namespace {

using nwtest::make_network;
using nwtest::read_bytes;
using nwtest::temp_dir;
using nwtest::write_bytes;

// The first column of the first row of a query on a plain SQLite
// connection (SQLite's own file layer), or the error.
std::string plain_query(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    result = std::string("open: ") + sqlite3_errmsg(db);
  } else {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
      result = std::string("prepare: ") + sqlite3_errmsg(db);
    } else if (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      result = text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
    } else {
      result = std::string("step: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

TEST(StoreFileLayer, IsRegistered) {
  ASSERT_NE(network_vfs_name(), nullptr);
  EXPECT_NE(sqlite3_vfs_find(network_vfs_name()), nullptr);
  EXPECT_EQ(network_vfs_name(), network_vfs_name());
}

// The log as a program that was killed leaves it: every change committed
// through the layer is in it in frames SQLite's own layer recovers.
TEST(StoreFileLayer, TheLogItWritesIsRecoveredWholeBySQLitesOwnLayer) {
  temp_dir folder;
  const std::string path = folder / "net.db";
  network_handle network = make_network(path);
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_nds_object(*network, "O=Acme", ""));
  ADMIN_OK(admin_add_nds_object(*network, "CN=Admin.O=Acme", ""));
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  const int changes = 400;
  for (int i = 0; i < changes; ++i) {
    const std::string entry = "SYS:Directory " + std::to_string(i);
    ADMIN_OK(admin_make_directory(*network, "FS1", entry, false, {}));
    ADMIN_OK(admin_grant(*network, "FS1", entry, "CN=Admin.O=Acme", static_cast<uint16_t>(i)));
  }
  // The files as they are while the network is still open: the changes
  // are in the log, not yet in the file.
  const std::string image = folder / "image.db";
  write_bytes(image, read_bytes(path));
  write_bytes(image + "-wal", read_bytes(path + "-wal"));
  ASSERT_GT(read_bytes(image + "-wal").size(), 200u * 2048);

  EXPECT_EQ(plain_query(image, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(plain_query(image, "SELECT count(*) FROM entry WHERE parent IS NOT NULL"),
            std::to_string(changes));
  EXPECT_EQ(plain_query(image, "SELECT sum(rights) FROM trustee"),
            std::to_string(changes * (changes - 1) / 2));
}

}  // namespace
