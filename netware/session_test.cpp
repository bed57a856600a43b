// The session on a real network file: every failure of set-up and teardown
// with its exact lines, for both programs, through faults and workstation
// settings; the primary connection saved, switched and put back.
#include "session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "admin.h"
#include "console.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using change_fn = std::function<void(network_store&)>;

// A failed ASSERT_TRUE returns from this function and not from its caller, so the caller carries
// on with its next statement after a failed admin call. The failure is still recorded, with
// result.error as its text.
void expect_ok(const admin_result& result) {
  ASSERT_TRUE(result.ok()) << result.error;
}

// A fault of the client for an operation.
change_fn client_fault(std::string operation, nw_code code) {
  // Both values are captured by copy: the returned function is kept in a table of cases and runs
  // long after the parameters of client_fault are gone.
  return [operation, code](network_store& network) {
    fault_spec fault;
    fault.client = true;
    fault.operation = operation;
    fault.code = code;
    // The fault is stored in the network file itself. It therefore reaches a session that opens
    // the file later, and it stays until that file is given up with its folder.
    expect_ok(admin_add_fault(network, fault));
  };
}

class SessionTest : public ::testing::Test {
 protected:
  // Runs once from the framework before the test body, and again from the loops over cases, which
  // call TearDown first. It must therefore set every piece of the fixture anew and rely on nothing
  // left by an earlier call.
  void SetUp() override {
    // A fresh folder each time: a case may tear down and set up again.
    directory_.emplace();
    path_ = (*directory_ / "network.db").string();

    // Tree ACME; the workstation's context OU=IT.O=Acme; attached to FS1
    // (connection 1, primary), FS2 (2) and the bindery server OLD311 (3);
    // FS3 exists but is not attached.
    std::string error;
    init_options options;
    options.tree = "ACME";
    options.context = "OU=IT.O=Acme";
    network_handle network = admin_create(path_, options, error);
    ASSERT_TRUE(network) << error;
    expect_ok(admin_add_nds_object(*network, "O=Acme", ""));
    expect_ok(admin_add_nds_object(*network, "OU=IT.O=Acme", ""));
    expect_ok(admin_add_server(*network, "FS1", false));
    expect_ok(admin_add_server(*network, "FS2", false));
    expect_ok(admin_add_server(*network, "OLD311", true));
    expect_ok(admin_add_server(*network, "FS3", false));
    // The tests expect the connection numbers literally: 1 for FS1 as the primary found at set-up,
    // 2 for FS2, 3 for OLD311. Changing these three attachments means changing those expectations
    // too.
    expect_ok(admin_attach(*network, "FS1"));
    expect_ok(admin_attach(*network, "FS2"));
    expect_ok(admin_attach(*network, "OLD311"));
    // The administrator's handle is closed before a session starts, so what the session reads is
    // what was stored in the file, as when two separate programs take turns.
    expect_ok(admin_close(network));

    // The client finds its network file through this variable. The last argument lets a new path
    // replace an old one, as the folder differs after each SetUp.
    setenv("NWSIM_NETWORK", path_.c_str(), 1);
    output_.clear();
    console_reset();
    // The console gets a pointer to output_, so the tests can clear the string between steps and
    // go on capturing into it. The capture has to end before the fixture is destroyed.
    console_capture(&output_);
  }

  // Undoes SetUp: capture first, so that nothing more is written to output_, then the variable,
  // then the folder. In a loop over cases the calls pair up: the framework's SetUp is matched by
  // the first case's TearDown, and the last case's SetUp by the framework's TearDown.
  void TearDown() override {
    console_capture(nullptr);
    unsetenv("NWSIM_NETWORK");
    directory_.reset();
  }

  // Changes the network as another program (nwsim) would, between runs.
  void change(const change_fn& apply) {
    std::string error;
    // Opens a handle of its own and closes it again after apply, so a change made in the middle of
    // a session comes from outside that session's client.
    network_handle network = admin_open(path_, error);
    ASSERT_TRUE(network) << error;
    apply(*network);
    expect_ok(admin_close(network));
  }

  // The workstation's primary connection as stored in the network.
  uint16_t stored_primary() {
    // Reads the value through the administrator's interface and not through the client, so a test
    // sees what was really stored, even while a fault makes the client's get-primary fail.
    std::string error;
    network_handle network = admin_open(path_, error);
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. The 0 returned
    // below equals the answer for a network without a primary connection, but by then the test is
    // already marked as failed.
    EXPECT_TRUE(network) << error;
    if (!network) return 0;
    workstation_view view;
    expect_ok(admin_read_workstation(*network, view));
    expect_ok(admin_close(network));
    return view.primary_connection;
  }

  // Steps 1 to 6 as a program runs them: the client first, then the rest.
  session_result set_up(session_state& state, session_flavour flavour, std::string_view server,
                        bool bindery, bool debug) {
    // A client failure is handed back before session_set_up is reached, so state keeps its
    // defaults and there is nothing to release.
    const session_result client = session_init_client();
    if (client.how != session_end::go_on) return client;
    return session_set_up(state, flavour, server, bindery, debug);
  }

  // Optional so that one test can drop its folder and get another: emplace destroys a folder still
  // held before it makes the next.
  std::optional<testsupport::temp_dir> directory_;
  std::string path_;
  std::string output_;
};

// ---- set-up failures ---------------------------------------------------------------

struct set_up_case {
  std::string label;
  session_flavour flavour;
  bool bindery;
  bool debug;
  // A nullptr in the table makes an empty function, which the loop tests before calling. Such a
  // case fails through its server name alone, as with FS3 or NOSUCH.
  change_fn cause;  // a fault or a workstation setting; may be empty
  std::string server;
  session_end how;
  // The whole output and not just the error: in debug mode the progress lines of the steps that
  // succeeded come first.
  std::string expected;
  // This flag and the next are compared before session_release runs. They tell how far set-up came
  // and so what the program's end_run would have to free.
  bool tables_loaded;
  bool context_created;
  // Normally 1, the connection of FS1 that the fixture leaves as primary; 0 where the case itself
  // removed the primary connection.
  uint16_t primary_after;  // no failed step leaves the primary switched
};

// The session prints this sentence in two pieces; the captured text joins them. Being a
// std::string, it lets the table append it to a plain literal with +.
const std::string unicode_failure_tail =
    "Please make sure you have the unicode files on a search path.\n";

// Breaks one step at a time and checks what was printed, how the run must end and what is left to
// release. For example, a collector in debug mode with a fault on NWDSSetContext has already saved
// the old context, so that line comes before the error, and both flags are true.
TEST_F(SessionTest, EverySetUpFailurePrintsItsLinesAndSaysHowTheRunEnds) {
  using enum session_end;
  const auto collector = session_flavour::collector;
  const auto restorer = session_flavour::restorer;
  const change_fn unicode_missing = [](network_store& n) {
    expect_ok(admin_set_unicode_present(n, false));
  };
  // An empty server name leaves the workstation without a primary connection. The look-up of the
  // server still succeeds, so the run gets as far as asking for the old primary and fails there.
  const change_fn no_primary = [](network_store& n) { expect_ok(admin_set_primary(n, "")); };

  // Negative codes come in two widths. NWDSGetContext's -303 is printed from 32 bits as
  // 0xfffffed1, but NWDSCreateContext's -328 is cut to 16 bits first and reads 0xfeb8. In bindery
  // mode the collector's cases expect context_created false, the restorer's reach the NDS steps.
  const set_up_case cases[] = {
      {"unicode tables missing", collector, false, true, unicode_missing, "FS2", exit_now,
       "Error in NWInitUnicodeTables: 0x887e (34942)\n" + unicode_failure_tail, false, false, 1},
      {"unicode tables fault, restorer", restorer, true, false,
       client_fault("NWInitUnicodeTables", 0x8801), "FS2", exit_now,
       "Error in NWInitUnicodeTables: 0x8801 (34817)\n" + unicode_failure_tail, false, false, 1},
      {"locale fault", collector, false, false, client_fault("locale", 0x8836), "FS2", exit_now,
       "Error in NWInitUnicodeTables: 0x8836 (34870)\n" + unicode_failure_tail, false, false, 1},
      {"context creation", collector, false, true, client_fault("NWDSCreateContext", -328), "FS2",
       end_run, "Error in NWDSCreateContext: 0xfeb8 (-328)\n", true, false, 1},
      {"context creation, restorer in bindery mode", restorer, true, false,
       client_fault("NWDSCreateContext", -328), "FS2", end_run,
       "Error in NWDSCreateContext: 0xfeb8 (-328)\n", true, false, 1},
      {"reading the name context", collector, false, true, client_fault("NWDSGetContext", -303),
       "FS2", end_run, "Error in NWDSGetContext: 0xfffffed1 (-303)\n", true, true, 1},
      {"reading the name context, restorer in bindery mode", restorer, true, true,
       client_fault("NWDSGetContext", -303), "FS2", end_run,
       "Error in NWDSGetContext: 0xfffffed1 (-303)\n", true, true, 1},
      {"switching to [Root]", collector, false, true, client_fault("NWDSSetContext", -303), "FS2",
       end_run,
       "Old context <OU=IT.O=Acme> saved.\n"
       "Error in NWDSSetContext to [Root]: 0xfffffed1 (-303)\n",
       true, true, 1},
      {"switching to [Root], restorer", restorer, false, false,
       client_fault("NWDSSetContext", -601), "FS2", end_run,
       "Error in NWDSSetContext to [Root]: 0xfffffda7 (-601)\n", true, true, 1},
      {"server not attached, debug", collector, false, true, nullptr, "FS3", end_run,
       "Old context <OU=IT.O=Acme> saved.\n"
       "Switched context to [Root].\n"
       "Cannot get connection handle information.\n"
       "[Error code = 0x880f (34831)]\n"
       "Make sure you have a connection to server [FS3]\n",
       true, true, 1},
      {"server unknown, no debug", restorer, false, false, nullptr, "NOSUCH", end_run,
       "Cannot get connection handle information.\n"
       "Make sure you have a connection to server [NOSUCH]\n",
       true, true, 1},
      {"connection look-up fault, bindery", collector, true, true,
       client_fault("connection-by-name", 0x8801), "OLD311", end_run,
       "Cannot get connection handle information.\n"
       "[Error code = 0x8801 (34817)]\n"
       "Make sure you have a connection to server [OLD311]\n",
       true, false, 1},
      {"no primary connection", collector, false, false, no_primary, "FS2", end_run,
       "Cannot GET PrimaryConnectionID information.\n", true, true, 0},
      {"getting the primary connection, debug", restorer, true, true,
       client_fault("get-primary", 0x8831), "FS2", end_run,
       "Old context <OU=IT.O=Acme> saved.\n"
       "Cannot GET PrimaryConnectionID information.\n"
       "[Error code = 0x8831 (34865)]\n",
       true, true, 1},
      {"setting the primary connection, debug", collector, true, true,
       client_fault("set-primary", 0x8801), "FS2", end_run,
       "oldPrimaryConnection = <1>\n\n\n"
       "Cannot SET PrimaryConnectionID information.\n"
       "[Error code = 0x8801 (34817)]\n",
       true, false, 1},
      {"setting the primary connection", restorer, false, false,
       client_fault("set-primary", 0x8801), "FS2", end_run,
       "Cannot SET PrimaryConnectionID information.\n", true, true, 1},
  };
  for (const set_up_case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs its own network: a fault or setting left by the case before would fail this
    // one at the wrong step. TearDown comes first because a fixture is already standing, the
    // framework's for the first case.
    TearDown();
    SetUp();
    if (c.cause) change(c.cause);
    session_state state;
    const session_result result = set_up(state, c.flavour, c.server, c.bindery, c.debug);
    EXPECT_EQ(result.how, c.how);
    // A constant, since no case in this table succeeds: both exit_now and end_run carry exit code
    // 1 here.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(output_, c.expected);
    EXPECT_EQ(state.tables_loaded, c.tables_loaded);
    EXPECT_EQ(state.context_created, c.context_created);
    // Called whatever step failed. The two flags guard the two frees, so a case that stopped at
    // the unicode tables frees nothing.
    session_release(state);
    EXPECT_FALSE(state.tables_loaded);
    EXPECT_FALSE(state.context_created);
    // session_release does not touch the primary connection, so this is still the value the failed
    // step left behind.
    EXPECT_EQ(stored_primary(), c.primary_after);
  }
}

TEST_F(SessionTest, WithoutAUsableClientTheRunStopsBeforeAnything) {
  const std::string fixed =
      "Cannot initialize NetWare API.\n"
      "Make sure NetWare client software is loaded.\n";
  // Each case makes session_init_client fail in a different way. The first two printed lines stay
  // the same and carry no code; only the line after them tells the causes apart.
  const struct {
    std::string label;
    change_fn cause;
    std::optional<std::string> file_text;  // replaces the network file
    // The line after the fixed two, for the network file's path.
    std::function<std::string(const std::string&)> reason;
  } cases[] = {
      {"client unloaded", [](network_store& n) { expect_ok(admin_set_client_loaded(n, false)); },
       std::nullopt,
       [](const std::string& path) {
         return "Network file " + path +
                ": the workstation's client is unloaded (nwsim client loaded loads it).\n";
       }},
      {"client-init fault", client_fault("client-init", 0x8836), std::nullopt,
       [](const std::string& path) {
         return "Network file " + path +
                ": a fault on client-init gives 0x8836 (34870) (nwsim fault clear client "
                "removes it).\n";
       }},
      {"not a network file", nullptr, std::string("just some text\n"),
       [](const std::string& path) { return path + " is not a network file.\n"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    if (c.cause) change(c.cause);
    if (c.file_text) {
      // The valid network made by SetUp is removed and plain text is put under the same path, so
      // the client finds a file that it can't use as a network.
      fs::remove(path_);
      FILE* file = std::fopen(path_.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fputs(c.file_text->c_str(), file);
      // Closing writes out the buffered text before the client opens the file.
      std::fclose(file);
    }
    const session_result result = session_init_client();
    EXPECT_EQ(result.how, session_end::exit_now);
    EXPECT_EQ(result.exit_code, 1);
    // The path is filled in here and not in the table, because it changes with each SetUp.
    EXPECT_EQ(output_, fixed + c.reason(path_));
  }

  output_.clear();
  const std::string missing_path = (*directory_ / "missing.db").string();
  // Only the variable changes; the last case's folder is still there, and its own network file is
  // left alone. TearDown removes the variable, whatever its value.
  setenv("NWSIM_NETWORK", missing_path.c_str(), 1);
  const session_result missing = session_init_client();
  EXPECT_EQ(missing.how, session_end::exit_now);
  EXPECT_EQ(output_, fixed + "Network file " + missing_path +
                         " does not exist (nwsim init or nwsim demo makes one).\n");
  // A failed start must not create the file it was looking for, or the next start would no longer
  // report it as missing.
  EXPECT_FALSE(fs::exists(*directory_ / "missing.db"));
}

// ---- whole sessions ------------------------------------------------------------------

TEST_F(SessionTest, CollectorSwitchesThePrimaryAndPutsTheSameOneBack) {
  // The same state has to go through set-up, restore and release: it carries old_primary from the
  // first to the second, and the two flags to the third.
  session_state state;
  const session_result result = set_up(state, session_flavour::collector, "FS2", false, true);
  ASSERT_EQ(result.how, session_end::go_on);
  EXPECT_EQ(output_,
            "Old context <OU=IT.O=Acme> saved.\n"
            "Switched context to [Root].\n"
            "oldPrimaryConnection = <1>\n\n\n");
  EXPECT_TRUE(state.tables_loaded);
  EXPECT_TRUE(state.context_created);
  // 0 is both the valid handle and the field's default, so this value alone proves nothing;
  // context_created above shows that the context exists.
  EXPECT_EQ(state.context, 0);
  EXPECT_EQ(state.saved_name_context, "OU=IT.O=Acme");
  EXPECT_EQ(state.connection, 2);
  EXPECT_EQ(stored_primary(), 2);

  // Names are now read from the root.
  std::string canonical;
  // The name is written out as far as the tree's top, so it fits only a context switched to the
  // root. In migration mode, further down, the short name "Admin" leads to the same object through
  // the workstation's context.
  EXPECT_EQ(NWDSCanonicalizeName(state.context, "Admin.IT.Acme", canonical), nw_success);
  EXPECT_EQ(canonical, "CN=Admin.OU=IT.O=Acme");

  output_.clear();
  // In debug mode this call reads the primary connection again into state.old_primary and prints
  // that fresh value. Had the switch back not taken effect, the line would show 2, the connection
  // of FS2.
  const session_result restored = session_restore_primary(state, session_flavour::collector, true);
  EXPECT_EQ(restored.how, session_end::go_on);
  // The number after teardown is the one printed at set-up.
  EXPECT_EQ(output_,
            "Restore PrimaryConnectionID information.\n"
            "oldPrimaryConnection = <1>\n\n\n");
  EXPECT_EQ(stored_primary(), 1);
  session_release(state);
}

TEST_F(SessionTest, WithoutDebugASuccessfulSessionPrintsNothing) {
  // Both rounds share one network without a new SetUp. That works because the first session puts
  // connection 1 back, so the second starts from the same primary.
  for (const session_flavour flavour : {session_flavour::collector, session_flavour::restorer}) {
    output_.clear();
    session_state state;
    ASSERT_EQ(set_up(state, flavour, "FS2", false, false).how, session_end::go_on);
    ASSERT_EQ(session_restore_primary(state, flavour, false).how, session_end::go_on);
    session_release(state);
    EXPECT_EQ(output_, "");
    EXPECT_EQ(stored_primary(), 1);
  }
}

TEST_F(SessionTest, RestorerChecksThePrimaryQuietlyAndKeepsTheNameContext) {
  session_state state;
  ASSERT_EQ(set_up(state, session_flavour::restorer, "FS2", false, true).how, session_end::go_on);
  // The name context was read before the switch to the root, so the saved text remains the
  // workstation's own and not "[Root]".
  EXPECT_EQ(state.saved_name_context, "OU=IT.O=Acme");
  output_.clear();
  EXPECT_EQ(session_restore_primary(state, session_flavour::restorer, true).how,
            session_end::go_on);
  // The restorer also reads the primary connection back in debug mode, but it prints a line about
  // it only on failure; the collector prints the number.
  EXPECT_EQ(output_, "Restore PrimaryConnectionID information.\n");
  EXPECT_EQ(stored_primary(), 1);
  session_release(state);
}

TEST_F(SessionTest, CollectorInBinderyModeMakesNoNdsCall) {
  // Every NDS context call would fail; none is made.
  change(client_fault("NWDSCreateContext", -328));
  change(client_fault("NWDSGetContext", -303));
  change(client_fault("NWDSSetContext", -303));
  session_state state;
  // Reaching go_on is the proof: with three faults waiting, a single call to one of these
  // functions would have ended the run. Collector together with bindery mode makes use_context
  // false, which skips that whole block.
  ASSERT_EQ(set_up(state, session_flavour::collector, "OLD311", true, true).how,
            session_end::go_on);
  EXPECT_EQ(output_, "oldPrimaryConnection = <1>\n\n\n");
  EXPECT_FALSE(state.context_created);
  EXPECT_EQ(state.connection, 3);
  EXPECT_EQ(stored_primary(), 3);
  session_release(state);
}

TEST_F(SessionTest, RestorerInMigrationModeReadsButDoesNotSwitchTheContext) {
  // Only the switching call is broken. Creating the context and reading its name must still work,
  // so go_on shows that just the switch was skipped.
  change(client_fault("NWDSSetContext", -303));
  session_state state;
  ASSERT_EQ(set_up(state, session_flavour::restorer, "FS2", true, true).how, session_end::go_on);
  EXPECT_EQ(output_,
            "Old context <OU=IT.O=Acme> saved.\n"
            "oldPrimaryConnection = <1>\n\n\n");
  EXPECT_TRUE(state.context_created);
  EXPECT_EQ(state.saved_name_context, "OU=IT.O=Acme");
  // The workstation's own context stays in force: relative names read from it.
  std::string canonical;
  // "Admin" has no container of its own; the workstation's OU=IT.O=Acme completes it. Under
  // "[Root]" that part would be missing.
  EXPECT_EQ(NWDSCanonicalizeName(state.context, "Admin", canonical), nw_success);
  EXPECT_EQ(canonical, "CN=Admin.OU=IT.O=Acme");
  session_release(state);
}

TEST_F(SessionTest, AnEarlyEndLeavesThePrimaryConnectionSwitched) {
  session_state state;
  ASSERT_EQ(set_up(state, session_flavour::collector, "FS2", false, false).how, session_end::go_on);
  // end_run releases without restoring.
  session_release(state);
  // The first call cleared both flags, so this one frees nothing a second time.
  session_release(state);
  EXPECT_EQ(stored_primary(), 2);

  // The next run finds FS2 as the primary connection and puts it back.
  output_.clear();
  // A new state and not the released one: session_release clears the two flags but leaves the
  // connection numbers and the saved name context as they were.
  session_state next;
  // FS1 is connection 1, so the primary goes from 2 to 1 for this run and back to 2 afterwards.
  // The connection in force before the first run, 1, is not recovered, as no state passes from one
  // run to the next.
  ASSERT_EQ(set_up(next, session_flavour::collector, "FS1", false, true).how, session_end::go_on);
  // Searched for and not compared whole, because debug mode prints the context lines first.
  EXPECT_NE(output_.find("oldPrimaryConnection = <2>\n\n\n"), std::string::npos);
  ASSERT_EQ(session_restore_primary(next, session_flavour::collector, false).how,
            session_end::go_on);
  EXPECT_EQ(stored_primary(), 2);
  session_release(next);
}

// ---- teardown failures ---------------------------------------------------------------

struct teardown_case {
  std::string label;
  session_flavour flavour;
  // Applies to the teardown call alone; the set-up before it runs without debug mode.
  bool debug;
  std::string operation;
  session_end how;
  std::string expected;
};

TEST_F(SessionTest, TeardownFailuresOfBothProgramsPrintTheirOwnLines) {
  using enum session_end;
  const auto collector = session_flavour::collector;
  const auto restorer = session_flavour::restorer;
  // Each program has its own wording. A failed switch back reads "SET (#2)" for both, but a failed
  // read-back is "GET (#2)" only for the restorer; the collector repeats its set-up text. Without
  // debug mode there is no read-back, so a fault on get-primary goes unnoticed and the run carries
  // on.
  const teardown_case cases[] = {
      {"putting the primary back", collector, true, "set-primary", end_run,
       "Restore PrimaryConnectionID information.\n"
       "Cannot SET (#2) PrimaryConnectionID information.\n"
       "[Error code = 0x8801 (34817)]\n"},
      {"putting the primary back, no debug", restorer, false, "set-primary", end_run,
       "Cannot SET (#2) PrimaryConnectionID information.\n"},
      {"checking the primary, collector", collector, true, "get-primary", end_run,
       "Restore PrimaryConnectionID information.\n"
       "Cannot GET PrimaryConnectionID information.\n"
       "[Error code = 0x8801 (34817)]\n"},
      {"checking the primary, restorer", restorer, true, "get-primary", end_run,
       "Restore PrimaryConnectionID information.\n"
       "Cannot GET (#2) PrimaryConnectionID information.\n"
       "[Error code = 0x8801 (34817)]\n"},
      {"no check without debug", collector, false, "get-primary", go_on, ""},
      {"no check without debug, restorer", restorer, false, "get-primary", go_on, ""},
  };
  for (const teardown_case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    session_state state;
    // Set-up has to come before the fault, as it uses the same two operations: with set-primary
    // already broken it would fail itself, and teardown would not be reached.
    ASSERT_EQ(set_up(state, c.flavour, "FS2", false, false).how, go_on);
    // The fault arrives while the run is going on.
    change(client_fault(c.operation, 0x8801));
    output_.clear();
    const session_result result = session_restore_primary(state, c.flavour, c.debug);
    EXPECT_EQ(result.how, c.how);
    // The exit code follows from how: 0 when the run carries on, 1 when teardown ends it.
    EXPECT_EQ(result.exit_code, c.how == go_on ? 0 : 1);
    EXPECT_EQ(output_, c.expected);
    session_release(state);
  }
}

// The checker's session: the restorer's steps, every failure one line that
// names what failed and the code, debug mode or not.
TEST_F(SessionTest, TheCheckerSaysEveryFailureInOneLineWithItsCode) {
  using enum session_end;
  const auto checker = session_flavour::checker;
  const change_fn no_primary = [](network_store& n) { expect_ok(admin_set_primary(n, "")); };
  // Debug mode adds the progress lines for the checker too, but no separate "[Error code" line,
  // since the one failure line already holds the code. Bindery mode still creates the context,
  // because only the collector skips it.
  const set_up_case cases[] = {
      {"unicode tables fault", checker, false, true, client_fault("NWInitUnicodeTables", 0x8801),
       "FS2", exit_now, "Cannot check: NWInitUnicodeTables failed: 0x8801 (34817).\n", false,
       false, 1},
      {"context creation, bindery mode", checker, true, false,
       client_fault("NWDSCreateContext", -328), "FS2", end_run,
       "Cannot check: NWDSCreateContext failed: 0xfeb8 (-328).\n", true, false, 1},
      {"reading the name context", checker, false, false, client_fault("NWDSGetContext", -303),
       "FS2", end_run, "Cannot check: NWDSGetContext failed: 0xfffffed1 (-303).\n", true, true,
       1},
      {"switching to [Root], debug", checker, false, true, client_fault("NWDSSetContext", -601),
       "FS2", end_run,
       "Old context <OU=IT.O=Acme> saved.\n"
       "Cannot check: NWDSSetContext to [Root] failed: 0xfffffda7 (-601).\n",
       true, true, 1},
      {"server not attached", checker, false, false, nullptr, "FS3", end_run,
       "Cannot check: getting the connection of server [FS3] failed: 0x880f (34831).\n", true,
       true, 1},
      {"no primary connection", checker, true, false, no_primary, "FS2", end_run,
       "Cannot check: getting the primary connection failed: 0x8831 (34865).\n", true, true, 0},
      {"setting the primary connection", checker, false, false,
       client_fault("set-primary", 0x8801), "FS2", end_run,
       "Cannot check: setting the primary connection failed: 0x8801 (34817).\n", true, true, 1},
  };
  for (const set_up_case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    if (c.cause) change(c.cause);
    session_state state;
    const session_result result = set_up(state, c.flavour, c.server, c.bindery, c.debug);
    EXPECT_EQ(result.how, c.how);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(output_, c.expected);
    EXPECT_EQ(state.tables_loaded, c.tables_loaded);
    EXPECT_EQ(state.context_created, c.context_created);
    session_release(state);
    // The checker switches the primary connection like the other programs, so it is held to the
    // same rule: a failed set-up leaves the primary as it was.
    EXPECT_EQ(stored_primary(), c.primary_after);
  }

  // The words "back" and "reading" tell these failures from those of set-up, which come from the
  // same two client operations.
  const teardown_case teardown[] = {
      {"putting the primary back", checker, false, "set-primary", end_run,
       "Cannot check: setting the primary connection back failed: 0x8801 (34817).\n"},
      {"checking it in debug mode", checker, true, "get-primary", end_run,
       "Restore PrimaryConnectionID information.\n"
       "Cannot check: reading the primary connection back failed: 0x8801 (34817).\n"},
      {"no check without debug", checker, false, "get-primary", go_on, ""},
  };
  for (const teardown_case& c : teardown) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    session_state state;
    ASSERT_EQ(set_up(state, c.flavour, "FS2", false, false).how, go_on);
    // Makes sure the switch really happened, so that the teardown below has something to put back.
    EXPECT_EQ(stored_primary(), 2);
    change(client_fault(c.operation, 0x8801));
    output_.clear();
    const session_result result = session_restore_primary(state, c.flavour, c.debug);
    EXPECT_EQ(result.how, c.how);
    EXPECT_EQ(output_, c.expected);
    session_release(state);
  }
}

}  // namespace
