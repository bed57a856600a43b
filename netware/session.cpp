// Session set-up and teardown shared by the collector and the restorer.
#include "session.h"

#include <cstdint>
#include <string>

#include "codepage.h"
#include "console.h"
#include "keyboard.h"

namespace {

// The code page 437 form of a UTF-8 line about a file (file names are the
// system's bytes, mostly UTF-8), as the console shows every text; a byte
// without one shows as '?'.
std::string display_text(const std::string& utf8) {
  std::string shown;
  if (utf8_to_cp437(utf8, shown)) return shown;
  shown = utf8;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return shown;
}

constexpr session_result go_on{session_end::go_on, 0};
constexpr session_result exit_now{session_end::exit_now, 1};
constexpr session_result fail_run{session_end::end_run, 1};

// The context's name context is switched to the tree root, so that every NDS
// name the run hands to the client is read from the root.
constexpr std::string_view root_context = "[Root]";

// Codes are printed as the 32-bit value in hexadecimal and signed decimal:
// a NetWare code reads 0x899c (35228), an NDS code 0xfffffda7 (-601).
unsigned as_hex(nw_code code) {
  return static_cast<uint32_t>(code);
}

// The connection steps show their code only in debug mode, on a line of its own.
void print_debug_code(bool debug_flag, nw_code code) {
  if (debug_flag) plain_printf("[Error code = 0x%x (%d)]\n", as_hex(code), code);
}

// The checker's form of every failure: one line naming what failed and the
// code, in place of the messages of the other two programs.
session_result checker_failure(session_result how, const char* what, nw_code code,
                               unsigned shown_code) {
  plain_printf("Cannot check: %s failed: 0x%x (%d).\n", what, shown_code, code);
  return how;
}

session_result checker_failure(session_result how, const char* what, nw_code code) {
  return checker_failure(how, what, code, as_hex(code));
}

// The unicode tables. The locale is read only to pick the tables, so a failure to read it
// is reported as the tables' failure, with the locale's code.
session_result load_unicode_tables(session_state& state, session_flavour flavour) {
  nw_locale locale;
  nw_code code = nw_get_locale(locale);
  if (code == nw_success) code = NWInitUnicodeTables(locale.country_code, locale.code_page);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(exit_now, "NWInitUnicodeTables", code);
  if (code != nw_success) {
    plain_printf("Error in NWInitUnicodeTables: 0x%x (%d)\n", as_hex(code), code);
    plain_printf("Please make sure you have the unicode files ");
    plain_printf("on a search path.\n");
    return exit_now;
  }
  state.tables_loaded = true;
  return go_on;
}

// The NDS context. The only valid handle is 0; anything else is an error value, shown
// as a 16-bit number (-328 reads 0xfeb8 (-328)).
session_result create_context(session_state& state, session_flavour flavour) {
  const nw_context value = NWDSCreateContext();
  if (value != 0 && flavour == session_flavour::checker)
    return checker_failure(fail_run, "NWDSCreateContext", value,
                           static_cast<unsigned>(static_cast<uint16_t>(value)));
  if (value != 0) {
    plain_printf("Error in NWDSCreateContext: 0x%x (%d)\n",
                 static_cast<unsigned>(static_cast<uint16_t>(value)), value);
    return fail_run;
  }
  state.context = value;
  state.context_created = true;
  return go_on;
}

// The workstation's name context, kept for the messages.
session_result read_name_context(session_state& state, session_flavour flavour,
                                 bool debug_flag) {
  std::string name_context;
  const nw_code code = NWDSGetContext(state.context, DCK_NAME_CONTEXT, name_context);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "NWDSGetContext", code);
  if (code != nw_success) {
    plain_printf("Error in NWDSGetContext: 0x%x (%d)\n", as_hex(code), code);
    return fail_run;
  }
  state.saved_name_context = name_context;
  if (debug_flag) plain_printf("Old context <%s> saved.\n", state.saved_name_context.c_str());
  return go_on;
}

// The name context switched to the tree root.
session_result switch_to_root(session_state& state, session_flavour flavour, bool debug_flag) {
  const nw_code code = NWDSSetContext(state.context, DCK_NAME_CONTEXT, root_context);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "NWDSSetContext to [Root]", code);
  if (code != nw_success) {
    plain_printf("Error in NWDSSetContext to [Root]: 0x%x (%d)\n", as_hex(code), code);
    return fail_run;
  }
  if (debug_flag) plain_printf("Switched context to [Root].\n");
  return go_on;
}

// The server's connection. The programs never attach themselves: the user
// must be attached.
session_result find_connection(session_state& state, session_flavour flavour,
                               std::string_view server_name, bool debug_flag) {
  const nw_code code = nw_connection_by_name(server_name, state.connection);
  if (code != nw_success && flavour == session_flavour::checker) {
    const std::string what = "getting the connection of server [" + std::string(server_name) + "]";
    return checker_failure(fail_run, what.c_str(), code);
  }
  if (code != nw_success) {
    plain_printf("Cannot get connection handle information.\n");
    print_debug_code(debug_flag, code);
    const std::string name(server_name);
    plain_printf("Make sure you have a connection to server [%s]\n", name.c_str());
    return fail_run;
  }
  return go_on;
}

// The primary connection: remembered, then the server's made the primary.
session_result switch_primary(session_state& state, session_flavour flavour, bool debug_flag) {
  nw_code code = nw_get_primary_connection(state.old_primary);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "getting the primary connection", code);
  if (code != nw_success) {
    plain_printf("Cannot GET PrimaryConnectionID information.\n");
    print_debug_code(debug_flag, code);
    return fail_run;
  }
  if (debug_flag) plain_printf("oldPrimaryConnection = <%d>\n\n\n", state.old_primary);
  code = nw_set_primary_connection(state.connection);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "setting the primary connection", code);
  if (code != nw_success) {
    plain_printf("Cannot SET PrimaryConnectionID information.\n");
    print_debug_code(debug_flag, code);
    return fail_run;
  }
  return go_on;
}

}  // namespace

session_result session_init_client(nw_access access) {
  if (nw_init_client(access) != nw_success) {
    plain_printf("Cannot initialize NetWare API.\n");
    plain_printf("Make sure NetWare client software is loaded.\n");
    // The emulation's own word on it: which network file, and why.
    const std::string problem = nw_client_problem();
    if (!problem.empty()) plain_write(display_text(problem) + "\n");
    return exit_now;
  }
  // While the program waits for its user, or for a reader of its output,
  // the client holds no read view that would keep other programs' changes
  // out of the network file.
  keyboard_set_idle_hook(nw_client_idle);
  console_set_output_hook(nw_client_idle);
  return go_on;
}

session_result session_set_up(session_state& state, session_flavour flavour,
                              std::string_view server_name, bool bindery_mode, bool debug_flag) {
  session_result result = load_unicode_tables(state, flavour);
  if (result.how != session_end::go_on) return result;

  // The collector in bindery mode makes no NDS call; the restorer always
  // reads the name context (its migration mode resolves names relative to it).
  const bool use_context = flavour != session_flavour::collector || !bindery_mode;
  if (use_context) {
    result = create_context(state, flavour);
    if (result.how != session_end::go_on) return result;
    result = read_name_context(state, flavour, debug_flag);
    if (result.how != session_end::go_on) return result;
    if (!bindery_mode) {
      result = switch_to_root(state, flavour, debug_flag);
      if (result.how != session_end::go_on) return result;
    }
  }

  result = find_connection(state, flavour, server_name, debug_flag);
  if (result.how != session_end::go_on) return result;
  return switch_primary(state, flavour, debug_flag);
}

session_result session_restore_primary(session_state& state, session_flavour flavour,
                                       bool debug_flag) {
  if (debug_flag) plain_printf("Restore PrimaryConnectionID information.\n");
  nw_code code = nw_set_primary_connection(state.old_primary);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "setting the primary connection back", code);
  if (code != nw_success) {
    plain_printf("Cannot SET (#2) PrimaryConnectionID information.\n");
    print_debug_code(debug_flag, code);
    return fail_run;
  }
  if (!debug_flag) return go_on;

  // Debug mode only: read the primary connection back as a check.
  code = nw_get_primary_connection(state.old_primary);
  if (code != nw_success && flavour == session_flavour::checker)
    return checker_failure(fail_run, "reading the primary connection back", code);
  if (flavour != session_flavour::collector) {
    if (code != nw_success) {
      plain_printf("Cannot GET (#2) PrimaryConnectionID information.\n");
      plain_printf("[Error code = 0x%x (%d)]\n", as_hex(code), code);
      return fail_run;
    }
    return go_on;
  }
  if (code != nw_success) {
    plain_printf("Cannot GET PrimaryConnectionID information.\n");
    plain_printf("[Error code = 0x%x (%d)]\n", as_hex(code), code);
    return fail_run;
  }
  plain_printf("oldPrimaryConnection = <%d>\n\n\n", state.old_primary);
  return go_on;
}

void session_release(session_state& state) {
  if (state.tables_loaded) {
    NWFreeUnicodeTables();
    state.tables_loaded = false;
  }
  if (state.context_created) {
    NWDSFreeContext(state.context);
    state.context_created = false;
  }
}
