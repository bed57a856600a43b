// The users and groups a generated tree's owners and trustees are drawn
// from. See generate.h and generate_internal.h.
#include "generate_internal.h"
#include "text.h"

namespace {

constexpr uint64_t users_to_make = 20;
constexpr uint64_t groups_to_make = 5;

// The server's users and groups into pool, counted in summary.
bool list_pool(network_store& store, const server_record& server, object_pool& pool,
               generate_summary& summary, admin_result& result) {
  std::vector<object_view> objects;
  result = admin_list_objects(store, server.name, objects);
  if (!result.ok()) return false;
  // Start over rather than append: prepare_objects calls this a second time after adding objects,
  // and on a server that had users but no groups the users would otherwise be listed and counted
  // twice.
  pool = {};
  summary.users = 0;
  summary.groups = 0;
  for (const object_view& object : objects) {
    // Bindery objects are told apart by number (1 user, 2 group) and NDS objects by class name.
    // The kinds table in prepare_objects creates with these same values, so the two must change
    // together.
    const bool user = server.bindery ? object.bindery_type == 1 : object.object_class == "User";
    const bool group = server.bindery ? object.bindery_type == 2 : object.object_class == "Group";
    if (user) {
      pool.users.push_back(object.id);
      ++summary.users;
    }
    if (group) ++summary.groups;
    if (user || group) pool.everyone.push_back(object.id);
  }
  return true;
}

// The container new NDS users and groups go into, made when missing.
bool nds_container(network_store& store, std::string& container, admin_result& result) {
  std::vector<object_view> tree;
  result = admin_list_objects(store, "", tree);
  if (!result.ok()) return false;
  std::string organization;
  for (const object_view& object : tree) {
    if (object.object_class == "Organization") {
      // The first organization in list order wins.
      organization = object.name;
      break;
    }
  }
  // The list read above is not refreshed after this, which is enough: an organization made just
  // now cannot hold the unit looked for below.
  if (organization.empty()) {
    organization = "O=Generated";
    result = admin_add_nds_object(store, organization, "");
    if (!result.ok()) return false;
  }
  container = "OU=Generated." + organization;
  // Case is ignored, so an existing ou=generated.o=generated is reused instead of being added
  // again.
  for (const object_view& object : tree) {
    if (equals_ignore_case(object.name, container)) return true;
  }
  result = admin_add_nds_object(store, container, "");
  return result.ok();
}

}  // namespace

// Pads but never cuts: 7 at width 2 gives 07, while 123 stays 123.
std::string numbered(std::string_view prefix, uint64_t number, size_t width) {
  std::string digits = std::to_string(number);
  // The test also keeps the unsigned subtraction from wrapping when the number is wider than
  // width.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return std::string(prefix) + digits;
}

// Lists first, makes only the kind that is missing, then lists again. A failure midway removes
// nothing here; undoing the objects already added is left to the transaction around the whole
// tree.
bool prepare_objects(network_store& store, const server_record& server, object_pool& pool,
                     generate_summary& summary, admin_result& result) {
  if (!list_pool(store, server, pool, summary, result)) return false;
  const bool need_users = summary.users == 0;
  const bool need_groups = summary.groups == 0;
  if (!need_users && !need_groups) return true;
  std::string container;
  if (!server.bindery && !nds_container(store, container, result)) return false;
  const struct {
    bool needed;
    uint64_t count;
    const char* nds_prefix;
    const char* bindery_prefix;
    const char* object_class;
    uint16_t type;
    // Points into summary, so one loop can count both kinds.
    uint64_t* made;
  } kinds[] = {
      {need_users, users_to_make, "CN=User", "USER", "User", 1, &summary.users_made},
      {need_groups, groups_to_make, "CN=Group", "GROUP", "Group", 2, &summary.groups_made},
  };
  for (const auto& kind : kinds) {
    if (!kind.needed) continue;
    for (uint64_t i = 1; i <= kind.count; ++i) {
      result = server.bindery
                   ? admin_add_bindery_object(store, server.name,
                                              numbered(kind.bindery_prefix, i, 2), kind.type)
                   : admin_add_nds_object(store, numbered(kind.nds_prefix, i, 2) + "." + container,
                                          kind.object_class);
      if (!result.ok()) return false;
      ++*kind.made;
    }
  }
  // The new objects' IDs are known only to the store, so the pool is read again; this also brings
  // the user and group counts up to date.
  return list_pool(store, server, pool, summary, result);
}
