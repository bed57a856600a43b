// The store of an emulated network: one SQLite file holding the workstation,
// the servers, their volumes, directory entries and trustees, the NDS tree,
// the binderies and the fault table. This piece owns opening and creating
// the file, the damage check, the pragmas, the statement cache, transactions
// and the read views; the admin face (admin.h) and the client operations
// (client.h) sit on it.
//
// Contract: a network_store is owned by one network_handle and used by one
// thread (the programs are single-threaded; a second handle on the same file
// is a second connection, as another program's would be). A file that is
// missing, not ours, of another schema version or damaged is never created,
// changed or replaced here: opening it fails with one line saying what is
// wrong. Failures of SQLite are reported, never thrown: a statement that
// cannot be prepared is null, a step that fails (or whose bindings failed)
// gives -1, a transaction that cannot begin is not ok(), and store_error
// says why in one line. Text is held as the code page 437 bytes it arrives
// in (TEXT columns holding those bytes; case is ignored for ASCII letters).
#pragma once

#include <cstddef>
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

// An SQL text fixed at compile time, with its hash: the statement cache is
// keyed by the text itself, so two equal texts share one statement. Only a
// constant expression makes one, so its text has static storage and a key
// that views it cannot outlive it.
class sql_text {
 public:
  consteval sql_text(const char* text) : text_(text), hash_(hash_of(text_)) {}
  std::string_view text() const { return text_; }
  size_t hash() const { return hash_; }
  // FNV-1a, the same at compile time and at run time.
  static constexpr size_t hash_of(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<size_t>(hash);
  }

 private:
  std::string_view text_;
  size_t hash_;
};

// What a read view held across calls reports (network_store::hold_view).
// fresh: a new view began; data_version is the held view's PRAGMA
// data_version (the caller checks it against its caches), -1 when no read
// transaction could be had.
struct store_snapshot {
  bool fresh = false;
  int64_t data_version = -1;
};

class store_transaction;
class network_store;

struct network_store_deleter {
  void operator()(network_store* store) const;
};
using network_handle = std::unique_ptr<network_store, network_store_deleter>;

// One open network. Not copyable; owned through network_handle.
class network_store {
 public:
  network_store(const network_store&) = delete;
  network_store& operator=(const network_store&) = delete;
  ~network_store();

  // The file open now (a new network: its temporary file until installed).
  const std::string& path() const { return path_; }
  // Opened for reading only, because the file or its folder cannot be
  // written: every transaction is refused.
  bool read_only() const { return read_only_; }

  // Transactions of this connection that committed a change, so caches of
  // this connection's data can tell its own changes (which do not move
  // data_version) from none.
  uint64_t commit_count() const { return commit_count_; }
  // PRAGMA data_version of the connection: changes when another connection
  // commits, so a cache can tell that the file changed under it. -1 when it
  // cannot be read.
  int64_t data_version();

  // ---- the read view held across calls --------------------------------------
  //
  // The reads of many consecutive calls as one read transaction: taking and
  // dropping the WAL read lock costs more than a typical lookup. The view
  // held is kept while it is younger than max_age_ns (common/clock.h's
  // monotonic clock) and no connection of this process has committed since
  // it began (store_commit_epoch); otherwise it is ended and a new one
  // begun. So other programs' changes are seen by the first call made
  // max_age_ns after they committed, and changes through other connections
  // of the process at once. A store_transaction ends the view before it
  // writes; when it commits, the file as it left it is the view held, and
  // the first statement after it begins its read transaction. Inside a
  // transaction of the store's own the view is that transaction.
  store_snapshot hold_view(int64_t max_age_ns);
  // Ends the held view's (or a read scope's) read transaction at once: while
  // the store holds none, it keeps no other program from folding the log
  // into the file. The next hold_view begins a new view.
  void end_reads();

  // ---- one transaction over many calls (the admin face's admin_begin) --------
  //
  // An outermost store_transaction that the store keeps until commit_outer
  // or rollback_outer; the changes made meanwhile are savepoints inside it.
  // begin_outer is false when one is open already or it cannot begin.
  bool begin_outer();
  bool outer_open() const { return outer_ != nullptr; }
  bool commit_outer();  // false (and everything rolled back) when it fails
  void rollback_outer();

  // ---- DOS names ---------------------------------------------------------------
  //
  // Lowest ~N worth trying per directory and DOS name candidate (dos_names.h).
  // Entries are never removed, so a number once taken stays taken; every
  // rollback forgets them all.
  unsigned dos_suffix_hint(const std::string& key) const;
  void remember_dos_suffix(const std::string& key, unsigned next);

  // ---- what the last statement did ---------------------------------------------
  int64_t last_insert_id() const;
  int changes() const;
  // The last failure was a constraint (a unique key, say).
  bool constraint_failed() const;

 private:
  friend class store_transaction;
  friend class store_read_scope;
  friend struct store_internals;  // opening, creating and installing (storage_internal.h)
  friend sqlite3_stmt* store_statement(network_store& store, const sql_text& sql);
  friend bool store_exec(network_store& store, const char* sql);
  friend std::string store_error(network_store& store);

  network_store() = default;

  // Which read transaction of the store's own is open, if any. A change in
  // progress is none of these: it is counted in transactions_open_.
  enum class view_state {
    none,          // no read transaction of ours
    scope,         // a store_read_scope's read transaction
    view_open,     // the view held across calls, its read transaction open
    view_pending,  // the view held after a change of ours: begun by the next statement
  };

  // A cached transaction statement (BEGIN, COMMIT, ...), run once.
  bool run_cached(const sql_text& sql);
  // Begins the held view's read transaction; its data_version becomes the
  // view's. The state is view_open on success, none otherwise.
  bool begin_view_reads();
  bool in_sqlite_transaction() const;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string install_path_;  // a new network: where install_network puts it
  bool replace_existing_ = false;
  bool read_only_ = false;
  std::string read_only_reason_;  // why, as the system says it
  // A failure whose text store_error gives next (and then forgets): a
  // refused transaction, or what a failed commit said before its rollback.
  std::string pending_error_;

  struct sql_hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return sql_text::hash_of(text); }
    size_t operator()(const sql_text& sql) const { return sql.hash(); }
  };
  // Equal texts: the same text seen from where it stands (the call site
  // that put it in the cache), else compared byte by byte.
  struct sql_equal {
    using is_transparent = void;
    static bool same(std::string_view a, std::string_view b) {
      return (a.data() == b.data() && a.size() == b.size()) || a == b;
    }
    bool operator()(std::string_view a, std::string_view b) const { return same(a, b); }
    bool operator()(const sql_text& a, std::string_view b) const { return same(a.text(), b); }
    bool operator()(std::string_view a, const sql_text& b) const { return same(a, b.text()); }
  };
  // Keyed by the texts of sql_text values (static storage, see above).
  std::unordered_map<std::string_view, sqlite3_stmt*, sql_hash, sql_equal> statements_;

  view_state view_ = view_state::none;
  // Set by the first hold_view: from then on a commit leaves its result as
  // the view held (a store that never holds views reads in transactions).
  bool holds_views_ = false;
  struct held_view {
    int64_t started_ns = 0;  // monotonic clock
    uint64_t epoch = 0;      // store_commit_epoch when it began
    int64_t data_version = -1;
  } held_;

  // store_transactions active on this connection, outermost first.
  int transactions_open_ = 0;
  int64_t transaction_started_ns_ = 0;  // when the outermost one began
  // A savepoint could not be undone: the outermost transaction must not
  // commit what it holds.
  bool undo_failed_ = false;
  std::unique_ptr<store_transaction> outer_;

  uint64_t commit_count_ = 0;
  std::unordered_map<std::string, unsigned> dos_suffix_hints_;

  // The log's early writeback (storage.cpp): the log as opened to start its
  // writing to the disk, and its size in pages when that was last started.
  int log_descriptor_ = -1;
  int log_pages_started_ = 0;
};

// Opens the existing network at path for reading and changing (WAL, normal
// synchronisation, foreign keys, a busy timeout of several seconds). Returns
// null with the reason in kind and one line in error when the file is
// missing, not a network, of another schema version or damaged; the file is
// then left exactly as it was.
//
// A network that cannot be written (a read-only file system, an immutable
// file, a file or folder without write permission) is refused as read_only
// for store_access::change. For store_access::read it is opened for
// reading: read_only() is true and every store_transaction is refused. Where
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
// life of the store. Null when the statement cannot be prepared (the
// store's error says why). A view held after a change of the store's own
// begins its read transaction here.
sqlite3_stmt* store_statement(network_store& store, const sql_text& sql);

// Holds a cached statement for one use: its bindings, its steps, and its
// reset (with the bindings cleared) when it goes out of scope, so a
// statement is never left mid-step. A binding that fails makes step() fail
// without running the statement: nothing runs with a parameter left unset.
class statement_use {
 public:
  explicit statement_use(sqlite3_stmt* s) : statement(s) {}
  statement_use(const statement_use&) = delete;
  statement_use& operator=(const statement_use&) = delete;
  ~statement_use();
  explicit operator bool() const { return statement != nullptr; }

  // Parameters count from 1. Text is bound as the bytes given (copied).
  void bind_int(int index, int64_t value);
  void bind_text(int index, std::string_view value);
  void bind_null(int index);
  // Steps once: 1 for a row, 0 when done, -1 on an error or a failed binding.
  int step();

  sqlite3_stmt* const statement;

 private:
  bool bound_ = true;
};

// Column readers; a NULL column reads as 0 / empty.
int64_t column_int(sqlite3_stmt* statement, int index);
std::string column_text(sqlite3_stmt* statement, int index);
bool column_is_null(sqlite3_stmt* statement, int index);

// Runs one SQL text without results (schema, pragmas). False on an error.
bool store_exec(network_store& store, const char* sql);

// The store's last error as one line.
std::string store_error(network_store& store);

// ---- transactions -------------------------------------------------------------

// Counts the transactions that changed a network on any connection of this
// process. A cache of one connection that sees it move knows that another
// connection of the process (a test's admin handle, say) may have changed
// the file, without waiting for its view to age.
uint64_t store_commit_epoch();

// One changing operation, the one transaction type of the client and the
// admin face. Outside any transaction it begins an immediate one (so the
// busy timeout applies to taking the write lock) and commit() makes it
// durable; inside one it is a savepoint, so a failed operation undoes only
// itself. Without commit() everything it did is rolled back. A savepoint
// that cannot be undone keeps the outermost transaction from committing.
class store_transaction {
 public:
  explicit store_transaction(network_store& s);
  store_transaction(const store_transaction&) = delete;
  store_transaction& operator=(const store_transaction&) = delete;
  ~store_transaction();
  // False when the transaction could not begin (for example the lock could
  // not be had within the busy timeout, or the network is read-only).
  bool ok() const { return active_; }
  bool commit();
  void rollback();

 private:
  network_store& store_;
  bool active_ = false;
  bool outermost_ = false;
};

// Groups the reads of one operation into one read transaction: each
// statement outside a transaction takes and drops the WAL read lock, which
// costs more than the statement itself. Does nothing inside a transaction.
// A store_transaction begun inside the scope ends the scope's reading first
// (reads done so far may then be a little old; entries are never removed,
// so what they found still exists).
class store_read_scope {
 public:
  explicit store_read_scope(network_store& s);
  store_read_scope(const store_read_scope&) = delete;
  store_read_scope& operator=(const store_read_scope&) = delete;
  ~store_read_scope();

 private:
  network_store& store_;
  bool opened_ = false;
};
