// Opening the network for a command, and the transaction around a change.
#include "network.h"

#include <filesystem>
#include <system_error>

namespace {

// The path admin_open will use, for saying whether a file is there.
std::string effective_path(const network_context& network) {
  // Used only to word an error: admin_open gets network.path itself, empty or not.
  return network.path.empty() ? default_network_path() : network.path;
}

command_result call_handler(const command_entry& entry, network_context& network,
                            const std::vector<std::string>& arguments, std::FILE* out) {
  command_call call{network, entry, arguments, out};
  return entry.handler(call);
}

// Runs a command that only reads: opens the network, runs it, closes it.
command_result run_reading(const command_entry& entry, network_context& network,
                           const std::vector<std::string>& arguments, std::FILE* out) {
  command_result result = open_existing(network, store_access::read);
  if (result.exit_code != exit_success) return result;
  result = call_handler(entry, network, arguments, out);
  // The store is closed even when the handler failed, but the handler's own error takes
  // precedence; a close error shows only after a success.
  const command_result closed = close_network(network);
  return result.exit_code != exit_success ? result : closed;
}

}  // namespace

command_result open_existing(network_context& network, store_access access) {
  std::string error;
  store_open_error kind = store_open_error::none;
  network.store = admin_open(network.path, error, access, &kind);
  if (network.store) return succeeded();
  // Passing an error_code selects the overload of exists that does not throw.
  std::error_code status;
  if (kind == store_open_error::read_only) {
    // Nothing could have touched it: the line says it all.
  } else if (std::filesystem::exists(effective_path(network), status)) {
    error += "; it was left untouched";
  } else {
    error += " (nwsim init makes one)";
  }
  return failed_utf8(std::move(error));
}

command_result close_network(network_context& network) {
  // With no open store there is nothing to close, and that counts as success.
  if (!network.store) return succeeded();
  const admin_result closed = admin_close(network.store);
  if (!closed.ok()) return failed_utf8(closed.error);
  return succeeded();
}

command_result run_command(const command_entry& entry, network_context& network,
                           const std::vector<std::string>& arguments, std::FILE* out) {
  // These handlers start with no open store and do any opening themselves, as script does; the
  // transaction below does not cover them.
  if (entry.use == network_use::none || entry.use == network_use::creates ||
      entry.use == network_use::own) {
    return call_handler(entry, network, arguments, out);
  }
  if (entry.use == network_use::compares) {
    command_result result = run_reading(entry, network, arguments, out);
    // For a comparison, exit code 1 is kept for a quiet result, meaning that the sides differ. A
    // failure with a message, including one from opening the network, becomes a usage exit, 2.
    if (result.exit_code == exit_failure && !result.quiet) result.exit_code = exit_usage;
    return result;
  }
  if (entry.use == network_use::reads) return run_reading(entry, network, arguments, out);

  command_result result = open_existing(network);
  if (result.exit_code != exit_success) return result;

  const admin_result begun = admin_begin(*network.store);
  if (!begun.ok()) {
    // The failure paths drop the handle instead of calling close_network, so the first error is
    // the one reported.
    network.store.reset();
    return failed(begun.error);
  }
  result = call_handler(entry, network, arguments, out);
  if (result.exit_code != exit_success) {
    // The rollback needs the store, so it has to come before the reset.
    admin_rollback(*network.store);
    network.store.reset();
    return result;
  }
  // The handler's changes count only once this succeeds; a refused commit is rolled back like a
  // failed command.
  const admin_result committed = admin_commit(*network.store);
  if (!committed.ok()) {
    admin_rollback(*network.store);
    network.store.reset();
    return failed(committed.error);
  }
  // An error on closing becomes the command's result, although the commit has succeeded.
  return close_network(network);
}
