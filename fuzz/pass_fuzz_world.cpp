#include "pass_fuzz_world.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "admin.h"
#include "cli.h"
#include "client.h"
#include "console.h"
#include "faults.h"
#include "keyboard.h"

namespace pass_fuzz {

namespace {

// Codes a fault returns: the network failing, the path and object codes the
// programs tell apart, a busy entry, and a Directory Services error.
constexpr std::array<int32_t, 8> fault_codes = {
    0x88FF, 0x899C, 0x89FC, 0x898E, 0x8998, 0x89FF, 0x8980, -601,
};

constexpr std::array<const char*, 4> servers = {"FS2", "FS1", "OLD311", "FS2"};

// Rules of every kind a map holds: names to other existing objects, to one
// the target lacks, a bindery name to an NDS one, paths to another volume,
// to a new long name and from the 8.3 form.
constexpr std::string_view migration_map_text =
    "# the demo network, renamed and moved\n"
    "name CN=Admin.OU=IT.O=Acme = CN=Backup.OU=IT.O=Acme\n"
    "name CN=Bob.OU=Sales.O=Acme = CN=Nobody.OU=Sales.O=Acme\n"
    "name STAFF = CN=Staff.OU=IT.O=Acme\n"
    "name HELPDESK = .CN=Helpdesk.OU=IT.O=Acme\n"
    "name [Public][NDS] = CN=Alice.OU=Sales.O=Acme\n"
    "path SYS:\\PUBLIC = DATA:\\PUBLIC\n"
    "path SYS:\\Company Documents = SYS:\\Company Docs\n"
    "path SYS:APPS = SYS:\\HOME\n"
    "path SYS:\\HOME\\JSMITH = SYS:\\HOME\\MJONES\n";

struct world {
  std::string folder;
  std::string network;   // the network file the client opens
  std::string pristine;  // its bytes as the demo made them
};

world* the_world = nullptr;

void remove_world() {
  if (!the_world) return;
  std::error_code ignored;
  std::filesystem::remove_all(the_world->folder, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A tmpfs when there is one: writing the network back costs less there.
std::string make_folder() {
  const char* const base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/quorvel-pass-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) world_failed("cannot make a temporary folder");
  return pattern;
}

void arm_fault(const input_settings& settings) {
  if (settings.fault_operation.empty()) return;
  std::string error;
  network_handle network = admin_open(the_world->network, error);
  if (!network) world_failed("cannot open the network to arm a fault: " + error);
  fault_spec fault;
  fault.client = settings.fault_of_client;
  if (!fault.client) fault.server = settings.server_name;
  fault.operation = settings.fault_operation;
  fault.path_glob = settings.fault_path_glob;
  fault.code = settings.fault_code;
  if (settings.fault_times != 0) fault.times = settings.fault_times;
  const admin_result added = admin_add_fault(*network, fault);
  if (!added.ok()) world_failed("cannot arm a fault: " + added.error);
  const admin_result closed = admin_close(network);
  if (!closed.ok()) world_failed("cannot close the network: " + closed.error);
}

}  // namespace

void world_failed(const std::string& why) {
  std::fprintf(stderr, "pass fuzz world: %s\n", why.c_str());
  std::abort();
}

input_settings read_settings(const uint8_t* data, std::size_t size) {
  const uint8_t run = size > 0 ? data[0] : 0;
  const uint8_t fault = size > 1 ? data[1] : 0xFF;
  const uint8_t details = size > 2 ? data[2] : 0;
  const uint8_t check = size > 3 ? data[3] : 0;
  input_settings settings;
  settings.bindery_mode = run & 0x01;
  settings.back_to_3x = run & 0x02;
  settings.report_on = run & 0x04;
  settings.debug_flag = run & 0x08;
  settings.process_owner = run & 0x10;
  settings.process_irm = run & 0x20;
  settings.verbose = check & 0x01;
  settings.extras = check & 0x02;
  settings.no_trustee = check & 0x04;
  settings.use_map = check & 0x08;
  settings.server_name = servers[(run >> 6) & 0x03];
  // Most inputs run without a fault: a fault byte arms one only below 4
  // times the number of operations.
  const std::vector<std::string_view>& fault_operations = fault_operation_names();
  if (fault < fault_operations.size() * 4) {
    settings.fault_operation = std::string(fault_operations[fault % fault_operations.size()]);
    settings.fault_code = fault_codes[details & 0x07];
    settings.fault_of_client = details & 0x08;
    settings.fault_times = (details >> 4) & 0x03;
    if (details & 0x40) settings.fault_path_glob = "*\\*";
  }
  if (details & 0x80) settings.keys = "xxxxxxxx";
  return settings;
}

void prepare_world() {
  if (the_world) return;
  auto* made = new world;
  made->folder = make_folder();
  const std::string demo = made->folder + "/demo.db";
  std::FILE* const quiet = std::fopen("/dev/null", "w");
  if (!quiet) world_failed("cannot open /dev/null");
  if (run_command_line({"--network", demo, "demo"}, quiet, quiet) != 0)
    world_failed("nwsim demo failed in " + made->folder);
  std::fclose(quiet);
  made->pristine = read_file(demo);
  if (made->pristine.empty()) world_failed("the demo network is empty");
  made->network = made->folder + "/network.db";
  write_data_file(made->folder + "/" + map_file_name, migration_map_text);
  if (::setenv("NWSIM_NETWORK", made->network.c_str(), 1) != 0)
    world_failed("cannot set NWSIM_NETWORK");
  // The programs' console output is not the point: it goes nowhere, fast.
  const int null_output = ::open("/dev/null", O_WRONLY);
  if (null_output < 0 || ::dup2(null_output, STDOUT_FILENO) < 0)
    world_failed("cannot quiet stdout");
  ::close(null_output);
  the_world = made;
  std::atexit(remove_world);
}

void begin_input(const input_settings& settings) {
  prepare_world();
  for (const char* side : {"-wal", "-shm", "-journal"})
    ::unlink((the_world->network + side).c_str());
  write_data_file(the_world->network, the_world->pristine);
  arm_fault(settings);
  console_set_debug(settings.debug_flag);
  keyboard_use_script(settings.keys);
}

void end_input() {
  nw_shutdown_client();
}

std::string world_path(const std::string& name) {
  prepare_world();
  return the_world->folder + "/" + name;
}

void write_data_file(const std::string& path, std::string_view bytes) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) world_failed("cannot write " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(file, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) world_failed("cannot write " + path);
    done += static_cast<std::size_t>(wrote);
  }
  ::close(file);
}

}  // namespace pass_fuzz
