// Evidence that a network file keeps every change: programs changing one
// network at once lose nothing, a program killed in the middle of its
// changes leaves a sound file holding every change that returned 0 and
// nothing half-done, and a file that is damaged or not a network is refused
// by nwsim and the programs without being touched.
//
// The changes are made by network_writer (a test program calling the client
// operations as the restorer does), which announces each change ("try") and
// confirms it once it returned 0 ("done"). The network is read back through
// nwsim show, a different path through the store than the one that wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::run_request;
using testsupport::run_result;

// ---- the network -------------------------------------------------------------

// Users of the writers (A and B) and of the nwsim commands (N), the folders
// they change, and the folders of the kill rounds.
const std::string evidence_network =
    "init --tree ACME\n"
    "object add O=Acme\n"
    "object add CN=A1.O=Acme\nobject add CN=A2.O=Acme\nobject add CN=A3.O=Acme\n"
    "object add CN=B1.O=Acme\nobject add CN=B2.O=Acme\nobject add CN=B3.O=Acme\n"
    "object add CN=N1.O=Acme\nobject add CN=N2.O=Acme\nobject add CN=N3.O=Acme\n"
    "server add FS1\n"
    "attach FS1\n"
    "volume add FS1 SYS --long\n"
    "mkdir FS1 SYS:WA\nmkdir FS1 SYS:WB\nmkdir FS1 SYS:SHARED\n"
    "mkdir FS1 SYS:K1\nmkdir FS1 SYS:K2\nmkdir FS1 SYS:K3\n";

const std::vector<std::string> a_names = {"CN=A1.O=Acme", "CN=A2.O=Acme", "CN=A3.O=Acme"};
const std::vector<std::string> b_names = {"CN=B1.O=Acme", "CN=B2.O=Acme", "CN=B3.O=Acme"};

run_result nwsim(const fs::path& network, const std::vector<std::string>& arguments,
                 const std::optional<std::string>& input = std::nullopt) {
  run_request request;
  request.program = "nwsim";
  request.arguments = {"--network", network.string()};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.input = input;
  request.unset = {"NWSIM_NETWORK"};
  return testsupport::run(request);
}

run_result run_program(const std::string& program, const fs::path& network,
                       const std::vector<std::string>& arguments) {
  run_request request;
  request.program = program;
  request.arguments = arguments;
  request.directory = network.parent_path();
  request.environment["NWSIM_NETWORK"] = network.string();
  return testsupport::run(request);
}

std::vector<std::string> writer_arguments(const std::string& dir, const std::string& shared,
                                          int count, const std::vector<std::string>& names) {
  std::vector<std::string> arguments = {"changes", "FS1",  "SYS",
                                        dir,       shared, std::to_string(count)};
  arguments.insert(arguments.end(), names.begin(), names.end());
  return arguments;
}

// ---- facts ---------------------------------------------------------------------

// The positional rights text of show: S R W C E M F A, '-' where not set.
std::string rights_text(unsigned mask) {
  static const struct {
    char letter;
    unsigned bit;
  } order[] = {{'S', 0x100}, {'R', 0x01}, {'W', 0x02}, {'C', 0x08},
               {'E', 0x10},  {'M', 0x80}, {'F', 0x40}, {'A', 0x20}};
  std::string text;
  for (const auto& right : order) text += (mask & right.bit) ? right.letter : '-';
  return text;
}

// What a network holds, as keys and values: "exists P" -> "", "trustee P
// NAME" -> rights text, "entry P" -> "OWNER IRM". An entry with no owner and
// the default IRM holds no "entry" fact.
using fact_map = std::map<std::string, std::string>;

// One change of a writer's log as key and value.
std::pair<std::string, std::string> fact_of(const std::string& change) {
  std::istringstream words(change);
  std::string kind, path, name, mask;
  words >> kind >> path >> name >> mask;
  const unsigned value = mask.empty() ? 0 : static_cast<unsigned>(std::stoul(mask, nullptr, 16));
  if (kind == "mkdir") return {"exists " + path, ""};
  if (kind == "grant") return {"trustee " + path + " " + name, rights_text(value)};
  if (kind == "entry") return {"entry " + path, name + " " + rights_text(value)};
  ADD_FAILURE() << "unknown change: " << change;
  return {change, ""};
}

// The facts that show lists for the tree at path. The entry at path itself
// gives only its trustees: the writers never create it or set its owner.
fact_map facts_shown(const fs::path& network, const std::string& path) {
  const run_result shown = nwsim(network, {"show", "FS1", path});
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  static const std::regex entry_line(R"re(([DF]) (\S+) (\S+) (\S+) "(.*)" (busy )?owner (.*))re");
  static const std::regex trustee_line(R"(    (\S+) (.*))");
  fact_map facts;
  std::istringstream lines(shown.out);
  std::string line, current;
  bool first = true;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (line.rfind("server ", 0) == 0) continue;
    if (std::regex_match(line, match, entry_line)) {
      current = match[4];
      if (first) {
        EXPECT_EQ(current, path);
        first = false;
        continue;
      }
      facts["exists " + current] = "";
      const std::string owner_irm = std::string(match[7]) + " " + std::string(match[3]);
      if (owner_irm != "(none) SRWCEMFA") facts["entry " + current] = owner_irm;
    } else if (std::regex_match(line, match, trustee_line) && !current.empty()) {
      facts["trustee " + current + " " + std::string(match[2])] = match[1];
    } else {
      ADD_FAILURE() << "unexpected show line: " << line;
    }
  }
  return facts;
}

// What the logs say must be there: every "done" change, in order. A
// change announced but not done (the writer was killed during it) may or
// may not be there, as a whole: it goes to in_flight.
struct expected_facts {
  fact_map facts;
  struct pending {
    std::string key, value;
    std::optional<std::string> before;  // the value had it not happened
  };
  std::vector<pending> in_flight;
};

void add_log(expected_facts& expected, const std::string& log, bool may_be_cut) {
  std::istringstream lines(log);
  std::string line, announced;
  while (std::getline(lines, line)) {
    if (line.rfind("try ", 0) == 0) {
      EXPECT_EQ(announced, "") << "two changes at once: " << line;
      announced = line.substr(4);
    } else if (line.rfind("done ", 0) == 0) {
      EXPECT_EQ(line.substr(5), announced);
      const auto [key, value] = fact_of(line.substr(5));
      expected.facts[key] = value;
      announced.clear();
    } else {
      ADD_FAILURE() << "writer said: " << line;
    }
  }
  if (!announced.empty()) {
    EXPECT_TRUE(may_be_cut) << "unfinished change in a complete log: " << announced;
    const auto [key, value] = fact_of(announced);
    const auto found = expected.facts.find(key);
    expected.in_flight.push_back(
        {key, value,
         found == expected.facts.end() ? std::nullopt : std::optional<std::string>(found->second)});
  }
}

// Every fact expected is there with its value, nothing else is there, and
// a change in flight is there either whole or not at all.
void expect_facts(const fact_map& shown, const expected_facts& expected) {
  fact_map remaining = shown;
  for (const auto& pending : expected.in_flight) {
    const auto found = remaining.find(pending.key);
    const std::optional<std::string> now =
        found == remaining.end() ? std::nullopt : std::optional<std::string>(found->second);
    EXPECT_TRUE(now == pending.before || now == pending.value)
        << pending.key << ": " << now.value_or("(absent)") << ", expected "
        << pending.before.value_or("(absent)") << " or " << pending.value;
    if (found != remaining.end()) remaining.erase(found);
  }
  for (const auto& [key, value] : expected.facts) {
    // Named again for the lambda: clang 14 cannot capture a structured binding.
    const bool in_flight =
        std::any_of(expected.in_flight.begin(), expected.in_flight.end(),
                    [&key = key](const auto& pending) { return pending.key == key; });
    if (in_flight) continue;
    const auto found = remaining.find(key);
    if (found == remaining.end()) {
      ADD_FAILURE() << "lost: " << key << " " << value;
      continue;
    }
    EXPECT_EQ(found->second, value) << key;
    remaining.erase(found);
  }
  for (const auto& [key, value] : remaining) ADD_FAILURE() << "never made: " << key << " " << value;
}

fact_map merged(const fact_map& a, const fact_map& b) {
  fact_map all = a;
  all.insert(b.begin(), b.end());
  return all;
}

// The whole file and whether its side files exist.
struct file_state {
  std::string bytes;
  bool wal = false, shm = false, journal = false;
};

file_state state_of(const fs::path& file) {
  file_state state;
  state.bytes = testsupport::read_file(file);
  state.wal = fs::exists(file.string() + "-wal");
  state.shm = fs::exists(file.string() + "-shm");
  state.journal = fs::exists(file.string() + "-journal");
  return state;
}

fs::path build_network(const testsupport::temp_dir& dir) {
  const fs::path network = dir / "net.db";
  const run_result built = nwsim(network, {"script", "-"}, evidence_network);
  EXPECT_EQ(built.exit_code, 0) << built.err;
  return network;
}

// ---- several programs at once ------------------------------------------------------

TEST(NetworkEvidence, TwoWritersAndNwsimChangingOneNetworkAtOnceLoseNothing) {
  testsupport::temp_dir dir;
  const fs::path network = build_network(dir);
  ASSERT_FALSE(HasFailure());
  const fs::path meeting = dir / "meeting";
  fs::create_directory(meeting);
  constexpr int count = 150;  // 600 changes per writer

  auto writer = [&](const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> arguments = writer_arguments(folder, "SHARED", count, names);
    arguments.insert(arguments.end(), {"--together", meeting.string(), "2"});
    return run_program("network_writer", network, arguments);
  };
  run_result a, b;
  std::thread first([&] { a = writer("WA", a_names); });
  std::thread second([&] { b = writer("WB", b_names); });
  // Meanwhile nwsim, a third program, changes the shared folder too: its
  // log is in the writers' language, one change per nwsim run.
  std::string nwsim_log;
  const struct {
    const char* letters;
    const char* mask;
  } rights[] = {{"R", "0x0001"}, {"RF", "0x0041"}, {"RWCEMF", "0x00DB"}, {"SRWCEMFA", "0x01FB"}};
  for (int k = 0; k < 24; ++k) {
    const std::string name = "CN=N" + std::to_string(1 + k % 3) + ".O=Acme";
    const std::string folder = "SYS:SHARED\\N" + std::to_string(k);
    const run_result made = nwsim(network, {"mkdir", "FS1", folder});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    if (made.exit_code == 0) nwsim_log += "try mkdir " + folder + "\ndone mkdir " + folder + "\n";
    const auto& right = rights[k % 4];
    const run_result granted = nwsim(network, {"grant", "FS1", "SYS:SHARED", name, right.letters});
    EXPECT_EQ(granted.exit_code, 0) << granted.err;
    const std::string change = std::string("grant SYS:SHARED ") + name + " " + right.mask;
    if (granted.exit_code == 0) nwsim_log += "try " + change + "\ndone " + change + "\n";
  }
  first.join();
  second.join();

  EXPECT_EQ(a.exit_code, 0) << a.out.substr(a.out.size() > 300 ? a.out.size() - 300 : 0) << a.err;
  EXPECT_EQ(b.exit_code, 0) << b.out.substr(b.out.size() > 300 ? b.out.size() - 300 : 0) << b.err;
  expected_facts expected;
  add_log(expected, a.out, false);
  add_log(expected, b.out, false);
  add_log(expected, nwsim_log, false);
  // 150 directories with an owner, an IRM and a trustee from each writer,
  // 24 from nwsim, and the nine users' trustees of the shared folder.
  EXPECT_EQ(expected.facts.size(), 2u * 3 * count + 24 + 9);
  expect_facts(merged(merged(facts_shown(network, "SYS:WA"), facts_shown(network, "SYS:WB")),
                      facts_shown(network, "SYS:SHARED")),
               expected);
}

// ---- a writer killed in the middle -------------------------------------------------

// Runs network_writer with NWSIM_NETWORK set, reads what it prints and
// kills it (SIGKILL) once it has confirmed kill_after changes; it goes on
// changing meanwhile, so the kill lands anywhere in a later change. Returns
// all it printed before it died, or empty when it could not be started.
std::string run_and_kill(const fs::path& network, const std::vector<std::string>& arguments,
                         int kill_after, int& signal_seen) {
  // Standard input stays open until the kill: the writer lingers on it
  // after its last change, so it is always there to be killed.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  const std::string path = testsupport::program_path("network_writer").string();
  std::vector<std::string> words = {path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"NWSIM_NETWORK=" + network.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("NWSIM_NETWORK=", 0) != 0) environment.push_back(*e);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (started != 0) {
    close(in[1]);
    close(out[0]);
    return {};
  }
  std::string printed;
  int confirmed = 0;
  size_t scanned = 0;
  bool killed = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  for (;;) {
    pollfd ready = {out[0], POLLIN, 0};
    if (poll(&ready, 1, 1000) == 0) {
      if (std::chrono::steady_clock::now() > give_up && !killed) {
        kill(pid, SIGKILL);  // hung: the test fails on its log
        killed = true;
      }
      continue;
    }
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    printed.append(buffer, static_cast<size_t>(got));
    for (size_t end; !killed && (end = printed.find('\n', scanned)) != std::string::npos;
         scanned = end + 1) {
      if (printed.compare(scanned, 5, "done ") == 0 && ++confirmed == kill_after) {
        kill(pid, SIGKILL);
        killed = true;
      }
    }
  }
  close(in[1]);
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  signal_seen = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // A line cut by the kill was never confirmed, and cannot be a "done".
  if (!printed.empty() && printed.back() != '\n') printed.erase(printed.rfind('\n') + 1);
  return printed;
}

TEST(NetworkEvidence, AWriterKilledMidwayLeavesASoundNetworkHoldingEveryConfirmedChange) {
  testsupport::temp_dir dir;
  const fs::path network = build_network(dir);
  ASSERT_FALSE(HasFailure());
  constexpr int count = 250;  // 1000 changes per round
  std::minstd_rand random(20251222);
  // Three rounds on the same network, each killed at another point; every
  // round's folder is checked again after the later kills.
  std::vector<std::pair<std::string, expected_facts>> rounds;
  for (const char* folder : {"K1", "K2", "K3"}) {
    SCOPED_TRACE(folder);
    const int kill_after = 20 + static_cast<int>(random() % (4 * count - 60));
    int signal_seen = 0;
    std::vector<std::string> arguments = writer_arguments(folder, folder, count, a_names);
    arguments.push_back("--linger");
    const std::string log = run_and_kill(network, arguments, kill_after, signal_seen);
    ASSERT_EQ(signal_seen, SIGKILL) << "the writer ended before it was killed:\n" << log;

    const run_result checked =
        run_program("network_writer", network, {"integrity", network.string()});
    EXPECT_EQ(checked.out, "ok\n") << checked.err;

    expected_facts expected;
    add_log(expected, log, true);
    int confirmed = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) confirmed += line.rfind("done ", 0) == 0;
    EXPECT_GE(confirmed, kill_after);
    rounds.emplace_back(std::string("SYS:") + folder, expected);
    for (const auto& [path, facts] : rounds) {
      SCOPED_TRACE(path);
      expect_facts(facts_shown(network, path), facts);
    }
  }
  // The network goes on working after the kills.
  const run_result granted = nwsim(network, {"grant", "FS1", "SYS:K1", "CN=B1.O=Acme", "RF"});
  EXPECT_EQ(granted.exit_code, 0) << granted.err;
}

// ---- a log removed under a running program -------------------------------------------

// A network_writer started with --pause-at, held at its pause while the test
// acts on the network, then let go to its end.
class paused_writer {
 public:
  paused_writer(const fs::path& network, const std::vector<std::string>& arguments) {
    if (pipe2(in_, O_CLOEXEC) != 0 || pipe2(out_, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out_[1], 2);
    const std::string path = testsupport::program_path("network_writer").string();
    std::vector<std::string> words = {path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"NWSIM_NETWORK=" + network.string()};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string_view(*e).rfind("NWSIM_NETWORK=", 0) != 0) environment.push_back(*e);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const int started =
        posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in_[0]);
    close(out_[1]);
    if (started != 0) {
      pid_ = 0;
      return;
    }
    // Its log up to the pause (at most a minute).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (printed_.find("paused\n") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
      pollfd ready = {out_[0], POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0) continue;
      if (!read_some()) break;
    }
  }

  ~paused_writer() {
    if (pid_ != 0) resume();
  }

  bool paused() const { return printed_.ends_with("paused\n"); }

  // Lets it go on, and returns its whole log and its exit code.
  run_result resume() {
    run_result result;
    if (pid_ == 0) return result;
    const char line = '\n';
    (void)!write(in_[1], &line, 1);
    close(in_[1]);
    while (read_some()) {
    }
    close(out_[0]);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = printed_;
    return result;
  }

 private:
  bool read_some() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(out_[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      printed_.append(buffer, static_cast<size_t>(got));
      return true;
    }
  }

  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  pid_t pid_ = 0;
  std::string printed_;
};

// The log of a writer as the writers print it, without its pause line.
std::string without_pause(std::string log) {
  const size_t pause = log.find("paused\n");
  if (pause != std::string::npos) log.erase(pause, 7);
  return log;
}

// Five grants on the shared folder, one nwsim run each, with their log in
// the writers' language for the runs that returned 0. Each run that did not
// must say why in one line.
std::string grant_five_times(const fs::path& network) {
  std::string log;
  for (int k = 0; k < 5; ++k) {
    const std::string name = "CN=N" + std::to_string(1 + k % 3) + ".O=Acme";
    const run_result granted =
        nwsim(network, {"grant", "FS1", "SYS:SHARED", name, k < 3 ? "R" : "RF"});
    if (granted.exit_code == 0) {
      const std::string change = "grant SYS:SHARED " + name + (k < 3 ? " 0x0001" : " 0x0041");
      log += "try " + change + "\ndone " + change + "\n";
    } else {
      EXPECT_EQ(granted.exit_code, 1);
      EXPECT_EQ(std::count(granted.err.begin(), granted.err.end(), '\n'), 1) << granted.err;
    }
  }
  return log;
}

// The case the log's removal used to lose silently: a program holding the
// network open without having written (its log empty), the log removed, five
// nwsim grants (each confirmed with 0), and then the holder's next change,
// which went into the removed log and overwrote the index, or its end, which
// copied the removed log into the file and deleted the new one. Now the
// grants, made in a new log, are kept, and the holder stops with the store
// failure at its next change.
TEST(NetworkEvidence, ALogRemovedUnderAProgramThatOnlyReadLosesNoConfirmedChange) {
  testsupport::temp_dir dir;
  const fs::path network = build_network(dir);
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> arguments = writer_arguments("WA", "SHARED", 3, a_names);
  arguments.insert(arguments.end(), {"--pause-at", "0"});
  paused_writer writer(network, arguments);
  ASSERT_TRUE(writer.paused());
  ASSERT_TRUE(fs::remove(network.string() + "-wal"));

  const std::string nwsim_log = grant_five_times(network);
  const run_result held = writer.resume();

  EXPECT_EQ(held.exit_code, 1);
  EXPECT_EQ(without_pause(held.out),
            "try mkdir SYS:WA\\E0000\nfailed mkdir SYS:WA\\E0000 0x88FF\n");
  EXPECT_EQ(run_program("network_writer", network, {"integrity", network.string()}).out, "ok\n");
  expected_facts expected;
  add_log(expected, nwsim_log, false);
  EXPECT_EQ(expected.facts.size(), 3u) << "grants refused:\n" << nwsim_log;
  expect_facts(merged(facts_shown(network, "SYS:WA"), facts_shown(network, "SYS:SHARED")),
               expected);
}

// A program that has changed the network holds them in its log only until
// the log is copied into the file. With that log removed or replaced under
// it, its next change is refused with the store failure, other programs
// cannot read what the index names (the frames are not in the new log) and
// say so in one line, and what the program confirmed before is kept: its
// own copy of the log is whole, and it puts it into the file at its end.
TEST(NetworkEvidence, ALogRemovedOrReplacedUnderAWriterRefusesItsNextChange) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced by a copy of itself" : "removed");
    testsupport::temp_dir dir;
    const fs::path network = build_network(dir);
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> arguments = writer_arguments("WA", "SHARED", 4, a_names);
    arguments.insert(arguments.end(), {"--pause-at", "2"});
    paused_writer writer(network, arguments);
    ASSERT_TRUE(writer.paused());
    const std::string log = network.string() + "-wal";
    if (replaced) {
      fs::copy_file(log, dir / "copy");
      fs::rename(dir / "copy", log);
    } else {
      ASSERT_TRUE(fs::remove(log));
    }

    const run_result refused = nwsim(network, {"grant", "FS1", "SYS:SHARED", "CN=N1.O=Acme", "R"});
    if (!replaced) {
      EXPECT_EQ(refused.exit_code, 1);
      EXPECT_EQ(refused.err, "nwsim: network file " + network.string() +
                                 " cannot be used now: its log file " + log +
                                 " was removed or replaced while another program had the network "
                                 "open; it was left untouched\n");
    }
    const run_result held = writer.resume();

    EXPECT_EQ(held.exit_code, 1);
    EXPECT_TRUE(without_pause(held.out).ends_with("\nfailed mkdir SYS:WA\\E0002 0x88FF\n"))
        << held.out;
    EXPECT_EQ(run_program("network_writer", network, {"integrity", network.string()}).out, "ok\n");
    expected_facts expected;
    const std::string writer_log = without_pause(held.out);
    add_log(expected, writer_log.substr(0, writer_log.find("try mkdir SYS:WA\\E0002")), false);
    std::string nwsim_log;
    if (refused.exit_code == 0) {
      nwsim_log =
          "try grant SYS:SHARED CN=N1.O=Acme 0x0001\ndone grant SYS:SHARED CN=N1.O=Acme "
          "0x0001\n";
    }
    add_log(expected, nwsim_log, false);
    EXPECT_EQ(expected.facts.size(), 2u * 4 + (refused.exit_code == 0 ? 1 : 0));
    expect_facts(merged(facts_shown(network, "SYS:WA"), facts_shown(network, "SYS:SHARED")),
                 expected);
  }
}

// ---- files that are not sound networks -------------------------------------------------

TEST(NetworkEvidence, DamagedAndForeignFilesAreRefusedAndLeftExactlyAsTheyWere) {
  testsupport::temp_dir dir;
  const fs::path healthy = build_network(dir);
  ASSERT_FALSE(HasFailure());
  // Enough entries that the middle of the file is entry and trustee pages.
  std::string more;
  for (int i = 0; i < 300; ++i) {
    more += "mkdir FS1 SYS:WA\\D" + std::to_string(i) + "\n";
    more += "grant FS1 SYS:WA\\D" + std::to_string(i) + " CN=A1.O=Acme RF\n";
  }
  const run_result grown = nwsim(healthy, {"script", "-"}, more);
  ASSERT_EQ(grown.exit_code, 0) << grown.err;
  const std::string network_bytes = testsupport::read_file(healthy);
  ASSERT_GT(network_bytes.size(), 64u * 1024);

  const fs::path other = dir / "other.db";
  const run_result made = run_program("network_writer", other, {"foreign", other.string()});
  ASSERT_EQ(made.exit_code, 0) << made.out;
  const std::string other_database = testsupport::read_file(other);

  std::string other_version = network_bytes;  // the schema version is bytes 60..63
  other_version[63] = static_cast<char>(other_version[63] + 1);
  // A page in the middle overwritten with other bytes (the page size is
  // bytes 16..17 of the header; 1 stands for 65536).
  const size_t header_page_size = static_cast<unsigned char>(network_bytes[16]) << 8 |
                                  static_cast<unsigned char>(network_bytes[17]);
  const size_t page_size = header_page_size == 1 ? 65536 : header_page_size;
  ASSERT_GE(network_bytes.size() / page_size, 8u);
  std::string overwritten = network_bytes;
  const size_t middle_page = network_bytes.size() / page_size / 2;
  for (size_t i = 0; i < page_size; ++i) {
    overwritten[middle_page * page_size + i] = static_cast<char>(0xA5 ^ (i * 7 & 0xFF));
  }
  const std::string truncated = network_bytes.substr(0, network_bytes.size() / 2);

  const fs::path file = dir / "bad.db";
  const std::string damaged = "Network file " + file.string() + " is damaged: ";
  const struct {
    const char* what;
    std::string bytes;
    // The line the programs add after their two lines of a missing client
    // (its beginning, for damage whose detail is SQLite's).
    std::string reason;
  } cases[] = {
      {"a text file", "VOLUME SYS\r\nthis is not a network\r\n",
       file.string() + " is not a network file.\n"},
      {"an empty file", "", file.string() + " is not a network file.\n"},
      {"another program's SQLite database", other_database,
       file.string() + " is not a network file (an SQLite database of something else).\n"},
      {"a network of another schema version", other_version,
       "Network file " + file.string() + " has schema version 2, expected 1.\n"},
      {"a network with a page in the middle overwritten", overwritten, damaged},
      {"a network cut in half", truncated, damaged},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    testsupport::write_file(file, bad.bytes);
    const file_state before = state_of(file);

    // nwsim, reading and changing: one line, exit 1.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"show", "FS1"},
          std::vector<std::string>{"grant", "FS1", "SYS:WA\\D7", "CN=A2.O=Acme", "RWF"},
          std::vector<std::string>{"mkdir", "FS1", "SYS:NEW"}}) {
      const run_result refused = nwsim(file, command);
      EXPECT_EQ(refused.exit_code, 1) << command[0];
      EXPECT_EQ(refused.out, "") << command[0];
      EXPECT_TRUE(refused.err.starts_with("nwsim: ")) << refused.err;
      EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
      EXPECT_TRUE(refused.err.ends_with("\n")) << refused.err;
    }
    // The programs: the client does not come up, before anything else.
    for (const auto& [program, arguments] :
         {std::pair<std::string, std::vector<std::string>>{"QVSAVE", {"-s", "FS1", "-v", "SYS"}},
          std::pair<std::string, std::vector<std::string>>{"QVLOAD", {"-s", "FS1"}}}) {
      const run_result refused = run_program(program, file, arguments);
      EXPECT_EQ(refused.exit_code, 1) << program;
      const std::string fixed =
          "Cannot initialize NetWare API.\nMake sure NetWare client software is loaded.\n";
      EXPECT_TRUE(refused.out.starts_with(fixed + bad.reason)) << program << ": " << refused.out;
      EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 3) << refused.out;
      EXPECT_TRUE(refused.out.ends_with(".\n")) << refused.out;
    }
    const run_result writer =
        run_program("network_writer", file, writer_arguments("WA", "WA", 3, a_names));
    EXPECT_EQ(writer.exit_code, 1);
    EXPECT_TRUE(writer.out.starts_with("failed client-init 0x")) << writer.out;

    const file_state after = state_of(file);
    EXPECT_TRUE(after.bytes == before.bytes) << "the file was changed";
    EXPECT_FALSE(after.wal);
    EXPECT_FALSE(after.shm);
    EXPECT_FALSE(after.journal);
    fs::remove(file);
  }
}

}  // namespace
