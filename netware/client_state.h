// The client's process state behind client.h: the network opened by
// nw_init_client, the fault cache, the one NDS context, the directory
// handles and the caches that let a walk over a large volume make most
// calls without asking the file. Directory handles and the context live in
// the process only; the primary connection lives in the network.
//
// Reads see the network through one read snapshot held across calls
// (network_store::hold_view), renewed when it is older than snapshot_age_ns or
// another connection of the process committed, and ended before any change
// of the client's own. The caches hold what was read in snapshots of one
// data_version of the file: a new data_version (another program changed
// the file) empties them all; a change of the client's own empties those
// parts that such a change can make wrong (entries' information, trustees,
// the primary connection), keeping what it cannot (paths, volumes,
// servers, objects and their IDs). Every cache is bounded, whatever the
// size of the volume.
//
// Private to the client's implementation (its headers reach no program).
// The one instance is owned by the process and used from its one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client.h"
#include "faults.h"
#include "model.h"
#include "storage.h"
#include "volume_paths.h"

// How old a snapshot may grow before a call renews it: the longest time
// after which another program's committed change is seen.
constexpr int64_t snapshot_age_ns = 10'000'000;  // 10 ms

struct directory_handle_slot {
  bool used = false;
  int64_t server = 0;
  int64_t entry = 0;
  std::string path;  // normalized VOLUME:DIR of the directory
};

// An entry a path led to. Only what never changes is kept: IDs, the
// directory bit and the names (entries are never renamed or removed);
// owner, rights masks and the rest are read from the entry chunks or the
// file.
struct located_entry {
  int64_t volume = 0;
  bool long_names = false;  // the volume has the LONG name space
  int64_t entry = 0;
  bool directory = false;
  std::string dos_name;   // "" for a volume's root
  std::string long_name;  // "" for a volume's root
};

// Paths found. The last few paths of any kind are kept in a ring, checked
// first: a walk asks about the same item's path a few calls in a row.
// Directories are kept beyond that in two generations: a lookup in the old
// one moves the path to the young one, and a full young generation becomes
// the old one (the old one is dropped), so directories in use stay and at
// most twice generation_size are held. Paths not found are not kept, so
// entries made later are seen at once.
struct path_cache {
  static constexpr size_t recent_size = 8;
  static constexpr size_t generation_size = 4096;
  struct recent_path {
    std::string key;
    located_entry entry;
  };
  // Looked up by the key's text, without making a string of it.
  struct key_hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  using kept_paths = std::unordered_map<std::string, located_entry, key_hash, std::equal_to<>>;

  std::array<recent_path, recent_size> recent;
  size_t next_recent = 0;
  kept_paths young;
  kept_paths old;

  // The entry of key among the recent paths, or among the kept
  // directories; null when neither has it. Valid until the next insert.
  const located_entry* find_recent(std::string_view key) const;
  const located_entry* find_kept(std::string_view key);
  const located_entry* insert(std::string_view key, const located_entry& entry);
  void clear();
};

// A trustee of a chunk row.
struct chunk_trustee {
  uint32_t ordinal = 0;
  uint32_t object = 0;
  uint16_t rights = 0;
};

struct chunk_row {
  entry_record entry;
  bool trustees_known = true;  // false once a change of the client's own made them old
  uint32_t chunk = 0;          // the chunk holding the row
  uint32_t first_trustee = 0;  // into the chunk's trustees
  uint32_t trustee_count = 0;
};

// A run of one directory's children as one query read them, in creation
// order, with their trustees: every child with an ID in (after, upto].
struct entry_chunk {
  bool live = false;
  int64_t directory = 0;
  int64_t after = 0;
  int64_t upto = 0;             // INT64_MAX: no child after the last row
  bool trustees_known = false;  // false when there were too many to keep
  std::vector<chunk_row> rows;
  std::vector<chunk_trustee> trustees;
  uint64_t used = 0;  // when it was last used, for choosing one to reuse
};

// The chunks a walk works on, and their rows by entry ID and by directory
// and DOS name. Directory searches, entry information and trustee scans of
// entries found by a search are served from here.
struct entry_chunks {
  static constexpr size_t chunk_count = 32;
  static constexpr size_t rows_per_chunk = 128;
  static constexpr size_t trustees_per_chunk = 4096;

  struct row_ref {
    uint32_t chunk = 0;
    uint32_t row = 0;
  };
  struct child_key {
    int64_t directory = 0;
    std::string dos_name;
    bool operator==(const child_key& other) const = default;
  };
  struct child_key_hash {
    size_t operator()(const child_key& key) const;
  };

  std::array<entry_chunk, chunk_count> chunks;
  uint64_t clock = 0;
  std::unordered_map<int64_t, row_ref> by_id;
  std::unordered_map<child_key, row_ref, child_key_hash> by_name;

  void clear();
};

// An object as an ID names it on one server.
struct cached_object {
  lookup found = lookup::missing;
  object_record object;
};

// A name looked up to an ID on one server.
struct cached_id {
  lookup found = lookup::missing;
  uint32_t value = 0;
};

struct client_cache {
  int64_t data_version = -1;  // of the file the caches were filled from
  uint64_t commit_count = 0;  // the store's commits the caches have taken in

  // Parts no change of the client's own can make wrong.
  std::unordered_map<uint16_t, server_record> servers;                    // by connection
  std::unordered_map<std::string, std::optional<volume_record>> volumes;  // "server|VOLUME"
  path_cache paths;                                              // "server|VOLUME:DIR\NAME"
  std::unordered_map<uint64_t, cached_object> objects;           // server << 32 | ID
  std::unordered_map<std::string, cached_id> ids;                // by kind, server and name
  std::unordered_map<std::string, std::string> canonical_names;  // under name_context

  // Parts the client's own changes change: brought up to each change (see
  // the cached_* functions below); a commit they were not told of (a fault
  // used up) empties them.
  std::optional<uint16_t> primary;
  entry_chunks chunks;

  void clear_changing();
  void clear();
};

struct client_process_state {
  network_handle store;
  // A network opened for reading only keeps the primary connection set by
  // the run here, not in the file; unset while the run set none.
  std::optional<uint16_t> own_primary;
  std::string problem;  // why the last nw_init_client failed (nw_client_problem)
  fault_cache faults;
  client_cache cache;
  bool context_open = false;
  std::string name_context;
  std::array<directory_handle_slot, 256> handles;  // slot 0 is never used
  std::string path_key;                            // the last located path's cache key, reused
};

// The one instance; defined in client.cpp.
extern client_process_state client_state_instance;
inline client_process_state& client_state() {
  return client_state_instance;
}

// The open network, or null before a successful nw_init_client.
network_store* client_store();

// Opened at the start of every client operation: holds (or renews) the
// read snapshot and checks the caches against it; nothing without a
// network.
struct client_reads {
  client_reads();
  ~client_reads();
  client_reads(const client_reads&) = delete;
  client_reads& operator=(const client_reads&) = delete;
};

// NWDSCanonicalizeName's work under the context's name context, through
// the cache (no fault check).
nw_code canonical_name(std::string_view name, std::string& canonical);

// Whether any fault might apply to a call: false when the fault table is
// known to be empty, so callers skip building a fault's path.
bool faults_armed();

// The fault code for a call, 0 when none applies (or no network is open).
nw_code client_fault(const fault_call& call);

// The fault check every client operation makes before its work: the code of
// the fault that applies to the call (its operation, server and ID), 0 when
// none does. One test while no fault is armed.
inline nw_code check_fault(std::string_view operation, int64_t server = 0,
                           std::optional<uint32_t> id = std::nullopt) {
  if (!faults_armed()) return nw_success;
  return client_fault({operation, server, {}, id});
}
// The same for a call with a path: path_of (a callable giving the call's
// path, VOLUME:DIR\NAME) is called only when a fault may apply, so the path
// is built only then.
template <typename PathOf>
nw_code check_path_fault(std::string_view operation, int64_t server, PathOf&& path_of,
                         std::optional<uint32_t> id = std::nullopt) {
  if (!faults_armed()) return nw_success;
  const std::string path(path_of());
  return client_fault({operation, server, path, id});
}

// Runs one change of the client (returning its code) as one transaction:
// 0 once committed; the change's code, or nw_store_failure, with nothing
// of it kept.
template <typename Change>
nw_code in_client_transaction(Change&& change) {
  store_transaction transaction(*client_store());
  if (!transaction.ok()) return nw_store_failure;
  const nw_code code = change();
  if (code != nw_success) return code;
  return transaction.commit() ? nw_success : nw_store_failure;
}

// Counts a call of a changing operation (and logs it, see
// nw_change_requests); called first thing by each of them.
void note_change_request(const char* operation);

// The attached server of a connection: 0, nw_invalid_connection when the
// connection is not attached, nw_client_not_loaded without a network. The
// record stays valid until the operation ends.
nw_code connection_server(nw_connection connection, const server_record*& server);

// The server of the primary connection: 0, nw_no_primary_connection.
nw_code primary_server(const server_record*& server);

// An entry named by a directory handle and a path on a server (handle 0:
// path is a full VOLUME:PATH; otherwise relative to the handle's directory,
// or full when it holds a colon), with the checks of client.h. found points
// into the cache until the next locate_path. The path's normalized form
// stays in client_state().path_key (as "server|VOLUME:DIR\NAME") also when
// the entry does not exist, as long as the path itself is sound.
nw_code locate_path(const server_record& server, nw_directory_handle handle, std::string_view path,
                    const located_entry*& found);
// The volume of the path the last locate_path was given: missing when the
// path was unsound or the server has no such volume.
lookup located_volume(const server_record& server, const volume_record*& volume);
// The normalized full path (VOLUME:DIR\NAME) of the last successful
// locate_path.
std::string_view located_path_text();
// The full path text only (no lookup), for a fault check before locating.
std::string full_path_of(nw_directory_handle handle, std::string_view path);

// The slot of a directory handle allocated on the server, or null.
const directory_handle_slot* handle_slot(const server_record& server, nw_directory_handle handle);

// Whether an ID names an object on the server (the supervisor everywhere,
// [Public] on NDS servers).
lookup object_id_exists(const server_record& server, uint32_t id);

// The object an ID names on the server, through the cache. object stays
// valid until the operation ends.
lookup cached_object_by_id(const server_record& server, uint32_t id, const object_record*& object);

// ---- a change of the client's own, just committed -------------------------------

// Each brings the caches up to the change and takes its commit in.
void cached_trustees_changed(int64_t entry);
void cached_entry_info_changed(int64_t entry, uint32_t owner, uint16_t irm);
void cached_directory_grew(int64_t directory);
void cached_primary_changed(uint16_t connection);

// ---- entry chunks (client_chunks.cpp) -------------------------------------------

// The row of an entry by ID, or null when no chunk holds it.
const chunk_row* chunk_row_by_id(int64_t entry);
// The row of a directory's child by DOS name (upper case), or null.
const chunk_row* chunk_row_by_name(int64_t directory, std::string_view dos_name);
// The trustees of a row, or false when its chunk could not keep them.
bool chunk_row_trustees(const chunk_row& row, const chunk_trustee*& first, uint32_t& count);

// The first child of directory with an ID above after whose attributes
// carry none of the excluded bits and whose DOS name matches pattern (DOS
// wildcards), in row. Reads the directory a chunk at a time; row stays valid
// until the next call here.
lookup next_cached_child(network_store& store, int64_t directory, int64_t after, uint8_t excluded,
                         std::string_view pattern, const chunk_row*& row);
