// The client's trustee operations: scanning the trustees of an entry,
// adding one or replacing its rights, and removing one. See client.h.
#include "client_state.h"

namespace {

// The entry a trustee change is for: the connection's server, the
// operation's fault, then the path. 0 and the entry, else the failing code.
nw_code trustee_target(const char* operation, nw_connection connection, nw_directory_handle handle,
                       std::string_view path, uint32_t value, const server_record*& server,
                       int64_t& entry) {
  // The server comes first because the fault check needs its ID. The fault comes before the path
  // lookup, so it can apply even to a path that does not exist.
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code = check_path_fault(
          operation, server->id, [&] { return full_path_of(handle, path); }, value);
      code != 0) {
    return code;
  }
  const located_entry* found = nullptr;
  if (const nw_code code = locate_path(*server, handle, path, found); code != 0) return code;
  // Only the entry's number is handed out, so callers do not hold the located entry while they
  // change its trustees.
  entry = found->entry;
  return nw_success;
}

}  // namespace

// Delivers the next batch of trustees, those with ordinals above sequence, which starts at 0. With
// ordinals 1 to 45, successive calls deliver 20, 20 and 5 and leave sequence at 20, 40 and 45; a
// fourth returns nw_no_more_entries. On failure count is 0 and sequence is unchanged.
nw_code NWScanForTrustees(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, uint32_t& sequence, uint16_t& count,
                          std::array<nw_trustee, nw_trustees_per_scan>& batch) {
  client_reads reads;
  count = 0;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  if (const nw_code code = check_path_fault("NWScanForTrustees", server->id,
                                            [&] { return full_path_of(handle, path); });
      code != 0) {
    return code;
  }
  const located_entry* found = nullptr;
  if (const nw_code code = locate_path(*server, handle, path, found); code != 0) return code;
  // The sequence is the ordinal of the last trustee delivered; ordinals
  // never change, so removals between requests neither skip nor repeat one.
  uint32_t last = sequence;
  // The trustees come from the cached row if it holds them, otherwise from the store. Both ways
  // must deliver the same order and limit, as one scan may use either.
  const chunk_trustee* known = nullptr;
  uint32_t known_count = 0;
  const chunk_row* row = chunk_row_by_id(found->entry);
  if (row != nullptr && chunk_row_trustees(*row, known, known_count)) {
    // The cached list is walked from its start on each call. It must be in ascending ordinal
    // order, or taking the last delivered ordinal as the new position would lose trustees.
    for (uint32_t i = 0; i < known_count && count < nw_trustees_per_scan; ++i) {
      if (known[i].ordinal <= sequence) continue;
      last = known[i].ordinal;
      batch[count].id = id_bytes(known[i].object);
      batch[count].rights = known[i].rights;
      ++count;
    }
  } else {
    // The LIMIT is what keeps the loop below inside batch, since the loop has no bound of its own.
    // It has to agree with nw_trustees_per_scan.
    static constexpr sql_text sql =
        "SELECT ordinal, object, rights FROM trustee WHERE entry = ? AND ordinal > ? "
        "ORDER BY ordinal LIMIT 20";
    statement_use use(store_statement(*client_store(), sql));
    if (!use) return nw_store_failure;
    use.bind_int(1, found->entry);
    use.bind_int(2, sequence);
    int step_result;
    while ((step_result = use.step()) == 1) {
      last = static_cast<uint32_t>(column_int(use.statement, 0));
      batch[count].id = id_bytes(static_cast<uint32_t>(column_int(use.statement, 1)));
      batch[count].rights = static_cast<uint16_t>(column_int(use.statement, 2));
      ++count;
    }
    // A failure partway discards the rows already copied. The caller's sequence has not moved, so
    // the same batch can be requested again.
    if (step_result < 0) {
      count = 0;
      return nw_store_failure;
    }
  }
  // This covers both an entry without trustees and a scan that has reached its end.
  if (count == 0) return nw_no_more_entries;
  sequence = last;
  return nw_success;
}

// Gives the object these rights on the entry. An existing trustee keeps its place in the list and
// has its rights replaced, while a new one goes to the end.
nw_code NWAddTrustee(nw_connection connection, nw_directory_handle handle, std::string_view path,
                     const nw_object_id& id, uint16_t rights) {
  note_change_request("NWAddTrustee");
  client_reads reads;
  const server_record* server = nullptr;
  const uint32_t value = id_value(id);
  int64_t entry = 0;
  if (const nw_code code =
          trustee_target("NWAddTrustee", connection, handle, path, value, server, entry);
      code != 0) {
    return code;
  }
  // The ID is checked against the server that holds the path, so another server's ID is refused. A
  // bad path is reported before a bad ID.
  const lookup exists = object_id_exists(*server, value);
  if (exists == lookup::failed) return nw_store_failure;
  if (exists == lookup::missing) return nw_no_such_object;
  const nw_code code = in_client_transaction([&]() -> nw_code {
    return add_or_replace_trustee(*client_store(), entry, value, rights) ? nw_success
                                                                         : nw_store_failure;
  });
  // Scans may read the cached trustees, so without this the next one could deliver the list as it
  // was before the change.
  if (code == nw_success) cached_trustees_changed(entry);
  return code;
}

// Unlike adding, removal does not check that the server knows the ID: an unknown one simply
// matches no trustee and gives nw_trustee_not_found.
nw_code nw_remove_trustee(nw_connection connection, nw_directory_handle handle,
                          std::string_view path, const nw_object_id& id) {
  note_change_request("remove-trustee");
  client_reads reads;
  const server_record* server = nullptr;
  const uint32_t value = id_value(id);
  int64_t entry = 0;
  if (const nw_code code =
          trustee_target("remove-trustee", connection, handle, path, value, server, entry);
      code != 0) {
    return code;
  }
  const nw_code code = in_client_transaction([&]() -> nw_code {
    const lookup removed = remove_trustee(*client_store(), entry, value);
    if (removed == lookup::failed) return nw_store_failure;
    return removed == lookup::missing ? nw_trustee_not_found : nw_success;
  });
  // When no trustee matched, the list is as before and the cache needs no notice.
  if (code == nw_success) cached_trustees_changed(entry);
  return code;
}
