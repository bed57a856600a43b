// Handlers of injected failures.
#include "handlers.h"
#include "values.h"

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
        call, "unknown operation \"" + fault.operation + "\" (nwsim help lists them)");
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
