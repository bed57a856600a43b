// Handlers that build the network around the directories: init, the
// workstation settings, servers, connections, volumes and objects.
#include <cstdio>

#include "handlers.h"
#include "values.h"

namespace {

// The handlers of the form "COMMAND WORD" whose single word is one of two:
// yes or no is the setting that change stores.
using choice_change = admin_result (*)(network_store&, bool);
// Takes the command's one word, checks it against the two allowed and hands change a bool. Both
// words are compared exactly, so "Loaded" is a usage error where "loaded" is meant.
command_result change_by_choice(command_call& call, std::string_view yes, std::string_view no,
                                choice_change change) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 1, 1, parsed, result)) return result;
  const std::string& word = parsed.positional[0];
  // Without this check any mistyped word would count as no below, since that line compares only
  // with yes.
  if (word != yes && word != no) {
    return call_usage_error(
        call, "expected " + std::string(yes) + " or " + std::string(no) + ", not \"" + word + "\"");
  }
  return from_admin(change(store_of(call), word == yes));
}

// The single positional word of a command such as "attach NAME".
bool parse_one_name(const command_call& call, std::string& name, command_result& result) {
  parsed_arguments parsed;
  if (!parse_call(call, {}, 1, 1, parsed, result)) return false;
  // Copied out, because parsed ends with this function.
  name = parsed.positional[0];
  return true;
}

// A command of one word that one change of the network takes as it is.
using name_change = admin_result (*)(network_store&, std::string_view);
// The name goes to change unchecked; whatever change refuses comes back through from_admin as the
// command's result.
command_result change_by_name(command_call& call, name_change change) {
  std::string name;
  command_result result;
  if (!parse_one_name(call, name, result)) return result;
  return from_admin(change(store_of(call), name));
}

}  // namespace

// Only reads the words and touches no network, so it can be called before one exists. On false,
// result holds the usage error and options is left as it was.
bool parse_init_call(const command_call& call, init_options& options, command_result& result) {
  // The flag tells whether an option is followed by a value: --tree and --context are, --force
  // stands alone.
  static constexpr option_spec init_options_spec[] = {
      {"--tree", true}, {"--context", true}, {"--force", false}};
  parsed_arguments parsed;
  if (!parse_call(call, init_options_spec, 0, 0, parsed, result)) return false;
  // Clears what the caller's object held, so an option that is not given falls back to its default
  // and not to an older value.
  options = {};
  // value gives a null pointer for an option that was not typed.
  if (const std::string* tree = parsed.value("--tree")) options.tree = *tree;
  if (const std::string* context = parsed.value("--context")) options.context = *context;
  options.force = parsed.has("--force");
  return true;
}

// Makes the network instead of changing one: it works from the path in call.network and does not
// go through store_of as the other handlers here do.
command_result run_init(command_call& call) {
  init_options options;
  command_result result;
  if (!parse_init_call(call, options, result)) return result;
  std::string error;
  network_handle created = admin_create(call.network.path, options, error);
  // The error names the network file.
  if (!created) return failed_utf8(error);
  // The new store has to sit in call.network before close_network, which closes it from there. The
  // result of closing is the result of init.
  call.network.store = std::move(created);
  return close_network(call.network);
}

command_result run_client(command_call& call) {
  return change_by_choice(call, "loaded", "unloaded", admin_set_client_loaded);
}

command_result run_client_unicode(command_call& call) {
  return change_by_choice(call, "present", "missing", admin_set_unicode_present);
}

command_result run_client_context(command_call& call) {
  return change_by_name(call, admin_set_context);
}

command_result run_server_add(command_call& call) {
  static constexpr option_spec options[] = {{"--bindery", false}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 1, 1, parsed, result)) return result;
  return from_admin(
      admin_add_server(store_of(call), parsed.positional[0], parsed.has("--bindery")));
}

command_result run_attach(command_call& call) {
  return change_by_name(call, admin_attach);
}

command_result run_detach(command_call& call) {
  return change_by_name(call, admin_detach);
}

// Does not go through change_by_name, because the word may need replacing before it is passed on.
// Only lower-case "none" is special; any other spelling is taken as a server name.
command_result run_primary(command_call& call) {
  std::string server;
  command_result result;
  if (!parse_one_name(call, server, result)) return result;
  // "none" leaves the workstation without a primary connection.
  if (server == "none") server.clear();
  return from_admin(admin_set_primary(store_of(call), server));
}

command_result run_volume_add(command_call& call) {
  static constexpr option_spec options[] = {{"--long", false}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 2, 2, parsed, result)) return result;
  return from_admin(admin_add_volume(store_of(call), parsed.positional[0],
                                     volume_name_of(parsed.positional[1]), parsed.has("--long")));
}

// Two forms share this handler, and --server decides between them: without it the object is an NDS
// object, with it a bindery object of that server. --class belongs to the first form and --type to
// the second, and each is refused in the other.
command_result run_object_add(command_call& call) {
  static constexpr option_spec options[] = {
      {"--class", true}, {"--server", true}, {"--type", true}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 1, 1, parsed, result)) return result;
  const std::string& name = parsed.positional[0];
  // These point into parsed and are null for options not given, so parsed must live until the last
  // use of them.
  const std::string* server = parsed.value("--server");
  const std::string* type_text = parsed.value("--type");
  const std::string* object_class = parsed.value("--class");

  if (server == nullptr) {
    // A type without a server is refused, not ignored, so a forgotten --server does not quietly
    // create an NDS object.
    if (type_text != nullptr) return call_usage_error(call, "--type needs --server SERVER");
    return from_admin(
        admin_add_nds_object(store_of(call), name, object_class ? *object_class : ""));
  }
  // A bindery object: the synopsis of this form is the table's second entry.
  const std::string usage =
      " (usage: nwsim object add --server SERVER NAME --type user|group|0xNNNN)";
  // This form's errors are built with usage_error and the synopsis above, as call_usage_error
  // would not show the bindery form.
  if (object_class != nullptr) return usage_error("object add: --class is for NDS objects" + usage);
  if (type_text == nullptr) return usage_error("object add: --server needs --type" + usage);
  uint16_t type = 0;
  std::string error;
  // The type is parsed before the store is asked for, so a bad type changes nothing.
  if (!parse_bindery_type(*type_text, type, error)) return usage_error("object add: " + error);
  return from_admin(admin_add_bindery_object(store_of(call), *server, name, type));
}

command_result run_object_id(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 3, 3, parsed, result)) return result;
  uint32_t id = 0;
  std::string error;
  // The third word is the ID, given as 0x and up to eight hex digits. It is checked first, so the
  // network only sees a number that parsed.
  if (!parse_id_value(parsed.positional[2], id, error)) return call_usage_error(call, error);
  return from_admin(
      admin_pin_object_id(store_of(call), parsed.positional[0], parsed.positional[1], id));
}
