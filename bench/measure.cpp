// Runs one program and measures it from outside: wall time, user and system
// CPU time and peak resident memory (getrusage of the child through wait4).
// The program runs either with its output in a file and standard input on
// /dev/null, as a redirected run would, or on a pseudo-terminal of 80 by 25
// cells, as an administrator at a console would see it; there the terminal
// stream is read as fast as it comes, kept in a file when asked, and given
// the keys of the prompts that would otherwise wait for a person (a page
// prompt, a final key wait).
//
//   measure [--pty] [--out FILE] [--err FILE] [--answer TEXT KEYS]...
//           [--timeout SECONDS] -- PROGRAM [ARGUMENT...]
//
// --out: standard output (the terminal stream with --pty), default /dev/null.
// --err: standard error without --pty, default /dev/null.
// --answer: on a terminal, every time TEXT appears in the stream, KEYS are
//   typed (\r stands for Enter, \e for ESC).
// --timeout: the program is killed after this many seconds (default 3600),
//   so that a benchmark never hangs.
//
// Prints one line on standard output:
//   wall=S user=S sys=S maxrss_kb=N exit=CODE
// with exit=signal-N or exit=timeout when the program did not exit by itself.
// Exits 0 when the line was printed, 2 on a usage error or when the program
// cannot be started.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct answer {
  std::string text;
  std::string keys;
};

struct measure_options {
  bool pty = false;
  std::string out = "/dev/null";
  std::string err = "/dev/null";
  std::vector<answer> answers;
  double timeout_seconds = 3600;
  std::vector<char*> command;  // ends with nullptr
};

struct measured {
  double wall = 0;
  rusage usage{};
  int status = 0;
  bool timed_out = false;
};

using steady = std::chrono::steady_clock;

int usage_error(const char* why) {
  std::fprintf(stderr, "measure: %s\n", why);
  std::fprintf(stderr,
               "usage: measure [--pty] [--out FILE] [--err FILE] [--answer TEXT KEYS]... "
               "[--timeout SECONDS] -- PROGRAM [ARGUMENT...]\n");
  return 2;
}

// Keys as typed: "\r" is Enter, "\e" ESC, any other character itself.
std::string keys_of(std::string_view text) {
  std::string keys;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      keys += next == 'r' ? '\r' : next == 'e' ? '\x1b' : next == 'n' ? '\n' : next;
    } else {
      keys += text[i];
    }
  }
  return keys;
}

bool parse(int argc, char** argv, measure_options& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool has_value = i + 1 < argc;
    if (word == "--") {
      ++i;
      break;
    } else if (word == "--pty") {
      options.pty = true;
    } else if (word == "--out" && has_value) {
      options.out = argv[++i];
    } else if (word == "--err" && has_value) {
      options.err = argv[++i];
    } else if (word == "--answer" && i + 2 < argc) {
      options.answers.push_back({argv[i + 1], keys_of(argv[i + 2])});
      i += 2;
    } else if (word == "--timeout" && has_value) {
      options.timeout_seconds = std::atof(argv[++i]);
      if (options.timeout_seconds <= 0) return false;
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) options.command.push_back(argv[i]);
  if (options.command.empty()) return false;
  options.command.push_back(nullptr);
  return true;
}

// Waits for the child up to the deadline, killing it when the deadline
// passes. Fills status and usage.
void reap(pid_t child, steady::time_point deadline, measured& result) {
  for (;;) {
    const pid_t done = wait4(child, &result.status, WNOHANG, &result.usage);
    if (done == child) return;
    if (done < 0 && errno != EINTR) return;
    if (steady::now() >= deadline && !result.timed_out) {
      result.timed_out = true;
      kill(child, SIGKILL);
    }
    usleep(1000);
  }
}

steady::time_point deadline_of(steady::time_point started, const measure_options& options) {
  const std::chrono::duration<double> allowed(options.timeout_seconds);
  return started + std::chrono::duration_cast<steady::duration>(allowed);
}

[[noreturn]] void exec_child(const measure_options& options) {
  execvp(options.command[0], options.command.data());
  std::fprintf(stderr, "measure: cannot run %s: %s\n", options.command[0], std::strerror(errno));
  _exit(127);
}

bool run_redirected(const measure_options& options, measured& result) {
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) {
    std::fprintf(stderr, "measure: cannot open the output files: %s\n", std::strerror(errno));
    return false;
  }
  const auto started = steady::now();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    exec_child(options);
  }
  close(in);
  close(out);
  close(err);
  const steady::time_point deadline = deadline_of(started, options);
  reap(child, deadline, result);
  result.wall = std::chrono::duration<double>(steady::now() - started).count();
  return true;
}

// Looks for each answer's text in the stream, including a text that spans
// two reads (tail holds the end of the earlier ones), and types its keys.
void answer_prompts(const measure_options& options, int master, std::string& tail,
                    std::string_view chunk) {
  if (options.answers.empty()) return;
  const size_t kept = tail.size();
  tail.append(chunk);
  for (const answer& prompt : options.answers) {
    // Only matches that end in the new bytes, so a prompt is answered once.
    size_t from = kept >= prompt.text.size() ? kept - prompt.text.size() + 1 : 0;
    for (size_t at = tail.find(prompt.text, from); at != std::string::npos;
         at = tail.find(prompt.text, at + 1)) {
      if (write(master, prompt.keys.data(), prompt.keys.size()) < 0) return;
    }
  }
  size_t longest = 0;
  for (const answer& prompt : options.answers) longest = std::max(longest, prompt.text.size());
  if (tail.size() > longest) tail.erase(0, tail.size() - longest);
}

bool run_on_terminal(const measure_options& options, measured& result) {
  FILE* out = std::fopen(options.out.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "measure: cannot open %s: %s\n", options.out.c_str(),
                 std::strerror(errno));
    return false;
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto started = steady::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::fprintf(stderr, "measure: forkpty failed: %s\n", std::strerror(errno));
    std::fclose(out);
    return false;
  }
  if (child == 0) {
    if (std::getenv("TERM") == nullptr) setenv("TERM", "xterm", 1);
    exec_child(options);
  }
  const steady::time_point deadline = deadline_of(started, options);
  std::vector<char> buffer(1 << 16);
  std::string tail;
  for (;;) {
    pollfd watch{master, POLLIN, 0};
    const int ready = poll(&watch, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (steady::now() >= deadline) {
      result.timed_out = true;
      kill(child, SIGKILL);
      break;
    }
    if (ready == 0) continue;
    const ssize_t n = read(master, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program's side of the terminal is closed
    std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out);
    answer_prompts(options, master, tail, std::string_view(buffer.data(), static_cast<size_t>(n)));
  }
  reap(child, deadline, result);
  result.wall = std::chrono::duration<double>(steady::now() - started).count();
  close(master);
  std::fclose(out);
  return true;
}

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  measure_options options;
  if (!parse(argc, argv, options)) return usage_error("bad arguments");
  measured result;
  const bool ran = options.pty ? run_on_terminal(options, result) : run_redirected(options, result);
  if (!ran) return 2;
  std::string exit_text;
  if (result.timed_out) {
    exit_text = "timeout";
  } else if (WIFEXITED(result.status)) {
    exit_text = std::to_string(WEXITSTATUS(result.status));
  } else if (WIFSIGNALED(result.status)) {
    exit_text = "signal-" + std::to_string(WTERMSIG(result.status));
  } else {
    exit_text = "unknown";
  }
  std::printf("wall=%.6f user=%.6f sys=%.6f maxrss_kb=%ld exit=%s\n", result.wall,
              seconds_of(result.usage.ru_utime), seconds_of(result.usage.ru_stime),
              result.usage.ru_maxrss, exit_text.c_str());
  return 0;
}
