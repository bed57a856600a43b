// The NetWare session the collector and the restorer bring up before they
// touch a directory, and tear down at the end: the client interface, the
// unicode tables of the workstation's locale, the NDS context with its name
// context switched to "[Root]", the connection of the server named on the
// command line, and that connection made the workstation's primary one.
//
// Every step prints its own messages (plain standard output, the programs'
// exact texts) and returns how the run must end; it never exits. The program
// acts on the result at once:
//   go_on     carry on with the run;
//   exit_now  exit with exit_code without end_run (client and unicode-table
//             failures: nothing is set up that end_run would release);
//   end_run   leave through the program's end_run with exit_code, which calls
//             session_release.
// The primary connection is workstation state: a run that ends early leaves
// it switched to the run's server; only session_restore_primary puts the
// previous one back.
// A session_state is owned by the program's run state; like the client, the
// session is single-threaded.
#pragma once

#include <string>
#include <string_view>

#include "client.h"

// The programs run the same steps with a few differences: the restorer
// creates the context and reads the name context in every mode (it shows the
// name context in migration mode), and checks the primary connection after
// teardown with a message of its own. The checker (QVCHECK) runs the
// restorer's steps and says every failure in one line, naming what failed
// and the code: "Cannot check: %s failed: 0x%x (%d).".
enum class session_flavour { collector, restorer, checker };

// One per run, owned by the program's run state.
struct session_state {
  bool tables_loaded = false;
  bool context_created = false;
  nw_context context = 0;          // meaningful only while context_created
  std::string saved_name_context;  // the workstation's name context as read at set-up
  nw_connection connection = 0;    // connection of the run's server
  nw_connection old_primary = 0;   // primary connection found at set-up (oldPrimaryConnection)
};

enum class session_end { go_on, exit_now, end_run };

struct session_result {
  session_end how = session_end::go_on;
  int exit_code = 0;
};

// Starting the client, the first action of a run (before the command line
// is read): go_on when a NetWare client is loaded; otherwise prints the two
// "Cannot initialize NetWare API." lines, then one line naming the network
// file and why it gives no client (nw_client_problem), and returns
// exit_now with 1. A program that only reads passes nw_access::read: it
// works on a network that cannot be written (see nw_init_client).
session_result session_init_client(nw_access access = nw_access::change);

// The rest of the set-up for server_name (upper case, as the programs pass
// it), in this order: the unicode tables of the workstation's locale, the
// NDS context and its name context (read, then switched to "[Root]"), the
// server's connection, and that connection made the primary one. A
// unicode-table (or locale) failure returns exit_now with 1; every later
// failure returns end_run with 1, leaving in state what must be released.
// In bindery mode the collector makes no NDS call at all; the restorer skips
// only the switch to "[Root]". On go_on the primary connection is switched to
// the server's connection and state.old_primary holds the previous one.
session_result session_set_up(session_state& state, session_flavour flavour,
                              std::string_view server_name, bool bindery_mode, bool debug_flag);

// The first part of the teardown, at the normal end of the data set: puts
// state.old_primary back as the primary connection and, in debug mode, reads
// it again as a check. go_on, or end_run with 1 on a failure.
session_result session_restore_primary(session_state& state, session_flavour flavour,
                                       bool debug_flag);

// The rest of the teardown, called by end_run: releases the unicode tables and
// the NDS context when they were set up. Safe to call more than once and
// after any failed step; it never touches the primary connection.
void session_release(session_state& state);
