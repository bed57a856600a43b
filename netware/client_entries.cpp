// The client's directory operations: temporary directory handles, trustees,
// directory entry information, long names and creating directories. See
// client.h.
#include <sqlite3.h>

#include "client_state.h"
#include "dos_names.h"
#include "text.h"

namespace {

constexpr uint32_t search_from_start = 0xFFFFFFFF;
constexpr uint8_t selecting_attributes = 0x02 | 0x04 | 0x10;

bool attributes_admit(uint8_t entry_attributes, uint16_t search_attributes) {
  return (entry_attributes & selecting_attributes & ~search_attributes) == 0;
}

void fill_info(const entry_record& entry, nw_entry_info& info) {
  info.sequence = static_cast<uint32_t>(entry.id);
  info.attributes = entry.attributes;
  info.name = entry.dos_name;
  info.owner = id_bytes(entry.owner);
  info.inherited_rights = entry.irm;
  info.size = entry.size;
}

// The first child of directory after the sequence that the attributes
// admit and the pattern matches: 1, 0 when none, -1 when the store failed.
int next_child(network_store& store, int64_t directory, uint32_t after, uint16_t attributes,
               std::string_view pattern, entry_record& entry) {
  const int64_t start = after == search_from_start ? 0 : after;
  if (!has_wildcards(pattern)) {
    const int found = find_child_by_dos_name(store, directory, to_upper_ascii(pattern), entry);
    if (found != 1) return found;
    return entry.id > start && attributes_admit(entry.attributes, attributes) ? 1 : 0;
  }
  static const char* const sql =
      "SELECT id, dos_name FROM entry WHERE parent = ? AND id > ? AND (attributes & ?) = 0 "
      "ORDER BY id";
  statement_use use(store_statement(store, sql));
  if (!use) return -1;
  bind_int(use.statement, 1, directory);
  bind_int(use.statement, 2, start);
  bind_int(use.statement, 3, selecting_attributes & ~attributes);
  int row;
  while ((row = step(use.statement)) == 1) {
    if (dos_wildcard_match(pattern, column_text(use.statement, 1))) {
      return read_entry(store, column_int(use.statement, 0), entry) == 1 ? 1 : -1;
    }
  }
  return row;
}

// Runs one change of the client as one transaction.
template <typename Change>
nw_code in_client_transaction(Change&& change) {
  store_transaction transaction(*client_store());
  if (!transaction.ok()) return nw_store_failure;
  const nw_code code = change();
  if (code != nw_success) return code;
  return transaction.commit() ? nw_success : nw_store_failure;
}

}  // namespace

// ---- locating paths ----------------------------------------------------------------------

const directory_handle_slot* handle_slot(const server_record& server, nw_directory_handle handle) {
  const directory_handle_slot& slot = client_state().handles[handle];
  if (handle == 0 || !slot.used || slot.server != server.id) return nullptr;
  return &slot;
}

std::string full_path_of(nw_directory_handle handle, std::string_view path) {
  if (handle == 0 || path.find(':') != std::string_view::npos) return normalized_path(path);
  const directory_handle_slot& slot = client_state().handles[handle];
  if (path.empty()) return slot.path;
  return normalized_path(slot.path + "\\" + std::string(path));
}

nw_code locate_path(const server_record& server, nw_directory_handle handle, std::string_view path,
                    located_entry& found) {
  network_store& store = *client_store();
  found.full_path = full_path_of(handle, path);
  // The checks of the path's form always run; only the lookup is cached.
  if (handle == 0 || path.find(':') != std::string_view::npos) {
    split_path split;
    if (const nw_code code = split_client_path(path, split); code != 0) return code;
  } else {
    if (handle_slot(server, handle) == nullptr) return nw_bad_directory_handle;
    std::vector<std::string> components;
    if (const nw_code code = split_client_components(path, components); code != 0) return code;
  }
  split_path split;
  if (const nw_code code = split_client_path(found.full_path, split); code != 0) return code;
  client_cache& cache = client_state().cache;
  std::string key = std::to_string(server.id) + "|" + split.volume + ":";
  for (const auto& component : split.components) key += "\\" + component;
  if (cache.checked) {
    auto known = cache.paths.find(key);
    if (known != cache.paths.end()) {
      std::string full_path = std::move(found.full_path);
      found = known->second;
      found.full_path = std::move(full_path);
      return nw_success;
    }
  }
  const nw_code code = resolve_client_path(store, server.id, split, found.volume, found.entry);
  if (code == nw_success && cache.checked) cache.paths.emplace(std::move(key), found);
  return code;
}

// ---- directory handles ----------------------------------------------------------------------

nw_code NWAllocTemporaryDirectoryHandle(nw_connection connection, nw_directory_handle base,
                                        std::string_view path, nw_directory_handle& handle,
                                        uint8_t* effective_rights) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code =
          client_fault({"NWAllocTemporaryDirectoryHandle", server.id, full_path_of(base, path)});
      code != 0) {
    return code;
  }
  located_entry found;
  if (const nw_code code = locate_path(server, base, path, found); code != 0) return code;
  if (!found.entry.directory()) return nw_no_more_entries;
  auto& handles = client_state().handles;
  for (size_t i = 1; i < handles.size(); ++i) {
    if (handles[i].used) continue;
    handles[i] = {true, server.id, found.entry.id, found.full_path};
    handle = static_cast<nw_directory_handle>(i);
    if (effective_rights != nullptr) *effective_rights = 0xFF;
    return nw_success;
  }
  return nw_no_more_handles;
}

nw_code NWDeallocateDirectoryHandle(nw_connection connection, nw_directory_handle handle) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(server, handle);
  if (const nw_code code = client_fault(
          {"NWDeallocateDirectoryHandle", server.id, slot != nullptr ? slot->path : std::string()});
      code != 0) {
    return code;
  }
  if (slot == nullptr) return nw_bad_directory_handle;
  client_state().handles[handle] = directory_handle_slot{};
  return nw_success;
}

// ---- trustees
// -------------------------------------------------------------------------------------

nw_code NWScanForTrustees(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, uint32_t& sequence, uint16_t& count,
                          std::array<nw_trustee, nw_trustees_per_scan>& batch) {
  client_reads reads;
  count = 0;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code =
          client_fault({"NWScanForTrustees", server.id, full_path_of(handle, path)});
      code != 0) {
    return code;
  }
  located_entry found;
  if (const nw_code code = locate_path(server, handle, path, found); code != 0) return code;
  // The sequence is the ordinal of the last trustee delivered; ordinals
  // never change, so removals between requests neither skip nor repeat one.
  static const char* const sql =
      "SELECT ordinal, object, rights FROM trustee WHERE entry = ? AND ordinal > ? "
      "ORDER BY ordinal LIMIT 20";
  statement_use use(store_statement(*client_store(), sql));
  if (!use) return nw_store_failure;
  bind_int(use.statement, 1, found.entry.id);
  bind_int(use.statement, 2, sequence);
  int row;
  uint32_t last = sequence;
  while ((row = step(use.statement)) == 1) {
    last = static_cast<uint32_t>(column_int(use.statement, 0));
    batch[count].id = id_bytes(static_cast<uint32_t>(column_int(use.statement, 1)));
    batch[count].rights = static_cast<uint16_t>(column_int(use.statement, 2));
    ++count;
  }
  if (row < 0) {
    count = 0;
    return nw_store_failure;
  }
  if (count == 0) return nw_no_more_entries;
  sequence = last;
  return nw_success;
}

nw_code NWAddTrustee(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     const nw_object_id& id, uint16_t rights) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code =
          client_fault({"NWAddTrustee", server.id, full_path_of(handle, path), value});
      code != 0) {
    return code;
  }
  located_entry found;
  if (const nw_code code = locate_path(server, handle, path, found); code != 0) return code;
  const int exists = object_id_exists(server, value);
  if (exists < 0) return nw_store_failure;
  if (exists == 0) return nw_no_such_object;
  return in_client_transaction([&]() -> nw_code {
    return add_or_replace_trustee(*client_store(), found.entry.id, value, rights)
               ? nw_success
               : nw_store_failure;
  });
}

nw_code nw_remove_trustee(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, const nw_object_id& id) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code =
          client_fault({"remove-trustee", server.id, full_path_of(handle, path), value});
      code != 0) {
    return code;
  }
  located_entry found;
  if (const nw_code code = locate_path(server, handle, path, found); code != 0) return code;
  return in_client_transaction([&]() -> nw_code {
    const int removed = remove_trustee(*client_store(), found.entry.id, value);
    if (removed < 0) return nw_store_failure;
    return removed == 0 ? nw_trustee_not_found : nw_success;
  });
}

// ---- directory entries ------------------------------------------------------------------------

nw_code NWScanDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                           uint16_t search_attributes, uint32_t& sequence, std::string_view pattern,
                           nw_entry_info& info) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(server, handle);
  const std::string fault_path = slot == nullptr ? std::string() : full_path_of(handle, pattern);
  if (const nw_code code = client_fault({"NWScanDirEntryInfo", server.id, fault_path}); code != 0) {
    return code;
  }
  if (slot == nullptr) return nw_bad_directory_handle;
  network_store& store = *client_store();
  entry_record entry;
  if (pattern.empty()) {
    if (read_entry(store, slot->entry, entry) != 1) return nw_store_failure;
  } else {
    if (pattern.size() > max_dos_component) return nw_name_too_long;
    const int found = next_child(store, slot->entry, sequence, search_attributes, pattern, entry);
    if (found < 0) return nw_store_failure;
    if (found == 0) return nw_no_files_found;
  }
  fill_info(entry, info);
  sequence = info.sequence;
  return nw_success;
}

nw_code NWSetDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                          uint16_t search_attributes, uint32_t sequence, uint32_t change_bits,
                          const nw_entry_info& info) {
  client_reads reads;
  (void)search_attributes;  // the sequence alone names the entry
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(server, handle);
  network_store& store = *client_store();
  entry_record entry;
  const int found = slot == nullptr ? 0 : read_entry(store, sequence, entry);
  if (found < 0) return nw_store_failure;
  const bool in_directory = found == 1 && (entry.parent == slot->entry || entry.id == slot->entry);
  std::string fault_path;
  if (in_directory) {
    fault_path = entry.id == slot->entry ? slot->path : slot->path + "\\" + entry.dos_name;
  }
  const std::optional<uint32_t> owner = (change_bits & nw_change_owner) != 0
                                            ? std::optional<uint32_t>(id_value(info.owner))
                                            : std::nullopt;
  if (const nw_code code =
          client_fault({"NWSetDirEntryInfo", server.id, normalized_path(fault_path), owner});
      code != 0) {
    return code;
  }
  if (slot == nullptr) return nw_bad_directory_handle;
  if (!in_directory) return nw_no_files_found;
  if (entry.in_use) return nw_entry_in_use;
  return in_client_transaction([&]() -> nw_code {
    static const char* const sql = "UPDATE entry SET owner = ?, irm = ? WHERE id = ?";
    statement_use use(store_statement(store, sql));
    if (!use) return nw_store_failure;
    bind_int(use.statement, 1, owner ? *owner : entry.owner);
    bind_int(use.statement, 2,
             (change_bits & nw_change_irm) != 0 ? info.inherited_rights : entry.irm);
    bind_int(use.statement, 3, entry.id);
    return step(use.statement) == 0 ? nw_success : nw_store_failure;
  });
}

nw_code nw_long_name(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     int from_name_space, int to_name_space, std::string& name) {
  client_reads reads;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code = client_fault({"long-name", server.id, full_path_of(handle, path)});
      code != 0) {
    return code;
  }
  located_entry found;
  const nw_code code = locate_path(server, handle, path, found);
  // A volume without the LONG name space answers so before looking further.
  if (found.volume.id != 0 && !found.volume.long_names && to_name_space == 4) {
    return nw_invalid_name_space;
  }
  if (code != 0) return code;
  if (from_name_space != 0 || (to_name_space != 0 && to_name_space != 4)) {
    return nw_invalid_name_space;
  }
  name = to_name_space == 4 ? found.entry.long_name : found.entry.dos_name;
  return nw_success;
}

nw_code nw_create_directory(nw_connection connection, nw_directory_handle handle,
                            std::string_view path, uint8_t rights_mask) {
  client_reads reads;
  (void)rights_mask;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const std::string full_path = full_path_of(handle, path);
  if (const nw_code code = client_fault({"create-directory", server.id, full_path}); code != 0) {
    return code;
  }
  split_path split;
  if (const nw_code code = split_client_path(full_path, split); code != 0) return code;
  if (split.components.empty()) return nw_name_exists;  // the root always exists
  const std::string name = split.components.back();
  if (!is_valid_dos_name(name)) return nw_no_more_entries;
  split.components.pop_back();
  network_store& store = *client_store();
  volume_record volume;
  entry_record parent;
  if (const nw_code code = resolve_client_path(store, server.id, split, volume, parent);
      code != 0) {
    return code;
  }
  if (!parent.directory()) return nw_no_more_entries;
  return in_client_transaction([&]() -> nw_code {
    entry_record existing;
    int found = find_child_by_dos_name(store, parent.id, name, existing);
    if (found == 0) found = find_child_by_long_name(store, parent.id, name, existing);
    if (found < 0) return nw_store_failure;
    if (found == 1) return nw_name_exists;
    static const char* const sql =
        "INSERT INTO entry (volume, parent, dos_name, long_name, attributes, time, date) "
        "VALUES (?, ?, ?, ?, 16, ?, ?)";
    statement_use use(store_statement(store, sql));
    if (!use) return nw_store_failure;
    bind_int(use.statement, 1, volume.id);
    bind_int(use.statement, 2, parent.id);
    bind_text(use.statement, 3, name);
    bind_text(use.statement, 4, name);
    bind_int(use.statement, 5, default_entry_time);
    bind_int(use.statement, 6, default_entry_date);
    return step(use.statement) == 0 ? nw_success : nw_store_failure;
  });
}
