// A test-only program that changes an emulated network through the client
// operations, the way the restorer does, and says what it changes. The
// network evidence tests start several of these at once, or kill one
// part-way, and then check that every change that returned 0 is in the
// network and that nothing is half-done.
//
//   network_writer changes SERVER VOLUME DIR SHARED COUNT NAME... [--together FOLDER N] [--linger]
//       For i = 0 .. COUNT-1, in VOLUME:DIR and VOLUME:SHARED (which must
//       exist), with n names and j = (i + 1) % n:
//         create the directory VOLUME:DIR\Ennnn      "mkdir PATH"
//         add trustee NAME[i % n] to it              "grant PATH NAME 0xRRRR"
//         add trustee NAME[i % n] to VOLUME:SHARED   "grant VOLUME:SHARED NAME 0xRRRR"
//         set owner NAME[j] and IRM irm_of(j) on it  "entry PATH NAME 0xIIII"
//       Each change is announced as "try FACT" before it starts and
//       confirmed as "done FACT" once it returned 0; every line is flushed
//       at once. A failing change prints "failed FACT 0xCODE" and exits 1.
//       With --together, the writer first leaves a file in FOLDER and waits
//       until N writers have, so that they change the network at once.
//       With --linger, the writer waits for the end of its standard input
//       after its last change, so that a test about to kill it finds it.
//       With --pause-at K, it says "paused" before the K-th round of
//       changes (after K * 4 changes; at 0 it has only read) and waits for
//       a line on its standard input, so that a test can act on the network
//       while a program holds it open.
//   network_writer integrity FILE
//       Prints the result of SQLite's integrity check of FILE, one line per
//       problem ("ok" when there is none).
//   network_writer foreign FILE
//       Makes FILE an SQLite database of something else (not a network).
//
// The IRM written with owner NAME[j] is irm_of(j), so a reader can tell that
// owner and IRM always changed together.
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client.h"

namespace {

// Rights given by the i-th grant: varied, always at least Read.
constexpr std::array<uint16_t, 7> grant_rights = {0x0001, 0x0003, 0x000B, 0x001B,
                                                  0x00FB, 0x0041, 0x01FB};

// The IRM that goes with the owner NAME[owner_index]: never the default
// 0x01FB, so an entry whose owner changed without its IRM shows.
uint16_t irm_of(size_t owner_index) {
  constexpr std::array<uint16_t, 8> masks = {0x0001, 0x0041, 0x0003, 0x000B,
                                             0x001B, 0x00DB, 0x0100, 0x0000};
  return masks[owner_index % masks.size()];
}

std::string hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
  return text;
}

void say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& fact, nw_code code) {
  char text[32];
  std::snprintf(text, sizeof text, " 0x%X", static_cast<unsigned>(code));
  say("failed " + fact + text);
  std::exit(1);
}

// Announces a change, checks its completion code and confirms it.
template <typename Change>
void change(const std::string& fact, Change&& call) {
  say("try " + fact);
  const nw_code code = call();
  if (code != 0) fail(fact, code);
  say("done " + fact);
}

// Leaves a file in folder and waits (at most a minute) until count files are
// there, so that the writers start their changes together.
void wait_for_writers(const std::string& folder, long count) {
  namespace fs = std::filesystem;
  std::ofstream(fs::path(folder) / ("ready-" + std::to_string(::getpid()))).put('\n');
  for (int round = 0; round < 60000; ++round) {
    long ready = 0;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
      if (item.path().filename().string().rfind("ready-", 0) == 0) ++ready;
    }
    if (ready >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  say("failed together: the other writers did not come");
  std::exit(1);
}

// Waits for a line (or the end) on standard input.
void wait_for_a_line() {
  char c = 0;
  while (::read(0, &c, 1) == 1 && c != '\n') {
  }
}

int run_changes(int argc, char** argv) {
  std::vector<std::string> words(argv + 2, argv + argc);
  long pause_at = -1;
  for (size_t k = 0; k + 1 < words.size(); ++k) {
    if (words[k] != "--pause-at") continue;
    pause_at = std::strtol(words[k + 1].c_str(), nullptr, 10);
    words.erase(words.begin() + static_cast<long>(k), words.begin() + static_cast<long>(k) + 2);
    break;
  }
  const bool linger = !words.empty() && words.back() == "--linger";
  if (linger) words.pop_back();
  std::string together_folder;
  long together_count = 0;
  if (words.size() >= 3 && words[words.size() - 3] == "--together") {
    together_folder = words[words.size() - 2];
    together_count = std::strtol(words.back().c_str(), nullptr, 10);
    words.resize(words.size() - 3);
  }
  if (words.size() < 6) {
    std::fputs("usage: network_writer changes SERVER VOLUME DIR SHARED COUNT NAME...\n", stderr);
    return 2;
  }
  const std::string server = words[0];
  const std::string directory = words[1] + ":" + words[2];
  const std::string shared = words[1] + ":" + words[3];
  const long count = std::strtol(words[4].c_str(), nullptr, 10);
  const std::vector<std::string> names(words.begin() + 5, words.end());

  nw_code code = nw_init_client();
  if (code != 0) fail("client-init", code);
  const nw_context context = NWDSCreateContext();
  if (context != 0) fail("NWDSCreateContext", context);
  code = NWDSSetContext(context, DCK_NAME_CONTEXT, "[Root]");
  if (code != 0) fail("NWDSSetContext", code);
  nw_connection connection = 0;
  code = nw_connection_by_name(server, connection);
  if (code != 0) fail("connection-by-name " + server, code);
  std::vector<nw_object_id> ids(names.size());
  for (size_t k = 0; k < names.size(); ++k) {
    code = NWDSMapNameToID(context, connection, names[k], ids[k]);
    if (code != 0) fail("NWDSMapNameToID " + names[k], code);
  }
  if (!together_folder.empty()) wait_for_writers(together_folder, together_count);

  for (long i = 0; i < count; ++i) {
    if (i == pause_at) {
      say("paused");
      wait_for_a_line();
    }
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "E%04ld", i);
    const std::string path = directory + "\\" + leaf;
    const size_t trustee = static_cast<size_t>(i) % names.size();
    const size_t owner = (static_cast<size_t>(i) + 1) % names.size();
    const uint16_t rights = grant_rights[static_cast<size_t>(i) % grant_rights.size()];

    change("mkdir " + path, [&] { return nw_create_directory(connection, 0, path, 0xFF); });
    change("grant " + path + " " + names[trustee] + " " + hex4(rights),
           [&] { return NWAddTrustee(connection, 0, path, ids[trustee], rights); });
    change("grant " + shared + " " + names[trustee] + " " + hex4(rights),
           [&] { return NWAddTrustee(connection, 0, shared, ids[trustee], rights); });
    // Owner and IRM are read from the parent directory and written back
    // together, as the restorer's owner and IRM pass does.
    change("entry " + path + " " + names[owner] + " " + hex4(irm_of(owner)), [&] {
      nw_directory_handle handle = 0;
      nw_code result = NWAllocTemporaryDirectoryHandle(connection, 0, directory, handle, nullptr);
      if (result != 0) return result;
      uint32_t sequence = 0xFFFFFFFF;
      nw_entry_info info;
      result = NWScanDirEntryInfo(connection, handle, 0x10, sequence, leaf, info);
      if (result == 0) {
        info.owner = ids[owner];
        info.inherited_rights = irm_of(owner);
        result = NWSetDirEntryInfo(connection, handle, 0x10, sequence,
                                   nw_change_owner | nw_change_irm, info);
      }
      NWDeallocateDirectoryHandle(connection, handle);
      return result;
    });
  }
  NWDSFreeContext(context);
  nw_shutdown_client();
  if (linger) {
    char buffer[256];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
  }
  return 0;
}

int run_integrity(const char* path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::printf("cannot open: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  std::vector<std::string> problems;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      problems.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
  } else {
    problems.push_back(std::string("cannot check: ") + sqlite3_errmsg(db));
  }
  sqlite3_finalize(statement);
  for (const auto& line : problems) std::printf("%s\n", line.c_str());
  sqlite3_close(db);
  return 0;
}

int run_foreign(const char* path) {
  sqlite3* db = nullptr;
  int ok = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
               SQLITE_OK &&
           sqlite3_exec(db,
                        "CREATE TABLE recipe (name TEXT, minutes INTEGER);"
                        "INSERT INTO recipe VALUES ('bread', 240), ('soup', 45);",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::printf("cannot make %s: %s\n", path, sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "changes") return run_changes(argc, argv);
  if (command == "integrity" && argc == 3) return run_integrity(argv[2]);
  if (command == "foreign" && argc == 3) return run_foreign(argv[2]);
  std::fputs("usage: network_writer changes|integrity|foreign ...\n", stderr);
  return 2;
}
