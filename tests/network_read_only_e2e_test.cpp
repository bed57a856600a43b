// A network that cannot be written: on a read-only file system, as an
// immutable file, or (for a user who is not root) a file and folder without
// write permission. nwsim's reading commands read it as they read any
// network; its changes are refused in one line saying it is read-only;
// QVSAVE, which only reads, saves from it exactly what it saves from the
// same network that can be written, and QVCHECK checks a save against it as
// it does there; QVLOAD does not come up and says why
// after its two fixed lines. Each way this machine allows is tried; the test
// is skipped where none is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run_request;
using testsupport::run_result;

constexpr const char* fixed_clock = "2026-03-05T09:04:05";

enum class read_only_way { read_only_mount, immutable_file, permissions };

const char* name_of(read_only_way way) {
  switch (way) {
    case read_only_way::read_only_mount:
      return "a read-only file system";
    case read_only_way::immutable_file:
      return "an immutable file";
    case read_only_way::permissions:
      return "a file and folder without write permission";
  }
  return "";
}

// A shell run; true when it exited with 0.
bool shell_succeeds(const std::vector<std::string>& launcher, const std::string& script) {
  run_request request;
  request.program = launcher.front();
  request.arguments.assign(launcher.begin() + 1, launcher.end());
  request.arguments.insert(request.arguments.end(), {"/bin/sh", "-c", script});
  return testsupport::run(request).exit_code == 0;
}

// unshare with a user and a mount namespace of the run's own, where a tmpfs
// can be mounted and made read-only without privileges.
const std::vector<std::string> own_namespaces = {"/usr/bin/env", "unshare", "-rm"};

// The ways this machine allows.
std::vector<read_only_way> available_ways() {
  std::vector<read_only_way> ways;
  testsupport::temp_dir probe;
  fs::create_directory(probe / "mnt");
  if (shell_succeeds(own_namespaces, "mount -t tmpfs quorvel '" + (probe / "mnt").string() +
                                         "' && mount -o remount,ro '" + (probe / "mnt").string() +
                                         "'")) {
    ways.push_back(read_only_way::read_only_mount);
  }
  testsupport::write_file(probe / "file", "x");
  const std::string file = (probe / "file").string();
  if (shell_succeeds({"/usr/bin/env"}, "chattr +i '" + file + "' 2>/dev/null")) {
    shell_succeeds({"/usr/bin/env"}, "chattr -i '" + file + "'");
    ways.push_back(read_only_way::immutable_file);
  }
  // Permissions stop every user but root.
  if (::geteuid() != 0) ways.push_back(read_only_way::permissions);
  return ways;
}

// The demo network, once as it can be written and once made unwritable in
// one of the ways, with the programs run on either.
class networks {
 public:
  explicit networks(read_only_way way) : way_(way) {
    fs::create_directory(dir_ / "work");
    fs::create_directory(dir_ / "ro");
    const run_result made = nwsim_on(writable(), {"demo"});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    // A fault, for the fault listing (on a call no run here makes).
    const run_result fault =
        nwsim_on(writable(), {"fault", "add", "FS2", "NWAddTrustee", "--code", "0x8801"});
    EXPECT_EQ(fault.exit_code, 0) << fault.err;
    original_bytes_ = testsupport::read_file(writable());
    if (way_ == read_only_way::read_only_mount) return;  // copied in each run's namespace
    fs::copy_file(writable(), read_only());
    if (way_ == read_only_way::immutable_file) {
      EXPECT_TRUE(shell_succeeds({"/usr/bin/env"}, "chattr +i '" + read_only().string() + "'"));
    } else {
      fs::permissions(read_only(), fs::perms::owner_read | fs::perms::group_read);
      fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  ~networks() {
    // The test's folder must be removable again.
    if (way_ == read_only_way::immutable_file) {
      shell_succeeds({"/usr/bin/env"}, "chattr -i '" + read_only().string() + "'");
    } else if (way_ == read_only_way::permissions) {
      fs::permissions(dir_ / "ro", fs::perms::owner_all);
    }
  }

  fs::path writable() const { return dir_ / "net.db"; }
  fs::path read_only() const { return dir_ / "ro" / "net.db"; }
  fs::path work() const { return dir_ / "work"; }

  // The reason the system gives for not writing the read-only one.
  std::string reason() const {
    switch (way_) {
      case read_only_way::read_only_mount:
        return "Read-only file system";
      case read_only_way::immutable_file:
        return "Operation not permitted";
      case read_only_way::permissions:
        return "Permission denied";
    }
    return "";
  }

  // Runs a program of the build in the working folder, with the network
  // named by NWSIM_NETWORK and the clock fixed.
  run_result run(const fs::path& network, const std::string& program,
                 const std::vector<std::string>& arguments) const {
    run_request request;
    request.directory = work();
    request.environment["NWSIM_NETWORK"] = network.string();
    request.environment["HOME"] = dir_.path().string();
    request.environment["QUORVEL_CLOCK"] = fixed_clock;
    const std::string path = testsupport::program_path(program).string();
    if (way_ == read_only_way::read_only_mount && network == read_only()) {
      // A tmpfs over the folder, the network copied in, made read-only.
      request.program = own_namespaces.front();
      request.arguments.assign(own_namespaces.begin() + 1, own_namespaces.end());
      request.arguments.insert(
          request.arguments.end(),
          {"/bin/sh", "-c",
           "mount -t tmpfs quorvel \"$1\" && cp \"$2\" \"$1/\" && mount -o remount,ro \"$1\" || "
           "exit 99\nshift 2\nexec \"$@\"",
           "sh", (dir_ / "ro").string(), writable().string(), path});
    } else {
      request.program = path;
    }
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    return testsupport::run(request);
  }

  run_result nwsim_on(const fs::path& network, const std::vector<std::string>& arguments) const {
    return run(network, "nwsim", arguments);
  }

  // The network's bytes as the demo made it.
  const std::string& original_bytes() const { return original_bytes_; }

  // The names in the read-only network's folder.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir_ / "ro"))
      names.push_back(item.path().filename().string());
    return names;
  }

 private:
  read_only_way way_;
  testsupport::temp_dir dir_;
  std::string original_bytes_;
};

TEST(NetworkReadOnly, IsReadWhereOnlyReadAndRefusedInOneLineWhereChanged) {
  const std::vector<read_only_way> ways = available_ways();
  if (ways.empty()) GTEST_SKIP() << "no network can be made unwritable here";
  for (const read_only_way way : ways) {
    SCOPED_TRACE(name_of(way));
    networks net(way);
    ASSERT_FALSE(net.original_bytes().empty());
    const std::string file = net.read_only().string();

    // The reading commands give what they give on the network that can be
    // written.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"show", "FS1"},
          std::vector<std::string>{"export", "FS1", "SYS:"},
          std::vector<std::string>{"diff", "FS1:SYS:", "FS2:SYS:"},
          std::vector<std::string>{"servers"}, std::vector<std::string>{"volumes", "FS1"},
          std::vector<std::string>{"objects"}, std::vector<std::string>{"fault", "list"}}) {
      SCOPED_TRACE(command[0]);
      const run_result expected = net.nwsim_on(net.writable(), command);
      const run_result got = net.nwsim_on(net.read_only(), command);
      EXPECT_EQ(got.exit_code, expected.exit_code) << got.err;
      EXPECT_EQ(got.out, expected.out);
      EXPECT_EQ(got.err, expected.err);
      EXPECT_FALSE(got.out.empty());
    }

    // A change, a script and an init over it: one line each.
    testsupport::write_file(net.work() / "change.txt", "mkdir FS1 SYS:NEW\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"grant", "FS1", "SYS:PUBLIC", "CN=Backup.OU=IT.O=Acme", "R"},
          std::vector<std::string>{"mkdir", "FS1", "SYS:NEW"},
          std::vector<std::string>{"script", "change.txt"}}) {
      SCOPED_TRACE(command[0]);
      const run_result refused = net.nwsim_on(net.read_only(), command);
      EXPECT_EQ(refused.exit_code, 1);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err,
                "nwsim: network file " + file + " is read-only (" + net.reason() + ")\n");
    }

    // QVSAVE saves the same files from either. FS2 is not the primary
    // connection, so the save switches it: on the read-only network only
    // for the run.
    const std::vector<std::string> save = {"-s", "FS2", "-v", "SYS", "-o", "-i", "-r"};
    const run_result saved_writable = net.run(net.writable(), "QVSAVE", save);
    ASSERT_EQ(saved_writable.exit_code, 0) << saved_writable.out;
    std::vector<std::string> expected_files;
    for (const char* name : {"TRUSTEE.DAT", "OWNER.IRM", "QVSAVE.RPT"}) {
      expected_files.push_back(testsupport::read_file(net.work() / name));
      fs::remove(net.work() / name);
    }
    const run_result saved = net.run(net.read_only(), "QVSAVE", save);
    EXPECT_EQ(saved.exit_code, 0) << saved.out;
    EXPECT_EQ(saved.out, saved_writable.out);
    int index = 0;
    for (const char* name : {"TRUSTEE.DAT", "OWNER.IRM", "QVSAVE.RPT"}) {
      ASSERT_TRUE(fs::exists(net.work() / name)) << name;
      EXPECT_EQ(testsupport::read_file(net.work() / name), expected_files[index++]) << name;
    }

    // QVCHECK only reads too: it checks that save against FS2 as it does on
    // the network that can be written.
    for (const char* name : {"TRUSTEE.DAT", "OWNER.IRM"})
      testsupport::write_file(net.work() / name, expected_files[name[0] == 'T' ? 0 : 1]);
    const std::vector<std::string> check = {"-s", "FS2", "-o", "-i"};
    const run_result checked_writable = net.run(net.writable(), "QVCHECK", check);
    EXPECT_EQ(checked_writable.exit_code, 0) << checked_writable.out;
    const run_result checked = net.run(net.read_only(), "QVCHECK", check);
    EXPECT_EQ(checked.exit_code, checked_writable.exit_code) << checked.out;
    EXPECT_EQ(checked.out, checked_writable.out);

    // QVLOAD would change it: its two lines of a missing client, and why.
    const run_result restored = net.run(net.read_only(), "QVLOAD", {"-s", "FS2"});
    EXPECT_EQ(restored.exit_code, 1);
    EXPECT_EQ(restored.out,
              "Cannot initialize NetWare API.\nMake sure NetWare client software is loaded.\n"
              "Network file " +
                  file + " is read-only (" + net.reason() + ").\n");

    // Nothing was written beside it, nor into it.
    if (way != read_only_way::read_only_mount) {
      EXPECT_EQ(net.folder_names(), std::vector<std::string>{"net.db"});
      EXPECT_TRUE(testsupport::read_file(net.read_only()) == net.original_bytes());
    }
  }
}

}  // namespace
