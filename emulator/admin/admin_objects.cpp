// The admin API's objects: NDS objects of the tree, bindery objects of a
// bindery server, their IDs, and reading object names by the server's kind.
#include <cstring>

#include "admin_internal.h"
#include "nds_names.h"
#include "text.h"

namespace {

// The name is stored as text in the object row's class column, and admin_add_nds_object looks that
// text up here again to decide whether a parent can hold children. Changing a name would leave
// containers already stored under the old one unrecognised.
struct class_info {
  const char* name;
  const char* type;  // the leftmost type the class goes with
  // Whether other objects may be named below one of this class. A Group is no container, so
  // CN=Joe.CN=Staff.O=Acme is refused when Staff is a group.
  bool container;
  uint16_t bindery_type;  // what the bindery emulation calls it (0: not shown)
};

// Names must be unique, since find_class takes the first match. The order matters only for the
// list of known classes in the error message.
constexpr class_info classes[] = {
    {"User", "CN", false, 1},
    {"Group", "CN", false, 2},
    {"Organization", "O", true, 0},
    {"Organizational Unit", "OU", true, 0},
    {"Country", "C", true, 0},
    {"Locality", "L", true, 0},
    {"Organizational Role", "CN", false, 0},
    {"Profile", "CN", false, 0},
    {"Computer", "CN", false, 0},
    {"NCP Server", "CN", false, 0},
    {"Volume", "CN", false, 0},
    {"Directory Map", "CN", false, 0},
    {"Print Queue", "CN", false, 0},
    {"Printer", "CN", false, 0},
    {"Print Server", "CN", false, 0},
};

// The result points into the static table, so it stays valid for the whole run. Case is ignored,
// and callers store info->name, so "group" ends up in the database as "Group".
const class_info* find_class(std::string_view name) {
  for (const auto& info : classes) {
    if (equals_ignore_case(name, info.name)) return &info;
  }
  return nullptr;
}

// Used when the caller gives no class. The names must be spelled as in the table, because the
// result is used without separate treatment of a failed lookup. A type that none of the tests
// match lands on Locality, where type_fits still has to accept it.
const class_info* default_class(std::string_view type) {
  if (type == "CN") return find_class("User");
  if (type == "O") return find_class("Organization");
  if (type == "OU") return find_class("Organizational Unit");
  if (type == "C") return find_class("Country");
  return find_class("Locality");  // L and S
}

// Locality is the one class that goes with two types, L and S, although its row holds only L. The
// others need an exact match: User has CN, so OU=Dev.O=Acme as a User is refused.
bool type_fits(const class_info& info, std::string_view type) {
  if (std::strcmp(info.type, "L") == 0) return type == "L" || type == "S";
  return type == info.type;
}

// Two forms count: the bare name in any case, and a name that canonicalizes to the same word under
// O=, the type a single untyped name receives at the root. A name that does not canonicalize is
// simply not the supervisor; reporting it as invalid is left to the caller.
bool is_supervisor_name_nds(std::string_view name) {
  std::string canonical;
  return equals_ignore_case(name, nds_supervisor_name) ||
         (nds_canonicalize(name, nds_root_name, canonical) == nw_success &&
          equals_ignore_case(canonical, "O=[Supervisor]"));
}

bool bindery_name_valid(std::string_view name) {
  if (name.empty() || name.size() > 47) return false;
  for (char c : name) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and be
    // refused as control characters.
    const auto byte = static_cast<unsigned char>(c);
    // The control character test must come before strchr, which also finds the terminating zero of
    // its list. Spaces are allowed.
    if (byte < 0x20 || byte == 0x7F || std::strchr("/\\:;,*?", c) != nullptr) return false;
  }
  return true;
}

// The bindery object of that name on the server, users before groups
// before other types.
lookup find_bindery_object_any_type(network_store& store, int64_t server, std::string_view name,
                                    object_record& object) {
  // A bindery name can exist once per type, so the query must choose. With types 4, 2 and 1 under
  // one name the sort keys are 2, 1 and 0 and the user wins; with only 4 and 3 both keys are 2 and
  // the lower type number, 3, wins.
  static constexpr sql_text sql =
      "SELECT id, server, name, class, type, leaf FROM object WHERE server = ? AND name = ? "
      "ORDER BY CASE type WHEN 1 THEN 0 WHEN 2 THEN 1 ELSE 2 END, type LIMIT 1";
  statement_use use(store_statement(store, sql));
  if (!use) return lookup::failed;
  use.bind_int(1, server);
  use.bind_text(2, name);
  const int row = use.step();
  // A step gives 1 for a row, 0 at the end and anything else for an error, so a missing object
  // stays distinct from a failed read. Only id, server, name and type are filled in; object_class
  // keeps what the caller's record held.
  if (row != 1) return row == 0 ? lookup::missing : lookup::failed;
  object.id = column_int(use.statement, 0);
  object.server = column_int(use.statement, 1);
  object.name = column_text(use.statement, 2);
  object.type = static_cast<uint16_t>(column_int(use.statement, 4));
  return lookup::found;
}

// The object (not one of the two fixed ones) a name designates on a server.
bool resolve_object(network_store& store, const server_record& server, std::string_view name,
                    object_record& object, admin_result& result) {
  lookup found = lookup::missing;
  if (server.bindery) {
    // Bindery names are stored in upper case and compared exactly in SQL, so the given name is
    // raised first.
    found = find_bindery_object_any_type(store, server.id, to_upper_ascii(name), object);
  } else {
    std::string canonical;
    // Names are read from the root, not from the workstation's context, so Admin.IT.Acme and
    // CN=Admin.OU=IT.O=Acme designate the same object.
    if (nds_canonicalize(name, nds_root_name, canonical) != nw_success) {
      result = admin_result::failure("\"" + std::string(name) + "\" is not a valid NDS name");
      return false;
    }
    found = find_nds_object(store, canonical, object);
  }
  if (found == lookup::failed) {
    result = store_failed(store);
  } else if (found == lookup::missing) {
    result = admin_result::failure("no object " + std::string(name) +
                                   (server.bindery ? " on " + server.name : " in the tree"));
  }
  return found == lookup::found;
}

}  // namespace

// The fixed objects are answered first because they have no object row to find. Every other name
// takes two steps: name to object row, then object row to the ID this server uses for it.
bool resolve_object_name(network_store& store, const server_record& server, std::string_view name,
                         uint32_t& id, std::string& error) {
  if (server.bindery) {
    if (equals_ignore_case(name, "SUPERVISOR")) {
      id = supervisor_id_value;
      return true;
    }
    if (equals_ignore_case(name, nds_public_name)) {
      error = "a bindery server has no [Public]";
      return false;
    }
  } else {
    if (is_supervisor_name_nds(name)) {
      id = supervisor_id_value;
      return true;
    }
    std::string canonical;
    // This comparison is exact and relies on canonicalizing to give the constant's own spelling.
    // An invalid name falls through, and resolve_object reports it.
    if (nds_canonicalize(name, nds_root_name, canonical) == nw_success &&
        canonical == nds_public_name) {
      id = public_id_value;
      return true;
    }
  }
  object_record object;
  admin_result result;
  if (!resolve_object(store, server, name, object, result)) {
    error = result.error;
    return false;
  }
  // Having an object is not enough: IDs are kept per server, so an object without one on this
  // server gets its own message.
  const lookup found = find_id_of_object(store, server.id, object.id, id);
  if (found != lookup::found) {
    error = found == lookup::failed ? store_failed(store).error
                                    : "object " + object.name + " has no ID on " + server.name;
    return false;
  }
  return true;
}

// The reverse of resolve_object_name. A failed read gives the same empty string as an unknown ID,
// so callers cannot tell the two apart.
std::string name_of_id(network_store& store, const server_record& server, uint32_t id) {
  if (id == supervisor_id_value) {
    return server.bindery ? "SUPERVISOR" : std::string(nds_supervisor_name);
  }
  if (id == public_id_value) return server.bindery ? "" : std::string(nds_public_name);
  object_record object;
  if (find_object_by_id(store, server.id, id, object) != lookup::found) return {};
  return object.name;
}

// Checks on the name and class alone run before the transaction; those that depend on stored rows
// run inside it, together with the insert.
admin_result admin_add_nds_object(network_store& network, std::string_view name,
                                  std::string_view object_class) {
  std::string canonical;
  if (nds_canonicalize(name, nds_root_name, canonical) != nw_success) {
    return admin_result::failure("\"" + std::string(name) + "\" is not a valid NDS name");
  }
  if (canonical == nds_root_name || canonical == nds_public_name ||
      is_supervisor_name_nds(canonical)) {
    return admin_result::failure(canonical + " is a fixed object and cannot be added");
  }
  const std::string type = nds_leftmost_type(canonical);
  // Only an explicit class can be unknown here, which is why the message below quotes
  // object_class.
  const class_info* info = object_class.empty() ? default_class(type) : find_class(object_class);
  if (info == nullptr) {
    std::string known;
    for (const class_info& each : classes) {
      known += (known.empty() ? "" : ", ") + std::string(each.name);
    }
    return admin_result::failure("unknown object class \"" + std::string(object_class) +
                                 "\" (one of: " + known + ")");
  }
  if (!type_fits(*info, type)) {
    return admin_result::failure("an object of class " + std::string(info->name) + " is named " +
                                 info->type + "=..., not " + type + "=...");
  }
  // An empty container means the object stands directly at the root.
  const std::string container = nds_container(canonical);
  return in_transaction(network, [&]() -> admin_result {
    object_record existing;
    // The message shows the stored spelling: adding o=ACME after O=Acme is refused with O=Acme.
    lookup found = find_nds_object(network, canonical, existing);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::found) return admin_result::failure(existing.name + " already exists");
    if (container.empty()) {
      if (type != "O" && type != "C") {
        return admin_result::failure(canonical + " needs a container (only O= and C= objects " +
                                     "stand at the root)");
      }
    } else {
      object_record parent;
      found = find_nds_object(network, container, parent);
      if (found == lookup::failed) return store_failed(network);
      const class_info* parent_class =
          found == lookup::found ? find_class(parent.object_class) : nullptr;
      // An absent parent and a parent whose class cannot hold objects are refused with the same
      // message.
      if (parent_class == nullptr || !parent_class->container) {
        return admin_result::failure("container " + container + " does not exist");
      }
    }
    // A NULL server marks an object of the tree, which is how admin_list_objects tells it from
    // bindery objects.
    static constexpr sql_text insert_sql =
        "INSERT INTO object (server, name, class, type, leaf) VALUES (NULL, ?, ?, ?, ?) "
        "RETURNING id";
    int64_t id = 0;
    {
      statement_use use(store_statement(network, insert_sql));
      if (!use) return store_failed(network);
      use.bind_text(1, canonical);
      use.bind_text(2, info->name);
      use.bind_int(3, info->bindery_type);
      use.bind_text(4, nds_leftmost_value(canonical));
      // SQLite completes the insert before it hands out the first RETURNING row, so one step both
      // stores the object and yields its key.
      if (use.step() != 1) return store_failed(network);
      id = column_int(use.statement, 0);
    }
    static constexpr sql_text servers_sql = "SELECT id FROM server WHERE bindery = 0 ORDER BY id";
    // The server keys are collected first, so that no query on the server table is still being
    // stepped while assign_object_id runs.
    std::vector<int64_t> servers;
    {
      statement_use use(store_statement(network, servers_sql));
      if (!use) return store_failed(network);
      int row;
      while ((row = use.step()) == 1) servers.push_back(column_int(use.statement, 0));
      if (row < 0) return store_failed(network);
    }
    // Each NDS server gives the object an ID of its own; bindery servers are left out. A failure
    // part way also removes the object and the IDs already given.
    for (int64_t server : servers) {
      if (!assign_object_id(network, server, id)) return store_failed(network);
    }
    return admin_result::success();
  });
}

admin_result admin_add_bindery_object(network_store& network, std::string_view server_name,
                                      std::string_view name_view, uint16_t type) {
  const std::string name = to_upper_ascii(name_view);
  if (!bindery_name_valid(name)) {
    return admin_result::failure("bindery name \"" + std::string(name_view) +
                                 "\" is not valid (1 to 47 characters, none of / \\ : ; , * ?)");
  }
  if (type == 0) return admin_result::failure("bindery type 0 is not valid");
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    if (!server.bindery) {
      return admin_result::failure(server.name + " is an NDS server: add NDS objects instead");
    }
    // The fixed supervisor has no object row, so the duplicate search below would not find it.
    if (name == "SUPERVISOR" && type == 1) {
      return admin_result::failure("SUPERVISOR exists on every bindery server");
    }
    object_record existing;
    // Name and type together make a duplicate: a user STAFF does not stop a group STAFF from
    // passing this check.
    const lookup found = find_bindery_object(network, server.id, name, type, existing);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::found)
      return admin_result::failure(name + " already exists on " + server.name);
    // The empty class marks a bindery object; admin_list_objects depends on it to choose how the
    // type is shown.
    static constexpr sql_text insert_sql =
        "INSERT INTO object (server, name, class, type, leaf) VALUES (?, ?, '', ?, ?) "
        "RETURNING id";
    int64_t id = 0;
    {
      statement_use use(store_statement(network, insert_sql));
      if (!use) return store_failed(network);
      use.bind_int(1, server.id);
      use.bind_text(2, name);
      use.bind_int(3, type);
      use.bind_text(4, name);
      if (use.step() != 1) return store_failed(network);
      id = column_int(use.statement, 0);
    }
    if (!assign_object_id(network, server.id, id)) return store_failed(network);
    return admin_result::success();
  });
}

admin_result admin_pin_object_id(network_store& network, std::string_view server_name,
                                 std::string_view name, uint32_t id) {
  // Zero is refused as well because an owner of 0 means that an entry has no owner.
  if (id == 0 || id == supervisor_id_value || id == public_id_value) {
    return admin_result::failure(object_id_text(id) + " cannot be pinned: it is a fixed ID");
  }
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    object_record object;
    // The fixed objects are not resolved here, so their IDs cannot be moved through their names
    // either.
    if (!resolve_object(network, server, name, object, result)) return result;
    uint32_t old_id = 0;
    lookup found = find_id_of_object(network, server.id, object.id, old_id);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::missing)
      return admin_result::failure(object.name + " has no ID on " + server.name);
    // This must come before the search for a holder, which would find the object itself and refuse
    // the call.
    if (old_id == id) return admin_result::success();
    object_record holder;
    found = find_object_by_id(network, server.id, id, holder);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::found) {
      return admin_result::failure(object_id_text(id) + " is the ID of " + holder.name + " on " +
                                   server.name);
    }
    // The object keeps what it owns and where it is a trustee.
    static constexpr sql_text sqls[] = {
        "UPDATE object_id SET value = ?1 WHERE server = ?3 AND value = ?2",
        "UPDATE entry SET owner = ?1 WHERE owner = ?2 AND volume IN "
        "(SELECT id FROM volume WHERE server = ?3)",
        "UPDATE trustee SET object = ?1 WHERE object = ?2 AND entry IN "
        "(SELECT entry.id FROM entry JOIN volume ON entry.volume = volume.id "
        "WHERE volume.server = ?3)",
    };
    // The three statements number their parameters alike (?1 new ID, ?2 old ID, ?3 server), so one
    // set of binds serves all. Entries store the ID value rather than the object's key, hence the
    // updates; they are limited to this server because the same value may mean another object
    // elsewhere.
    for (const sql_text& sql : sqls) {
      statement_use use(store_statement(network, sql));
      if (!use) return store_failed(network);
      use.bind_int(1, id);
      use.bind_int(2, old_id);
      use.bind_int(3, server.id);
      // An update returns no rows, so 0 is success. An entry may still list the new ID as a
      // trustee although no object holds it; moving the old ID onto it then breaks a constraint,
      // and the transaction also takes back the updates already made.
      if (use.step() != 0) {
        if (network.constraint_failed()) {
          return admin_result::failure("an entry on " + server.name + " has trustees under both " +
                                       object_id_text(old_id) + " and " + object_id_text(id));
        }
        return store_failed(network);
      }
    }
    return admin_result::success();
  });
}
