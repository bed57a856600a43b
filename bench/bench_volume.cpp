// Builds a large deterministic benchmark volume through the admin API, in
// one transaction, for networks where nwsim has no generate command. The
// network, its server and volume and the users and groups to spread over the
// entries must exist already (bench/run makes them with an nwsim script).
//
//   bench_volume SERVER VOLUME DIRS FILES SHARE SEED
//       DIRS directories in all (ten under each, breadth first), FILES files
//       in each, every entry owned by one of the server's users, one entry
//       in five with its own IRM, and the share SHARE (0 to 1) of entries
//       with one to three trustees of the users and groups.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "admin.h"

namespace {

// splitmix64: a fixed generator, so the same arguments build the same tree.
struct generator {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t bound) { return static_cast<size_t>(next() % bound); }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

constexpr uint16_t irm_choices[] = {0x0001, 0x0041, 0x00DB, 0x00FB, 0x0100, 0x0000};
constexpr uint16_t rights_choices[] = {0x0001, 0x0041, 0x000B, 0x00FB, 0x01FB, 0x0003};

bool failed(const admin_result& result) {
  if (result.ok()) return false;
  std::fprintf(stderr, "bench_volume: %s\n", result.error.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fputs("usage: bench_volume SERVER VOLUME DIRS FILES SHARE SEED\n", stderr);
    return 2;
  }
  const std::string server = argv[1];
  const std::string volume = argv[2];
  const long dirs = std::strtol(argv[3], nullptr, 10);
  const long files = std::strtol(argv[4], nullptr, 10);
  const double share = std::strtod(argv[5], nullptr);
  generator random{std::strtoull(argv[6], nullptr, 10)};

  std::string error;
  network_handle network = admin_open("", error);
  if (!network) {
    std::fprintf(stderr, "bench_volume: %s\n", error.c_str());
    return 1;
  }
  std::vector<object_view> objects;
  if (failed(admin_list_objects(*network, server, objects))) return 1;
  std::vector<std::string> users, names;
  for (const object_view& object : objects) {
    if (object.object_class == "User" || object.object_class == "user")
      users.push_back(object.name);
    if (object.object_class == "User" || object.object_class == "Group" ||
        object.object_class == "user" || object.object_class == "group") {
      names.push_back(object.name);
    }
  }
  if (users.empty()) {
    std::fputs("bench_volume: the server has no users\n", stderr);
    return 1;
  }

  if (failed(admin_begin(*network))) return 1;
  long entries = 0, trustees = 0;
  auto dress = [&](const std::string& path) {
    ++entries;
    if (random.unit() >= share) return true;
    const size_t count = 1 + random.below(3);
    for (size_t k = 0; k < count; ++k) {
      const std::string& name = names[random.below(names.size())];
      if (failed(admin_grant(*network, server, path, name, rights_choices[random.below(6)]))) {
        return false;
      }
      ++trustees;
    }
    return true;
  };
  auto options = [&] {
    entry_options entry;
    entry.owner = users[random.below(users.size())];
    if (random.below(5) == 0) entry.irm = irm_choices[random.below(6)];
    return entry;
  };
  std::deque<std::string> waiting = {volume + ":"};
  long made = 0;
  while (made < dirs && !waiting.empty()) {
    const std::string parent = waiting.front();
    waiting.pop_front();
    for (int k = 0; k < 10 && made < dirs; ++k, ++made) {
      char name[16];
      std::snprintf(name, sizeof name, "D%05ld", made % 100000);
      const std::string path = parent + (parent.ends_with(":") ? "" : "\\") + name;
      if (failed(admin_make_directory(*network, server, path, false, options())) || !dress(path)) {
        admin_rollback(*network);
        return 1;
      }
      for (long f = 0; f < files; ++f) {
        char file[16];
        std::snprintf(file, sizeof file, "F%03ld.DAT", f % 1000);
        const std::string file_path = path + "\\" + file;
        if (failed(admin_make_file(*network, server, file_path, options())) || !dress(file_path)) {
          admin_rollback(*network);
          return 1;
        }
      }
      waiting.push_back(path);
    }
  }
  if (failed(admin_commit(*network)) || failed(admin_close(network))) return 1;
  std::printf("bench_volume: %ld entries, %ld trustees on %s %s\n", entries, trustees,
              server.c_str(), volume.c_str());
  return 0;
}
