// The workstation commands read back through the admin API (no listing shows
// the workstation): client and unicode settings, the name context, and the
// connections with the primary one as attach, detach and primary leave them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "admin.h"
#include "cli.h"
#include "test_network.h"

namespace {

using nwtest::temp_dir;
using command_words = std::vector<std::string>;

// What a case expects of the workstation after its commands.
struct expected_workstation {
  // The defaults describe the network right after "init --tree ACME", so a case that should end
  // there can leave expected as {}.
  bool client_loaded = true;
  bool unicode_present = true;
  std::string tree = "ACME";
  std::string context = "[Root]";
  std::string primary_server;                   // "" for none
  std::map<std::string, uint16_t> connections;  // attached servers only
};

// One row of the table: commands run first, then refused on the network they leave, and expected
// is compared once after both.
struct workstation_case {
  std::string label;
  std::vector<command_words> commands;  // each must succeed
  std::vector<command_words> refused;   // each must fail and change nothing
  expected_workstation expected;
};

// Runs one command as the shell would and returns its exit code. Each call names the network file
// again, so what one command leaves for the next has to come through that file. The output goes to
// temporary files and is dropped.
int run_nwsim(const std::string& network, command_words words) {
  // words is a copy, so the table's own lists stay without the network option.
  words.insert(words.begin(), {"--network", network});
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int code = run_command_line(words, out, err);
  std::fclose(out);
  std::fclose(err);
  return code;
}

// Opens the network file afresh and compares what was stored. It returns nothing because the
// ASSERT macros need a void function; a failed one leaves this function only, not the test that
// called it.
void expect_workstation(const std::string& network, const expected_workstation& expected) {
  std::string error;
  network_handle store = admin_open(network, error);
  ASSERT_TRUE(store) << error;
  workstation_view view;
  ADMIN_OK(admin_read_workstation(*store, view));
  EXPECT_EQ(view.client_loaded, expected.client_loaded);
  EXPECT_EQ(view.unicode_present, expected.unicode_present);
  EXPECT_EQ(view.tree, expected.tree);
  EXPECT_EQ(view.context, expected.context);
  EXPECT_EQ(view.primary_server, expected.primary_server);
  // The expected number is looked up from the expected name, so a case cannot contradict itself:
  // primary FS2 with FS1 on 1 and FS2 on 2 gives 2. An empty name is not in the map and gives 0,
  // no primary connection.
  const auto primary = expected.connections.find(expected.primary_server);
  EXPECT_EQ(view.primary_connection, primary == expected.connections.end() ? 0 : primary->second);
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*store, servers));
  std::map<std::string, uint16_t> connections;
  for (const server_view& server : servers) {
    // Servers that are not attached have connection 0 and are left out, as in the expected map, so
    // an unexpected attachment shows up as an extra entry.
    if (server.connection != 0) connections[server.name] = server.connection;
  }
  EXPECT_EQ(connections, expected.connections);
  ADMIN_OK(admin_close(store));
}

// Each case starts from its own new network, so the order of the cases does not matter.
TEST(WorkstationCommands, LeaveTheWorkstationAsDocumented) {
  const command_words fs1 = {"server", "add", "FS1"};
  // Added in lower case on purpose: the cases expect FS2 back, and they attach it under either
  // spelling.
  const command_words fs2 = {"server", "add", "fs2"};
  const command_words old = {"server", "add", "OLD311", "--bindery"};
  // In the last case FS1 takes connection 1 and becomes primary, and FS2 takes 2. Detaching FS1
  // frees 1 and leaves no primary, so OLD311 gets number 1 and becomes primary. The case before it
  // stops after the detach, to show that FS2 does not move up by itself.
  const workstation_case cases[] = {
      {"a new network", {}, {}, {}},
      {"client settings off and on again",
       {{"client", "unloaded"},
        {"client", "unicode", "missing"},
        {"client", "loaded"},
        {"client", "unicode", "missing"}},
       {{"client", "Loaded"}, {"client", "unicode", "absent"}},
       {true, false, "ACME", "[Root]", "", {}}},
      {"a name context is stored typed, [Root] as it is",
       {{"client", "context", "Sales.Acme"}},
       {{"client", "context", "XX=Sales.O=Acme"}, {"client", "context", "Sales..Acme"}},
       {true, true, "ACME", "OU=Sales.O=Acme", "", {}}},
      {"[Root] again", {{"client", "context", "IT.Acme"}, {"client", "context", "[Root]"}}, {}, {}},
      {"the first attachment becomes the primary connection",
       {fs1, fs2, old, {"attach", "FS2"}, {"attach", "fs1"}, {"attach", "OLD311"}},
       {{"attach", "FS1"}, {"attach", "FS9"}},
       {true, true, "ACME", "[Root]", "FS2", {{"FS2", 1}, {"FS1", 2}, {"OLD311", 3}}}},
      {"primary names an attached server",
       {fs1, fs2, {"attach", "FS1"}, {"attach", "FS2"}, {"primary", "fs2"}},
       {{"primary", "FS9"}},
       {true, true, "ACME", "[Root]", "FS2", {{"FS1", 1}, {"FS2", 2}}}},
      {"primary none leaves no primary connection",
       {fs1, fs2, {"attach", "FS1"}, {"primary", "none"}},
       {{"primary", "FS2"}},
       {true, true, "ACME", "[Root]", "", {{"FS1", 1}}}},
      {"detaching the primary leaves none; the next attachment takes its place",
       {fs1, fs2, old, {"attach", "FS1"}, {"attach", "FS2"}, {"detach", "FS1"}},
       {{"detach", "FS1"}, {"detach", "OLD311"}},
       {true, true, "ACME", "[Root]", "", {{"FS2", 2}}}},
      {"a freed connection number is given out again",
       {fs1,
        fs2,
        old,
        {"attach", "FS1"},
        {"attach", "FS2"},
        {"detach", "FS1"},
        {"attach", "OLD311"}},
       {},
       {true, true, "ACME", "[Root]", "OLD311", {{"OLD311", 1}, {"FS2", 2}}}},
  };
  for (const workstation_case& c : cases) {
    // Adds the label to any failure inside the loop, including those reported from
    // expect_workstation.
    SCOPED_TRACE(c.label);
    temp_dir folder;
    const std::string network = folder / "net.db";
    ASSERT_EQ(run_nwsim(network, {"init", "--tree", "ACME"}), 0);
    for (const command_words& words : c.commands) {
      // Stops the whole test at a command that fails, since the state after it would tell nothing.
      ASSERT_EQ(run_nwsim(network, words), 0) << words[0];
    }
    // These run before the comparison, so a refused command that still altered the workstation is
    // caught by expect_workstation.
    for (const command_words& words : c.refused) {
      EXPECT_NE(run_nwsim(network, words), 0) << words[0] << " " << words.back();
    }
    expect_workstation(network, c.expected);
  }
}

}  // namespace
