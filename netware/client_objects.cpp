// The client's object operations: NDS names and bindery names by ID and
// back, on one server. See client.h.
#include "client_state.h"
#include "nds_names.h"
#include "text.h"

namespace {

// Longer names do not exist for the bindery calls: a lookup by name does not search for them, and
// a lookup by ID reports no such object.
constexpr size_t max_bindery_name = 47;

// A bindery type as delivered: its two bytes read little-endian (type 1
// arrives as bytes 00 01 and reads 0x0100).
nw_object_type delivered_type(uint16_t type) {
  return static_cast<nw_object_type>(((type & 0xFF) << 8) | (type >> 8));
}

// The bindery emulation of an NDS server shows users and groups by the
// value of their leftmost component, in upper case.
lookup find_emulated_object(network_store& store, std::string_view name, uint16_t type,
                            int64_t& object) {
  // Objects without a server are the NDS ones. Two users in different containers can share a
  // leftmost component; the order and limit settle on the one with the lowest ID, so the answer
  // does not vary between calls.
  static constexpr sql_text sql =
      "SELECT id FROM object WHERE server IS NULL AND leaf = ? AND type = ? ORDER BY id LIMIT 1";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_text(1, name);
  use.bind_int(2, type);
  const int row = use.step();
  // A step gives 1 for a row and 0 for the end of the result; anything else is an error and must
  // not pass for a missing object.
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  object = column_int(use.statement, 0);
  return lookup::found;
}

// Entries kept in the object and ID caches before they start over.
constexpr size_t objects_kept = 16384;

// A name's lookup to an ID through the cache: kind tells the lookups apart
// ('N' NDS, 'B' bindery, 'E' the bindery emulation of an NDS server).
template <typename LookUp>
lookup cached_name_id(char kind, int64_t server, uint16_t type, std::string_view name,
                      uint32_t& value, LookUp&& look_up) {
  auto& ids = client_state().cache.ids;
  // The name goes last, so a separator inside it cannot be confused with the fields before it.
  // Kind B, server 3, type 1 and ADMIN give B3|1|ADMIN. The server is part of the key because an
  // object's ID is looked up per server.
  std::string key(1, kind);
  key += std::to_string(server);
  key += '|';
  key += std::to_string(type);
  key += '|';
  key += name;
  auto known = ids.find(key);
  if (known == ids.end()) {
    cached_id result;
    result.found = look_up(result.value);
    // Found and missing are both remembered, so repeated questions about an unknown name cost no
    // query. A failure is not, and the next call tries the store again.
    if (result.found == lookup::failed) return lookup::failed;
    // Cleared before the new entry goes in, so the iterator used below refers to an entry that is
    // still there.
    if (ids.size() >= objects_kept) ids.clear();
    known = ids.emplace(std::move(key), result).first;
  }
  value = known->second.value;
  return known->second.found;
}

}  // namespace

// The object pointer leads into the cache and is set for a missing object too, so check the result
// before reading it. Do not keep it across another call, which may clear the cache.
lookup cached_object_by_id(const server_record& server, uint32_t id, const object_record*& object) {
  auto& objects = client_state().cache.objects;
  // The server goes in the upper half and the object ID in the lower: server 2 and ID 5 give
  // 0x0000000200000005. This keeps equal IDs on different servers apart.
  const uint64_t key = (static_cast<uint64_t>(server.id) << 32) | id;
  auto known = objects.find(key);
  if (known == objects.end()) {
    cached_object found;
    found.found = find_object_by_id(*client_store(), server.id, id, found.object);
    if (found.found == lookup::failed) return lookup::failed;
    if (objects.size() >= objects_kept) objects.clear();
    known = objects.emplace(key, std::move(found)).first;
  }
  object = &known->second.object;
  return known->second.found;
}

// The two special IDs are answered without the store. The public one exists on NDS servers only,
// while the supervisor exists on both kinds.
lookup object_id_exists(const server_record& server, uint32_t id) {
  if (id == supervisor_id_value) return lookup::found;
  if (id == public_id_value) return server.bindery ? lookup::missing : lookup::found;
  const object_record* object = nullptr;
  return cached_object_by_id(server, id, object);
}

nw_code NWDSMapIDToName(nw_context context, nw_connection connection, const nw_object_id& id,
                        std::string& name) {
  client_reads reads;
  if (client_store() == nullptr) return nw_client_not_loaded;
  if (context != 0 || !client_state().context_open) return nds_invalid_context;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code = check_fault("NWDSMapIDToName", server->id, value); code != 0) {
    return code;
  }
  // A bindery server has no NDS names, not even for the special IDs, so this has to come before
  // they are tested.
  if (server->bindery) return nds_no_such_entry;
  if (value == supervisor_id_value) {
    name = std::string(nds_supervisor_name);
    return nw_success;
  }
  if (value == public_id_value) {
    name = std::string(nds_public_name);
    return nw_success;
  }
  const object_record* object = nullptr;
  const lookup found = cached_object_by_id(*server, value, object);
  if (found == lookup::failed) return nw_store_failure;
  // An object with a server of its own is a bindery object: it exists under this ID but has no NDS
  // name to return.
  if (found == lookup::missing || object->server != 0) return nds_no_such_entry;
  name = object->name;
  return nw_success;
}

nw_code NWDSMapNameToID(nw_context context, nw_connection connection, std::string_view name,
                        nw_object_id& id) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  if (context != 0 || !client_state().context_open) return nds_invalid_context;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  std::string canonical;
  // An invalid name is not reported yet, because the fault check further down comes first. Until
  // then found simply stays missing.
  const nw_code valid = canonical_name(name, canonical);
  uint32_t value = 0;
  lookup found = lookup::missing;
  if (valid == 0 && !server->bindery) {
    if (canonical == nds_public_name) {
      value = public_id_value;
      found = lookup::found;
    } else if (equals_ignore_case(canonical, "O=[Supervisor]")) {
      value = supervisor_id_value;
      found = lookup::found;
    } else {
      // Names match without regard to ASCII case, as the store compares them.
      found = cached_name_id(
          'N', server->id, 0, to_upper_ascii(canonical), value, [&](uint32_t& looked_up) {
            // Two steps: the name leads to the object, and the object to its ID on this server. If
            // either is missing, the whole lookup is missing and is cached as such.
            object_record object;
            lookup result = find_nds_object(*store, canonical, object);
            if (result == lookup::found) {
              result = find_id_of_object(*store, server->id, object.id, looked_up);
            }
            return result;
          });
    }
  }
  if (found == lookup::failed) return nw_store_failure;
  // The check receives an ID only if the name led to one; value is still 0 otherwise and would
  // look like a real ID.
  const nw_code fault =
      check_fault("NWDSMapNameToID", server->id,
                  found == lookup::found ? std::optional<uint32_t>(value) : std::nullopt);
  if (fault != 0) return fault;
  // Comes before the missing test, since an invalid name also leaves found as missing and would
  // lose its own error code.
  if (valid != 0) return valid;
  if (found == lookup::missing) return nds_no_such_entry;
  id = id_bytes(value);
  return nw_success;
}

nw_code NWGetObjectName(nw_connection connection, const nw_object_id& id, std::string& name,
                        nw_object_type& type) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const uint32_t value = id_value(id);
  if (const nw_code code = check_fault("NWGetObjectName", server->id, value); code != 0) {
    return code;
  }
  // The supervisor has a fixed name and type here, so no object needs to be stored under its ID.
  if (value == supervisor_id_value) {
    name = "SUPERVISOR";
    type = delivered_type(1);
    return nw_success;
  }
  const object_record* object = nullptr;
  const lookup found = cached_object_by_id(*server, value, object);
  if (found == lookup::failed) return nw_store_failure;
  if (found == lookup::missing) return nw_no_such_object;
  // The emulation of an NDS server knows users and groups only.
  if (object->server == 0 && object->type == 0) return nw_no_such_object;
  // A bindery object is delivered under its stored name, an NDS object under its upper-cased leaf,
  // the form in which nw_bindery_id_by_name can find it again.
  if (object->server != 0) {
    if (object->name.size() > max_bindery_name) return nw_no_such_object;
    name = object->name;
  } else {
    if (object->leaf.size() > max_bindery_name) return nw_no_such_object;
    name = to_upper_ascii(object->leaf);
  }
  type = delivered_type(object->type);
  return nw_success;
}

nw_code nw_bindery_id_by_name(nw_connection connection, std::string_view name, uint16_t type,
                              nw_object_id& id) {
  client_reads reads;
  network_store* store = client_store();
  if (store == nullptr) return nw_client_not_loaded;
  const server_record* server = nullptr;
  if (const nw_code code = connection_server(connection, server); code != 0) return code;
  const std::string upper = to_upper_ascii(name);
  uint32_t value = 0;
  lookup found = lookup::missing;
  // Such names skip the store and the cache but still pass through the fault check below, like any
  // other missing name.
  if (upper.empty() || upper.size() > max_bindery_name || type == 0) {
    found = lookup::missing;
  } else if (upper == "SUPERVISOR" && type == 1) {
    value = supervisor_id_value;
    found = lookup::found;
  } else if (server->bindery) {
    // The name is already in upper case, so different spellings of it share one cache entry.
    found = cached_name_id('B', server->id, type, upper, value, [&](uint32_t& looked_up) {
      object_record object;
      lookup result = find_bindery_object(*store, server->id, upper, type, object);
      if (result == lookup::found)
        result = find_id_of_object(*store, server->id, object.id, looked_up);
      return result;
    });
  } else {
    // A kind of its own keeps these results apart from NDS and bindery lookups, which find their
    // objects by other rules.
    found = cached_name_id('E', server->id, type, upper, value, [&](uint32_t& looked_up) {
      int64_t object = 0;
      lookup result = find_emulated_object(*store, upper, type, object);
      if (result == lookup::found)
        result = find_id_of_object(*store, server->id, object, looked_up);
      return result;
    });
  }
  if (found == lookup::failed) return nw_store_failure;
  const nw_code fault =
      check_fault("bindery-id-by-name", server->id,
                  found == lookup::found ? std::optional<uint32_t>(value) : std::nullopt);
  if (fault != 0) return fault;
  if (found == lookup::missing) return nw_no_such_object;
  // Written on success only; on any error the caller's ID keeps its former value.
  id = id_bytes(value);
  return nw_success;
}
