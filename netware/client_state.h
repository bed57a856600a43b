// The client's process state behind client.h: the network opened by
// nw_init_client, the fault cache, the one NDS context and the directory
// handles. Directory handles and the context live in the process only; the
// primary connection lives in the network.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "client.h"
#include "faults.h"
#include "model.h"
#include "paths.h"
#include "storage.h"

struct directory_handle_slot {
  bool used = false;
  int64_t server = 0;
  int64_t entry = 0;
  std::string path;  // normalized VOLUME:DIR of the directory
};

// An entry a path led to. Only what never changes is kept and used from
// here: IDs, the directory bit, the names (entries are never renamed or
// removed); owner, rights masks and the rest are read afresh.
struct located_entry {
  volume_record volume;
  entry_record entry;
  std::string full_path;
};

// Lookups of earlier calls, valid while no other program has changed the
// network (the file's data_version is unchanged). Paths found are kept;
// paths not found are not, so new entries are seen at once.
struct client_cache {
  int64_t data_version = -1;
  bool checked = false;  // data_version was read in the current operation
  std::unordered_map<uint16_t, server_record> servers;
  std::unordered_map<std::string, located_entry> paths;
};

struct client_process_state {
  network_handle store;
  fault_cache faults;
  client_cache cache;
  bool context_open = false;
  std::string name_context;
  std::array<directory_handle_slot, 256> handles;  // slot 0 is never used
};

client_process_state& client_state();

// The open network, or null before a successful nw_init_client.
network_store* client_store();

// The reads of one client operation as one read transaction (see
// store_read_scope), with the cache checked against the file once; nothing
// without a network.
struct client_reads {
  std::optional<store_read_scope> scope;
  client_reads();
  ~client_reads();
  client_reads(const client_reads&) = delete;
  client_reads& operator=(const client_reads&) = delete;
};

// The fault code for a call, 0 when none applies (or no network is open).
nw_code client_fault(const fault_call& call);

// The attached server of a connection: 0, nw_invalid_connection when the
// connection is not attached, nw_client_not_loaded without a network.
nw_code connection_server(nw_connection connection, server_record& server);

// The server of the primary connection: 0, nw_no_primary_connection.
nw_code primary_server(server_record& server);

// An entry named by a directory handle and a path on a connection's server
// (handle 0: path is a full VOLUME:PATH; otherwise relative to the handle's
// directory, or full when it holds a colon). full_path receives the
// normalized full path, also when the entry does not exist, for faults.
nw_code locate_path(const server_record& server, nw_directory_handle handle, std::string_view path,
                    located_entry& found);
// The full path text only (no lookup), for a fault check before locating.
std::string full_path_of(nw_directory_handle handle, std::string_view path);

// The slot of a directory handle allocated on the server, or null.
const directory_handle_slot* handle_slot(const server_record& server, nw_directory_handle handle);

// Whether an ID names an object on the server (the supervisor everywhere,
// [Public] on NDS servers).
int object_id_exists(const server_record& server, uint32_t id);
