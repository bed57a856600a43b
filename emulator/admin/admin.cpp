// The admin API: the network file, transactions, the workstation, servers,
// connections and volumes, and the helpers the other admin files share.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "admin_internal.h"
#include "nds_names.h"
#include "text.h"

namespace {

// An empty path stands for the default location throughout the admin calls.
std::string path_or_default(std::string_view path) {
  return path.empty() ? default_network_path() : std::string(path);
}

// Names of servers and volumes: printable, without blanks or the
// characters that separate paths, names and wildcards.
bool plain_name(std::string_view name) {
  // Accepts an empty name and sets no length limit, so callers check both themselves. The byte is
  // compared unsigned: as a signed char, a code page 437 letter from 0x80 up would be negative and
  // be refused as a control character. NUL is caught by the first test, before strchr, which would
  // also find it as the list's terminator.
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F || std::strchr("*?\\/:.,;=[]\"<>|+", c) != nullptr) {
      return false;
    }
  }
  return true;
}

// Expects an UPDATE with one parameter. step() gives 1 for a row, 0 when the statement is done and
// a negative value on failure, so an UPDATE without RETURNING must give 0.
admin_result set_workstation_flag(network_store& store, const sql_text& sql, int64_t value) {
  return in_transaction(store, [&]() -> admin_result {
    statement_use use(store_statement(store, sql));
    if (!use) return store_failed(store);
    use.bind_int(1, value);
    if (use.step() != 0) return store_failed(store);
    return admin_result::success();
  });
}

// Returns 0 when there is no primary connection and -1 when the read fails or the workstation row
// is absent. Callers must test for the negative value before they use the number.
int64_t read_primary(network_store& store) {
  static constexpr sql_text sql = "SELECT primary_connection FROM workstation WHERE id = 1";
  statement_use use(store_statement(store, sql));
  if (!use || use.step() != 1) return -1;
  return column_int(use.statement, 0);
}

// Stores the number unchecked, 0 meaning none. The caller makes sure that it belongs to an
// attached server and runs this inside its transaction.
bool write_primary(network_store& store, int64_t connection) {
  static constexpr sql_text sql = "UPDATE workstation SET primary_connection = ? WHERE id = 1";
  statement_use use(store_statement(store, sql));
  if (!use) return false;
  use.bind_int(1, connection);
  return use.step() == 0;
}

// Connection 0 is stored as NULL, because admin_attach finds the numbers in use by looking for
// rows that are not NULL; a stored 0 would be the first row there and end its search at once.
bool set_connection(network_store& store, int64_t server, int64_t connection) {
  static constexpr sql_text sql = "UPDATE server SET connection = ? WHERE id = ?";
  statement_use use(store_statement(store, sql));
  if (!use) return false;
  if (connection == 0) {
    use.bind_null(1);
  } else {
    use.bind_int(1, connection);
  }
  use.bind_int(2, server);
  return use.step() == 0;
}

}  // namespace

// ---- shared helpers -------------------------------------------------------------------

admin_result store_failed(network_store& store) {
  return admin_result::failure("the network file failed: " + store_error(store));
}

// Returns true with server filled and result untouched, or false with result holding the line to
// hand back, so a caller can simply return it. The name is upper-cased because admin_add_server
// stores it that way: "fs1" finds FS1.
bool admin_find_server(network_store& store, std::string_view name, server_record& server,
                       admin_result& result) {
  const lookup found = find_server(store, to_upper_ascii(name), server);
  if (found == lookup::found) return true;
  result = found == lookup::failed ? store_failed(store)
                                   : admin_result::failure("no server " + to_upper_ascii(name));
  return false;
}

// ---- the network file ---------------------------------------------------------------------

network_handle admin_open(std::string_view path, std::string& error, store_access access,
                          store_open_error* kind) {
  return open_network(path_or_default(path), error, kind, access);
}

// Both names are checked before anything is made on disk, so a bad option leaves no folder or file
// behind. The tree name and context are then written into the new network before the caller gets
// the handle.
network_handle admin_create(std::string_view path_view, const init_options& options,
                            std::string& error) {
  const std::string path = path_or_default(path_view);
  std::string tree = to_upper_ascii(options.tree);
  if (tree.empty() || tree.size() > 32 || !plain_name(tree)) {
    error = "tree name \"" + options.tree + "\" is not valid (1 to 32 letters, digits, - or _)";
    return nullptr;
  }
  std::string context;
  if (nds_canonicalize_context(options.context, context) != nw_success) {
    error = "context \"" + options.context + "\" is not a valid NDS name";
    return nullptr;
  }
  if (path_view.empty()) {
    // The default location's folder is ours to make.
    const size_t slash = path.find_last_of('/');
    // A slash at position 0 means the file lies directly in the root directory, which needs no
    // making. mkdir makes one level only, so the folder's parent must exist already; a folder that
    // is there from an earlier run gives EEXIST and is fine.
    if (slash != std::string::npos && slash > 0) {
      const std::string folder = path.substr(0, slash);
      if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return nullptr;
      }
    }
  }
  network_handle store = create_network(path, options.force, error);
  if (!store) {
    // The hint depends on the wording of create_network's message: if that stops containing
    // "already exists", the hint silently disappears.
    if (!options.force && error.find("already exists") != std::string::npos) {
      error += " (--force replaces it)";
    }
    return nullptr;
  }
  static constexpr sql_text sql = "UPDATE workstation SET tree = ?, context = ? WHERE id = 1";
  statement_use use(store_statement(*store, sql));
  // From here on a failure returns null and drops the handle, which discards the half-built
  // network instead of installing it without its tree name and context.
  if (!use) {
    error = "cannot create the network: " + store_error(*store);
    return nullptr;
  }
  use.bind_text(1, tree);
  use.bind_text(2, context);
  if (use.step() != 0) {
    error = "cannot create the network: " + store_error(*store);
    return nullptr;
  }
  return store;
}

// An open transaction is rolled back first, so only committed changes are in the network when it
// is installed. The install still takes place after such a rollback, and its own error is reported
// only if there is no earlier one to report.
admin_result admin_close(network_handle& network) {
  if (!network) return admin_result::failure("no network is open");
  admin_result result;
  if (network->outer_open()) {
    admin_rollback(*network);
    result = admin_result::failure("a transaction was still open: its changes were dropped");
  }
  std::string error;
  if (!install_network(network, error) && result.ok()) result = admin_result::failure(error);
  return result;
}

// ---- transactions ---------------------------------------------------------------------------

admin_result admin_begin(network_store& network) {
  // Outer transactions do not nest; a second begin is refused and leaves the first one open.
  if (network.outer_open()) return admin_result::failure("a transaction is already open");
  if (!network.begin_outer()) return store_failed(network);
  return admin_result::success();
}

admin_result admin_commit(network_store& network) {
  if (!network.outer_open()) return admin_result::failure("no transaction is open");
  if (!network.commit_outer()) return store_failed(network);
  return admin_result::success();
}

void admin_rollback(network_store& network) {
  network.rollback_outer();
}

// ---- workstation ------------------------------------------------------------------------------

admin_result admin_set_client_loaded(network_store& network, bool loaded) {
  return set_workstation_flag(network, "UPDATE workstation SET client_loaded = ? WHERE id = 1",
                              loaded ? 1 : 0);
}

admin_result admin_set_unicode_present(network_store& network, bool present) {
  return set_workstation_flag(network, "UPDATE workstation SET unicode_present = ? WHERE id = 1",
                              present ? 1 : 0);
}

admin_result admin_set_context(network_store& network, std::string_view context) {
  std::string canonical;
  // The name is brought into its typed form before the transaction starts, so an invalid one never
  // reaches the store, and later readers find a single spelling.
  if (nds_canonicalize_context(context, canonical) != nw_success) {
    return admin_result::failure("context \"" + std::string(context) +
                                 "\" is not a valid NDS name");
  }
  return in_transaction(network, [&]() -> admin_result {
    static constexpr sql_text sql = "UPDATE workstation SET context = ? WHERE id = 1";
    statement_use use(store_statement(network, sql));
    if (!use) return store_failed(network);
    use.bind_text(1, canonical);
    if (use.step() != 0) return store_failed(network);
    return admin_result::success();
  });
}

// ---- servers and connections -------------------------------------------------------------------

admin_result admin_add_server(network_store& network, std::string_view name_view, bool bindery) {
  // Upper-casing comes before the checks and the lookup, so "fs1" is refused as a duplicate when
  // FS1 exists. The error message quotes the name as it was typed.
  const std::string name = to_upper_ascii(name_view);
  if (name.empty() || name.size() > 47 || !plain_name(name)) {
    return admin_result::failure("server name \"" + std::string(name_view) +
                                 "\" is not valid (1 to 47 characters, no blanks or . : \\ / * ?)");
  }
  return in_transaction(network, [&]() -> admin_result {
    server_record existing;
    const lookup found = find_server(network, name, existing);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::found) return admin_result::failure("server " + name + " already exists");
    // next_id starts as a placeholder 0: its real value is computed from the row's own id, which
    // is known only once the row has been inserted. RETURNING delivers that id as a row, hence the
    // expected step of 1.
    static constexpr sql_text insert_sql =
        "INSERT INTO server (name, bindery, next_id) VALUES (?, ?, 0) RETURNING id";
    int64_t id = 0;
    {
      statement_use use(store_statement(network, insert_sql));
      if (!use) return store_failed(network);
      use.bind_text(1, name);
      use.bind_int(2, bindery ? 1 : 0);
      if (use.step() != 1) return store_failed(network);
      id = column_int(use.statement, 0);
    }
    static constexpr sql_text first_sql = "UPDATE server SET next_id = ? WHERE id = ?";
    {
      statement_use use(store_statement(network, first_sql));
      if (!use) return store_failed(network);
      use.bind_int(1, first_object_id(id, name));
      use.bind_int(2, id);
      if (use.step() != 0) return store_failed(network);
    }
    // A bindery server ends here, because the tree's objects get no IDs on it.
    if (bindery) return admin_result::success();
    // The tree's objects exist on every NDS server, each with its own ID.
    static constexpr sql_text objects_sql =
        "SELECT id FROM object WHERE server IS NULL ORDER BY id";
    // The object ids are collected first and the query is finished before any ID is assigned, so
    // the assignments do not run in the middle of a result still being read. The ORDER BY fixes
    // the order in which objects get their IDs.
    std::vector<int64_t> objects;
    {
      statement_use use(store_statement(network, objects_sql));
      if (!use) return store_failed(network);
      int row;
      while ((row = use.step()) == 1) objects.push_back(column_int(use.statement, 0));
      if (row < 0) return store_failed(network);
    }
    for (int64_t object : objects) {
      // A failure part way returns a failed result, and the transaction then undoes the server row
      // and the IDs assigned so far.
      if (!assign_object_id(network, id, object)) return store_failed(network);
    }
    return admin_result::success();
  });
}

admin_result admin_attach(network_store& network, std::string_view name) {
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, name, server, result)) return result;
    if (server.connection != 0) {
      return admin_result::failure("already attached to " + server.name);
    }
    static constexpr sql_text used_sql =
        "SELECT connection FROM server WHERE connection IS NOT NULL ORDER BY connection";
    // Walks the used numbers in ascending order, counting along until one does not match. With 1,
    // 2 and 4 in use the count reaches 3, meets 4 and stops, so 3 is given; with none in use it
    // stays 1. Leaving by the break keeps row at 1, so the test after the loop sees only read
    // failures.
    int64_t connection = 1;
    {
      statement_use use(store_statement(network, used_sql));
      if (!use) return store_failed(network);
      int row;
      while ((row = use.step()) == 1) {
        if (column_int(use.statement, 0) != connection) break;
        ++connection;
      }
      if (row < 0) return store_failed(network);
    }
    // Connection numbers are handed out as 16-bit values, so 65535 is the last one that fits.
    if (connection > 0xFFFF) return admin_result::failure("no connection number is free");
    if (!set_connection(network, server.id, connection)) return store_failed(network);
    const int64_t primary = read_primary(network);
    if (primary < 0) return store_failed(network);
    // Only an attachment made while there is no primary takes that place; a later one leaves the
    // existing primary alone.
    if (primary == 0 && !write_primary(network, connection)) return store_failed(network);
    return admin_result::success();
  });
}

admin_result admin_detach(network_store& network, std::string_view name) {
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, name, server, result)) return result;
    if (server.connection == 0) return admin_result::failure("not attached to " + server.name);
    const int64_t primary = read_primary(network);
    if (primary < 0) return store_failed(network);
    // The primary is stored as a number, not as a server. Left in place, it would pass to
    // whichever server is given the freed number next, so it is cleared in the same transaction.
    if (primary == server.connection && !write_primary(network, 0)) {
      return store_failed(network);
    }
    if (!set_connection(network, server.id, 0)) return store_failed(network);
    return admin_result::success();
  });
}

admin_result admin_set_primary(network_store& network, std::string_view name) {
  return in_transaction(network, [&]() -> admin_result {
    // An empty name clears the primary and needs no server lookup.
    if (name.empty()) {
      if (!write_primary(network, 0)) return store_failed(network);
      return admin_result::success();
    }
    server_record server;
    admin_result result;
    if (!admin_find_server(network, name, server, result)) return result;
    if (server.connection == 0) return admin_result::failure("not attached to " + server.name);
    if (!write_primary(network, server.connection)) return store_failed(network);
    return admin_result::success();
  });
}

// ---- volumes
// --------------------------------------------------------------------------------------

admin_result admin_add_volume(network_store& network, std::string_view server_name,
                              std::string_view volume_view, bool long_names) {
  // Names are compared in upper case and only within one server, so two servers may each have a
  // volume SYS.
  const std::string name = to_upper_ascii(volume_view);
  if (name.empty() || name.size() > max_volume_name || !plain_name(name)) {
    return admin_result::failure("volume name \"" + std::string(volume_view) +
                                 "\" is not valid (1 to 15 characters, no blanks or . : \\ / * ?)");
  }
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    volume_record existing;
    const lookup found = find_volume(network, server.id, name, existing);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::found) {
      return admin_result::failure("volume " + name + " already exists on " + server.name);
    }
    // The volume and its root entry refer to each other, so this takes three steps: insert the
    // volume without a root, insert the root entry with the volume's id, then store the entry's id
    // in the volume. The shared transaction keeps a volume without a root from remaining after a
    // failure.
    static constexpr sql_text volume_sql =
        "INSERT INTO volume (server, name, long_names) VALUES (?, ?, ?) RETURNING id";
    // The root has no parent and empty names; 16 is the directory attribute bit, 0x10.
    static constexpr sql_text root_sql =
        "INSERT INTO entry (volume, parent, dos_name, long_name, attributes, time, date) "
        "VALUES (?, NULL, '', '', 16, ?, ?) RETURNING id";
    static constexpr sql_text link_sql = "UPDATE volume SET root = ? WHERE id = ?";
    int64_t volume = 0;
    int64_t root = 0;
    {
      statement_use use(store_statement(network, volume_sql));
      if (!use) return store_failed(network);
      use.bind_int(1, server.id);
      use.bind_text(2, name);
      use.bind_int(3, long_names ? 1 : 0);
      if (use.step() != 1) return store_failed(network);
      volume = column_int(use.statement, 0);
    }
    {
      statement_use use(store_statement(network, root_sql));
      if (!use) return store_failed(network);
      use.bind_int(1, volume);
      use.bind_int(2, default_entry_time);
      use.bind_int(3, default_entry_date);
      if (use.step() != 1) return store_failed(network);
      root = column_int(use.statement, 0);
    }
    statement_use use(store_statement(network, link_sql));
    if (!use) return store_failed(network);
    use.bind_int(1, root);
    use.bind_int(2, volume);
    if (use.step() != 0) return store_failed(network);
    return admin_result::success();
  });
}
