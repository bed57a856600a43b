/*
 * Starts the programs under test as child processes and collects their output and exit status,
 * with small helpers for files and readable text. Two ways of running share the same path lookup
 * and environment building: run() talks to the child over pipes under a deadline, while
 * run_measured() sends its output to temporary files and also reports peak memory. The file
 * helpers work on raw bytes, so the line ends a program wrote survive for comparison.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

// A name with a slash, such as /bin/sh, is taken as it stands; a bare name such as nwsim is looked
// up only in the build's folder, not along PATH.
fs::path program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return fs::path(QUORVEL_BIN_DIR) / name;
}

namespace {

// Starts from the test's own environment, then removes, then sets, so a name both in unset and in
// environment ends up set. An entry is split at its first '=': A=b=c gives the name A with the
// value b=c.
std::vector<std::string> build_environment(const run_request& request) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& name : request.unset) env.erase(name);
  for (const auto& [k, v] : request.environment) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// Feeds input and drains both outputs in one poll loop, then reaps the child. Throws when the
// pipes or the child cannot be made; a child that fails or is killed is reported in the result
// instead.
run_result run(const run_request& request) {
  // A child that exits without reading all of its input must not kill the
  // test with SIGPIPE: the write then just fails with EPIPE.
  static const bool pipe_signal_ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)pipe_signal_ignored;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the child, which holds just the copies made
  // by dup2 as 0, 1 and 2. If it inherited the write end of its own input, it would never see the
  // end of that input.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.input) {
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!request.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());

  std::string path = program_path(request.program).string();
  std::vector<std::string> args{path};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  // argv and envp point into the strings of args and env, so both vectors must be complete before
  // the pointers are taken and stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = build_environment(request);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The child starts with SIGPIPE back at its default, as from a shell.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its copies of the child's ends: with a write end still open here, the
  // reads below would never reach end of file and the loop would run until the deadline.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + path + ": " + std::strerror(rc));
  }

  run_result result;
  std::string input = request.input.value_or("");
  size_t written = 0;
  int in_fd = in_pipe[1];
  // Closing at once gives a child with empty input an immediate end of file; without any input it
  // reads /dev/null and this pipe goes unused.
  if (!request.input || input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a large input could deadlock: the child stops on a full output pipe
    // while the test waits for it to read.
    set_nonblocking(in_fd);
  }
  set_nonblocking(out_pipe[0]);
  set_nonblocking(err_pipe[0]);
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.timeout_seconds);
  char buffer[65536];
  // Runs until both outputs reach end of file, not until the child exits, so a descendant that
  // still holds an output open keeps the loop going. Input left unsent does not prolong it.
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    // The time limit covers the whole exchange, not each wait. Output read so far is kept, and the
    // waitpid below still collects the killed child.
    if (left <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(fds, n, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in_fd) {
        ssize_t w = write(in_fd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A failed write, such as EPIPE from a child that has stopped reading, counts as all input
        // sent, so the pipe is closed and the outputs are still read to their end.
        if (w < 0 && errno != EAGAIN) written = input.size();
        if (written >= input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r > 0) {
        (fds[i].fd == out_fd ? result.out : result.err).append(buffer, static_cast<size_t>(r));
      } else if (r == 0 || errno != EAGAIN) {
        close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Takes standard input from a file (/dev/null when the path is empty) and ignores the request's
// input and timeout_seconds. With the outputs in files, no pipe has to be drained and the parent
// can simply wait.
measured_result run_measured(const run_request& request, const fs::path& input_file) {
  const temp_dir streams;
  const std::string out_path = (streams / "out").string();
  const std::string err_path = (streams / "err").string();
  const std::string in_path = input_file.empty() ? "/dev/null" : input_file.string();
  std::string path = program_path(request.program).string();
  std::vector<std::string> args{path};
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The strings and pointer arrays are built before the fork, so the child makes only plain system
  // calls before execve.
  std::vector<std::string> env = build_environment(request);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; 126 above marks a failed setup of the streams or folder.
    // _exit leaves without running the test process's exit handlers or flushing its copied
    // buffers.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the resource usage of this one child, where getrusage would mix in other children
  // already waited for.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  measured_result result;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.peak_memory_kib = usage.ru_maxrss;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

// Adds to what the file already holds and creates it if absent, even with a count of 0. Writing
// piece by piece avoids building a large text in memory.
void append_repeated(const fs::path& path, const std::string& piece, size_t count) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  for (size_t i = 0; i < count; ++i) out << piece;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

// A line feed becomes a written \n followed by a real line break, so a failed comparison shows
// line by line. Backslashes are doubled, so a carriage return (\r) cannot be confused with a
// backslash and an r in the data (\\r).
std::string visible(const std::string& bytes) {
  std::string out;
  // Unsigned, so that the byte 0xE9 prints as \xE9; a negative char would be widened to
  // \xFFFFFFE9.
  for (unsigned char c : bytes) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c > 0x7E) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Expects text with bare line feeds: each one gains a carriage return, so a line already ending in
// CR LF would come out as CR CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace testsupport
