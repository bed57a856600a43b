// What the network benchmarks share: the client session a program of the
// suite would have (client up, context at [Root], the server's connection
// made the primary one) and the list of a volume's entries, read once
// through the admin API so that the timed loops only make client calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client.h"

struct bench_item {
  std::string path;       // VOLUME:DIR\NAME by DOS names ("VOLUME:" for the root)
  std::string directory;  // the directory holding it ("" for the root)
  std::string name;       // its DOS name ("" for the root)
  bool is_directory = false;
  nw_object_id owner{};
  std::vector<nw_object_id> trustees;
};

struct bench_volume {
  std::string server;
  std::string volume;
  nw_context context = 0;
  nw_connection connection = 0;
  std::vector<bench_item> items;          // depth first, as the collector visits them
  std::vector<size_t> directories;        // indexes into items
  std::vector<nw_object_id> trustee_ids;  // every trustee of every entry, in walk order
  size_t trustee_count = 0;
};

// The server and volume to use: BENCH_SERVER and BENCH_VOLUME when set,
// else FS1 and SYS. The network is the client's (NWSIM_NETWORK).
std::string bench_server_name();
std::string bench_volume_name();

// Opens the client session on the server and, when list_entries, reads the
// volume's entries. False with a line on standard error when the network
// cannot be used.
bool open_bench_volume(bench_volume& volume, bool list_entries);

// The search pattern "DIR\*.*" of a directory path ("VOLUME:*.*" for a root).
std::string all_entries_in(const std::string& directory);

// The four bytes of an ID as the server delivers them, high byte first.
nw_object_id id_bytes_of(uint32_t id);
