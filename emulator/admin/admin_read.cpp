// The admin API's reading side: the workstation, servers, volumes, objects
// and the entries below a path, for listings and exports.
#include "admin_internal.h"
#include "text.h"

namespace {

// One context is shared by all levels of the recursion. It holds references only, so the store,
// server and visitor must outlive the walk.
struct walk_context {
  network_store& store;
  const server_record& server;
  const std::function<bool(const entry_view&)>& visit;
  // Set when the visitor asks to end; admin_walk_entries still reports success then.
  bool stopped = false;
  // Set when reading the store fails, which turns the whole walk into an error.
  bool failed = false;
};

bool fill_trustees(network_store& store, const server_record& server, int64_t entry,
                   std::vector<trustee_view>& trustees) {
  static constexpr sql_text sql =
      "SELECT object, rights FROM trustee WHERE entry = ? ORDER BY ordinal";
  trustees.clear();
  // The rows are gathered before names are looked up, so that name_of_id does not run its own
  // queries while this one is being stepped.
  std::vector<std::pair<uint32_t, uint16_t>> rows;
  {
    statement_use use(store_statement(store, sql));
    if (!use) return false;
    use.bind_int(1, entry);
    int row;
    while ((row = use.step()) == 1) {
      rows.emplace_back(static_cast<uint32_t>(column_int(use.statement, 0)),
                        static_cast<uint16_t>(column_int(use.statement, 1)));
    }
    if (row < 0) return false;
  }
  for (const auto& [id, rights] : rows) {
    // A trustee whose ID names nothing is kept, with an empty name, so listings still show the
    // right.
    trustees.push_back({id, name_of_id(store, server, id), rights});
  }
  return true;
}

bool children_of(network_store& store, int64_t parent, std::vector<int64_t>& children) {
  static constexpr sql_text sql = "SELECT id FROM entry WHERE parent = ? ORDER BY id";
  children.clear();
  statement_use use(store_statement(store, sql));
  if (!use) return false;
  use.bind_int(1, parent);
  int row;
  while ((row = use.step()) == 1) children.push_back(column_int(use.statement, 0));
  // The loop also ends on an error, so only a final 0 means that the list is complete.
  return row == 0;
}

// The caller has filled in the paths and the depth; the rest comes from the entry here. Parents
// are visited before their children, and siblings in order of id.
void walk(walk_context& context, const entry_record& entry, entry_view& view) {
  view.long_name = entry.long_name;
  view.dos_name = entry.dos_name;
  view.directory = entry.directory();
  view.attributes = entry.attributes;
  view.owner = entry.owner;
  view.owner_name = entry.owner == 0 ? "" : name_of_id(context.store, context.server, entry.owner);
  view.irm = entry.irm;
  view.in_use = entry.in_use;
  view.size = entry.size;
  view.time = entry.time;
  view.date = entry.date;
  if (!fill_trustees(context.store, context.server, entry.id, view.trustees)) {
    context.failed = true;
    return;
  }
  // Returning false ends the whole walk, not just this directory's branch.
  if (!context.visit(view)) {
    context.stopped = true;
    return;
  }
  if (!entry.directory()) return;
  // All the child ids are read before descending, because each deeper level runs the same query
  // again.
  std::vector<int64_t> children;
  if (!children_of(context.store, entry.id, children)) {
    context.failed = true;
    return;
  }
  for (int64_t id : children) {
    entry_record child;
    // The id was just listed, so a missing entry counts as a failure here too.
    if (read_entry(context.store, id, child) != lookup::found) {
      context.failed = true;
      return;
    }
    entry_view child_view;
    // Only a volume root's path ends in a colon. Long paths take a backslash even there and DOS
    // paths do not: below SYS: the same directory is SYS:\Program files and SYS:PROGRAMF.
    const bool root = view.path.back() == ':';
    child_view.path = view.path + "\\" + child.long_name;
    child_view.dos_path = view.dos_path + (root ? "" : "\\") + child.dos_name;
    // The starting entry has an empty relative path, so its children begin with their bare names
    // instead of a backslash.
    child_view.relative_path =
        view.relative_path.empty() ? child.long_name : view.relative_path + "\\" + child.long_name;
    child_view.depth = view.depth + 1;
    walk(context, child, child_view);
    // Both flags are tested after every child, so that a stop deep in the tree unwinds through all
    // levels.
    if (context.stopped || context.failed) return;
  }
}

}  // namespace

admin_result admin_read_workstation(network_store& network, workstation_view& view) {
  store_read_scope reads(network);
  // The inner query names the server behind the primary connection; its test against 0 keeps it
  // from matching when there is no primary.
  static constexpr sql_text sql =
      "SELECT client_loaded, unicode_present, country_code, code_page, tree, context, "
      "primary_connection, (SELECT name FROM server WHERE connection = primary_connection "
      "AND primary_connection <> 0) FROM workstation WHERE id = 1";
  statement_use use(store_statement(network, sql));
  // The workstation is a single row, so finding none is treated as a store failure.
  if (!use || use.step() != 1) return store_failed(network);
  view.client_loaded = column_int(use.statement, 0) != 0;
  view.unicode_present = column_int(use.statement, 1) != 0;
  view.country_code = static_cast<int>(column_int(use.statement, 2));
  view.code_page = static_cast<int>(column_int(use.statement, 3));
  view.tree = column_text(use.statement, 4);
  view.context = column_text(use.statement, 5);
  view.primary_connection = static_cast<uint16_t>(column_int(use.statement, 6));
  view.primary_server = column_text(use.statement, 7);
  return admin_result::success();
}

admin_result admin_list_servers(network_store& network, std::vector<server_view>& servers) {
  store_read_scope reads(network);
  // A server that is not attached has a NULL connection and is listed with 0.
  static constexpr sql_text sql =
      "SELECT name, bindery, ifnull(connection, 0) FROM server ORDER BY id";
  servers.clear();
  statement_use use(store_statement(network, sql));
  if (!use) return store_failed(network);
  int row;
  while ((row = use.step()) == 1) {
    servers.push_back({column_text(use.statement, 0), column_int(use.statement, 1) != 0,
                       static_cast<uint16_t>(column_int(use.statement, 2))});
  }
  if (row < 0) return store_failed(network);
  return admin_result::success();
}

admin_result admin_list_volumes(network_store& network, std::string_view server_name,
                                std::vector<volume_view>& volumes) {
  store_read_scope reads(network);
  server_record server;
  admin_result result;
  if (!admin_find_server(network, server_name, server, result)) return result;
  static constexpr sql_text sql =
      "SELECT name, long_names FROM volume WHERE server = ? ORDER BY id";
  // Cleared only once the server is known, so an unknown server leaves the caller's list as it
  // was.
  volumes.clear();
  statement_use use(store_statement(network, sql));
  if (!use) return store_failed(network);
  use.bind_int(1, server.id);
  int row;
  while ((row = use.step()) == 1) {
    volumes.push_back({column_text(use.statement, 0), column_int(use.statement, 1) != 0});
  }
  if (row < 0) return store_failed(network);
  return admin_result::success();
}

// An empty server name lists the tree's objects, with ID 0 because IDs exist only per server.
// Otherwise the list holds the objects that have an ID on that server, whether NDS or bindery.
admin_result admin_list_objects(network_store& network, std::string_view server_name,
                                std::vector<object_view>& objects) {
  store_read_scope reads(network);
  static constexpr sql_text tree_sql =
      "SELECT name, class, type, 0 FROM object WHERE server IS NULL ORDER BY id";
  static constexpr sql_text server_sql =
      "SELECT object.name, object.class, object.type, object_id.value FROM object_id "
      "JOIN object ON object.id = object_id.object WHERE object_id.server = ? ORDER BY object.id";
  objects.clear();
  server_record server;
  if (!server_name.empty()) {
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
  }
  statement_use use(store_statement(network, server_name.empty() ? tree_sql : server_sql));
  if (!use) return store_failed(network);
  // The tree query has no parameter to bind.
  if (!server_name.empty()) use.bind_int(1, server.id);
  int row;
  while ((row = use.step()) == 1) {
    object_view object;
    object.name = column_text(use.statement, 0);
    object.object_class = column_text(use.statement, 1);
    object.bindery_type = static_cast<uint16_t>(column_int(use.statement, 2));
    object.id = static_cast<uint32_t>(column_int(use.statement, 3));
    // Bindery objects are stored with an empty class, so a word is made from the type: 1 gives
    // user, 2 gives group, and 4 would give other.
    const bool bindery = object.object_class.empty();
    if (bindery) {
      object.object_class = object.bindery_type == 1   ? "user"
                            : object.bindery_type == 2 ? "group"
                                                       : "other";
    } else {
      // NDS rows also store a bindery type, but the view reports it only for real bindery objects.
      object.bindery_type = 0;
    }
    objects.push_back(std::move(object));
  }
  if (row < 0) return store_failed(network);
  return admin_result::success();
}

admin_result admin_walk_entries(network_store& network, std::string_view server_name,
                                std::string_view path,
                                const std::function<bool(const entry_view&)>& visit) {
  store_read_scope reads(network);
  server_record server;
  admin_result result;
  if (!admin_find_server(network, server_name, server, result)) return result;
  split_path split;
  std::string error;
  if (!split_admin_path(path, split, error)) return admin_result::failure(error);
  volume_record volume;
  entry_record entry;
  if (!resolve_admin_split(network, server, split, split.components.size(), volume, entry,
                           result)) {
    return result;
  }
  // The full paths of the listed entry, by long and by DOS names.
  entry_view view;
  std::vector<std::pair<std::string, std::string>> names;
  // Climbs from the entry to the volume root, whose parent is 0. The root is not added, as the
  // volume name stands for it, so starting at the root leaves names empty.
  for (entry_record at = entry; at.parent != 0;) {
    names.emplace_back(at.long_name, at.dos_name);
    entry_record parent;
    if (read_entry(network, at.parent, parent) != lookup::found) return store_failed(network);
    at = std::move(parent);
  }
  view.path = volume.name + ":";
  view.dos_path = volume.name + ":";
  // The names were gathered innermost first, so they are read backwards: Office suite, then
  // Program files gives SYS:\Program files\Office suite and SYS:PROGRAMF\OFFICESU.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    view.path += "\\" + it->first;
    view.dos_path += (it == names.rbegin() ? "" : "\\") + it->second;
  }
  walk_context context{network, server, visit};
  walk(context, entry, view);
  // A walk ended by the visitor is not an error, so only failed is looked at.
  if (context.failed) return store_failed(network);
  return admin_result::success();
}
