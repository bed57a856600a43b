// The peer's side of the benchmarks: a real directory tree of the same shape
// as an emulated volume, carrying POSIX ACLs where the volume carries
// trustees, so that getfacl -R and setfacl --restore can be timed on the
// same work the collector and the restorer do.
//
//   acl_tree ROOT RESTORE_FILE
//
// Reads the benchmark volume (BENCH_SERVER, BENCH_VOLUME on the network of
// NWSIM_NETWORK) through the admin API and makes ROOT (which must not exist)
// with one directory or empty file per entry, by DOS names, so the real tree
// has the same directories, files and depth. Writes RESTORE_FILE in
// getfacl's format: for every entry with trustees, its base entries, one
// named entry per trustee (a user trustee becomes a local user, a group
// trustee a local group, each emulated object always the same local
// account), and the mask, with the paths as ROOT/... so that
// `setfacl --restore=RESTORE_FILE` run where ROOT was given applies them.
// Rights map to permissions as r (Read), w (Write, Create, Erase, Modify),
// x (File scan, Supervisory). Every entry is made, hidden and system ones
// too, as the collector visits and saves them all.
//
// Prints one line: dirs=N files=N acl_files=N named_entries=N. Exits 1 with
// a line on standard error when the volume or the tree cannot be used.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "admin.h"
#include "bench_network.h"

namespace {

struct local_accounts {
  std::vector<std::string> users;
  std::vector<std::string> groups;
};

// The machine's users and groups in ID order, so that getfacl resolves
// every qualifier to a name, as it would on a real server's tree.
local_accounts read_local_accounts() {
  std::vector<std::pair<uid_t, std::string>> users;
  setpwent();
  while (const passwd* entry = getpwent()) users.emplace_back(entry->pw_uid, entry->pw_name);
  endpwent();
  std::vector<std::pair<gid_t, std::string>> groups;
  setgrent();
  while (const group* entry = getgrent()) groups.emplace_back(entry->gr_gid, entry->gr_name);
  endgrent();
  std::sort(users.begin(), users.end());
  std::sort(groups.begin(), groups.end());
  local_accounts accounts;
  for (auto& user : users) accounts.users.push_back(std::move(user.second));
  for (auto& entry : groups) accounts.groups.push_back(std::move(entry.second));
  return accounts;
}

std::string permissions_of(uint16_t rights) {
  std::string text = "---";
  if ((rights & 0x0001) != 0) text[0] = 'r';
  if ((rights & (0x0002 | 0x0008 | 0x0010 | 0x0080)) != 0) text[1] = 'w';
  if ((rights & (0x0040 | 0x0100)) != 0) text[2] = 'x';
  return text;
}

// The entry's path below the volume by DOS names, '/' separated ("" for the root).
std::string relative_of(const std::string& dos_path) {
  std::string relative = dos_path.substr(dos_path.find(':') + 1);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  return relative;
}

struct tree_counts {
  long directories = 0;
  long files = 0;
  long acl_files = 0;
  long named_entries = 0;
};

// What the walk over the volume builds up.
struct tree_state {
  std::string root;
  FILE* restore = nullptr;
  local_accounts accounts;
  std::map<uint32_t, bool> is_group;  // emulated object ID -> a group
  std::map<uint32_t, size_t> slots;   // emulated object ID -> its local account
  size_t next_user = 1;               // the first account is root's: skip it
  size_t next_group = 1;
  tree_counts counts;
  bool failed = false;
};

bool failed(tree_state& tree, const std::string& what) {
  std::fprintf(stderr, "acl_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  tree.failed = true;
  return false;
}

// A local account for the object, the same one every time; the next free
// one when two objects of one entry would share it.
const std::string& account_for(tree_state& tree, uint32_t id, bool group,
                               std::vector<std::string>& used) {
  const std::vector<std::string>& pool = group ? tree.accounts.groups : tree.accounts.users;
  size_t& next = group ? tree.next_group : tree.next_user;
  auto [slot, added] = tree.slots.try_emplace(id, next);
  if (added) ++next;
  size_t at = slot->second % pool.size();
  while (std::find(used.begin(), used.end(), pool[at]) != used.end()) at = (at + 1) % pool.size();
  used.push_back(pool[at]);
  return pool[at];
}

void write_acl(tree_state& tree, const std::string& path, const entry_view& entry) {
  std::string users, groups;
  std::vector<std::string> used_users, used_groups;
  for (const trustee_view& trustee : entry.trustees) {
    const auto kind = tree.is_group.find(trustee.id);
    const bool group = kind != tree.is_group.end() && kind->second;
    const std::string line =
        account_for(tree, trustee.id, group, group ? used_groups : used_users) + ":" +
        permissions_of(trustee.rights) + "\n";
    (group ? groups : users) += (group ? "group:" : "user:") + line;
  }
  std::fprintf(tree.restore, "# file: %s\nuser::%s\n%sgroup::r-x\n%smask::rwx\nother::r-x\n\n",
               path.c_str(), entry.directory ? "rwx" : "rw-", users.c_str(), groups.c_str());
  ++tree.counts.acl_files;
  tree.counts.named_entries += static_cast<long>(entry.trustees.size());
}

// Makes the entry in the real tree and its ACL in the restore file. False
// when it cannot be made.
bool add_entry(tree_state& tree, const entry_view& entry) {
  const std::string relative = relative_of(entry.dos_path);
  const std::string path = relative.empty() ? tree.root : tree.root + "/" + relative;
  if (entry.directory) {
    if (mkdir(path.c_str(), 0755) != 0) return failed(tree, "mkdir " + path);
    ++tree.counts.directories;
  } else {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file < 0) return failed(tree, "create " + path);
    close(file);
    ++tree.counts.files;
  }
  if (!entry.trustees.empty()) write_acl(tree, path, entry);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: acl_tree ROOT RESTORE_FILE\n");
    return 2;
  }
  tree_state tree;
  tree.root = argv[1];
  const char* restore_path = argv[2];
  tree.accounts = read_local_accounts();
  if (tree.accounts.users.size() < 4 || tree.accounts.groups.size() < 4) {
    std::fprintf(stderr, "acl_tree: the machine has too few users or groups for the ACLs\n");
    return 1;
  }
  std::string error;
  network_handle network = admin_open("", error);
  if (!network) {
    std::fprintf(stderr, "acl_tree: %s\n", error.c_str());
    return 1;
  }
  const std::string server = bench_server_name();
  std::vector<object_view> objects;
  if (const admin_result listed = admin_list_objects(*network, server, objects); !listed.ok()) {
    std::fprintf(stderr, "acl_tree: %s\n", listed.error.c_str());
    return 1;
  }
  for (const object_view& object : objects) {
    tree.is_group[object.id] = object.object_class == "Group" || object.object_class == "group";
  }
  tree.restore = std::fopen(restore_path, "w");
  if (tree.restore == nullptr) {
    std::fprintf(stderr, "acl_tree: cannot write %s: %s\n", restore_path, std::strerror(errno));
    return 1;
  }
  const admin_result walked =
      admin_walk_entries(*network, server, bench_volume_name() + ":",
                         [&](const entry_view& entry) { return add_entry(tree, entry); });
  admin_close(network);
  const bool written = std::fclose(tree.restore) == 0;
  if (!walked.ok() || !written || tree.failed) {
    if (!walked.ok()) std::fprintf(stderr, "acl_tree: %s\n", walked.error.c_str());
    return 1;
  }
  const tree_counts& counts = tree.counts;
  std::printf("dirs=%ld files=%ld acl_files=%ld named_entries=%ld\n", counts.directories,
              counts.files, counts.acl_files, counts.named_entries);
  return 0;
}
