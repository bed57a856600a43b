// nwsim script: the input is a script file, run by nwsim's own command line
// (`nwsim --network FILE script SCRIPT`) in this process against the demo
// network in a scratch folder, made once. A script is applied whole or not
// at all: one that fails must leave the network file as it was and nothing
// else behind; one that succeeds is undone by putting the saved copy of the
// demo network back, so every input starts from the same network.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "fuzz_support.h"

namespace {

std::string network_path;
std::string script_path;
std::string demo_network;  // the network file's bytes as the demo made it
std::FILE* sink = nullptr;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  fuzz_require(!out.fail(), "a scratch file can be written", path);
}

// The names in the scratch folder.
std::set<std::string> folder_names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fuzz_scratch_folder()))
    names.insert(entry.path().filename().string());
  return names;
}

std::set<std::string> names_after_demo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& folder = fuzz_scratch_folder();
  network_path = folder + "/network.db";
  script_path = folder + "/fuzz.nws";
  sink = std::fopen("/dev/null", "w");
  fuzz_require(sink != nullptr, "/dev/null opens");
  fuzz_require(run_command_line({"--network", network_path, "demo"}, sink, sink) == 0,
               "nwsim demo makes the network");
  demo_network = read_file(network_path);
  fuzz_require(!demo_network.empty(), "the demo network is in its file");
  write_file(script_path, "");
  names_after_demo = folder_names();
  return 0;
}

// generate builds as large a tree as its numbers ask for, up to millions of
// entries: a script asking for that takes minutes by design, which is no
// finding. Such inputs are passed over; small trees are still made.
bool asks_for_a_large_tree(std::string_view script) {
  if (script.find("generate") == std::string_view::npos) return false;
  size_t digits = 0;
  for (const char c : script) {
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > 3) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  if (asks_for_a_large_tree(script)) return 0;
  write_file(script_path, std::string(script));
  const int code = run_command_line({"--network", network_path, "script", script_path}, sink, sink);
  fuzz_require(code == 0 || code == 1 || code == 2, "nwsim exits 0, 1 or 2");
  if (code != 0) {
    fuzz_require(read_file(network_path) == demo_network,
                 "a script that fails leaves the network as it was");
  } else {
    // What a script applied is a network nwsim opens again.
    fuzz_require(run_command_line({"--network", network_path, "servers"}, sink, sink) == 0,
                 "the network a script leaves opens");
    write_file(network_path, demo_network);
  }
  fuzz_require(folder_names() == names_after_demo, "a script leaves no file behind");
  return 0;
}
