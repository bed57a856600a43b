// The client's caches against the store: what searches, entry information
// and trustee scans deliver from them must be what the network holds, also
// after changes of the client's own, of another connection of the process
// and of another program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "client.h"
#include "client_state.h"
#include "clock.h"
#include "console.h"
#include "test_network.h"

extern char** environ;

namespace {

// The test clock (clock.h) for the life of the guard.
struct test_clock_guard {
  test_clock_guard() { set_test_clock(monotonic_ns()); }
  ~test_clock_guard() { release_test_clock(); }
  test_clock_guard(const test_clock_guard&) = delete;
  test_clock_guard& operator=(const test_clock_guard&) = delete;
};

// Started again as another program (see run_other_program): grants a
// trustee and sets an IRM in the network named by the variable, then ends.
[[maybe_unused]] const bool other_program_ran = [] {
  const char* path = std::getenv("NWTEST_OTHER_PROGRAM");
  if (path == nullptr) return false;
  std::string error;
  network_handle network = admin_open(path, error);
  const bool done =
      network &&
      admin_grant(*network, "FS1", "SYS:DIR\\B.TXT", "CN=Admin.OU=IT.O=Acme", 0x41).ok() &&
      admin_set_irm(*network, "FS1", "SYS:DIR\\B.TXT", 0x0001).ok() && admin_close(network).ok();
  std::_Exit(done ? 0 : 1);
}();

// Runs this test program as another program on the network at path.
bool run_other_program(const std::string& path) {
  ::setenv("NWTEST_OTHER_PROGRAM", path.c_str(), 1);
  char name[] = "other-program";
  char* arguments[] = {name, nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ);
  ::unsetenv("NWTEST_OTHER_PROGRAM");
  if (spawned != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ClientCache : public nwtest::client_fixture {
 protected:
  // A file DIR\NAME made through the admin API.
  void make_file(const std::string& path, const std::string& attributes = "",
                 uint16_t irm = 0x01FB) {
    entry_options options;
    if (!attributes.empty()) {
      ASSERT_TRUE(parse_attribute_letters(attributes, options.attributes));
    }
    options.irm = irm;
    ADMIN_OK(admin_make_file(*network, "FS1", path, options));
  }

  static std::vector<std::string> names(const std::string& pattern, uint16_t attributes) {
    std::vector<std::string> found;
    find_record record;
    for (int code = find_first(pattern, attributes, record); code == 0; code = find_next(record)) {
      found.push_back(record.name);
    }
    return found;
  }

  // Every trustee of a path as (ID's last two bytes, rights), in order.
  std::vector<std::pair<int, int>> trustees(const std::string& path) {
    std::vector<std::pair<int, int>> found;
    uint32_t sequence = 0;
    uint16_t count = 0;
    std::array<nw_trustee, nw_trustees_per_scan> batch{};
    while (NWScanForTrustees(connection("FS1"), 0, path, sequence, count, batch) == 0) {
      EXPECT_GT(count, 0);
      for (uint16_t i = 0; i < count; ++i) {
        found.emplace_back(batch[i].id[2] << 8 | batch[i].id[3], batch[i].rights);
      }
    }
    return found;
  }

  // The IRM and owner of DIR\NAME as entry information shows them.
  std::pair<int, nw_object_id> irm_and_owner(const std::string& directory,
                                             const std::string& name) {
    nw_directory_handle handle = 0;
    EXPECT_EQ(NWAllocTemporaryDirectoryHandle(connection("FS1"), 0, directory, handle, nullptr), 0);
    uint32_t sequence = 0xFFFFFFFF;
    nw_entry_info info;
    const nw_code code = NWScanDirEntryInfo(connection("FS1"), handle, 0x16, sequence, name, info);
    EXPECT_EQ(code, 0) << name;
    EXPECT_EQ(NWDeallocateDirectoryHandle(connection("FS1"), handle), 0);
    return {code == 0 ? info.inherited_rights : -1, info.owner};
  }
};

std::string numbered(const char* prefix, int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%04d.TXT", prefix, number);
  return name;
}

TEST_F(ClientCache, ALargeDirectoryIsSearchedWholeWithEveryEntrysOwnFacts) {
  // More entries than one chunk holds, every seventh hidden, every third
  // with trustees of its own and every fifth with its own IRM.
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:BIG", false, {}));
  ADMIN_OK(admin_begin(*network));
  const int count = 300;
  for (int i = 0; i < count; ++i) {
    const std::string path = "SYS:BIG\\" + numbered("F", i);
    make_file(path, i % 7 == 0 ? "H" : "", i % 5 == 0 ? static_cast<uint16_t>(i) : 0x01FB);
    for (int k = 0; k < i % 3; ++k) {
      ADMIN_OK(admin_grant_id(*network, "FS1", path, 0x7F000000u + i * 4 + k,
                              static_cast<uint16_t>(k + 1)));
    }
  }
  ADMIN_OK(admin_commit(*network));
  start_client();

  std::vector<std::string> all;
  std::vector<std::string> visible;
  for (int i = 0; i < count; ++i) {
    all.push_back(numbered("F", i));
    if (i % 7 != 0) visible.push_back(numbered("F", i));
  }
  EXPECT_EQ(names("SYS:BIG\\*.*", 0x06), all);
  EXPECT_EQ(names("SYS:BIG\\*.*", 0), visible);
  std::vector<std::string> two_hundreds;
  for (int i = 200; i < count; ++i) two_hundreds.push_back(numbered("F", i));
  EXPECT_EQ(names("SYS:BIG\\F02*.TXT", 0x06), two_hundreds);

  // What the collector asks about each entry a search delivers.
  find_record record;
  int seen = 0;
  for (int code = find_first("SYS:BIG\\*.*", 0x06, record); code == 0; code = find_next(record)) {
    const int i = seen++;
    SCOPED_TRACE(record.name);
    std::vector<std::pair<int, int>> expected;
    for (int k = 0; k < i % 3; ++k) expected.emplace_back((i * 4 + k) & 0xFFFF, k + 1);
    EXPECT_EQ(trustees("SYS:BIG\\" + record.name), expected);
    EXPECT_EQ(irm_and_owner("SYS:BIG", record.name).first, i % 5 == 0 ? i : 0x01FB);
    EXPECT_EQ(record.attributes, i % 7 == 0 ? 0x02 : 0x00);
  }
  EXPECT_EQ(seen, count);
}

TEST_F(ClientCache, NestedSearchesOverMoreDirectoriesThanChunksKeepTheirPlaces) {
  ADMIN_OK(admin_begin(*network));
  std::vector<std::string> expected;
  for (int d = 0; d < 45; ++d) {
    const std::string directory = "SYS:TREE\\" + numbered("D", d).substr(0, 5);
    ADMIN_OK(admin_make_directory(*network, "FS1", directory, true, {}));
    expected.push_back(numbered("D", d).substr(0, 5));
    for (int f = 0; f < 3; ++f) {
      make_file(directory + "\\" + numbered("F", f));
      expected.push_back("  " + numbered("F", f));
    }
  }
  ADMIN_OK(admin_commit(*network));
  start_client();
  std::vector<std::string> order;
  find_record outer;
  for (int code = find_first("SYS:TREE\\*.*", 0x10, outer); code == 0; code = find_next(outer)) {
    order.push_back(outer.name);
    find_record inner;
    for (int in = find_first("SYS:TREE\\" + outer.name + "\\*.*", 0x10, inner); in == 0;
         in = find_next(inner)) {
      order.push_back("  " + inner.name);
    }
  }
  EXPECT_EQ(order, expected);

  // Two searches of one directory, stepped in turn, each keep their own place.
  find_record first;
  find_record second;
  ASSERT_EQ(find_first("SYS:TREE\\D0001\\*.*", 0, first), 0);
  ASSERT_EQ(find_first("SYS:TREE\\D0001\\*.*", 0, second), 0);
  ASSERT_EQ(find_next(first), 0);
  EXPECT_EQ(first.name, "F0001.TXT");
  EXPECT_EQ(second.name, "F0000.TXT");
  ASSERT_EQ(find_next(second), 0);
  ASSERT_EQ(find_next(second), 0);
  EXPECT_EQ(second.name, "F0002.TXT");
  EXPECT_NE(find_next(second), 0);
  ASSERT_EQ(find_next(first), 0);
  EXPECT_EQ(first.name, "F0002.TXT");
}

TEST_F(ClientCache, TheClientsOwnChangesAreSeenByItsNextCall) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  make_file("SYS:DIR\\A.TXT");
  make_file("SYS:DIR\\B.TXT");
  start_client();
  const nw_connection fs1 = connection("FS1");
  const nw_object_id admin = nds_id("FS1", "Admin.IT.Acme");
  const int admin_low = admin[2] << 8 | admin[3];

  // A search has read the directory (and the entries' trustees and
  // information) before each change.
  find_record record;
  ASSERT_EQ(find_first("SYS:DIR\\*.*", 0x10, record), 0);
  EXPECT_EQ(record.name, "A.TXT");
  EXPECT_TRUE(trustees("SYS:DIR\\B.TXT").empty());

  ASSERT_EQ(NWAddTrustee(fs1, 0, "SYS:DIR\\B.TXT", admin, 0x00FB), 0);
  EXPECT_EQ(trustees("SYS:DIR\\B.TXT"), (std::vector<std::pair<int, int>>{{admin_low, 0x00FB}}));

  nw_directory_handle handle = 0;
  ASSERT_EQ(NWAllocTemporaryDirectoryHandle(fs1, 0, "SYS:DIR", handle, nullptr), 0);
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  ASSERT_EQ(NWScanDirEntryInfo(fs1, handle, 0, sequence, "B.TXT", info), 0);
  info.owner = admin;
  info.inherited_rights = 0x0041;
  ASSERT_EQ(NWSetDirEntryInfo(fs1, handle, 0, sequence, nw_change_owner | nw_change_irm, info), 0);
  ASSERT_EQ(NWDeallocateDirectoryHandle(fs1, handle), 0);
  EXPECT_EQ(irm_and_owner("SYS:DIR", "B.TXT"), std::make_pair(0x0041, admin));

  ASSERT_EQ(nw_create_directory(fs1, 0, "SYS:DIR\\NEW", 0xFF), 0);
  EXPECT_EQ(names("SYS:DIR\\*.*", 0x10), (std::vector<std::string>{"A.TXT", "B.TXT", "NEW"}));
  // The search begun before goes on to the new directory too.
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "B.TXT");
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "NEW");
  EXPECT_NE(find_next(record), 0);

  ASSERT_EQ(nw_remove_trustee(fs1, 0, "SYS:DIR\\B.TXT", admin), 0);
  EXPECT_TRUE(trustees("SYS:DIR\\B.TXT").empty());
}

TEST_F(ClientCache, AnotherConnectionsChangesAreSeenAtOnce) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  make_file("SYS:DIR\\A.TXT");
  make_file("SYS:DIR\\B.TXT");
  start_client();
  find_record record;
  ASSERT_EQ(find_first("SYS:DIR\\*.*", 0, record), 0);
  EXPECT_EQ(irm_and_owner("SYS:DIR", "B.TXT").first, 0x01FB);

  ADMIN_OK(admin_grant(*network, "FS1", "SYS:DIR\\B.TXT", "CN=Staff.OU=IT.O=Acme", 0x0003));
  ADMIN_OK(admin_set_irm(*network, "FS1", "SYS:DIR\\B.TXT", 0x0005));
  make_file("SYS:DIR\\C.TXT");
  EXPECT_EQ(trustees("SYS:DIR\\B.TXT").size(), 1u);
  EXPECT_EQ(irm_and_owner("SYS:DIR", "B.TXT").first, 0x0005);
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "B.TXT");
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "C.TXT");
}

TEST_F(ClientCache, AnotherProgramsChangesAreSeenOnceTheSnapshotBoundHasPassed) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  make_file("SYS:DIR\\A.TXT");
  make_file("SYS:DIR\\B.TXT");
  network.reset();  // the other program is the only other user of the file
  const test_clock_guard clock;
  start_client();
  find_record record;
  ASSERT_EQ(find_first("SYS:DIR\\*.*", 0, record), 0);
  EXPECT_TRUE(trustees("SYS:DIR\\B.TXT").empty());
  EXPECT_EQ(irm_and_owner("SYS:DIR", "B.TXT").first, 0x01FB);

  ASSERT_TRUE(run_other_program(path_));
  // Within the bound the view held is kept: the change is not seen yet.
  advance_test_clock(snapshot_age_ns - 1);
  EXPECT_TRUE(trustees("SYS:DIR\\B.TXT").empty());
  advance_test_clock(1);
  EXPECT_EQ(trustees("SYS:DIR\\B.TXT").size(), 1u);
  EXPECT_EQ(irm_and_owner("SYS:DIR", "B.TXT").first, 0x0001);
  ASSERT_EQ(find_next(record), 0);
  EXPECT_EQ(record.name, "B.TXT");
}

// Whether a checkpoint through another connection folds the whole log into
// the file (a reader's older view keeps the frames after it in the log).
bool whole_log_checkpointed(network_store& store) {
  statement_use use(store_statement(store, "PRAGMA wal_checkpoint(PASSIVE)"));
  return use && use.step() == 1 && column_int(use.statement, 1) == column_int(use.statement, 2);
}

TEST_F(ClientCache, AnIdleClientKeepsNoOtherProgramFromCheckpointing) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  start_client();
  find_record record;
  EXPECT_NE(find_first("SYS:DIR\\*.*", 0, record), 0);  // the view is held from here
  make_file("SYS:DIR\\A.TXT");
  EXPECT_FALSE(whole_log_checkpointed(*network));
  nw_client_idle();
  EXPECT_TRUE(whole_log_checkpointed(*network));
  // The next call reads the network as it is now.
  ASSERT_EQ(find_first("SYS:DIR\\*.*", 0, record), 0);
  EXPECT_EQ(record.name, "A.TXT");
}

// Output that reaches a pipe may wait for its reader: the view is let go
// before it, as before a key wait (session_init_client sets the hook).
TEST_F(ClientCache, OutputThatMayWaitForItsReaderLetsTheViewGo) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  start_client();
  console_set_output_hook(nw_client_idle);
  find_record record;
  EXPECT_NE(find_first("SYS:DIR\\*.*", 0, record), 0);  // the view is held from here
  make_file("SYS:DIR\\A.TXT");
  const bool pinned_before = !whole_log_checkpointed(*network);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(ends[1], STDOUT_FILENO);
  plain_write(std::string(8192, 'y'));  // more than a buffer holds: it reaches the pipe
  const bool free_after = whole_log_checkpointed(*network);
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(ends[1]);
  ::close(ends[0]);
  console_set_output_hook(nullptr);

  EXPECT_TRUE(pinned_before);
  EXPECT_TRUE(free_after);
}

TEST_F(ClientCache, AnEntryWithMoreTrusteesThanAChunkKeepsIsScannedWhole) {
  ADMIN_OK(admin_make_directory(*network, "FS1", "SYS:DIR", false, {}));
  make_file("SYS:DIR\\MANY.TXT");
  make_file("SYS:DIR\\FEW.TXT");
  const int many = static_cast<int>(entry_chunks::trustees_per_chunk) + 50;
  ADMIN_OK(admin_begin(*network));
  for (int k = 0; k < many; ++k) {
    ADMIN_OK(admin_grant_id(*network, "FS1", "SYS:DIR\\MANY.TXT", 0x7E000000u + k, 0x0001));
  }
  ADMIN_OK(admin_grant_id(*network, "FS1", "SYS:DIR\\FEW.TXT", 0x7D000001u, 0x0003));
  ADMIN_OK(admin_commit(*network));
  start_client();
  find_record record;
  ASSERT_EQ(find_first("SYS:DIR\\*.*", 0, record), 0);
  const std::vector<std::pair<int, int>> found = trustees("SYS:DIR\\MANY.TXT");
  ASSERT_EQ(found.size(), static_cast<size_t>(many));
  for (int k = 0; k < many; ++k) EXPECT_EQ(found[k].first, k & 0xFFFF) << k;
  EXPECT_EQ(trustees("SYS:DIR\\FEW.TXT"), (std::vector<std::pair<int, int>>{{0x0001, 0x0003}}));
}

// ---- the path cache itself ----------------------------------------------------------------

located_entry directory_entry(int64_t id) {
  return {1, true, id, true, "D", "D"};
}

TEST(PathCacheTest, DirectoriesInUseStayAndTheRestGo) {
  path_cache cache;
  const size_t size = path_cache::generation_size;
  cache.insert("1|SYS:KEEP", directory_entry(7));
  cache.insert("1|SYS:ONCE", directory_entry(8));
  for (size_t i = 0; i < 3 * size; ++i) {
    cache.insert("1|SYS:D" + std::to_string(i), directory_entry(100 + static_cast<int64_t>(i)));
    if (i % 100 == 0) {
      const located_entry* kept = cache.find_kept("1|SYS:KEEP");
      ASSERT_NE(kept, nullptr) << i;
      EXPECT_EQ(kept->entry, 7);
    }
  }
  EXPECT_EQ(cache.find_kept("1|SYS:ONCE"), nullptr);
  EXPECT_EQ(cache.find_kept("1|SYS:D0"), nullptr);
  const located_entry* last = cache.find_kept("1|SYS:D" + std::to_string(3 * size - 1));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->entry, static_cast<int64_t>(100 + 3 * size - 1));
  EXPECT_LE(cache.young.size() + cache.old.size(), 2 * size);

  // Files are kept among the last few paths only.
  located_entry file = directory_entry(5);
  file.directory = false;
  cache.insert("1|SYS:F.TXT", file);
  EXPECT_NE(cache.find_recent("1|SYS:F.TXT"), nullptr);
  EXPECT_EQ(cache.find_kept("1|SYS:F.TXT"), nullptr);
  for (size_t i = 0; i < path_cache::recent_size; ++i) {
    cache.insert("1|SYS:X" + std::to_string(i), file);
  }
  EXPECT_EQ(cache.find_recent("1|SYS:F.TXT"), nullptr);
}

}  // namespace
