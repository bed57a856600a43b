// What the admin face's files share: running a change as one transaction,
// finding servers, entries and objects by the names admin calls take, the
// attribute letters. Private to the admin face; single-threaded as it is.
#pragma once

#include <string>
#include <string_view>

#include "admin.h"
#include "model.h"
#include "volume_paths.h"

// The attributes an entry can be given and their letters, in the order
// H S R A in which option texts and exports write them.
struct lettered_attribute {
  char letter;
  uint8_t bit;
};
inline constexpr lettered_attribute attribute_letters[] = {
    {'H', attribute_hidden},
    {'S', attribute_system},
    {'R', attribute_read_only},
    {'A', attribute_archive},
};

// Runs body (returning admin_result) as one transaction (a savepoint inside
// the caller's): a failure undoes everything body did.
template <typename Body>
admin_result in_transaction(network_store& store, Body&& body) {
  store_transaction transaction(store);
  if (!transaction.ok()) {
    return admin_result::failure("cannot change the network: " + store_error(store));
  }
  admin_result result = body();
  if (!result.ok()) {
    transaction.rollback();
    return result;
  }
  if (!transaction.commit()) {
    return admin_result::failure("cannot save the change: " + store_error(store));
  }
  return result;
}

// "the network file failed: ..." with the store's error.
admin_result store_failed(network_store& store);

// The server of that name (case ignored: names are upper case).
bool admin_find_server(network_store& store, std::string_view name, server_record& server,
                       admin_result& result);

// The ID an object name (by the server's kind, see admin.h) has on the
// server, with one line in error when there is none.
bool resolve_object_name(network_store& store, const server_record& server, std::string_view name,
                         uint32_t& id, std::string& error);

// The name of an ID on a server as admin names read ("[Supervisor]",
// "SUPERVISOR", an NDS or bindery name); empty when the ID names nothing.
std::string name_of_id(network_store& store, const server_record& server, uint32_t id);

// The entry an admin path names on the server: components by long name,
// else by DOS name.
bool resolve_admin_path(network_store& store, const server_record& server, std::string_view path,
                        volume_record& volume, entry_record& entry, admin_result& result);
bool resolve_admin_split(network_store& store, const server_record& server, const split_path& path,
                         size_t component_count, volume_record& volume, entry_record& entry,
                         admin_result& result);
