// The statement cache, bindings and steps, and the store's errors. See
// storage.h.
#include <sqlite3.h>

#include "storage_internal.h"
#include "storage_vfs.h"

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// SQLite will not close a connection cleanly while prepared statements remain on it. Clearing the
// map also keeps a later lookup from returning a finalized pointer.
void store_internals::finalize_statements(network_store& store) {
  for (auto& [sql, statement] : store.statements_) sqlite3_finalize(statement);
  store.statements_.clear();
}

sqlite3_stmt* store_statement(network_store& store, const sql_text& sql) {
  // The view held after a change of the store's own gets its read
  // transaction at the first statement that needs one.
  if (store.view_ == network_store::view_state::view_pending && !store.in_sqlite_transaction()) {
    // The result is not checked: if the view cannot begin, its state becomes none and the
    // statement simply reads in a transaction of its own.
    store.begin_view_reads();
  }
  auto found = store.statements_.find(sql);
  if (found != store.statements_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  const std::string_view text = sql.text();
  if (sqlite3_prepare_v3(store.db_, text.data(), static_cast<int>(text.size()),
                         SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  // Only successes are cached, so a text that failed to prepare is tried again on its next use.
  store.statements_.emplace(text, statement);
  return statement;
}

statement_use::~statement_use() {
  if (statement != nullptr) {
    sqlite3_reset(statement);  // its code repeats the last step's, already seen
    // A reset alone keeps the bindings, and the next user of this cached statement would inherit
    // them.
    sqlite3_clear_bindings(statement);
  }
}

void statement_use::bind_int(int index, int64_t value) {
  if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK) bound_ = false;
}

void statement_use::bind_text(int index, std::string_view value) {
  // SQLite binds a null data pointer, as a default-constructed view has, as NULL rather than as
  // empty text.
  if (sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    bound_ = false;
  }
}

void statement_use::bind_null(int index) {
  if (sqlite3_bind_null(statement, index) != SQLITE_OK) bound_ = false;
}

int statement_use::step() {
  if (!bound_) return -1;
  const int code = sqlite3_step(statement);
  if (code == SQLITE_ROW) return 1;
  if (code == SQLITE_DONE) return 0;
  return -1;
}

int64_t column_int(sqlite3_stmt* statement, int index) {
  return sqlite3_column_int64(statement, index);
}

std::string column_text(sqlite3_stmt* statement, int index) {
  const auto* text = sqlite3_column_text(statement, index);
  if (text == nullptr) return {};
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length. Using it keeps embedded zero bytes.
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(statement, index)));
}

bool column_is_null(sqlite3_stmt* statement, int index) {
  return sqlite3_column_type(statement, index) == SQLITE_NULL;
}

bool store_exec(network_store& store, const char* sql) {
  return sqlite3_exec(store.db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string store_error(network_store& store) {
  if (store.db_ == nullptr) return "out of memory";
  // Checked first and on every call, so a lost log hides any other error from then on.
  if (network_log_lost(store.db_)) {
    store.pending_error_.clear();
    return "its log file " + store.path_ +
           "-wal was removed or replaced while the network was open; nothing more is written";
  }
  if (!store.pending_error_.empty()) {
    std::string error = std::move(store.pending_error_);
    // A moved-from string has no guaranteed content, so the clear is what makes the message appear
    // only once.
    store.pending_error_.clear();
    return error;
  }
  return one_line(sqlite3_errmsg(store.db_));
}

int64_t network_store::last_insert_id() const {
  return sqlite3_last_insert_rowid(db_);
}

int network_store::changes() const {
  return sqlite3_changes(db_);
}

bool network_store::constraint_failed() const {
  // The low byte is the primary code, whichever extended code is reported:
  // SQLITE_CONSTRAINT_UNIQUE is 2067 (0x813), which masks to 0x13, or 19, SQLITE_CONSTRAINT.
  return (sqlite3_errcode(db_) & 0xFF) == SQLITE_CONSTRAINT;
}
