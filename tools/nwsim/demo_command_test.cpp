// The demo network read back through the admin API: what the listings do
// not show (sizes, the workstation, object classes) is as documented too.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

#include "admin.h"
#include "cli.h"
#include "test_network.h"
#include "text.h"

namespace {

using nwtest::temp_dir;

// What a plain file copy keeps of an entry: kind, attributes and size.
using copied = std::tuple<bool, uint8_t, uint32_t>;

// Keying by relative path lets one == compare the same tree on two servers: an entry missing on
// either side, or of another kind, attributes or size, makes the maps differ. A failed walk is
// reported, and what was gathered so far is still returned.
std::map<std::string, copied> files_below(network_store& network, const std::string& server,
                                          const std::string& path) {
  std::map<std::string, copied> files;
  const admin_result walked =
      admin_walk_entries(network, server, path, [&](const entry_view& entry) {
        files[entry.relative_path] = {entry.directory, entry.attributes, entry.size};
        return true;
      });
  EXPECT_TRUE(walked.ok()) << walked.error;
  return files;
}

class DemoNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_EQ(run_command_line({"--network", path_, "demo"}, out, err), 0);
    std::fclose(out);
    std::fclose(err);
    std::string error;
    // The network is opened anew from its path, so the tests read what the command left there. A
    // failed ASSERT in SetUp keeps the test body from running, which lets the tests dereference
    // network unchecked.
    network = admin_open(path_, error);
    ASSERT_TRUE(network) << error;
  }

  // The order of these members matters: path_ is built from folder_, and destruction runs
  // backwards, so network is released before the folder.
  temp_dir folder_;
  std::string path_ = folder_ / "demo.db";
  network_handle network;
};

TEST_F(DemoNetwork, Fs2HoldsFs1sFilesWithTheirSizes) {
  for (const std::string volume : {"SYS:", "DATA:"}) {
    const auto fs1 = files_below(*network, "FS1", volume);
    // Two empty maps would compare equal; this floor makes the comparison below mean something.
    EXPECT_GT(fs1.size(), 10u);
    EXPECT_EQ(files_below(*network, "FS2", volume), fs1) << volume;
  }
  // A file copy leaves no owners, default masks and no trustees.
  const admin_result walked = admin_walk_entries(*network, "FS2", "SYS:", [](const entry_view& e) {
    EXPECT_EQ(e.owner, 0u) << e.path;
    EXPECT_EQ(e.irm, 0x01FB) << e.path;
    EXPECT_TRUE(e.trustees.empty()) << e.path;
    return true;
  });
  // The expectations above run only for entries the walk reaches, so a walk that broke off must
  // fail the test itself.
  EXPECT_TRUE(walked.ok()) << walked.error;
  for (const std::string tree : {"SYS:APPS", "SYS:HOME"}) {
    EXPECT_EQ(files_below(*network, "FS2", tree), files_below(*network, "OLD311", tree)) << tree;
  }
}

TEST_F(DemoNetwork, TheWorkstationIsAttachedToAllThreeInTheItContext) {
  workstation_view workstation;
  ADMIN_OK(admin_read_workstation(*network, workstation));
  EXPECT_TRUE(workstation.client_loaded);
  EXPECT_TRUE(workstation.unicode_present);
  EXPECT_EQ(workstation.tree, "ACME");
  EXPECT_EQ(workstation.context, "OU=IT.O=Acme");
  EXPECT_EQ(workstation.primary_server, "FS1");
  std::vector<server_view> servers;
  ADMIN_OK(admin_list_servers(*network, servers));
  ASSERT_EQ(servers.size(), 3u);
  for (const server_view& server : servers) EXPECT_NE(server.connection, 0) << server.name;
}

TEST_F(DemoNetwork, Old311sUsersAndGroupsAreUsersAndGroupsOfTheItUnit) {
  std::vector<object_view> tree;
  ADMIN_OK(admin_list_objects(*network, "", tree));
  std::map<std::string, std::string> classes;
  for (const object_view& object : tree) classes[object.name] = object.object_class;
  for (const char* container : {"O=Acme", "OU=IT.O=Acme", "OU=Sales.O=Acme"}) {
    EXPECT_TRUE(classes.count(container)) << container;
  }
  std::vector<object_view> bindery;
  ADMIN_OK(admin_list_objects(*network, "OLD311", bindery));
  // An empty bindery would let the loop below pass without checking anything.
  EXPECT_FALSE(bindery.empty());
  for (const object_view& object : bindery) {
    // Stays empty when no tree name matches, so a missing object fails like one of the wrong
    // class. A bindery object BOB of type 1 needs CN=BOB.OU=IT.O=Acme, in any case, with class
    // User; any other type needs Group.
    std::string found;
    for (const auto& [name, object_class] : classes) {
      if (equals_ignore_case(name, "CN=" + object.name + ".OU=IT.O=Acme")) found = object_class;
    }
    EXPECT_EQ(found, object.bindery_type == 1 ? "User" : "Group") << object.name;
  }
}

}  // namespace
