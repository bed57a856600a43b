// The handlers of nwsim's command table, and what they share: reading a
// call's words against the command's options, and turning the network's
// answers into command results.
#pragma once

#include <cstddef>
#include <span>

#include "admin.h"
#include "arguments.h"
#include "commands.h"
#include "network.h"

// Splits the call's words by its options and positional counts; on a
// mistake sets result to a usage error naming the command and its synopsis.
bool parse_call(const command_call& call, std::span<const option_spec> options,
                size_t min_positional, size_t max_positional, parsed_arguments& parsed,
                command_result& result);

// A usage error that adds the command's synopsis to the text.
command_result call_usage_error(const command_call& call, const std::string& error);

// ok: success; otherwise a failure with the network's one line.
command_result from_admin(const admin_result& answer);

// The open network of a call (the dispatcher opened it).
inline network_store& store_of(command_call& call) {
  return *call.network.store;
}

// A VOL word as users write it, with or without its colon ("SYS" or "SYS:"),
// as the volume's name in upper case.
std::string volume_name_of(std::string_view word);

// init's options, shared with the script runner (a script may begin with it).
bool parse_init_call(const command_call& call, init_options& options, command_result& result);

// Workstation, servers, volumes and objects.
command_result run_init(command_call& call);
command_result run_client(command_call& call);
command_result run_client_unicode(command_call& call);
command_result run_client_context(command_call& call);
command_result run_server_add(command_call& call);
command_result run_attach(command_call& call);
command_result run_detach(command_call& call);
command_result run_primary(command_call& call);
command_result run_volume_add(command_call& call);
command_result run_object_add(command_call& call);
command_result run_object_id(command_call& call);

// Directories, files, trustees and entry information.
command_result run_mkdir(command_call& call);
command_result run_mkfile(command_call& call);
command_result run_grant(command_call& call);
command_result run_revoke(command_call& call);
command_result run_owner(command_call& call);
command_result run_irm(command_call& call);
command_result run_busy(command_call& call);

// Faults.
command_result run_fault_add(command_call& call);
command_result run_fault_clear(command_call& call);
command_result run_fault_list(command_call& call);

// Listings of what the network holds: servers, volumes, objects.
command_result run_servers(command_call& call);
command_result run_volumes(command_call& call);
command_result run_objects(command_call& call);

// Reading and comparing.
command_result run_show(command_call& call);
command_result run_export(command_call& call);
command_result run_diff(command_call& call);

// Generated trees, the demo network, scripts and help.
command_result run_generate(command_call& call);
command_result run_demo(command_call& call);
command_result run_script(command_call& call);
command_result run_help(command_call& call);

// Runs the commands of text, one a line, as one change on the network (the
// way `nwsim script` runs a file): a first line of init makes the network,
// otherwise the existing one is opened; when a line fails nothing is
// applied and failed_line is its number (0 when the failure is not a line's,
// such as a network that cannot be opened). The network is closed after.
command_result run_script_text(network_context& network, std::string_view text, std::FILE* out,
                               size_t& failed_line);
