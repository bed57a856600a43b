// Handlers of injected failures.
#include <cstdio>

#include "handlers.h"
#include "text.h"
#include "values.h"
#include "words.h"

namespace {

// The operations of the workstation's own client, made before any server is
// named (or, for the canonicaliser, without a server call at all). A fault
// of one server would never reach them, so only the client's may name them.
constexpr std::string_view workstation_operations[] = {
    "client-init",    "locale",         "NWInitUnicodeTables",  "NWDSCreateContext",
    "NWDSGetContext", "NWDSSetContext", "NWDSCanonicalizeName",
};

bool is_workstation_operation(std::string_view operation) {
  for (const std::string_view known : workstation_operations) {
    if (known == operation) return true;
  }
  return false;
}

// A completion code as fault add takes it: NDS codes (negative) in
// decimal, NetWare's in hexadecimal.
std::string code_text(nw_code code) {
  if (code < 0) return std::to_string(code);
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
  return text;
}

// The words of the fault add that makes the fault (times: those left).
std::string fault_line(const fault_view& fault) {
  std::string line = fault.client ? "client" : fault.server;
  line += " " + fault.operation;
  if (!fault.path_glob.empty()) {
    const bool blank = fault.path_glob.find_first_of(" \t") != std::string::npos;
    line += " --path " + (blank ? "\"" + fault.path_glob + "\"" : fault.path_glob);
  }
  if (fault.object_id) line += " --id " + object_id_text(*fault.object_id);
  line += " --code " + code_text(fault.code);
  if (fault.times) line += " --times " + std::to_string(*fault.times);
  return line;
}

}  // namespace

command_result run_fault_add(command_call& call) {
  static constexpr option_spec options[] = {
      {"--path", true}, {"--id", true}, {"--code", true}, {"--times", true}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 2, 2, parsed, result)) return result;

  fault_spec fault;
  const std::string& scope = parsed.positional[0];
  // "client" in lower case is the client; a server of that name is CLIENT.
  fault.client = scope == "client";
  if (!fault.client) fault.server = scope;
  fault.operation = parsed.positional[1];
  if (!is_fault_operation(fault.operation)) {
    return call_usage_error(
        call, "unknown operation \"" + fault.operation + "\"" + one_of(fault_operation_names()));
  }
  if (!fault.client && is_workstation_operation(fault.operation)) {
    return call_usage_error(call, fault.operation +
                                      " is the workstation's own, not a server's: use fault add "
                                      "client " +
                                      fault.operation);
  }

  std::string error;
  const std::string* code = parsed.value("--code");
  if (code == nullptr) return call_usage_error(call, "--code CODE is required");
  if (!parse_code(*code, fault.code, error)) return call_usage_error(call, error);
  if (const std::string* glob = parsed.value("--path")) {
    if (glob->empty()) return call_usage_error(call, "--path needs a pattern");
    fault.path_glob = *glob;
  }
  if (const std::string* id_text = parsed.value("--id")) {
    uint32_t id = 0;
    if (!parse_id_value(*id_text, id, error)) return call_usage_error(call, error);
    fault.object_id = id;
  }
  if (const std::string* times_text = parsed.value("--times")) {
    uint32_t times = 0;
    if (!parse_count(*times_text, times, error)) return call_usage_error(call, error);
    fault.times = times;
  }
  return from_admin(admin_add_fault(store_of(call), fault));
}

command_result run_fault_clear(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 0, 1, parsed, result)) return result;
  fault_scope scope;
  if (!parsed.positional.empty()) {
    scope.everything = false;
    if (parsed.positional[0] == "client") {
      scope.client = true;
    } else {
      scope.server = parsed.positional[0];
    }
  }
  return from_admin(admin_clear_faults(store_of(call), scope));
}

command_result run_fault_list(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 0, 1, parsed, result)) return result;
  std::vector<fault_view> faults;
  const admin_result answer = admin_list_faults(store_of(call), faults);
  if (!answer.ok()) return from_admin(answer);
  const bool all = parsed.positional.empty();
  const bool client = !all && parsed.positional[0] == "client";
  if (!all && !client) {
    // An unknown server is an error, as it is for fault clear.
    std::vector<server_view> servers;
    const admin_result listed = admin_list_servers(store_of(call), servers);
    if (!listed.ok()) return from_admin(listed);
    bool known = false;
    for (const server_view& server : servers) {
      known = known || equals_ignore_case(server.name, parsed.positional[0]);
    }
    if (!known) return failed("no server " + to_upper_ascii(parsed.positional[0]));
  }
  for (const fault_view& fault : faults) {
    if (!all &&
        (client ? !fault.client
                : fault.client || !equals_ignore_case(fault.server, parsed.positional[0]))) {
      continue;
    }
    write_cp437_line(call.out, fault_line(fault));
  }
  return succeeded();
}
