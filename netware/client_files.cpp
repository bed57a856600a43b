// The workstation's file system as the client redirects it to the primary
// connection: find first / find next and opening files. See client.h.
#include "client_state.h"
#include "dos_names.h"

namespace {

// Marks a find_record that find_first has set up.
constexpr uint64_t search_marker = 0x5345415243480000ull;  // "SEARCH"

enum search_slot { server_slot = 0, directory_slot = 1, last_slot = 2, attributes_slot = 3 };

std::string_view pattern_of(const std::string& search_path) {
  const size_t cut = search_path.find_last_of("\\:");
  return std::string_view(search_path).substr(cut == std::string::npos ? 0 : cut + 1);
}

// The next match after the last one delivered, into record. The
// directory's children come a chunk at a time (client_state.h), so a step
// of a search costs no query of its own.
int next_match(find_record& record) {
  const uint8_t excluded =
      static_cast<uint8_t>(0x16 & ~(record.search_state[attributes_slot] & 0xFFFF));
  const chunk_row* row = nullptr;
  const lookup found =
      next_cached_child(*client_store(), static_cast<int64_t>(record.search_state[directory_slot]),
                        static_cast<int64_t>(record.search_state[last_slot]), excluded,
                        pattern_of(record.search_path), row);
  if (found == lookup::failed) return nw_store_failure;
  if (found == lookup::missing) return nw_no_files_found;
  const entry_record& entry = row->entry;
  record.search_state[last_slot] = static_cast<uint64_t>(entry.id);
  record.attributes = entry.attributes;
  record.time = entry.time;
  record.date = entry.date;
  record.size = entry.size;
  record.name = entry.dos_name;
  return 0;
}

}  // namespace

int find_first(std::string_view path_pattern, uint16_t attributes, find_record& record) {
  client_reads reads;
  record.search_state[attributes_slot] = 0;  // not a search until set up below
  const server_record* server = nullptr;
  if (const nw_code code = primary_server(server); code != 0) return code;
  if (const nw_code code = check_path_fault("find-first", server->id, [&] { return path_pattern; });
      code != 0) {
    return code;
  }
  split_path split;
  if (const nw_code code = split_client_path(path_pattern, split); code != 0) return code;
  if (split.components.empty()) return nw_no_files_found;
  std::string directory_path = split.volume + ":";
  for (size_t i = 0; i + 1 < split.components.size(); ++i) {
    directory_path += "\\" + split.components[i];
  }
  const located_entry* found = nullptr;
  if (locate_path(*server, 0, directory_path, found) != 0 || !found->directory) {
    return nw_no_files_found;
  }
  record.search_path = normalized_path(path_pattern);
  record.search_state[server_slot] = static_cast<uint64_t>(server->id);
  record.search_state[directory_slot] = static_cast<uint64_t>(found->entry);
  record.search_state[last_slot] = 0;
  record.search_state[attributes_slot] = search_marker | (attributes & 0xFFFF);
  return next_match(record);
}

int find_next(find_record& record) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  if ((record.search_state[attributes_slot] & ~0xFFFFull) != search_marker) {
    return nw_no_files_found;
  }
  if (const nw_code code =
          check_path_fault("find-next", static_cast<int64_t>(record.search_state[server_slot]),
                           [&] { return record.search_path; });
      code != 0) {
    return code;
  }
  return next_match(record);
}

int open_for_reading(std::string_view path) {
  client_reads reads;
  const server_record* server = nullptr;
  if (const nw_code code = primary_server(server); code != 0) return code;
  if (const nw_code code = check_path_fault("open-file", server->id, [&] { return path; });
      code != 0) {
    return code;
  }
  const located_entry* found = nullptr;
  if (const nw_code code = locate_path(*server, 0, path, found); code != 0) return code;
  return found->directory ? nw_invalid_path : 0;
}
