// The store of an emulated network: one SQLite file holding the workstation,
// the servers, their volumes, directory entries and trustees, the NDS tree,
// the binderies and the fault table. This module owns the schema, opening
// and creating the file, the pragmas, the statement cache and transactions;
// the admin API (admin.h) and the client operations (client.h) sit on it.
//
// A file that is missing, not ours, of another schema version or damaged is
// never created, changed or replaced here: opening it fails with one line
// saying what is wrong. Text is held as the code page 437 bytes it arrives
// in (TEXT columns holding those bytes; case is ignored for ASCII letters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// Written into every network file; a file with another value is foreign.
constexpr int32_t network_application_id = 0x4E575349;  // "NWSI"
constexpr int network_schema_version = 1;

// The network file in use: NWSIM_NETWORK when set and not empty, otherwise
// $HOME/.nwsim/network.db (".nwsim/network.db" when HOME is unset).
std::string default_network_path();

// Why a file could not be opened as a network. log_lost: its log (the -wal
// file) was removed or replaced while another program had it open, so what
// the file holds cannot be read safely until that program has ended.
// read_only: it cannot be written and was to be opened for changes.
enum class store_open_error {
  none,
  missing,
  foreign,
  other_version,
  corrupt,
  io,
  log_lost,
  read_only
};

// What the opener will do with the network.
enum class store_access {
  change,  // read and change it: a network that cannot be written is refused
  read,    // only read it: a network that cannot be written is opened for reading
};

// One open network. Not copyable; owned through network_handle.
struct network_store {
  sqlite3* db = nullptr;
  std::string path;          // the file open now
  std::string install_path;  // a new network: where install_network puts it
  bool replace_existing = false;
  // Opened for reading because the file (or its folder) cannot be written;
  // why, as the system says it. Every transaction is refused.
  bool read_only = false;
  std::string read_only_reason;
  bool read_only_refused = false;  // a transaction was refused: store_error says why
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  bool read_scope_open = false;  // a store_read_scope's transaction is open
  // The view of the file held across calls (store_hold_snapshot): as of
  // snapshot_started (steady clock, nanoseconds), when the process's commit
  // epoch stood at snapshot_epoch and the file's data_version at
  // snapshot_data_version. A read transaction holds it (snapshot_open), or,
  // right after a change of this connection's own, none does yet and the
  // next statement begins one.
  bool uses_snapshots = false;
  bool snapshot_held = false;
  bool snapshot_open = false;
  bool snapshot_beginning = false;
  int64_t snapshot_started = 0;
  uint64_t snapshot_epoch = 0;
  int64_t snapshot_data_version = -1;
  int64_t transaction_started = 0;  // when the outermost store_transaction began
  // Transactions of this connection that committed a change, so caches of
  // this connection's data can tell its own changes (which do not move
  // data_version) from none.
  uint64_t commit_count = 0;
  // The log (the -wal file) as opened to start its writing to the disk
  // early, and its size in pages when that was last started.
  int log_descriptor = -1;
  int log_pages_started = 0;
  // Bumped whenever a transaction of this connection rolls back, so caches
  // built from data of this connection know to forget it.
  uint64_t rollback_count = 0;
  // Lowest ~N worth trying per directory and DOS name candidate. Entries are
  // never removed, so a number once taken stays taken; a rollback forgets.
  std::unordered_map<std::string, unsigned> dos_suffix_hints;

  network_store() = default;
  network_store(const network_store&) = delete;
  network_store& operator=(const network_store&) = delete;
  ~network_store();
};

struct network_store_deleter {
  void operator()(network_store* store) const;
};
using network_handle = std::unique_ptr<network_store, network_store_deleter>;

// Opens the existing network at path for reading and changing (WAL, normal
// synchronisation, foreign keys, a busy timeout of several seconds). Returns
// null with the reason in kind and one line in error when the file is
// missing, not a network, of another schema version or damaged; the file is
// then left exactly as it was.
//
// A network that cannot be written (a read-only file system, an immutable
// file, a file or folder without write permission) is refused as read_only
// for store_access::change. For store_access::read it is opened for
// reading: read_only is set and every store_transaction is refused. Where
// nothing can change the file (a read-only file system, an immutable file)
// and no log waits beside it, it is read as it stands, without locks or
// side files; otherwise SQLite's read-only access reads the log too, which
// needs the shared index beside it (found, or made in the folder).
//
// The damage check reads the whole file once but not every row: the small
// tables get SQLite's quick_check, the volume-sized ones (entries and
// trustees) a walk over every page of their b-trees that checks each page's
// structure. That finds overwritten, missing and cut-off pages in time
// linear in the file's size at the cost of reading it; damage confined to
// the inside of one row is found when that row is read, and the call that
// reads it fails as the store failing (never with wrong data).
network_handle open_network(std::string_view path, std::string& error,
                            store_open_error* kind = nullptr,
                            store_access access = store_access::change);

// Builds a new, empty network (schema, the one workstation record) in a
// temporary file beside path; nothing at path changes until install_network.
// Without replace an existing file at path is refused. Dropping the handle
// without installing deletes the temporary file.
network_handle create_network(std::string_view path, bool replace, std::string& error);

// For a network made by create_network: closes it and moves it to its path
// (replacing an older network there when replace was given). The handle is
// null afterwards, also on failure. For an opened network it just closes.
bool install_network(network_handle& store, std::string& error);

// ---- statements --------------------------------------------------------------

// The prepared statement for sql, prepared on first use and kept for the
// life of the store. sql must be a string with static storage: the cache is
// keyed by its address. Null when the statement cannot be prepared (the
// store's last error says why).
sqlite3_stmt* store_statement(network_store& store, const char* sql);

// Holds a cached statement for one use: resets it and clears its bindings
// when it goes out of scope, so a statement is never left mid-step.
struct statement_use {
  sqlite3_stmt* statement;
  explicit statement_use(sqlite3_stmt* s) : statement(s) {}
  statement_use(const statement_use&) = delete;
  statement_use& operator=(const statement_use&) = delete;
  ~statement_use();
  explicit operator bool() const { return statement != nullptr; }
};

// Binding helpers (parameters count from 1). Text is bound as the bytes given.
void bind_int(sqlite3_stmt* statement, int index, int64_t value);
void bind_text(sqlite3_stmt* statement, int index, std::string_view value);
void bind_null(sqlite3_stmt* statement, int index);
// Column readers; a NULL column reads as 0 / empty.
int64_t column_int(sqlite3_stmt* statement, int index);
std::string column_text(sqlite3_stmt* statement, int index);
bool column_is_null(sqlite3_stmt* statement, int index);

// Steps once: 1 for a row, 0 when done, -1 on an error.
int step(sqlite3_stmt* statement);

// Runs one SQL text without results (schema, pragmas). False on an error.
bool store_exec(network_store& store, const char* sql);

// The store's last error as one line.
std::string store_error(network_store& store);

// ---- transactions -------------------------------------------------------------

// Counts the transactions that changed a network on any connection of this
// process. A cache of one connection that sees it move knows that another
// connection of the process (a test's admin handle, say) may have changed
// the file, without waiting for its snapshot to age.
uint64_t store_commit_epoch();

// One changing operation. Outside any transaction it begins an immediate one
// (so the busy timeout applies to taking the write lock) and commit() makes
// it durable; inside one it is a savepoint, so a failed operation undoes only
// itself. Without commit() everything it did is rolled back.
struct store_transaction {
  network_store& store;
  bool active = false;
  bool outermost = false;

  explicit store_transaction(network_store& s);
  store_transaction(const store_transaction&) = delete;
  store_transaction& operator=(const store_transaction&) = delete;
  ~store_transaction();
  // False when the transaction could not begin (for example the lock could
  // not be had within the busy timeout, or the network is read-only).
  bool ok() const { return active; }
  bool commit();
  void rollback();
};

// Groups the reads of one operation into one read transaction: each
// statement outside a transaction takes and drops the WAL read lock, which
// costs more than the statement itself. Does nothing inside a transaction.
// A store_transaction begun inside the scope ends the scope's reading first
// (reads done so far may then be a little old; entries are never removed,
// so what they found still exists).
struct store_read_scope {
  network_store& store;
  bool opened = false;

  explicit store_read_scope(network_store& s);
  store_read_scope(const store_read_scope&) = delete;
  store_read_scope& operator=(const store_read_scope&) = delete;
  ~store_read_scope();
};

// Ends an open read scope's or snapshot's transaction at once (before
// writing).
void store_end_read(network_store& store);

// The reads of many consecutive calls as one read transaction: taking and
// dropping the WAL read lock costs more than a typical lookup. The view
// held is kept while it is younger than max_age_ns and no connection of
// this process has committed since it began (store_commit_epoch);
// otherwise it is ended and a new one begun, with the file's data_version
// read in it. So other programs' changes are seen by the first call made
// max_age_ns after they committed, and changes through other connections of
// the process at once. A store_transaction ends the view before it writes;
// when it commits, the file as it left it is the view held (begun at the
// transaction's start, with the data_version read inside it), and the
// first statement after it begins the read transaction. fresh: a new view
// began; data_version is the held view's (the caller checks it against its
// caches). Inside a transaction of its own the view is that transaction.
// When no read transaction can be had, reads run as their own
// transactions and data_version is -1.
struct store_snapshot {
  bool fresh = false;
  int64_t data_version = -1;
};
store_snapshot store_hold_snapshot(network_store& store, int64_t max_age_ns);

// PRAGMA data_version of the connection: changes when another connection
// commits, so a cache can tell that the file changed under it.
int64_t store_data_version(network_store& store);
