// Test helpers of the unit tests of the client face, the emulator and its
// admin face: a network built through the admin API in a temporary folder
// (support/temp_dir.h).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "admin.h"
#include "support/temp_dir.h"

namespace nwtest {

using testsupport::temp_dir;

inline std::string read_bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Fails the test with the call's error text when it did not succeed.
#define ADMIN_OK(call)                          \
  do {                                          \
    const admin_result result_ = (call);        \
    ASSERT_TRUE(result_.ok()) << result_.error; \
  } while (0)

// A new network at path with the given context, installed and reopened.
inline network_handle make_network(const std::string& path, const std::string& context = "[Root]") {
  std::string error;
  init_options options;
  options.context = context;
  network_handle created = admin_create(path, options, error);
  EXPECT_TRUE(created) << error;
  if (!created) return nullptr;
  const admin_result closed = admin_close(created);
  EXPECT_TRUE(closed.ok()) << closed.error;
  network_handle opened = admin_open(path, error);
  EXPECT_TRUE(opened) << error;
  return opened;
}

}  // namespace nwtest

#include "client.h"

namespace nwtest {

// A network for client tests, in a temporary folder and named by
// NWSIM_NETWORK: the tree O=Acme with OU=IT and a user Admin and a group
// Staff in it, NDS servers FS1 and FS2 and the bindery server OLD311 (users
// JDOE, group STAFF), all attached (FS1 primary). FS1 has SYS (LONG name
// space) and DATA (without). Tests add what they need through network and
// then call start_client().
class client_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_ / "network.db";
    ::setenv("NWSIM_NETWORK", path_.c_str(), 1);
    network = make_network(path_);
    ASSERT_TRUE(network);
    ADMIN_OK(admin_add_nds_object(*network, "O=Acme", ""));
    ADMIN_OK(admin_add_nds_object(*network, "OU=IT.O=Acme", ""));
    ADMIN_OK(admin_add_nds_object(*network, "CN=Admin.OU=IT.O=Acme", ""));
    ADMIN_OK(admin_add_nds_object(*network, "CN=Staff.OU=IT.O=Acme", "Group"));
    ADMIN_OK(admin_add_server(*network, "FS1", false));
    ADMIN_OK(admin_add_server(*network, "FS2", false));
    ADMIN_OK(admin_add_server(*network, "OLD311", true));
    ADMIN_OK(admin_add_bindery_object(*network, "OLD311", "JDOE", 1));
    ADMIN_OK(admin_add_bindery_object(*network, "OLD311", "STAFF", 2));
    for (const char* server : {"FS1", "FS2", "OLD311"}) ADMIN_OK(admin_attach(*network, server));
    ADMIN_OK(admin_add_volume(*network, "FS1", "SYS", true));
    ADMIN_OK(admin_add_volume(*network, "FS1", "DATA", false));
    ADMIN_OK(admin_add_volume(*network, "FS2", "SYS", true));
    ADMIN_OK(admin_add_volume(*network, "OLD311", "SYS", false));
  }

  void TearDown() override {
    nw_shutdown_client();
    ::unsetenv("NWSIM_NETWORK");
  }

  // Opens the client on the network as a program run does.
  void start_client() {
    ASSERT_EQ(nw_init_client(), 0);
    ASSERT_EQ(NWDSCreateContext(), 0);
    ASSERT_EQ(NWDSSetContext(0, DCK_NAME_CONTEXT, "[Root]"), 0);
  }

  // A later run: the client closed and opened again.
  void restart_client() {
    nw_shutdown_client();
    start_client();
  }

  nw_connection connection(const char* server) {
    nw_connection number = 0;
    EXPECT_EQ(nw_connection_by_name(server, number), 0) << server;
    return number;
  }

  nw_object_id nds_id(const char* server, const char* name) {
    nw_object_id id{};
    EXPECT_EQ(NWDSMapNameToID(0, connection(server), name, id), 0) << name;
    return id;
  }

  temp_dir folder_;
  std::string path_;
  network_handle network;
};

}  // namespace nwtest
