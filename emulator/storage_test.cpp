#include "storage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "test_network.h"

namespace {

using nwtest::make_network;
using nwtest::read_bytes;
using nwtest::temp_dir;
using nwtest::write_bytes;

// ---- the damage check when opening ---------------------------------------------------

// A network where every table and index of the schema has pages of its own:
// directories with trustees, owners, objects of both kinds and a fault.
void build_full_network(const std::string& file) {
  network_handle network = make_network(file);
  ASSERT_TRUE(network);
  ADMIN_OK(admin_begin(*network));
  ADMIN_OK(admin_add_nds_object(*network, "O=Acme", ""));
  for (int i = 0; i < 40; ++i) {
    ADMIN_OK(admin_add_nds_object(*network, "CN=User" + std::to_string(i) + ".O=Acme", ""));
  }
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_server(*network, "OLD311", true));
  ADMIN_OK(admin_add_bindery_object(*network, "OLD311", "JDOE", 1));
  ADMIN_OK(admin_attach(*network, "FS1"));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  entry_options owned;
  owned.owner = "CN=User1.O=Acme";
  for (int i = 0; i < 300; ++i) {
    const std::string path = "SYS:Directory number " + std::to_string(i);
    ADMIN_OK(admin_make_directory(*network, "FS1", path, false, owned));
    ADMIN_OK(
        admin_grant(*network, "FS1", path, "CN=User" + std::to_string(i % 40) + ".O=Acme", 0x00FB));
  }
  fault_spec fault;
  fault.client = true;
  fault.operation = "find-first";
  fault.code = 0x8801;
  ADMIN_OK(admin_add_fault(*network, fault));
  ADMIN_OK(admin_commit(*network));
  ADMIN_OK(admin_close(network));
}

// Each b-tree of the file (but the schema's own, on page 1 with the file's
// header) and one of its leaf pages, read without touching the file.
std::vector<std::pair<std::string, int>> leaf_pages(const std::string& path) {
  std::vector<std::pair<std::string, int>> pages;
  sqlite3* db = nullptr;
  const std::string uri = "file:" + path + "?immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return pages;
  }
  sqlite3_stmt* statement = nullptr;
  const char* sql =
      "SELECT name, max(pageno) FROM dbstat WHERE pagetype = 'leaf' AND pageno > 1 "
      "GROUP BY name ORDER BY name";
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      pages.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                         sqlite3_column_int(statement, 1));
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return pages;
}

// The page size a database file's header gives (bytes 16 and 17; 1 stands
// for 65536).
size_t page_size_of(const std::string& bytes) {
  const size_t size =
      static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
  return size == 1 ? 65536 : size;
}

TEST(StoreOpen, APageOfAnyTableOrIndexOverwrittenIsRefused) {
  temp_dir folder;
  const std::string healthy = folder / "healthy.db";
  build_full_network(healthy);
  ASSERT_FALSE(HasFailure());
  const std::string bytes = read_bytes(healthy);
  std::string error;
  ASSERT_TRUE(open_network(healthy, error)) << error;

  const std::vector<std::pair<std::string, int>> pages = leaf_pages(healthy);
  // Every table and index of the schema, the volume-sized ones included.
  for (const char* name :
       {"entry", "entry_by_parent", "entry_by_dos_name", "entry_by_long_name", "trustee",
        "sqlite_autoindex_trustee_1", "sqlite_autoindex_trustee_2", "object", "nds_object_by_name",
        "object_id", "fault", "server", "volume", "workstation"}) {
    bool listed = false;
    for (const auto& page : pages) listed = listed || page.first == name;
    EXPECT_TRUE(listed) << name;
  }
  const size_t page_size = page_size_of(bytes);
  for (const auto& [name, page] : pages) {
    SCOPED_TRACE(name);
    std::string damaged = bytes;
    const size_t start = (static_cast<size_t>(page) - 1) * page_size;
    ASSERT_LE(start + page_size, damaged.size());
    for (size_t i = 0; i < page_size; ++i) {
      damaged[start + i] = static_cast<char>(0xA5 ^ (i * 7 & 0xFF));
    }
    const std::string file = folder / "damaged.db";
    write_bytes(file, damaged);
    store_open_error kind = store_open_error::none;
    EXPECT_FALSE(open_network(file, error, &kind));
    EXPECT_EQ(kind, store_open_error::corrupt);
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    EXPECT_EQ(read_bytes(file), damaged);
  }
}

TEST(StoreOpen, ANetworkCutShortIsRefused) {
  temp_dir folder;
  const std::string healthy = folder / "healthy.db";
  build_full_network(healthy);
  ASSERT_FALSE(HasFailure());
  const std::string bytes = read_bytes(healthy);
  const size_t page_size = page_size_of(bytes);
  const size_t pages = bytes.size() / page_size;
  for (const size_t pages_left : {pages - 1, pages / 2, size_t{3}}) {
    SCOPED_TRACE(pages_left);
    const std::string file = folder / "cut.db";
    write_bytes(file, bytes.substr(0, pages_left * page_size));
    std::string error;
    EXPECT_FALSE(open_network(file, error));
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
  }
}

// ---- the log -------------------------------------------------------------------------

TEST(StoreLog, IsCheckpointedAsItGrowsSoItStaysBounded) {
  temp_dir folder;
  const std::string path = folder / "net.db";
  network_handle network = make_network(path);
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
  // Thousands of changes, each its own transaction of a few pages: far
  // more log than one checkpoint interval (10,000 pages) holds.
  const std::string name(200, 'n');
  for (int i = 0; i < 6000; ++i) {
    ADMIN_OK(admin_make_file(*network, "FS1", "SYS:" + name + std::to_string(i), {}));
  }
  struct stat log;
  ASSERT_EQ(::stat((path + "-wal").c_str(), &log), 0);
  const size_t page_size = page_size_of(read_bytes(path));
  EXPECT_LT(static_cast<size_t>(log.st_size), 12000 * (page_size + 24));
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*network, servers));
  EXPECT_EQ(servers.size(), 1u);
}

// A log removed, or replaced by another file, while the network is open:
// the next change is refused (it would go into a file no name leads to, and
// be lost with the program), with the reason in the store's error; what was
// confirmed before is kept: the program's own log is whole, and at its end
// it is copied into the network.
TEST(StoreLog, RemovedOrReplacedUnderAnOpenNetworkRefusesTheNextChange) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    temp_dir folder;
    const std::string path = folder / "net.db";
    network_handle network = make_network(path);
    ASSERT_TRUE(network);
    ADMIN_OK(admin_add_server(*network, "FS1", false));
    const std::string log = path + "-wal";
    if (replaced) {
      write_bytes(folder / "other", read_bytes(log));
      ASSERT_EQ(std::rename((folder / "other").c_str(), log.c_str()), 0);
    } else {
      ASSERT_EQ(std::remove(log.c_str()), 0);
    }
    const admin_result refused = admin_add_server(*network, "FS2", false);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error.ends_with(": its log file " + log +
                                        " was removed or replaced while the network was open; "
                                        "nothing more is written"))
        << refused.error;
    // The store has stopped: later changes are refused too, and so are
    // reads of the log (the refused change's frames stand in it).
    EXPECT_FALSE(admin_add_server(*network, "FS3", false).ok());
    std::vector<server_view> servers;
    EXPECT_FALSE(admin_list_servers(*network, servers).ok());
    ADMIN_OK(admin_close(network));

    std::string error;
    network = open_network(path, error);
    ASSERT_TRUE(network) << error;
    ADMIN_OK(admin_list_servers(*network, servers));
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].name, "FS1");
  }
}

// ---- the read view held across calls ----------------------------------------------

// The first column of the first row of sql on a connection of its own
// (SQLite's own file layer, no busy wait): what another program sees and does.
std::string as_another_program(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string result = "error";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        result = text == nullptr ? "" : reinterpret_cast<const char*>(text);
      } else if (code == SQLITE_DONE) {
        result = "done";
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

// Whether another program could empty the log now: a checkpoint that also
// restarts the log does not complete while any connection reads from it.
bool log_can_be_emptied(const std::string& path) {
  return as_another_program(path, "PRAGMA wal_checkpoint(TRUNCATE)") == "0";
}

class HeldView : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_ / "net.db";
    network_handle made = make_network(path_);
    ASSERT_TRUE(made);
    made.reset();
    std::string error;
    reader_ = open_network(path_, error);
    writer_ = open_network(path_, error);
    ASSERT_TRUE(reader_ && writer_) << error;
  }

  // One change through the writer's connection (a connection of this process).
  void change_through_writer() {
    static int count = 0;
    ADMIN_OK(admin_add_server(*writer_, "FS" + std::to_string(++count), false));
  }

  // One change by another program (its commits do not move the process's epoch).
  void change_as_another_program(int country) {
    const std::string sql = "UPDATE workstation SET country_code = " + std::to_string(country);
    ASSERT_EQ(as_another_program(path_, sql.c_str()), "done");
  }

  int country_read_by(network_store& store) {
    workstation_view workstation;
    const admin_result read = admin_read_workstation(store, workstation);
    EXPECT_TRUE(read.ok()) << read.error;
    return workstation.country_code;
  }

  size_t servers_read_by(network_store& store) {
    std::vector<server_view> servers;
    const admin_result read = admin_list_servers(store, servers);
    EXPECT_TRUE(read.ok()) << read.error;
    return servers.size();
  }

  static constexpr int64_t long_ago = 3'600'000'000'000;  // an hour: never ages in a test

  temp_dir folder_;
  std::string path_;
  network_handle reader_;
  network_handle writer_;
};

TEST_F(HeldView, IsKeptUntilAnotherConnectionOfTheProcessCommits) {
  change_through_writer();  // the log holds frames: a reader of them pins it
  const store_snapshot first = reader_->hold_view(long_ago);
  ASSERT_TRUE(first.fresh);
  ASSERT_GE(first.data_version, 0);
  EXPECT_FALSE(log_can_be_emptied(path_));
  EXPECT_FALSE(reader_->hold_view(long_ago).fresh);

  // Another program's change is not seen while the view is kept.
  change_as_another_program(7);
  EXPECT_FALSE(reader_->hold_view(long_ago).fresh);
  EXPECT_EQ(country_read_by(*reader_), 1);

  // Another connection of the process commits: the next hold begins anew
  // and sees both.
  const uint64_t epoch = store_commit_epoch();
  change_through_writer();
  EXPECT_GT(store_commit_epoch(), epoch);
  const store_snapshot renewed = reader_->hold_view(long_ago);
  EXPECT_TRUE(renewed.fresh);
  EXPECT_NE(renewed.data_version, first.data_version);
  EXPECT_EQ(servers_read_by(*reader_), 2u);
  EXPECT_EQ(country_read_by(*reader_), 7);

  // Let go, it pins nothing.
  reader_->end_reads();
  EXPECT_TRUE(log_can_be_emptied(path_));
}

TEST_F(HeldView, AgesAndEndsBeforeAChange) {
  ASSERT_TRUE(reader_->hold_view(long_ago).fresh);
  // Older than the bound (0: any age is too old): renewed at every hold.
  EXPECT_TRUE(reader_->hold_view(0).fresh);
  EXPECT_TRUE(reader_->hold_view(0).fresh);

  // A change of the reader's own ends the view first; data_version does
  // not move for it. The view held after it is the file as the change left
  // it: kept without a read transaction until the next statement needs one.
  const store_snapshot before = reader_->hold_view(0);
  const uint64_t commits = reader_->commit_count();
  {
    store_transaction transaction(*reader_);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(store_exec(*reader_, "UPDATE workstation SET country_code = 49"));
    ASSERT_TRUE(transaction.commit());
  }
  EXPECT_EQ(reader_->commit_count(), commits + 1);
  const store_snapshot after = reader_->hold_view(long_ago);
  EXPECT_FALSE(after.fresh);
  EXPECT_EQ(after.data_version, before.data_version);
  EXPECT_TRUE(log_can_be_emptied(path_));
  change_as_another_program(50);  // frames in the log again
  EXPECT_EQ(country_read_by(*reader_), 50);
  EXPECT_FALSE(log_can_be_emptied(path_));  // read in from the first statement on

  // Another connection's change after it is seen at the next hold.
  change_through_writer();
  const store_snapshot renewed = reader_->hold_view(long_ago);
  EXPECT_TRUE(renewed.fresh);
  EXPECT_NE(renewed.data_version, after.data_version);

  // The writer is never kept waiting by a view held open.
  change_through_writer();
  EXPECT_FALSE(log_can_be_emptied(path_));
}

TEST_F(HeldView, TheViewAfterAChangeTellsOfChangesItsFirstReadFinds) {
  ASSERT_TRUE(reader_->hold_view(long_ago).fresh);
  {
    store_transaction transaction(*reader_);
    ASSERT_TRUE(store_exec(*reader_, "UPDATE workstation SET country_code = 49"));
    ASSERT_TRUE(transaction.commit());
  }
  const store_snapshot after = reader_->hold_view(long_ago);
  ASSERT_FALSE(after.fresh);
  change_as_another_program(33);
  EXPECT_FALSE(reader_->hold_view(long_ago).fresh);
  EXPECT_EQ(country_read_by(*reader_), 33);  // the first read sees the file as it is now
  const store_snapshot told = reader_->hold_view(long_ago);
  EXPECT_FALSE(told.fresh);
  EXPECT_NE(told.data_version, after.data_version);
}

// A change made while a view is held: written from the view when nobody
// wrote since it began, from the file as it is now when somebody did.
TEST_F(HeldView, AChangeMadeWhileAViewIsHeldBuildsOnTheLatestFile) {
  int servers = 0;
  for (const bool overtaken : {false, true}) {
    SCOPED_TRACE(overtaken);
    ASSERT_TRUE(reader_->hold_view(0).fresh);
    if (overtaken) {
      change_through_writer();
      ++servers;
    }
    const int country = overtaken ? 33 : 44;
    {
      store_transaction transaction(*reader_);
      ASSERT_TRUE(transaction.ok());
      // What the change reads is the latest file, the writer's change too.
      statement_use use(store_statement(*reader_, "SELECT count(*) FROM server"));
      ASSERT_EQ(use.step(), 1);
      EXPECT_EQ(column_int(use.statement, 0), servers);
      const std::string sql = "UPDATE workstation SET country_code = " + std::to_string(country);
      ASSERT_TRUE(store_exec(*reader_, sql.c_str()));
    }
    {
      store_transaction transaction(*reader_);
      ASSERT_TRUE(transaction.ok());
      const std::string sql = "UPDATE workstation SET country_code = " + std::to_string(country);
      ASSERT_TRUE(store_exec(*reader_, sql.c_str()));
      ASSERT_TRUE(transaction.commit());
    }
    // Durable for another connection, and the writer is not kept waiting.
    EXPECT_EQ(country_read_by(*writer_), country);
    change_through_writer();
    ++servers;
  }
}

TEST_F(HeldView, ReadsInsideATransactionOfItsOwnStayInIt) {
  change_through_writer();
  ADMIN_OK(admin_begin(*reader_));
  const store_snapshot inside = reader_->hold_view(long_ago);
  EXPECT_FALSE(inside.fresh);
  EXPECT_GE(inside.data_version, 0);
  ADMIN_OK(admin_commit(*reader_));
  EXPECT_TRUE(log_can_be_emptied(path_));  // no read transaction of its own was begun
}

// ---- transactions ---------------------------------------------------------------------

// A savepoint inside the outer transaction undoes only itself; the outer
// one commits what stays, or drops everything when rolled back.
TEST_F(HeldView, AdminBeginIsAnOuterTransactionOfTheStoresOwn) {
  ADMIN_OK(admin_begin(*writer_));
  ADMIN_OK(admin_add_server(*writer_, "KEPT", false));
  EXPECT_FALSE(admin_add_server(*writer_, "KEPT", false).ok());  // undone alone
  EXPECT_FALSE(admin_begin(*writer_).ok());                      // one at a time
  EXPECT_EQ(servers_read_by(*reader_), 0u);                      // not yet committed
  ADMIN_OK(admin_commit(*writer_));
  EXPECT_EQ(servers_read_by(*reader_), 1u);
  EXPECT_FALSE(admin_commit(*writer_).ok());  // none open

  ADMIN_OK(admin_begin(*writer_));
  ADMIN_OK(admin_add_server(*writer_, "DROPPED", false));
  admin_rollback(*writer_);
  EXPECT_EQ(servers_read_by(*reader_), 1u);
  // Closing with one open drops it and says so.
  ADMIN_OK(admin_begin(*writer_));
  ADMIN_OK(admin_add_server(*writer_, "DROPPED2", false));
  EXPECT_FALSE(admin_close(writer_).ok());
  EXPECT_EQ(servers_read_by(*reader_), 1u);
}

TEST(StoreStatements, AreKeyedByTheirText) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  // The same text from two places is one statement; another text another.
  constexpr sql_text here = "SELECT count(*) FROM server";
  sqlite3_stmt* first = store_statement(*network, here);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(store_statement(*network, "SELECT count(*) FROM server"), first);
  EXPECT_NE(store_statement(*network, "SELECT count(*) FROM volume"), first);
  // A statement that cannot be prepared is null, with the store's error.
  EXPECT_EQ(store_statement(*network, "SELECT name FROM nowhere"), nullptr);
  EXPECT_NE(store_error(*network).find("no such table: nowhere"), std::string::npos)
      << store_error(*network);
}

TEST(StoreStatements, AFailedBindingRunsNothing) {
  temp_dir folder;
  network_handle network = make_network(folder / "net.db");
  ASSERT_TRUE(network);
  ADMIN_OK(admin_add_server(*network, "FS1", false));
  {
    // Every server but the one named: with the name left unbound (NULL),
    // every server.
    statement_use use(
        store_statement(*network, "UPDATE server SET bindery = ? WHERE name IS NOT ?"));
    ASSERT_TRUE(use);
    use.bind_int(1, 1);
    use.bind_text(3, "FS1");  // no third parameter: the name stays unbound
    EXPECT_EQ(use.step(), -1);
  }
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*network, servers));
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_FALSE(servers[0].bindery);
}

}  // namespace
