// The client's directory operations: temporary directory handles, trustees,
// directory entry information, long names and creating directories. See
// client.h.

#include "client_state.h"
#include "dos_names.h"
#include "text.h"

namespace {

// A scan passes this as its sequence to begin; next_child turns it into 0 and so admits each child
// with an ID above 0.
constexpr uint32_t search_from_start = 0xFFFFFFFF;
constexpr uint8_t selecting_attributes = 0x02 | 0x04 | 0x10;

// The sequence handed out is the entry's ID. A scan continues after it, and NWSetDirEntryInfo
// takes it back to name the entry to change.
void fill_info(const entry_record& entry, nw_entry_info& info) {
  info.sequence = static_cast<uint32_t>(entry.id);
  info.attributes = entry.attributes;
  info.name = entry.dos_name;
  info.owner = id_bytes(entry.owner);
  info.inherited_rights = entry.irm;
  info.size = entry.size;
}

// The first child of directory after the sequence that the attributes
// admit and the pattern matches; entry points into a chunk or at storage.
lookup next_child(network_store& store, int64_t directory, uint32_t after, uint16_t attributes,
                  std::string_view pattern, entry_record& storage, const entry_record*& entry) {
  const int64_t start = after == search_from_start ? 0 : after;
  // An entry is left out if it has a selecting bit that the caller did not ask for. Attributes
  // 0x10 give 0x16 & ~0x10 = 0x06, so entries with 0x02 or 0x04 are skipped; entries with none of
  // the three bits pass in any search.
  const uint8_t excluded = static_cast<uint8_t>(selecting_attributes & ~attributes);
  // A plain name can match one child at most, so it is looked up directly instead of walking the
  // directory's chunks.
  if (!has_wildcards(pattern)) {
    const std::string name = to_upper_ascii(pattern);
    if (const chunk_row* row = chunk_row_by_name(directory, name)) {
      entry = &row->entry;
    } else {
      // The name's absence from the chunks proves nothing, as they may not cover this part of the
      // directory.
      const lookup found = find_child_by_dos_name(store, directory, name, storage);
      if (found != lookup::found) return found;
      entry = &storage;
    }
    // The ID test is what ends a scan for a plain name: the first call returns entry 12, say, and
    // the next one, starting after 12, finds the same entry and reports it missing.
    return entry->id > start && (entry->attributes & excluded) == 0 ? lookup::found
                                                                    : lookup::missing;
  }
  const chunk_row* row = nullptr;
  const lookup found = next_cached_child(store, directory, start, excluded, pattern, row);
  if (found == lookup::found) entry = &row->entry;
  return found;
}

// The entry itself by ID, from a chunk when one holds it: entry points into
// a chunk or at storage.
lookup entry_by_id(network_store& store, int64_t id, entry_record& storage,
                   const entry_record*& entry) {
  if (const chunk_row* row = chunk_row_by_id(id)) {
    entry = &row->entry;
    return lookup::found;
  }
  entry = &storage;
  return read_entry(store, id, storage);
}

}  // namespace

// ---- directory handles ----------------------------------------------------------------------

nw_code NWAllocTemporaryDirectoryHandle(nw_connection connection, nw_directory_handle base,
                                        std::string_view path, nw_directory_handle& handle,
                                        uint8_t* effective_rights) {
  client_reads reads;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code = check_path_fault("NWAllocTemporaryDirectoryHandle", server->id,
                                            [&] { return full_path_of(base, path); });
      code != 0) {
    return code;
  }
  const located_entry* found = nullptr;
  // This comes after the fault check, so a code from that check takes precedence over a path that
  // cannot be found.
  if (const nw_code code = locate_path(*server, base, path, found); code != 0) return code;
  if (!found->directory) return nw_invalid_path;
  auto& handles = client_state().handles;
  // Slot 0 is not given out, because a handle of 0 is what callers pass along with a full path.
  for (size_t i = 1; i < handles.size(); ++i) {
    directory_handle_slot& slot = handles[i];
    if (slot.used) continue;
    slot.used = true;
    slot.server = server->id;
    // Later scans start from the entry ID, while the path serves to build the full paths given to
    // the fault checks.
    slot.entry = found->entry;
    slot.path.assign(located_path_text());  // keeps the slot's buffer
    handle = static_cast<nw_directory_handle>(i);
    // The rights reported are a fixed value; no trustees are looked up for them.
    if (effective_rights != nullptr) *effective_rights = 0xFF;
    return nw_success;
  }
  return nw_no_more_handles;
}

nw_code NWDeallocateDirectoryHandle(nw_connection connection, nw_directory_handle handle) {
  client_reads reads;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(*server, handle);
  if (const nw_code code =
          check_path_fault("NWDeallocateDirectoryHandle", server->id,
                           [&] { return slot != nullptr ? slot->path : std::string(); });
      code != 0) {
    return code;
  }
  // Tested after the fault check, which gets an empty path for a bad handle and can still answer
  // first.
  if (slot == nullptr) return nw_bad_directory_handle;
  // handle_slot gave a read-only view. Indexing with the same handle is in range because the slot
  // was found.
  directory_handle_slot& freed = client_state().handles[handle];
  freed.used = false;
  freed.server = 0;
  freed.entry = 0;
  freed.path.clear();
  return nw_success;
}

// ---- directory entries ------------------------------------------------------------------------

nw_code NWScanDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                           uint16_t search_attributes, uint32_t& sequence, std::string_view pattern,
                           nw_entry_info& info) {
  client_reads reads;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(*server, handle);
  if (const nw_code code = check_path_fault(
          "NWScanDirEntryInfo", server->id,
          [&] { return slot == nullptr ? std::string() : full_path_of(handle, pattern); });
      code != 0) {
    return code;
  }
  if (slot == nullptr) return nw_bad_directory_handle;
  network_store& store = *client_store();
  entry_record storage;
  const entry_record* entry = nullptr;
  // An empty pattern asks about the handle's own directory. Its entry was found when the handle
  // was made, so not finding it now is reported as a store failure instead of an empty search.
  if (pattern.empty()) {
    if (entry_by_id(store, slot->entry, storage, entry) != lookup::found) return nw_store_failure;
  } else {
    if (pattern.size() > max_dos_component) return nw_name_too_long;
    const lookup found =
        next_child(store, slot->entry, sequence, search_attributes, pattern, storage, entry);
    if (found == lookup::failed) return nw_store_failure;
    if (found == lookup::missing) return nw_no_files_found;
  }
  fill_info(*entry, info);
  // Moved on success only, so a failed call leaves the caller's position in the scan as it was.
  sequence = info.sequence;
  return nw_success;
}

nw_code NWSetDirEntryInfo(nw_connection connection, nw_directory_handle handle,
                          uint16_t search_attributes, uint32_t sequence, uint32_t change_bits,
                          const nw_entry_info& info) {
  // Counted before anything can return, since failing calls count as well.
  note_change_request("NWSetDirEntryInfo");
  client_reads reads;
  (void)search_attributes;  // the sequence alone names the entry
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const directory_handle_slot* slot = handle_slot(*server, handle);
  network_store& store = *client_store();
  entry_record storage;
  // Starts at storage so that the reference taken below has an object to bind to even when the
  // handle is bad and no entry was read.
  const entry_record* found_entry = &storage;
  const lookup found =
      slot == nullptr ? lookup::missing : entry_by_id(store, sequence, storage, found_entry);
  if (found == lookup::failed) return nw_store_failure;
  const entry_record& entry = *found_entry;
  // Restricts the call to the handle's directory and its direct children. With a handle on entry
  // 20, sequence 31 is accepted if its parent is 20; if its parent is 25 the answer is
  // nw_no_files_found, though the entry exists.
  const bool in_directory =
      found == lookup::found && (entry.parent == slot->entry || entry.id == slot->entry);
  // Empty when the owner is not to change, which the fault check and the update below both need to
  // tell apart from an owner whose value is 0.
  const std::optional<uint32_t> owner = (change_bits & nw_change_owner) != 0
                                            ? std::optional<uint32_t>(id_value(info.owner))
                                            : std::nullopt;
  const auto fault_path = [&] {
    if (!in_directory) return std::string();
    return normalized_path(entry.id == slot->entry ? slot->path
                                                   : slot->path + "\\" + entry.dos_name);
  };
  if (const nw_code code = check_path_fault("NWSetDirEntryInfo", server->id, fault_path, owner);
      code != 0) {
    return code;
  }
  if (slot == nullptr) return nw_bad_directory_handle;
  if (!in_directory) return nw_no_files_found;
  // The entry may be a row in a chunk, so its ID is copied and nothing after this depends on that
  // row staying in place.
  const int64_t id = entry.id;
  uint32_t new_owner = 0;
  uint16_t new_irm = 0;
  const nw_code code = in_client_transaction([&]() -> nw_code {
    // Decided on the entry as it is now, under the write lock: what the
    // snapshot showed may be a few milliseconds old, and a field this call
    // does not change must keep what another program wrote meanwhile.
    entry_record current;
    if (read_entry(store, id, current) != lookup::found) return nw_store_failure;
    if (current.in_use) return nw_entry_in_use;
    new_owner = owner ? *owner : current.owner;
    // With only nw_change_owner set, the mask just read is written back unchanged, so one
    // statement serves every combination of bits.
    new_irm = (change_bits & nw_change_irm) != 0 ? info.inherited_rights : current.irm;
    static constexpr sql_text sql = "UPDATE entry SET owner = ?, irm = ? WHERE id = ?";
    statement_use use(store_statement(store, sql));
    if (!use) return nw_store_failure;
    use.bind_int(1, new_owner);
    use.bind_int(2, new_irm);
    use.bind_int(3, id);
    return use.step() == 0 ? nw_success : nw_store_failure;
  });
  // The chunks take the values that were written, and only after success; otherwise they would
  // show a change the store does not have.
  if (code == nw_success) cached_entry_info_changed(id, new_owner, new_irm);
  return code;
}

nw_code nw_long_name(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     int from_name_space, int to_name_space, std::string& name) {
  client_reads reads;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code =
          check_path_fault("long-name", server->id, [&] { return full_path_of(handle, path); });
      code != 0) {
    return code;
  }
  const located_entry* found = nullptr;
  // The code is held back because the name space test below comes first: a missing path on a
  // volume without long names gives nw_invalid_name_space, not the path's error.
  const nw_code code = locate_path(*server, handle, path, found);
  // A volume without the LONG name space answers so before looking further.
  if (to_name_space == 4) {
    // Stays true if the volume cannot be determined either, so that the error from locate_path is
    // the one returned.
    bool long_names = true;
    if (found != nullptr) {
      long_names = found->long_names;
    } else {
      const volume_record* volume = nullptr;
      if (located_volume(*server, volume) == lookup::found) long_names = volume->long_names;
    }
    if (!long_names) return nw_invalid_name_space;
  }
  if (code != 0) return code;
  // Only name space 0 is accepted as the source, and 0 or 4 as the target. A bad path has already
  // been reported by now.
  if (from_name_space != 0 || (to_name_space != 0 && to_name_space != 4)) {
    return nw_invalid_name_space;
  }
  name = to_name_space == 4 ? found->long_name : found->dos_name;
  return nw_success;
}

nw_code nw_create_directory(nw_connection connection, nw_directory_handle handle,
                            std::string_view path, uint8_t rights_mask) {
  note_change_request("create-directory");
  client_reads reads;
  (void)rights_mask;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const std::string full_path = full_path_of(handle, path);
  if (const nw_code code =
          check_path_fault("create-directory", server->id, [&] { return full_path; });
      code != 0) {
    return code;
  }
  split_path split;
  if (const nw_code code = split_client_path(full_path, split); code != 0) return code;
  if (split.components.empty()) return nw_name_exists;  // the root always exists
  // A copy, because pop_back destroys the component. For SYS:NEW this leaves no components, and
  // the parent is the root of the volume.
  const std::string name = split.components.back();
  if (!is_valid_dos_name(name)) return nw_invalid_path;
  split.components.pop_back();
  network_store& store = *client_store();
  volume_record volume;
  entry_record parent;
  if (const nw_code code = resolve_client_path(store, server->id, split, volume, parent);
      code != 0) {
    return code;
  }
  // The parent may turn out to be a file, which cannot hold children.
  if (!parent.directory()) return nw_invalid_path;
  const nw_code code = in_client_transaction([&]() -> nw_code {
    // Looked up inside the transaction, so that no other program can create the name between this
    // check and the insert.
    entry_record existing;
    lookup found = find_child_by_dos_name(store, parent.id, name, existing);
    // The new name serves as both DOS and long name, so it must not match either name of an
    // existing child.
    if (found == lookup::missing) found = find_child_by_long_name(store, parent.id, name, existing);
    if (found == lookup::failed) return nw_store_failure;
    if (found == lookup::found) return nw_name_exists;
    // Attribute 16 is the 0x10 bit in selecting_attributes: scans show the new directory only when
    // they ask for that bit. Owner and rights mask are not listed and take the table's defaults.
    static constexpr sql_text sql =
        "INSERT INTO entry (volume, parent, dos_name, long_name, attributes, time, date) "
        "VALUES (?, ?, ?, ?, 16, ?, ?)";
    statement_use use(store_statement(store, sql));
    if (!use) return nw_store_failure;
    use.bind_int(1, volume.id);
    use.bind_int(2, parent.id);
    use.bind_text(3, name);
    use.bind_text(4, name);
    use.bind_int(5, default_entry_time);
    use.bind_int(6, default_entry_date);
    return use.step() == 0 ? nw_success : nw_store_failure;
  });
  // Without this, a chunk already loaded for the parent could keep hiding the new directory from
  // this client's scans.
  if (code == nw_success) cached_directory_grew(parent.id);
  return code;
}
