// Lookups on the records of a network. See model.h.
#include "model.h"

#include <sqlite3.h>

namespace {

// A step gives 1 for a row, 0 when there is none and anything else for a failure, which become
// found, missing and failed. The record is written only after a row was seen, so it keeps its old
// contents otherwise. Columns are read by position: each query passed here must select id, name,
// bindery and connection in that order.
lookup read_server_row(statement_use& use, server_record& server) {
  const int row = use.step();
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  sqlite3_stmt* const statement = use.statement;
  server.id = column_int(statement, 0);
  server.name = column_text(statement, 1);
  server.bindery = column_int(statement, 2) != 0;
  server.connection = static_cast<uint16_t>(column_int(statement, 3));
  return lookup::found;
}

// Both volume queries must list their columns in the order read here; a column added in the middle
// of one shifts every later index.
lookup read_volume_row(statement_use& use, volume_record& volume) {
  const int row = use.step();
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  sqlite3_stmt* const statement = use.statement;
  volume.id = column_int(statement, 0);
  volume.server = column_int(statement, 1);
  volume.name = column_text(statement, 2);
  volume.long_names = column_int(statement, 3) != 0;
  volume.root = column_int(statement, 4);
  return lookup::found;
}

// The column list is a macro so that it can be pasted between string literals into constant SQL.
// read_entry_row reads it by position, so the two must change together.
#define ENTRY_COLUMNS \
  "id, volume, parent, dos_name, long_name, attributes, owner, irm, in_use, size, time, date"

// SQLite integers are 64 bits wide; the casts keep just the low bits that the record's field can
// hold, without a range check.
lookup read_entry_row(statement_use& use, entry_record& entry) {
  const int row = use.step();
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  sqlite3_stmt* const statement = use.statement;
  entry.id = column_int(statement, 0);
  entry.volume = column_int(statement, 1);
  entry.parent = column_int(statement, 2);
  entry.dos_name = column_text(statement, 3);
  entry.long_name = column_text(statement, 4);
  entry.attributes = static_cast<uint8_t>(column_int(statement, 5));
  entry.owner = static_cast<uint32_t>(column_int(statement, 6));
  entry.irm = static_cast<uint16_t>(column_int(statement, 7));
  entry.in_use = column_int(statement, 8) != 0;
  entry.size = static_cast<uint32_t>(column_int(statement, 9));
  entry.time = static_cast<uint16_t>(column_int(statement, 10));
  entry.date = static_cast<uint16_t>(column_int(statement, 11));
  return lookup::found;
}

// Objects of the NDS tree have a NULL server in the table; ifnull turns that into the 0 that
// object_record uses for them.
#define OBJECT_COLUMNS "id, ifnull(server, 0), name, class, type, leaf"

lookup read_object_row(statement_use& use, object_record& object) {
  const int row = use.step();
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  sqlite3_stmt* const statement = use.statement;
  object.id = column_int(statement, 0);
  object.server = column_int(statement, 1);
  object.name = column_text(statement, 2);
  object.object_class = column_text(statement, 3);
  object.type = static_cast<uint16_t>(column_int(statement, 4));
  object.leaf = column_text(statement, 5);
  return lookup::found;
}

// The values the counter in assign_object_id must step over: 0 and the two fixed IDs, which belong
// to no row of the object table.
bool reserved_id(uint32_t value) {
  return value == 0 || value == supervisor_id_value || value == public_id_value;
}

}  // namespace

// The bytes {0x01, 0x00, 0x00, 0xFF} give 0x010000FF, whatever the byte order of the machine. Each
// byte is widened before its shift, since a plain uint8_t would become a signed int.
uint32_t id_value(const std::array<uint8_t, 4>& bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// The inverse of id_value: each cast keeps the low eight bits of the shifted value, so the first
// element is the most significant byte.
std::array<uint8_t, 4> id_bytes(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

lookup find_server(network_store& store, std::string_view name, server_record& server) {
  static constexpr sql_text sql =
      "SELECT id, name, bindery, ifnull(connection, 0) FROM server WHERE name = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_text(1, name);
  return read_server_row(use, server);
}

lookup find_server_by_connection(network_store& store, uint16_t connection, server_record& server) {
  static constexpr sql_text sql =
      "SELECT id, name, bindery, connection FROM server WHERE connection = ?";
  // 0 stands for a server that is not attached, so it can identify none and is answered without
  // asking the store.
  if (connection == 0) return lookup::missing;
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, connection);
  return read_server_row(use, server);
}

// Volume names are looked up within one server, so two servers can each have a SYS.
lookup find_volume(network_store& store, int64_t server, std::string_view name,
                   volume_record& volume) {
  static constexpr sql_text sql =
      "SELECT id, server, name, long_names, root FROM volume WHERE server = ? AND name = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, server);
  use.bind_text(2, name);
  return read_volume_row(use, volume);
}

lookup find_volume_by_id(network_store& store, int64_t id, volume_record& volume) {
  static constexpr sql_text sql =
      "SELECT id, server, name, long_names, root FROM volume WHERE id = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, id);
  return read_volume_row(use, volume);
}

lookup read_entry(network_store& store, int64_t id, entry_record& entry) {
  static constexpr sql_text sql = "SELECT " ENTRY_COLUMNS " FROM entry WHERE id = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, id);
  return read_entry_row(use, entry);
}

// Nothing here changes the case of the name; the caller passes it in upper case, as the DOS names
// are kept.
lookup find_child_by_dos_name(network_store& store, int64_t parent, std::string_view dos_name,
                              entry_record& entry) {
  static constexpr sql_text sql =
      "SELECT " ENTRY_COLUMNS " FROM entry WHERE parent = ? AND dos_name = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, parent);
  use.bind_text(2, dos_name);
  return read_entry_row(use, entry);
}

lookup find_child_by_long_name(network_store& store, int64_t parent, std::string_view long_name,
                               entry_record& entry) {
  // NOCASE folds the 26 ASCII letters only: Readme finds README, but names that differ in the case
  // of an accented letter stay different. Should several children match, the first row SQLite
  // delivers is taken.
  static constexpr sql_text sql =
      "SELECT " ENTRY_COLUMNS " FROM entry WHERE parent = ? AND long_name = ? COLLATE NOCASE";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, parent);
  use.bind_text(2, long_name);
  return read_entry_row(use, entry);
}

lookup find_nds_object(network_store& store, std::string_view canonical, object_record& object) {
  // The test has to be IS NULL: in SQL a comparison with = is never true for NULL, so binding a
  // server number could not select the tree's objects.
  static constexpr sql_text sql =
      "SELECT " OBJECT_COLUMNS " FROM object WHERE server IS NULL AND name = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_text(1, canonical);
  return read_object_row(use, object);
}

// The type is part of the key, so a user and a group of the same name on one server are told
// apart.
lookup find_bindery_object(network_store& store, int64_t server, std::string_view name,
                           uint16_t type, object_record& object) {
  static constexpr sql_text sql =
      "SELECT " OBJECT_COLUMNS " FROM object WHERE server = ? AND name = ? AND type = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, server);
  use.bind_text(2, name);
  use.bind_int(3, type);
  return read_object_row(use, object);
}

lookup find_object_by_id(network_store& store, int64_t server, uint32_t value,
                         object_record& object) {
  // The inner query turns the server's ID into an object row. Without such an ID it yields NULL,
  // which equals no id, and the result is missing rather than failed.
  static constexpr sql_text sql = "SELECT " OBJECT_COLUMNS
                                  " FROM object WHERE id = "
                                  "(SELECT object FROM object_id WHERE server = ? AND value = ?)";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, server);
  use.bind_int(2, value);
  return read_object_row(use, object);
}

// The way back from find_object_by_id: the same object can have a different value on each server.
// The value is written only when a row was found.
lookup find_id_of_object(network_store& store, int64_t server, int64_t object, uint32_t& value) {
  static constexpr sql_text sql = "SELECT value FROM object_id WHERE server = ? AND object = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, server);
  use.bind_int(2, object);
  const int row = use.step();
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  value = static_cast<uint32_t>(column_int(use.statement, 0));
  return lookup::found;
}

uint32_t first_object_id(int64_t server_id, std::string_view server_name) {
  // The first byte follows the server's number, so two servers never hand
  // out the same IDs; the second mixes in the name to look less regular.
  uint32_t hash = 2166136261u;
  // The cast stops bytes above 0x7F from being sign-extended where char is signed, so a name
  // hashes alike on every platform. The unsigned multiplication wraps by definition.
  for (char c : server_name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // The first byte lies between 0x10 and 0xEF, so no starting value can be 0 or a fixed ID. Server
  // 1 gets 0x11, and so does server 225; the quotient, 0 for one and 1 for the other, goes into
  // the second byte. With a second byte of 0x5A, server 1 would start at 0x115A0001.
  const uint32_t first = 0x10 + static_cast<uint32_t>(server_id % 0xE0);
  const uint32_t second = (hash ^ static_cast<uint32_t>(server_id / 0xE0)) & 0xFF;
  return (first << 24) | (second << 16) | 0x0001;
}

// Reads the server's counter, tries values from there until one is free, stores it for the object
// and moves the counter past it. No transaction is opened here: after a failure at the last step
// the new ID is already inserted, and undoing it is up to the caller's transaction.
bool assign_object_id(network_store& store, int64_t server, int64_t object) {
  static constexpr sql_text next_sql = "SELECT next_id FROM server WHERE id = ?";
  static constexpr sql_text taken_sql = "SELECT 1 FROM object_id WHERE server = ? AND value = ?";
  static constexpr sql_text insert_sql =
      "INSERT INTO object_id (server, object, value) VALUES (?, ?, ?)";
  static constexpr sql_text advance_sql = "UPDATE server SET next_id = ? WHERE id = ?";
  uint32_t candidate = 0;
  {
    statement_use use(store_statement(store, next_sql));
    if (!use) return false;
    use.bind_int(1, server);
    // A server that does not exist has no row, which counts as a failure here.
    if (use.step() != 1) return false;
    candidate = static_cast<uint32_t>(column_int(use.statement, 0));
  }
  // A counter at 0x010000FF skips that fixed ID and tries 0x01000100 next. After 0xFFFFFFFF the
  // candidate wraps to 0, which is reserved and skipped too.
  for (;; ++candidate) {
    if (reserved_id(candidate)) continue;
    statement_use use(store_statement(store, taken_sql));
    if (!use) return false;
    use.bind_int(1, server);
    use.bind_int(2, candidate);
    const int row = use.step();
    if (row < 0) return false;
    if (row == 0) break;
  }
  {
    statement_use use(store_statement(store, insert_sql));
    if (!use) return false;
    use.bind_int(1, server);
    use.bind_int(2, object);
    use.bind_int(3, candidate);
    // For a statement that changes rows, 0 (finished, no row) is the success value, not 1.
    if (use.step() != 0) return false;
  }
  statement_use use(store_statement(store, advance_sql));
  if (!use) return false;
  // Widened before the addition, so that 0xFFFFFFFF is followed by 0x100000000 in the table; the
  // cast on the next read brings it back to 0.
  use.bind_int(1, static_cast<int64_t>(candidate) + 1);
  use.bind_int(2, server);
  return use.step() == 0;
}

// Ordinals are never handed out twice for an entry, so a scan that has
// passed an ordinal never meets a trustee added behind its back there. A
// new trustee gets one above every ordinal the entry's trustees have and
// above last_ordinal, which a removal raises to the ordinal it took away:
// adding touches the trustee table alone, not the entry's row.
bool add_or_replace_trustee(network_store& store, int64_t entry, uint32_t object, uint16_t rights) {
  // One look finds both the trustee, when the object is one already, and
  // the ordinal a new one gets.
  static constexpr sql_text look_sql =
      "SELECT (SELECT rowid FROM trustee WHERE entry = ?1 AND object = ?2), "
      "max(last_ordinal, ifnull((SELECT max(ordinal) FROM trustee WHERE entry = ?1), 0)) "
      "FROM entry WHERE id = ?1";
  // Changes the rights alone: the ordinal stays, and with it the trustee's place in a scan.
  static constexpr sql_text replace_sql = "UPDATE trustee SET rights = ? WHERE rowid = ?";
  // OR FAIL: the insert needs no statement journal of its own (a failure
  // makes the caller's transaction roll back the whole change anyway).
  static constexpr sql_text insert_sql =
      "INSERT OR FAIL INTO trustee (entry, ordinal, object, rights) VALUES (?, ?, ?, ?)";
  bool exists = false;
  int64_t row = 0;
  int64_t ordinal = 0;
  {
    statement_use use(store_statement(store, look_sql));
    if (!use) return false;
    use.bind_int(1, entry);
    use.bind_int(2, object);
    // The outer query reads the entry's own row, so no row means that the entry does not exist.
    if (use.step() != 1) return false;
    // The NULL test decides whether the object is a trustee already; the row number read next
    // means something only when it is.
    exists = !column_is_null(use.statement, 0);
    row = column_int(use.statement, 0);
    // With last_ordinal 5 and trustees at 2 and 3 the new one gets 6; an entry that never had any
    // starts at 1. The ifnull in the query matters because max with two arguments gives NULL when
    // either is NULL.
    ordinal = column_int(use.statement, 1) + 1;
  }
  if (exists) {
    statement_use use(store_statement(store, replace_sql));
    if (!use) return false;
    use.bind_int(1, rights);
    use.bind_int(2, row);
    return use.step() == 0;
  }
  statement_use use(store_statement(store, insert_sql));
  if (!use) return false;
  use.bind_int(1, entry);
  use.bind_int(2, ordinal);
  use.bind_int(3, object);
  use.bind_int(4, rights);
  return use.step() == 0;
}

// The ordinal is read first because the delete takes away the only record of it, then it is saved
// in the entry. With trustees 1, 2 and 3, removing 3 sets last_ordinal to 3, so the next one gets
// 4; without the last step it would get 3 again. Removing 2 afterwards leaves last_ordinal at 3. A
// failure after the delete does not restore the row, so the caller has to roll back.
lookup remove_trustee(network_store& store, int64_t entry, uint32_t object) {
  static constexpr sql_text find_sql = "SELECT ordinal FROM trustee WHERE entry = ? AND object = ?";
  static constexpr sql_text delete_sql = "DELETE FROM trustee WHERE entry = ? AND ordinal = ?";
  static constexpr sql_text keep_sql =
      "UPDATE entry SET last_ordinal = max(last_ordinal, ?) WHERE id = ?";
  int64_t ordinal = 0;
  {
    statement_use use(store_statement(store, find_sql));
    if (!use) return lookup::failed;
    use.bind_int(1, entry);
    use.bind_int(2, object);
    const int row = use.step();
    if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
    ordinal = column_int(use.statement, 0);
  }
  {
    statement_use use(store_statement(store, delete_sql));
    if (!use) return lookup::failed;
    use.bind_int(1, entry);
    use.bind_int(2, ordinal);
    if (use.step() != 0) return lookup::failed;
  }
  statement_use use(store_statement(store, keep_sql));
  if (!use) return lookup::failed;
  use.bind_int(1, ordinal);
  use.bind_int(2, entry);
  return use.step() == 0 ? lookup::found : lookup::failed;
}
