// The floor under the collector: walks a whole volume the way the collector
// does (a directory, then its files, then each subdirectory, by the
// redirected directory search) and makes for every item only the client
// calls the collector needs: the trustee scan in batches, ID to name and
// canonicalising for each trustee, the entry information through a
// temporary directory handle, and ID to name for the owner. No formatting,
// no files, no screen. Prints entries per second; the collector's own
// benchmark compares against it.
//
//   collector_floor [VOLUME:PATH]      (default: the benchmark volume's root)
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_network.h"

namespace {

struct floor_counts {
  long directories = 0;
  long files = 0;
  long trustees = 0;
  long failures = 0;
};

bench_volume volume;
floor_counts counts;

void name_of(const nw_object_id& id) {
  std::string name, canonical;
  if (NWDSMapIDToName(volume.context, volume.connection, id, name) != 0) {
    ++counts.failures;  // the collector stores "[Unknown]" then
    return;
  }
  if (NWDSCanonicalizeName(volume.context, name, canonical) != 0) ++counts.failures;
}

// One item: its trustees and its owner and IRM. directory is where the
// entry information is read (the item itself for a directory, with no
// pattern; the parent for a file, with the file's name).
void scan_item(const std::string& path, const std::string& directory, const std::string& pattern,
               uint16_t attributes) {
  uint32_t sequence = 0;
  uint16_t count = 0;
  std::array<nw_trustee, nw_trustees_per_scan> batch;
  while (NWScanForTrustees(volume.connection, 0, path, sequence, count, batch) == 0) {
    for (uint16_t k = 0; k < count; ++k) name_of(batch[k].id);
    counts.trustees += count;
  }
  nw_directory_handle handle = 0;
  if (NWAllocTemporaryDirectoryHandle(volume.connection, 0, directory, handle, nullptr) != 0) {
    ++counts.failures;
    return;
  }
  uint32_t entry_sequence = 0xFFFFFFFF;
  nw_entry_info info;
  if (NWScanDirEntryInfo(volume.connection, handle, attributes, entry_sequence, pattern, info) !=
      0) {
    ++counts.failures;
  } else if (info.owner != nw_object_id{}) {
    name_of(info.owner);
  }
  NWDeallocateDirectoryHandle(volume.connection, handle);
}

std::string child(const std::string& directory, const std::string& name) {
  return directory + (directory.ends_with(":") ? "" : "\\") + name;
}

void walk(const std::string& directory) {
  ++counts.directories;
  scan_item(directory, directory, "", 0x16);
  find_record record;
  // The files, hidden and system ones included.
  for (int code = find_first(all_entries_in(directory), 0x06, record); code == 0;
       code = find_next(record)) {
    ++counts.files;
    scan_item(child(directory, record.name), directory, record.name, 0x06);
  }
  // Then each subdirectory, depth first.
  for (int code = find_first(all_entries_in(directory), 0x16, record); code == 0;
       code = find_next(record)) {
    if ((record.attributes & 0x10) != 0 && record.name != "." && record.name != "..") {
      walk(child(directory, record.name));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!open_bench_volume(volume, false)) return 1;
  const std::string start = argc > 1 ? argv[1] : volume.volume + ":";
  const auto began = std::chrono::steady_clock::now();
  walk(start);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  const long entries = counts.directories + counts.files;
  std::printf(
      "collector floor: %ld entries (%ld directories, %ld files), %ld trustees, %ld failed calls "
      "in %.3f s: %.0f entries/s\n",
      entries, counts.directories, counts.files, counts.trustees, counts.failures, took.count(),
      took.count() > 0 ? entries / took.count() : 0.0);
  NWDSFreeContext(volume.context);
  nw_shutdown_client();
  return entries > 0 ? 0 : 1;
}
