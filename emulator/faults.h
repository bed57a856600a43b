// Injected failures: the fault table as the client operations consult it.
// A fault names an operation, optionally a server (otherwise it is the
// client's and applies to every server), a path glob and an object ID, the
// code to return, and how many more times (or always). Consulting is cheap
// when no fault names the operation: the table is cached per process and
// read again only when another connection has changed the file.
// The cache is the caller's (the client's process state); like the store,
// single-threaded. A store that fails makes no fault fire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "storage.h"

struct fault_record {
  int64_t id = 0;
  int64_t server = 0;       // 0: the client's
  std::string server_name;  // empty for the client's
  std::string operation;
  std::string path_glob;  // normalized; empty: any path
  std::optional<uint32_t> object_id;
  nw_code code = 0;
  std::optional<uint32_t> times;  // unset: always
};

// Every fault of the table in the order they were added. False when the
// store failed (faults then holds what was read before).
bool read_faults(network_store& store, std::vector<fault_record>& faults);

struct fault_cache {
  bool loaded = false;
  int64_t data_version = -1;
  std::vector<fault_record> faults;
};

// One call as faults see it.
struct fault_call {
  std::string_view operation;
  int64_t server = 0;                 // 0: no particular server
  std::string_view path;              // empty: the call has no path
  std::optional<uint32_t> object_id;  // the ID the call is about, if any

  fault_call(std::string_view operation_name, int64_t server_id = 0,
             std::string_view call_path = {}, std::optional<uint32_t> id = std::nullopt)
      : operation(operation_name), server(server_id), path(call_path), object_id(id) {}
};

// 0 when no fault applies to the call; otherwise the first matching fault's
// code. A fault with a count is used up by one (in its own transaction, so
// later runs see the rest); one that another program used up meanwhile does
// not fire.
// data_version is the file's current PRAGMA data_version: the cached table
// is read again when it differs from the one the cache was read at.
nw_code fire_fault(network_store& store, fault_cache& cache, const fault_call& call,
                   int64_t data_version);

// The operation names a fault can name, in the order help lists them.
const std::vector<std::string_view>& fault_operation_names();
bool is_fault_operation(std::string_view name);

// Glob matching without regard to ASCII case: '*' any run (backslashes
// included), '?' one character.
bool glob_match(std::string_view glob, std::string_view text);
