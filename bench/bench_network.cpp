// The benchmarks' client session and entry list. See bench_network.h.
#include "bench_network.h"

#include <cstdio>
#include <cstdlib>

#include "admin.h"
#include "storage.h"

namespace {

// A variable that is set but empty counts as unset, so the fallback applies to both. The result is
// a copy, independent of the environment's own storage.
std::string setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// Returns false on every call, so a failing step can report and leave in one return statement.
bool complain(const std::string& what, nw_code code) {
  std::fprintf(stderr, "bench: %s failed: 0x%X\n", what.c_str(), static_cast<unsigned>(code));
  return false;
}

// The directory part of a DOS path: "SYS:A\B" -> "SYS:A", "SYS:A" -> "SYS:".
std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('\\');
  if (slash != std::string::npos) return path.substr(0, slash);
  // Without a backslash the cut falls just after the colon; "SYS:" therefore gives "SYS:" itself.
  return path.substr(0, path.find(':') + 1);
}

}  // namespace

std::string bench_server_name() {
  return setting("BENCH_SERVER", "FS1");
}
std::string bench_volume_name() {
  return setting("BENCH_VOLUME", "SYS");
}

// Shifting makes the order independent of the host's: 0x010000FF becomes 01 00 00 FF.
nw_object_id id_bytes_of(uint32_t id) {
  return {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
          static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
}

std::string all_entries_in(const std::string& directory) {
  return directory + (directory.ends_with(":") ? "*.*" : "\\*.*");
}

bool open_bench_volume(bench_volume& volume, bool list_entries) {
  volume.server = bench_server_name();
  volume.volume = bench_volume_name();
  if (const nw_code code = nw_init_client(); code != 0) return complain("nw_init_client", code);
  volume.context = NWDSCreateContext();
  // Zero is taken as success here; any other value is printed as the error code.
  if (volume.context != 0) return complain("NWDSCreateContext", volume.context);
  if (const nw_code code = NWDSSetContext(volume.context, DCK_NAME_CONTEXT, "[Root]"); code != 0) {
    return complain("NWDSSetContext", code);
  }
  if (const nw_code code = nw_connection_by_name(volume.server, volume.connection); code != 0) {
    return complain("connection to " + volume.server, code);
  }
  // Needs the connection filled in by the step before.
  if (const nw_code code = nw_set_primary_connection(volume.connection); code != 0) {
    return complain("nw_set_primary_connection", code);
  }
  // Without the list, items, directories and trustee_ids are left as they were, and no admin
  // handle is opened.
  if (!list_entries) return true;

  std::string error;
  network_handle network = admin_open("", error);
  if (!network) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return false;
  }
  const admin_result walked = admin_walk_entries(
      *network, volume.server, volume.volume + ":", [&](const entry_view& entry) {
        bench_item item;
        item.path = entry.dos_path;
        item.is_directory = entry.directory;
        item.owner = id_bytes_of(entry.owner);
        // The root keeps both fields empty, since parent_of would name it as its own parent.
        if (entry.depth > 0) {
          item.directory = parent_of(entry.dos_path);
          item.name = entry.dos_name;
        }
        for (const trustee_view& trustee : entry.trustees) {
          item.trustees.push_back(id_bytes_of(trustee.id));
          // Repeats are kept: a trustee of three entries appears three times, so trustee_ids grows
          // in step with trustee_count.
          volume.trustee_ids.push_back(id_bytes_of(trustee.id));
        }
        volume.trustee_count += entry.trustees.size();
        // Must come before the push_back: with five items stored, the size 5 is the index this one
        // is about to get.
        if (item.is_directory) volume.directories.push_back(volume.items.size());
        volume.items.push_back(std::move(item));
        return true;
      });
  // Closed before the result is checked, so a failed walk releases the handle too.
  admin_close(network);
  if (!walked.ok()) {
    std::fprintf(stderr, "bench: %s\n", walked.error.c_str());
    return false;
  }
  return true;
}
