// Transactions, read scopes and the read view held across calls, and the
// counting of commits. See storage.h.
#include <sqlite3.h>
#include <time.h>

#include <atomic>

#include "storage_internal.h"

namespace {

std::atomic<uint64_t> commit_epoch{0};

// Runs on every commit of a change on a connection of ours.
int count_commit(void* data) {
  ++static_cast<network_store*>(data)->commit_count;
  commit_epoch.fetch_add(1, std::memory_order_relaxed);
  return 0;  // the commit goes ahead
}

// The coarse monotonic clock: a snapshot's age is checked on every client
// call, and its few milliseconds of granularity do not matter for a bound
// of several.
int64_t steady_now_ns() {
  struct timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A transaction statement (BEGIN, COMMIT, ...) from the statement cache,
// run once: parsing it anew for every change would cost more than the
// commit's own work. False when it fails.
bool run_cached(network_store& store, const char* sql) {
  sqlite3_stmt* statement = store_statement(store, sql);
  if (statement == nullptr) return false;
  statement_use use(statement);
  return step(statement) == 0;
}

}  // namespace

void watch_commits(network_store& store) {
  sqlite3_commit_hook(store.db, count_commit, &store);
}

// Begins the read transaction of the view held; its data_version becomes
// the view's. False when it cannot be had.
bool begin_snapshot_reads(network_store& store) {
  store.snapshot_beginning = true;
  bool begun = run_cached(store, "BEGIN");
  // Reading data_version takes the read lock: the transaction starts here.
  const int64_t version = begun ? store_data_version(store) : -1;
  if (begun && version < 0) {
    run_cached(store, "ROLLBACK");
    begun = false;
  }
  store.snapshot_beginning = false;
  store.snapshot_open = begun;
  store.snapshot_data_version = version;
  return begun;
}

// ---- transactions -------------------------------------------------------------------

store_read_scope::store_read_scope(network_store& s) : store(s) {
  if (store.read_scope_open || sqlite3_get_autocommit(store.db) == 0) return;
  opened = run_cached(store, "BEGIN");
  store.read_scope_open = opened;
}

store_read_scope::~store_read_scope() {
  if (opened && store.read_scope_open) store_end_read(store);
}

void store_end_read(network_store& store) {
  store.snapshot_held = false;
  if (!store.read_scope_open && !store.snapshot_open) return;
  store.read_scope_open = false;
  store.snapshot_open = false;
  if (sqlite3_get_autocommit(store.db) != 0) return;
  if (run_cached(store, "COMMIT")) return;
  run_cached(store, "ROLLBACK");  // a read transaction has nothing to lose
}

store_snapshot store_hold_snapshot(network_store& store, int64_t max_age_ns) {
  store.uses_snapshots = true;
  store_snapshot result;
  const bool in_transaction = sqlite3_get_autocommit(store.db) == 0;
  if (store.snapshot_open && !in_transaction) {
    store.snapshot_open = store.snapshot_held = false;  // ended by an error
  }
  if (in_transaction && !store.snapshot_open) {
    // A transaction of the store's own (a read scope, a change): read in it.
    result.data_version = store_data_version(store);
    return result;
  }
  const int64_t now = steady_now_ns();
  const uint64_t epoch = commit_epoch.load(std::memory_order_relaxed);
  if (store.snapshot_held && epoch == store.snapshot_epoch &&
      now - store.snapshot_started < max_age_ns) {
    result.data_version = store.snapshot_data_version;
    return result;
  }
  store_end_read(store);
  result.fresh = true;
  if (!begin_snapshot_reads(store)) return result;
  store.snapshot_held = true;
  store.snapshot_started = now;
  store.snapshot_epoch = epoch;
  result.data_version = store.snapshot_data_version;
  return result;
}

uint64_t store_commit_epoch() {
  return commit_epoch.load(std::memory_order_relaxed);
}

store_transaction::store_transaction(network_store& s) : store(s) {
  if (store.read_only) {
    store.read_only_refused = true;
    return;
  }
  // A held read transaction goes on to writing when nobody wrote since it
  // began: no lock is given up and taken again. The statement writes
  // nothing; it only takes the write lock (at once or not at all, so with
  // another writer at work, or the view overtaken, the change starts
  // afresh below and waits its turn).
  static const char* const take_write_lock =
      "UPDATE workstation SET country_code = country_code WHERE 0";
  if (store.snapshot_open && sqlite3_get_autocommit(store.db) == 0) {
    store.snapshot_open = store.snapshot_held = false;
    if (run_cached(store, take_write_lock)) {
      outermost = true;
      active = true;
      store.transaction_started = steady_now_ns();
      return;
    }
    store.snapshot_open = true;  // still reading: ended below
  }
  store_end_read(store);
  outermost = sqlite3_get_autocommit(store.db) != 0;
  if (outermost) store.transaction_started = steady_now_ns();
  active = run_cached(store, outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT step");
}

store_transaction::~store_transaction() {
  if (active) rollback();
}

bool store_transaction::commit() {
  if (!active) return false;
  // Under the write lock the view is the file's latest: what data_version
  // says here is what the held view will say after the commit.
  const int64_t version = outermost && store.uses_snapshots ? store_data_version(store) : -1;
  if (!run_cached(store, outermost ? "COMMIT" : "RELEASE step")) {
    rollback();
    return false;
  }
  active = false;
  if (outermost && store.uses_snapshots && version >= 0) {
    store.snapshot_held = true;
    store.snapshot_open = false;
    store.snapshot_started = store.transaction_started;
    store.snapshot_epoch = commit_epoch.load(std::memory_order_relaxed);
    store.snapshot_data_version = version;
  }
  return true;
}

void store_transaction::rollback() {
  if (!active) return;
  active = false;
  if (outermost) {
    if (sqlite3_get_autocommit(store.db) == 0) run_cached(store, "ROLLBACK");
  } else {
    run_cached(store, "ROLLBACK TO step");
    run_cached(store, "RELEASE step");
  }
  ++store.rollback_count;
  store.dos_suffix_hints.clear();
}

int64_t store_data_version(network_store& store) {
  static const char* const sql = "PRAGMA data_version";
  sqlite3_stmt* statement = store_statement(store, sql);
  if (statement == nullptr) return -1;
  statement_use use(statement);
  if (step(statement) != 1) return -1;
  return column_int(statement, 0);
}
