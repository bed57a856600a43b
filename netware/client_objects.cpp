// The client's object operations: NDS names and bindery names by ID and
// back, on one server. See client.h.
#include "client_state.h"
#include "nds_names.h"
#include "text.h"

namespace {

constexpr size_t max_bindery_name = 47;

// A bindery type as delivered: its two bytes read little-endian (type 1
// arrives as bytes 00 01 and reads 0x0100).
nw_object_type delivered_type(uint16_t type) {
  return static_cast<nw_object_type>(((type & 0xFF) << 8) | (type >> 8));
}

// The bindery emulation of an NDS server shows users and groups by the
// value of their leftmost component, in upper case.
int find_emulated_object(network_store& store, std::string_view name, uint16_t type,
                         int64_t& object) {
  static const char* const sql =
      "SELECT id FROM object WHERE server IS NULL AND leaf = ? AND type = ? ORDER BY id LIMIT 1";
  statement_use use(store_statement(store, sql));
  if (!use) return -1;
  bind_text(use.statement, 1, name);
  bind_int(use.statement, 2, type);
  const int row = step(use.statement);
  if (row == 1) object = column_int(use.statement, 0);
  return row;
}

}  // namespace

int object_id_exists(const server_record& server, uint32_t id) {
  if (id == supervisor_id_value) return 1;
  if (id == public_id_value) return server.bindery ? 0 : 1;
  object_record object;
  return find_object_by_id(*client_store(), server.id, id, object);
}

nw_code NWDSMapIDToName(nw_context context, nw_connection connection, const nw_object_id& id,
                        std::string& name) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  if (context != 0 || !client_state().context_open) return nds_invalid_context;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code = client_fault({"NWDSMapIDToName", server.id, {}, value}); code != 0) {
    return code;
  }
  if (server.bindery) return nds_no_such_entry;
  if (value == supervisor_id_value) {
    name = std::string(nds_supervisor_name);
    return nw_success;
  }
  if (value == public_id_value) {
    name = std::string(nds_public_name);
    return nw_success;
  }
  object_record object;
  const int found = find_object_by_id(*client_store(), server.id, value, object);
  if (found < 0) return nw_store_failure;
  if (found == 0 || object.server != 0) return nds_no_such_entry;
  name = object.name;
  return nw_success;
}

nw_code NWDSMapNameToID(nw_context context, nw_connection connection, std::string_view name,
                        nw_object_id& id) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  if (context != 0 || !client_state().context_open) return nds_invalid_context;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  std::string canonical;
  const nw_code valid = nds_canonicalize(name, client_state().name_context, canonical);
  uint32_t value = 0;
  int found = 0;
  if (valid == 0 && !server.bindery) {
    if (canonical == nds_public_name) {
      value = public_id_value;
      found = 1;
    } else if (equals_ignore_case(canonical, "O=[Supervisor]")) {
      value = supervisor_id_value;
      found = 1;
    } else {
      object_record object;
      found = find_nds_object(*store, canonical, object);
      if (found == 1) found = find_id_of_object(*store, server.id, object.id, value);
    }
  }
  if (found < 0) return nw_store_failure;
  const nw_code fault = client_fault({"NWDSMapNameToID",
                                      server.id,
                                      {},
                                      found == 1 ? std::optional<uint32_t>(value) : std::nullopt});
  if (fault != 0) return fault;
  if (valid != 0) return valid;
  if (found == 0) return nds_no_such_entry;
  id = id_bytes(value);
  return nw_success;
}

nw_code NWGetObjectName(nw_connection connection, const nw_object_id& id, std::string& name,
                        nw_object_type& type) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code = client_fault({"NWGetObjectName", server.id, {}, value}); code != 0) {
    return code;
  }
  if (value == supervisor_id_value) {
    name = "SUPERVISOR";
    type = delivered_type(1);
    return nw_success;
  }
  object_record object;
  const int found = find_object_by_id(*store, server.id, value, object);
  if (found < 0) return nw_store_failure;
  if (found == 0) return nw_no_such_object;
  std::string bindery_name = object.server != 0 ? object.name : to_upper_ascii(object.leaf);
  // The emulation of an NDS server knows users and groups only.
  if ((object.server == 0 && object.type == 0) || bindery_name.size() > max_bindery_name) {
    return nw_no_such_object;
  }
  name = std::move(bindery_name);
  type = delivered_type(object.type);
  return nw_success;
}

nw_code nw_bindery_id_by_name(nw_connection connection, std::string_view name, uint16_t type,
                              nw_object_id& id) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  server_record server;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const std::string upper = to_upper_ascii(name);
  uint32_t value = 0;
  int found = 0;
  if (upper.empty() || upper.size() > max_bindery_name || type == 0) {
    found = 0;
  } else if (upper == "SUPERVISOR" && type == 1) {
    value = supervisor_id_value;
    found = 1;
  } else if (server.bindery) {
    object_record object;
    found = find_bindery_object(*store, server.id, upper, type, object);
    if (found == 1) found = find_id_of_object(*store, server.id, object.id, value);
  } else {
    int64_t object = 0;
    found = find_emulated_object(*store, upper, type, object);
    if (found == 1) found = find_id_of_object(*store, server.id, object, value);
  }
  if (found < 0) return nw_store_failure;
  const nw_code fault = client_fault({"bindery-id-by-name",
                                      server.id,
                                      {},
                                      found == 1 ? std::optional<uint32_t>(value) : std::nullopt});
  if (fault != 0) return fault;
  if (found == 0) return nw_no_such_object;
  id = id_bytes(value);
  return nw_success;
}
