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

// The next match after the last one delivered, into record.
int next_match(find_record& record) {
  network_store& store = *client_store();
  const uint8_t excluded =
      static_cast<uint8_t>(0x16 & ~(record.search_state[attributes_slot] & 0xFFFF));
  static const char* const sql =
      "SELECT id, dos_name, attributes, time, date, size FROM entry "
      "WHERE parent = ? AND id > ? AND (attributes & ?) = 0 ORDER BY id";
  const std::string_view pattern = pattern_of(record.search_path);
  statement_use use(store_statement(store, sql));
  if (!use) return nw_store_failure;
  bind_int(use.statement, 1, static_cast<int64_t>(record.search_state[directory_slot]));
  bind_int(use.statement, 2, static_cast<int64_t>(record.search_state[last_slot]));
  bind_int(use.statement, 3, excluded);
  int row;
  while ((row = step(use.statement)) == 1) {
    std::string name = column_text(use.statement, 1);
    if (!dos_wildcard_match(pattern, name)) continue;
    record.search_state[last_slot] = static_cast<uint64_t>(column_int(use.statement, 0));
    record.attributes = static_cast<uint8_t>(column_int(use.statement, 2));
    record.time = static_cast<uint16_t>(column_int(use.statement, 3));
    record.date = static_cast<uint16_t>(column_int(use.statement, 4));
    record.size = static_cast<uint32_t>(column_int(use.statement, 5));
    record.name = std::move(name);
    return 0;
  }
  return row < 0 ? nw_store_failure : nw_no_files_found;
}

}  // namespace

int find_first(std::string_view path_pattern, uint16_t attributes, find_record& record) {
  client_reads reads;
  record.search_state[attributes_slot] = 0;  // not a search until set up below
  server_record server;
  if (const nw_code code = primary_server(server); code != 0) return code;
  if (const nw_code code = client_fault({"find-first", server.id, path_pattern}); code != 0) {
    return code;
  }
  split_path split;
  if (const nw_code code = split_client_path(path_pattern, split); code != 0) return code;
  if (split.components.empty()) return nw_no_files_found;
  std::string directory_path = split.volume + ":";
  for (size_t i = 0; i + 1 < split.components.size(); ++i) {
    directory_path += "\\" + split.components[i];
  }
  located_entry found;
  if (locate_path(server, 0, directory_path, found) != 0 || !found.entry.directory()) {
    return nw_no_files_found;
  }
  const entry_record& directory = found.entry;
  record.search_path = normalized_path(path_pattern);
  record.search_state[server_slot] = static_cast<uint64_t>(server.id);
  record.search_state[directory_slot] = static_cast<uint64_t>(directory.id);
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
          client_fault({"find-next", static_cast<int64_t>(record.search_state[server_slot]),
                        record.search_path});
      code != 0) {
    return code;
  }
  return next_match(record);
}

int open_for_reading(std::string_view path) {
  client_reads reads;
  server_record server;
  if (const nw_code code = primary_server(server); code != 0) return code;
  if (const nw_code code = client_fault({"open-file", server.id, path}); code != 0) return code;
  split_path split;
  if (const nw_code code = split_client_path(path, split); code != 0) return code;
  volume_record volume;
  entry_record entry;
  if (const nw_code code = resolve_client_path(*client_store(), server.id, split, volume, entry);
      code != 0) {
    return code;
  }
  return entry.directory() ? nw_no_more_entries : 0;
}
