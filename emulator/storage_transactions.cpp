// Transactions, read scopes and the read view held across calls, and the
// counting of commits. See storage.h.
#include <sqlite3.h>

#include <atomic>

#include "clock.h"
#include "storage_internal.h"

namespace {

std::atomic<uint64_t> commit_epoch{0};

// Runs on every commit of a change on a connection of ours.
int count_commit(void* data) {
  ++*static_cast<uint64_t*>(data);
  commit_epoch.fetch_add(1, std::memory_order_relaxed);
  return 0;  // the commit goes ahead
}

constexpr sql_text begin_sql = "BEGIN";
constexpr sql_text begin_immediate_sql = "BEGIN IMMEDIATE";
constexpr sql_text commit_sql = "COMMIT";
constexpr sql_text rollback_sql = "ROLLBACK";
constexpr sql_text savepoint_sql = "SAVEPOINT step";
constexpr sql_text release_sql = "RELEASE step";
constexpr sql_text rollback_to_sql = "ROLLBACK TO step";
// Writes nothing; it only takes the write lock (at once or not at all).
constexpr sql_text take_write_lock_sql =
    "UPDATE workstation SET country_code = country_code WHERE 0";

}  // namespace

void store_internals::watch_commits(network_store& store) {
  sqlite3_commit_hook(store.db_, count_commit, &store.commit_count_);
}

uint64_t store_commit_epoch() {
  return commit_epoch.load(std::memory_order_relaxed);
}

// ---- the store's side ------------------------------------------------------------------

bool network_store::in_sqlite_transaction() const {
  return sqlite3_get_autocommit(db_) == 0;
}

bool network_store::run_cached(const sql_text& sql) {
  // Parsing BEGIN or COMMIT anew for every change would cost more than the
  // commit's own work.
  statement_use use(store_statement(*this, sql));
  return use && use.step() == 0;
}

int64_t network_store::data_version() {
  statement_use use(store_statement(*this, "PRAGMA data_version"));
  if (!use || use.step() != 1) return -1;
  return column_int(use.statement, 0);
}

bool network_store::begin_view_reads() {
  // None while it begins, so that the statements below do not begin it again.
  view_ = view_state::none;
  if (!run_cached(begin_sql)) return false;
  // Reading data_version takes the read lock: the transaction starts here.
  const int64_t version = data_version();
  if (version < 0) {
    // A read transaction has nothing to lose; one that cannot even end is
    // ended by the next hold_view or transaction of ours.
    run_cached(rollback_sql);
    return false;
  }
  view_ = view_state::view_open;
  held_.data_version = version;
  return true;
}

void network_store::end_reads() {
  const bool reading = view_ == view_state::scope || view_ == view_state::view_open;
  view_ = view_state::none;
  if (!reading || !in_sqlite_transaction()) return;
  if (run_cached(commit_sql)) return;
  run_cached(rollback_sql);  // a read transaction has nothing to lose
}

store_snapshot network_store::hold_view(int64_t max_age_ns) {
  holds_views_ = true;
  store_snapshot result;
  const bool in_transaction = in_sqlite_transaction();
  if (view_ == view_state::view_open && !in_transaction) {
    view_ = view_state::none;  // ended by an error
  }
  if (in_transaction && view_ != view_state::view_open) {
    if (view_ == view_state::scope || transactions_open_ > 0) {
      // A transaction of the store's own (a read scope, a change): read in it.
      result.data_version = data_version();
      return result;
    }
    // A read transaction whose end failed before: it must not pin the log.
    run_cached(rollback_sql);
  }
  const int64_t now = monotonic_coarse_ns();
  const uint64_t epoch = commit_epoch.load(std::memory_order_relaxed);
  const bool held = view_ == view_state::view_open || view_ == view_state::view_pending;
  if (held && epoch == held_.epoch && now - held_.started_ns < max_age_ns) {
    result.data_version = held_.data_version;
    return result;
  }
  end_reads();
  result.fresh = true;
  if (!begin_view_reads()) return result;
  held_.started_ns = now;
  held_.epoch = epoch;
  result.data_version = held_.data_version;
  return result;
}

bool network_store::begin_outer() {
  if (outer_) return false;
  outer_ = std::make_unique<store_transaction>(*this);
  if (outer_->ok()) return true;
  outer_.reset();
  return false;
}

bool network_store::commit_outer() {
  if (!outer_) return false;
  const bool committed = outer_->commit();
  outer_.reset();
  return committed;
}

void network_store::rollback_outer() {
  outer_.reset();  // rolls back what it still holds
  dos_suffix_hints_.clear();
}

unsigned network_store::dos_suffix_hint(const std::string& key) const {
  const auto hint = dos_suffix_hints_.find(key);
  return hint == dos_suffix_hints_.end() ? 1 : hint->second;
}

void network_store::remember_dos_suffix(const std::string& key, unsigned next) {
  dos_suffix_hints_[key] = next;
}

// ---- read scopes ---------------------------------------------------------------------------

store_read_scope::store_read_scope(network_store& s) : store_(s) {
  // A view held after a change of ours is begun now and read in.
  if (store_.view_ == network_store::view_state::view_pending && !store_.in_sqlite_transaction()) {
    store_.begin_view_reads();
  }
  if (store_.view_ == network_store::view_state::scope || store_.in_sqlite_transaction()) return;
  opened_ = store_.run_cached(begin_sql);
  if (opened_) store_.view_ = network_store::view_state::scope;
}

store_read_scope::~store_read_scope() {
  if (opened_ && store_.view_ == network_store::view_state::scope) store_.end_reads();
}

// ---- transactions -----------------------------------------------------------------------------

store_transaction::store_transaction(network_store& s) : store_(s) {
  if (store_.read_only_) {
    store_.pending_error_ = "the network is read-only (" + store_.read_only_reason_ + ")";
    return;
  }
  if (store_.transactions_open_ > 0) {
    // Inside a change of ours: a savepoint, unless SQLite ended the
    // outermost transaction on an error (then nothing may go on in it).
    if (!store_.in_sqlite_transaction()) return;
    active_ = store_.run_cached(savepoint_sql);
    if (active_) ++store_.transactions_open_;
    return;
  }
  // A held read transaction goes on to writing when nobody wrote since it
  // began: no lock is given up and taken again. With another writer at
  // work, or the view overtaken, the change starts afresh below and waits
  // its turn.
  if (store_.view_ == network_store::view_state::view_open && store_.in_sqlite_transaction()) {
    store_.view_ = network_store::view_state::none;
    if (store_.run_cached(take_write_lock_sql)) {
      outermost_ = active_ = true;
      store_.undo_failed_ = false;
      store_.transaction_started_ns_ = monotonic_coarse_ns();
      ++store_.transactions_open_;
      return;
    }
    store_.view_ = network_store::view_state::view_open;  // still reading: ended below
  }
  store_.end_reads();
  // What is still open now is a transaction whose rollback failed: end it
  // first, or refuse.
  if (store_.in_sqlite_transaction() && !store_.run_cached(rollback_sql)) return;
  outermost_ = true;
  store_.undo_failed_ = false;
  store_.transaction_started_ns_ = monotonic_coarse_ns();
  active_ = store_.run_cached(begin_immediate_sql);
  if (active_) ++store_.transactions_open_;
}

store_transaction::~store_transaction() {
  if (active_) rollback();
}

bool store_transaction::commit() {
  if (!active_) return false;
  if (!outermost_) {
    if (!store_.run_cached(release_sql)) {
      rollback();
      return false;
    }
    active_ = false;
    --store_.transactions_open_;
    return true;
  }
  if (store_.undo_failed_) {
    store_.pending_error_ = "a failed change could not be undone, so nothing of it was saved";
    rollback();
    return false;
  }
  // Under the write lock the view is the file's latest: what data_version
  // says here is what the held view will say after the commit.
  const int64_t version = store_.holds_views_ ? store_.data_version() : -1;
  if (!store_.run_cached(commit_sql)) {
    // The commit's own error, before the rollback's replaces it.
    store_.pending_error_ = one_line(sqlite3_errmsg(store_.db_));
    rollback();
    return false;
  }
  active_ = false;
  --store_.transactions_open_;
  if (store_.holds_views_ && version >= 0) {
    store_.view_ = network_store::view_state::view_pending;
    store_.held_ = {store_.transaction_started_ns_, commit_epoch.load(std::memory_order_relaxed),
                    version};
  }
  return true;
}

void store_transaction::rollback() {
  if (!active_) return;
  active_ = false;
  --store_.transactions_open_;
  if (outermost_) {
    // A rollback that fails leaves the transaction open: the next
    // transaction ends it before it begins (see above).
    if (store_.in_sqlite_transaction()) store_.run_cached(rollback_sql);
  } else if (store_.in_sqlite_transaction()) {
    // Undone and then taken off the stack of savepoints. If either fails,
    // what the savepoint did may still be in the outermost transaction,
    // which must then not commit.
    if (!store_.run_cached(rollback_to_sql) || !store_.run_cached(release_sql)) {
      store_.undo_failed_ = true;
    }
  }
  store_.dos_suffix_hints_.clear();
}
