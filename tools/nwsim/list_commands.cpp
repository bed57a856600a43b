// servers, volumes and objects: what exists in the network, one line each
// (the layouts are documented in `nwsim help`).
#include <cstdio>
#include <optional>

#include "handlers.h"
#include "nds_names.h"
#include "text.h"
#include "words.h"

namespace {

// Whether the canonical name stands below the canonical container: its
// last components are the container's, compared as NDS compares names.
bool is_below(std::string_view name, const std::vector<nds_component>& container) {
  // A name that cannot be split counts as not below. So does one with as many components as the
  // container, which leaves the container itself out of its own listing.
  std::vector<nds_component> components;
  if (!nds_split(name, components) || components.size() <= container.size()) return false;
  // Components run from the object up to the root, so the container has to match the tail. For
  // CN=Admin.OU=IT.O=Acme below OU=IT.O=Acme the offset is 3 - 2 = 1, and components 1 and 2 are
  // compared. The size test above keeps the subtraction from wrapping.
  const size_t offset = components.size() - container.size();
  for (size_t i = 0; i < container.size(); ++i) {
    const nds_component& mine = components[offset + i];
    if (mine.type != container[i].type || !nds_names_equal(mine.value, container[i].value)) {
      return false;
    }
  }
  return true;
}

// "(User)" for an object of the tree; "(user)", "(group)" or "(0xHHHH)"
// for a bindery object, as export names bindery types.
std::string class_text(const object_view& object, bool bindery) {
  // Bindery types 1 and 2 have a class name to show; other types are shown by number, 7 as
  // (0x0007).
  if (!bindery || object.bindery_type == 1 || object.bindery_type == 2) {
    return "(" + object.object_class + ")";
  }
  // 0x, four digits and the terminator take seven bytes.
  char type[8];
  std::snprintf(type, sizeof type, "0x%04X", static_cast<unsigned>(object.bindery_type));
  return "(" + std::string(type) + ")";
}

}  // namespace

command_result run_servers(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 0, 0, parsed, result)) return result;
  network_store& network = store_of(call);
  // The workstation is read for its primary server's name. Both reads come before the first line
  // is written, so a failure leaves no partial listing.
  workstation_view workstation;
  admin_result answer = admin_read_workstation(network, workstation);
  if (!answer.ok()) return from_admin(answer);
  std::vector<server_view> servers;
  answer = admin_list_servers(network, servers);
  if (!answer.ok()) return from_admin(answer);
  for (const server_view& server : servers) {
    std::string line = server.name + " (" + (server.bindery ? "bindery" : "NDS") + ", ";
    line +=
        server.connection == 0 ? "not attached" : "connection " + std::to_string(server.connection);
    // Connection 0 means not attached, and such a server is not marked even if it is named as
    // primary. A full line reads "FS1 (NDS, connection 1, primary)".
    if (server.connection != 0 && server.name == workstation.primary_server) line += ", primary";
    write_cp437_line(call.out, line + ")");
  }
  return succeeded();
}

command_result run_volumes(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 1, 1, parsed, result)) return result;
  std::vector<volume_view> volumes;
  const admin_result answer = admin_list_volumes(store_of(call), parsed.positional[0], volumes);
  if (!answer.ok()) return from_admin(answer);
  for (const volume_view& volume : volumes) {
    // The stored name has no colon, so it is added here. The conditional needs its parentheses,
    // since + binds tighter than ?:.
    write_cp437_line(call.out, volume.name + ": (" +
                                   (volume.long_names ? "LONG name space" : "DOS name space only") +
                                   ")");
  }
  return succeeded();
}

// Checks the arguments first, then reads the objects, then checks that the container exists, and
// prints only after all of that, so an error comes without any listing.
command_result run_objects(command_call& call) {
  static constexpr option_spec options[] = {{"--server", true}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 0, 1, parsed, result)) return result;
  network_store& network = store_of(call);

  // The container whose objects are wanted; none for the whole tree.
  std::optional<std::vector<nds_component>> container;
  std::string context;
  if (!parsed.positional.empty()) {
    if (nds_canonicalize_context(parsed.positional[0], context) != nw_success) {
      return call_usage_error(call, "\"" + parsed.positional[0] + "\" is not a name context");
    }
    // [Root] leaves container unset and so acts like no context at all: no filter, no existence
    // check, and no refusal on a bindery server.
    if (context != nds_root_name) {
      container.emplace();
      nds_split(context, *container);
    }
  }

  std::string server;
  if (const std::string* value = parsed.value("--server")) server = *value;
  // An empty name selects the tree in admin_list_objects, so an explicitly empty --server is
  // refused here instead of quietly listing the tree.
  if (server.empty() && parsed.has("--server")) {
    return call_usage_error(call, "--server needs a server name");
  }
  std::vector<object_view> objects;
  admin_result answer = admin_list_objects(network, server, objects);
  if (!answer.ok()) return from_admin(answer);
  // Stays false for a listing of the tree. For a server it decides how class_text shows the types
  // and whether a context is allowed.
  bool bindery = false;
  if (!server.empty()) {
    std::vector<server_view> servers;
    answer = admin_list_servers(network, servers);
    if (!answer.ok()) return from_admin(answer);
    for (const server_view& candidate : servers) {
      if (equals_ignore_case(candidate.name, server)) bindery = candidate.bindery;
    }
  }

  if (container) {
    if (bindery) {
      return failed(to_upper_ascii(server) + " is a bindery server: its objects have no context");
    }
    // The container must be an object of the tree (any server's IDs cover
    // the tree's objects alike, so the tree itself is asked).
    std::vector<object_view> tree;
    // Without --server, objects already holds the tree and is searched directly below.
    if (!server.empty()) {
      answer = admin_list_objects(network, "", tree);
      if (!answer.ok()) return from_admin(answer);
    }
    // Without this check a mistyped container would give an empty listing and success, just like a
    // container with nothing in it.
    bool known = false;
    for (const object_view& object : server.empty() ? objects : tree) {
      known = known || nds_names_equal(object.name, context);
    }
    if (!known) return failed("no object " + context + " in the tree");
  }

  for (const object_view& object : objects) {
    if (container && !is_below(object.name, *container)) continue;
    std::string line = server.empty() ? std::string() : object_id_text(object.id) + " ";
    write_cp437_line(call.out, line + object.name + " " + class_text(object, bindery));
  }
  return succeeded();
}
