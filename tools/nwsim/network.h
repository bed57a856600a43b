// The network file an nwsim run works on, and the ways a command opens it.
#pragma once

#include <string>
#include <string_view>

#include "admin.h"
#include "commands.h"

struct network_context {
  std::string path;      // --network FILE; empty: NWSIM_NETWORK, else the default file
  network_handle store;  // the open network while a command or script runs
};

// Opens the existing network into network.store, for changes or only for
// reading (a network that cannot be written opens for reading only; for
// changes it is refused as read-only). On failure the one-line error says
// which file and what is wrong with it; the file is untouched.
command_result open_existing(network_context& network, store_access access = store_access::change);

// Closes network.store (installing a network made by admin_create there).
command_result close_network(network_context& network);

// Runs one command from the command line: opens the network as the entry
// needs it and, for a changing command, wraps it in one transaction so that
// it is applied whole or not at all.
command_result run_command(const command_entry& entry, network_context& network,
                           const std::vector<std::string>& arguments, std::FILE* out);
