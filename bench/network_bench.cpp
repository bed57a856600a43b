// Per-call cost of the client operations on a large generated volume: what
// the collector calls per item (a directory search step, the trustee scan,
// ID to name, canonicalising, entry information, a temporary directory
// handle) and what the restorer commits per record (add trustee, set entry
// information), next to the cost of one bare commit of the store, and what
// opening the network costs a program once per run.
//
// Run by bench/run on a scratch network (NWSIM_NETWORK); the change
// benchmarks change that network, so they run last.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_network.h"
#include "storage.h"

namespace {

bench_volume volume;

// Directories given a handle up front for the entry information benchmarks.
constexpr size_t held_handles = 100;

struct held_item {
  nw_directory_handle handle = 0;
  std::string pattern;  // "" for the directory's own entry
  uint16_t attributes = 0;
};

// Handles for the first directories and the items of each that the
// collector's owner scan asks about: the directory itself and its files.
std::vector<nw_directory_handle> hold_handles(std::vector<held_item>& items) {
  std::vector<nw_directory_handle> handles;
  for (size_t d = 0; d < volume.directories.size() && handles.size() < held_handles; ++d) {
    const bench_item& directory = volume.items[volume.directories[d]];
    nw_directory_handle handle = 0;
    if (NWAllocTemporaryDirectoryHandle(volume.connection, 0, directory.path, handle, nullptr) !=
        0) {
      continue;
    }
    handles.push_back(handle);
    items.push_back({handle, "", 0});
    for (const bench_item& item : volume.items) {
      if (item.directory == directory.path && !item.is_directory)
        items.push_back({handle, item.name, 0});
    }
  }
  return handles;
}

void release_handles(const std::vector<nw_directory_handle>& handles) {
  for (nw_directory_handle handle : handles) NWDeallocateDirectoryHandle(volume.connection, handle);
}

// Every benchmark reports the same counters (the CSV report needs that):
// calls that gave something (entries, trustees) and calls that failed.
void report(benchmark::State& state, int64_t found, int64_t failed) {
  state.counters["found"] = benchmark::Counter(static_cast<double>(found));
  state.counters["failed"] = benchmark::Counter(static_cast<double>(failed));
  state.SetItemsProcessed(state.iterations());
}

// ---- reads ------------------------------------------------------------------------

void directory_search_step(benchmark::State& state) {
  size_t directory = 0;
  bool searching = false;
  find_record record;
  int64_t found = 0;
  for (auto _ : state) {
    int code;
    if (!searching) {
      const std::string& path = volume.items[volume.directories[directory]].path;
      code = find_first(all_entries_in(path), 0x16, record);
      searching = true;
    } else {
      code = find_next(record);
    }
    if (code != 0) {
      searching = false;
      directory = (directory + 1) % volume.directories.size();
    } else {
      ++found;
    }
    benchmark::DoNotOptimize(record.attributes);
  }
  report(state, found, 0);
}

void scan_for_trustees(benchmark::State& state) {
  size_t item = 0;
  uint32_t sequence = 0;
  uint16_t count = 0;
  std::array<nw_trustee, nw_trustees_per_scan> batch;
  int64_t trustees = 0;
  for (auto _ : state) {
    const nw_code code =
        NWScanForTrustees(volume.connection, 0, volume.items[item].path, sequence, count, batch);
    if (code != 0) {
      sequence = 0;
      item = (item + 1) % volume.items.size();
    } else {
      trustees += count;
    }
    benchmark::DoNotOptimize(batch);
  }
  report(state, trustees, 0);
}

void map_id_to_name(benchmark::State& state) {
  if (volume.trustee_ids.empty()) {
    state.SkipWithError("the volume has no trustees");
    report(state, 0, 0);
    return;
  }
  size_t at = 0;
  std::string name;
  int64_t failed = 0;
  for (auto _ : state) {
    if (NWDSMapIDToName(volume.context, volume.connection, volume.trustee_ids[at], name) != 0)
      ++failed;
    at = (at + 1) % volume.trustee_ids.size();
    benchmark::DoNotOptimize(name.data());
  }
  report(state, 0, failed);
}

void canonicalize_name(benchmark::State& state) {
  std::vector<std::string> names;
  for (size_t at = 0; at < volume.trustee_ids.size() && names.size() < 1000; ++at) {
    std::string name;
    if (NWDSMapIDToName(volume.context, volume.connection, volume.trustee_ids[at], name) == 0) {
      names.push_back(name);
    }
  }
  if (names.empty()) {
    state.SkipWithError("no trustee names");
    report(state, 0, 0);
    return;
  }
  size_t at = 0;
  std::string canonical;
  for (auto _ : state) {
    NWDSCanonicalizeName(volume.context, names[at], canonical);
    at = (at + 1) % names.size();
    benchmark::DoNotOptimize(canonical.data());
  }
  report(state, 0, 0);
}

void scan_dir_entry_info(benchmark::State& state) {
  std::vector<held_item> items;
  const std::vector<nw_directory_handle> handles = hold_handles(items);
  size_t at = 0;
  nw_entry_info info;
  int64_t failed = 0;
  for (auto _ : state) {
    const held_item& item = items[at];
    uint32_t sequence = 0xFFFFFFFF;
    if (NWScanDirEntryInfo(volume.connection, item.handle, item.attributes, sequence, item.pattern,
                           info) != 0) {
      ++failed;
    }
    at = (at + 1) % items.size();
    benchmark::DoNotOptimize(info.inherited_rights);
  }
  release_handles(handles);
  report(state, 0, failed);
}

void directory_handle(benchmark::State& state) {
  size_t directory = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    nw_directory_handle handle = 0;
    const std::string& path = volume.items[volume.directories[directory]].path;
    if (NWAllocTemporaryDirectoryHandle(volume.connection, 0, path, handle, nullptr) != 0) {
      ++failed;
    } else {
      NWDeallocateDirectoryHandle(volume.connection, handle);
    }
    directory = (directory + 1) % volume.directories.size();
  }
  report(state, 0, failed);
}

// ---- committed changes ---------------------------------------------------------------

void add_trustee(benchmark::State& state) {
  // [Public] on every item in turn, with rights that differ from the last
  // round's, so that every call changes the network.
  const nw_object_id public_id = {0x01, 0x00, 0x00, 0xFF};
  size_t item = 0;
  uint16_t rights = 0x0001;
  int64_t failed = 0;
  for (auto _ : state) {
    if (NWAddTrustee(volume.connection, 0, volume.items[item].path, public_id, rights) != 0)
      ++failed;
    if (++item == volume.items.size()) {
      item = 0;
      rights = rights == 0x0001 ? 0x0041 : 0x0001;
    }
  }
  report(state, 0, failed);
}

void set_dir_entry_info(benchmark::State& state) {
  std::vector<held_item> items;
  const std::vector<nw_directory_handle> handles = hold_handles(items);
  struct target {
    nw_directory_handle handle;
    uint16_t attributes;
    uint32_t sequence;
    nw_entry_info info;
  };
  std::vector<target> targets;
  for (const held_item& item : items) {
    if (item.pattern.empty()) continue;  // the restorer sets entries from their parent
    target entry{item.handle, item.attributes, 0xFFFFFFFF, {}};
    if (NWScanDirEntryInfo(volume.connection, item.handle, item.attributes, entry.sequence,
                           item.pattern, entry.info) == 0) {
      targets.push_back(entry);
    }
  }
  if (targets.empty()) {
    release_handles(handles);
    state.SkipWithError("no files to change");
    report(state, 0, 0);
    return;
  }
  size_t at = 0;
  int64_t failed = 0;
  for (auto _ : state) {
    target& entry = targets[at];
    entry.info.inherited_rights = entry.info.inherited_rights == 0x01FB ? 0x00DB : 0x01FB;
    if (NWSetDirEntryInfo(volume.connection, entry.handle, entry.attributes, entry.sequence,
                          nw_change_owner | nw_change_irm, entry.info) != 0) {
      ++failed;
    }
    at = (at + 1) % targets.size();
  }
  release_handles(handles);
  report(state, 0, failed);
}

// One transaction that writes one small row, on a connection of its own: the
// floor under every committed change.
void bare_commit(benchmark::State& state) {
  std::string error;
  network_handle store = open_network(default_network_path(), error);
  if (!store) {
    state.SkipWithError(error.c_str());
    report(state, 0, 0);
    return;
  }
  int64_t failed = 0;
  for (auto _ : state) {
    store_transaction transaction(*store);
    if (!transaction.ok() ||
        !store_exec(*store, "UPDATE workstation SET country_code = country_code") ||
        !transaction.commit()) {
      ++failed;
    }
  }
  report(state, 0, failed);
}

// What every program run pays once: opening the network and checking it.
// Last, since it starts the client afresh.
void open_network_file(benchmark::State& state) {
  int64_t failed = 0;
  for (auto _ : state) {
    nw_shutdown_client();
    if (nw_init_client() != 0) ++failed;
  }
  report(state, 0, failed);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!open_bench_volume(volume, true)) return 1;
  if (volume.directories.empty()) {
    std::fprintf(stderr, "bench: volume %s:%s has no directories\n", volume.server.c_str(),
                 volume.volume.c_str());
    return 1;
  }
  std::fprintf(stderr, "bench: %zu entries (%zu directories), %zu trustees on %s/%s\n",
               volume.items.size(), volume.directories.size(), volume.trustee_count,
               volume.server.c_str(), volume.volume.c_str());
  benchmark::RegisterBenchmark("find_first/find_next step", directory_search_step);
  benchmark::RegisterBenchmark("NWScanForTrustees", scan_for_trustees);
  benchmark::RegisterBenchmark("NWDSMapIDToName", map_id_to_name);
  benchmark::RegisterBenchmark("NWDSCanonicalizeName", canonicalize_name);
  benchmark::RegisterBenchmark("NWScanDirEntryInfo", scan_dir_entry_info);
  benchmark::RegisterBenchmark("NWAlloc+NWDeallocateDirectoryHandle", directory_handle);
  benchmark::RegisterBenchmark("NWAddTrustee (committed)", add_trustee);
  benchmark::RegisterBenchmark("NWSetDirEntryInfo (committed)", set_dir_entry_info);
  benchmark::RegisterBenchmark("bare commit of the store", bare_commit);
  benchmark::RegisterBenchmark("nw_init_client (open the network)", open_network_file);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  nw_shutdown_client();
  return 0;
}
