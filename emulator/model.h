// The records of a network as the admin face and the client operations read
// them, and the lookups both need: servers, volumes, entries, objects and
// their per-server IDs. A lookup says what it found (a lookup value); the
// record it fills is valid only when it found it. Part of the emulator:
// single-threaded, on the caller's store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage.h"

// What a lookup found: the record, nothing, or a failure of the store.
enum class lookup { found, missing, failed };

// IDs as integers whose most significant byte is the first byte delivered.
constexpr uint32_t supervisor_id_value = 0x00000001;
constexpr uint32_t public_id_value = 0x010000FF;

uint32_t id_value(const std::array<uint8_t, 4>& bytes);
std::array<uint8_t, 4> id_bytes(uint32_t value);

// The time and date new entries get (DOS encoding: 2000-01-01 00:00:00), so
// the same script always builds the same network.
constexpr uint16_t default_entry_time = 0;
constexpr uint16_t default_entry_date = (20 << 9) | (1 << 5) | 1;

struct server_record {
  int64_t id = 0;
  std::string name;
  bool bindery = false;
  uint16_t connection = 0;  // 0 while not attached
};
lookup find_server(network_store& store, std::string_view name, server_record& server);
lookup find_server_by_connection(network_store& store, uint16_t connection, server_record& server);

struct volume_record {
  int64_t id = 0;
  int64_t server = 0;
  std::string name;
  bool long_names = false;
  int64_t root = 0;  // the root directory's entry
};
lookup find_volume(network_store& store, int64_t server, std::string_view name,
                   volume_record& volume);
lookup find_volume_by_id(network_store& store, int64_t id, volume_record& volume);

struct entry_record {
  int64_t id = 0;
  int64_t volume = 0;
  int64_t parent = 0;  // 0 for a volume's root
  std::string dos_name;
  std::string long_name;
  uint8_t attributes = 0;
  uint32_t owner = 0;
  uint16_t irm = 0x01FB;
  bool in_use = false;
  uint32_t size = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  bool directory() const { return (attributes & 0x10) != 0; }
};
lookup read_entry(network_store& store, int64_t id, entry_record& entry);
// A child by its DOS name (upper case) or by its long name (case ignored).
lookup find_child_by_dos_name(network_store& store, int64_t parent, std::string_view dos_name,
                              entry_record& entry);
lookup find_child_by_long_name(network_store& store, int64_t parent, std::string_view long_name,
                               entry_record& entry);

// Classes of NDS objects; containers may hold other objects.
struct object_record {
  int64_t id = 0;
  int64_t server = 0;  // 0 for an object of the NDS tree
  std::string name;
  std::string object_class;
  uint16_t type = 0;  // bindery type; NDS: 1 User, 2 Group, 0 other
  std::string leaf;
};
lookup find_nds_object(network_store& store, std::string_view canonical, object_record& object);
lookup find_bindery_object(network_store& store, int64_t server, std::string_view name,
                           uint16_t type, object_record& object);
// The object that has the ID on the server (the two fixed IDs name none).
lookup find_object_by_id(network_store& store, int64_t server, uint32_t value,
                         object_record& object);
lookup find_id_of_object(network_store& store, int64_t server, int64_t object, uint32_t& value);

// Gives the object the next free ID on the server (deterministic: a
// per-server counter that skips 0, the two fixed IDs and IDs in use).
bool assign_object_id(network_store& store, int64_t server, int64_t object);

// The first free counter value of a new server: IDs differ from server to
// server for the same object.
uint32_t first_object_id(int64_t server_id, std::string_view server_name);

// Makes the object a trustee of the entry with the rights, or replaces its
// rights in place; a new trustee goes to the end of the list, with an
// ordinal the entry never had before (schema.h). False when the store
// failed; the caller's transaction must then be rolled back.
bool add_or_replace_trustee(network_store& store, int64_t entry, uint32_t object, uint16_t rights);
// found when the trustee was removed (the others keep their order), missing
// when the object is no trustee of the entry.
lookup remove_trustee(network_store& store, int64_t entry, uint32_t object);
