// The real terminal: input mode, the bytes that hand it back, and the signal
// handling that guarantees the hand-back on every way out and takes the
// terminal again after a suspend.
//
// Everything reachable from a signal handler (terminal_restore, the hand-back
// and take-back of a suspend, and the handlers themselves) uses only
// async-signal-safe calls and state that is complete before it is published.
// The main code blocks the job-control signals while it changes the input
// mode or writes to the terminal, so a suspend never finds either half done.
#include "terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The shell's input mode, saved by terminal_raw_input, and the raw mode the
// program reads keys in. raw_wanted: the program has put the terminal raw
// and not yet given it back for good; raw_applied: the terminal is raw now.
termios saved_input_mode;
termios raw_input_mode;
volatile sig_atomic_t raw_wanted = 0;
volatile sig_atomic_t raw_applied = 0;

// The restore sequence. restore_length is set to 0 before the bytes change
// and to the new length after, so a handler never writes half-copied bytes.
char restore_bytes[255];
volatile sig_atomic_t restore_length = 0;

// A suspend handed the terminal back and it has not been taken again.
volatile sig_atomic_t handed_back = 0;
// A redraw of the whole screen is wanted (after a suspend, a window change).
volatile sig_atomic_t redraw_wanted = 0;

bool exit_hook_registered = false;
bool handlers_installed = false;

void (*volatile abort_hook)() = nullptr;
volatile sig_atomic_t abort_pending = 0;
// Which of SIGINT (1) and SIGTERM (2) came since the pending abort was
// asked for: the same one again means the user insists.
volatile sig_atomic_t abort_signals_seen = 0;

// Writes all bytes to a descriptor, retrying on short writes and EINTR.
// Gives up silently on other errors (a hung-up terminal, a closed pipe).
void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void register_exit_hook() {
  if (exit_hook_registered) return;
  exit_hook_registered = true;
  std::atexit(terminal_restore);
}

// Blocks the signals whose handlers change the terminal (a suspend and the
// continue after it) for as long as it lives.
class job_signals_blocked {
 public:
  job_signals_blocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTSTP);
    sigaddset(&blocked, SIGCONT);
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~job_signals_blocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  job_signals_blocked(const job_signals_blocked&) = delete;
  job_signals_blocked& operator=(const job_signals_blocked&) = delete;

 private:
  sigset_t previous_;
};

// Whether this process is in the foreground of the terminal it draws on or
// reads from (true when there is no such terminal: nothing to take).
bool in_foreground() {
  const int fd = raw_wanted ? STDIN_FILENO : STDOUT_FILENO;
  const pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

// Gives the terminal back for a suspend: the shell's input mode and the
// restore sequence, which stays set for the way out later.
void hand_back() {
  if (handed_back) return;
  handed_back = 1;
  if (raw_applied) {
    raw_applied = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_input_mode);
  }
  const sig_atomic_t length = restore_length;
  if (length > 0) write_all(STDOUT_FILENO, restore_bytes, static_cast<size_t>(length));
}

// Takes the terminal again once the process runs in the foreground: raw
// input (the shell may have changed the modes meanwhile, so it is set even
// when it was never handed back) and a redraw. In the background nothing is
// touched; the next continue in the foreground takes it.
void take_back() {
  if (!in_foreground()) return;
  if (raw_wanted) {
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_input_mode);
    raw_applied = 1;
  }
  handed_back = 0;
  redraw_wanted = 1;
}

// Installs a handler, unless the signal was ignored when the program
// started: a program started in the background by a shell without job
// control must stay deaf to the terminal's Ctrl-C, as it was meant to be.
void set_handler(int signal_number, void (*handler)(int)) {
  struct sigaction current;
  if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: a signal must not turn a write of the
  // program into an error. The keyboard's wait (ppoll) is woken all the same.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Restores the terminal and ends the process by the signal's default
// action. The signal is blocked inside its handler, so it is delivered as
// soon as the handler returns (a fault is raised again by its instruction).
void restore_and_die(int signal_number) {
  terminal_restore();
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void on_fatal_signal(int signal_number) {
  int saved_errno = errno;
  restore_and_die(signal_number);
  errno = saved_errno;
}

// Asks for the abort, taken at the next item, record or key wait so the
// run writes its trailers. While it is pending, a second Ctrl-C or SIGTERM
// (the same one again: the user insists) ends the program at once. A
// hang-up never does, nor a signal of the other kind: a terminal that hangs
// up is reported by the kernel and by the shell, and a shell that hangs up
// terminates its stopped jobs as well, all before the abort is taken.
void on_abort_signal(int signal_number) {
  int saved_errno = errno;
  void (*hook)() = abort_hook;
  const sig_atomic_t kind = signal_number == SIGINT ? 1 : signal_number == SIGTERM ? 2 : 0;
  if (hook == nullptr) {
    restore_and_die(signal_number);
  } else if (!abort_pending) {
    abort_pending = 1;
    abort_signals_seen = kind;
    hook();
  } else if (kind != 0 && (abort_signals_seen & kind) != 0) {
    restore_and_die(signal_number);
  } else {
    abort_signals_seen = abort_signals_seen | kind;
  }
  errno = saved_errno;
}

// Ctrl-Z: hand the terminal back, stop by the signal's default action, and
// take the terminal again when continued. The default action may also do
// nothing (an orphaned process group is not stopped): the terminal is then
// taken again at once.
void on_stop_signal(int signal_number) {
  int saved_errno = errno;
  hand_back();
  struct sigaction own;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, &own);
  raise(signal_number);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  // The signal is pending while blocked in its handler: unblocking it stops
  // the process here; the handler's own mask is back when it returns.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigaction(signal_number, &own, nullptr);
  take_back();
  errno = saved_errno;
}

void on_continue_signal(int) {
  int saved_errno = errno;
  take_back();
  errno = saved_errno;
}

void on_window_change(int) {
  redraw_wanted = 1;
}

// The catchable signals whose default action ends the process, apart from
// the abort signals (SIGINT, SIGTERM, SIGHUP) and the ignored ones (SIGPIPE,
// SIGXFSZ). The real-time signals are added in the loop below.
constexpr int fatal_signals[] = {
    SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

}  // namespace

bool stdin_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool stdout_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool stderr_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

void ignore_output_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

void terminal_raw_input() {
  if (raw_wanted || !stdin_is_terminal()) return;
  termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  register_exit_hook();
  // Raw input is a terminal state too: a signal that ends the program must
  // put it back, whether or not a screen was started (debug mode, output
  // redirected to a file).
  terminal_install_signal_handlers();
  job_signals_blocked blocked;
  saved_input_mode = mode;
  // No line editing, no echo, CR delivered as it is typed; ISIG stays on so
  // Ctrl-C still raises SIGINT. Output processing is left alone.
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  raw_input_mode = mode;
  raw_wanted = 1;
  raw_applied = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) {
    raw_wanted = 0;
    raw_applied = 0;
  }
}

void terminal_write(std::string_view bytes) {
  std::fflush(stdout);
  job_signals_blocked blocked;
  write_all(STDOUT_FILENO, bytes.data(), bytes.size());
}

void terminal_write_controlling(std::string_view bytes) {
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  // No controlling terminal (a process started by setsid): the terminal the
  // keys come from, opened anew, since standard input may be open for
  // reading only.
  if (fd < 0 && stdin_is_terminal()) {
    const char* name = ttyname(STDIN_FILENO);
    if (name != nullptr) fd = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (fd >= 0) {
    write_all(fd, bytes.data(), bytes.size());
    close(fd);
  } else if (stdin_is_terminal()) {
    write_all(STDIN_FILENO, bytes.data(), bytes.size());
  }
}

void terminal_set_restore_sequence(std::string_view bytes) {
  register_exit_hook();
  restore_length = 0;
  size_t length = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), length);
  restore_length = static_cast<sig_atomic_t>(length);
}

void terminal_restore() {
  raw_wanted = 0;
  if (raw_applied) {
    raw_applied = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_input_mode);
  }
  sig_atomic_t length = restore_length;
  if (length > 0) {
    restore_length = 0;
    // Handed back, the terminal is the shell's: the sequence was written
    // when it was handed back.
    if (!handed_back) write_all(STDOUT_FILENO, restore_bytes, static_cast<size_t>(length));
  }
}

bool terminal_handed_back() {
  return handed_back != 0;
}

bool terminal_redraw_wanted() {
  return redraw_wanted != 0;
}

bool terminal_take_redraw() {
  if (!redraw_wanted) return false;
  redraw_wanted = 0;
  return true;
}

bool terminal_take_back_in_foreground(bool wait) {
  if (!handed_back) return true;
  // In the background, ask the kernel to stop the process: setting the
  // terminal's modes from a background process group raises SIGTTOU, and the
  // kernel decides that together with the foreground check, so a shell's fg
  // that comes between the check above and the stop can never leave the
  // process stopped in the foreground (as a kill of SIGTTIN after the check
  // could). The modes set are the ones the terminal has; take_back sets the
  // program's own. A process group that is not stopped by this (an orphaned
  // one, EIO) stays in the background and is asked again at its next wait.
  if (wait && !in_foreground()) {
    const int fd = raw_wanted ? STDIN_FILENO : STDOUT_FILENO;
    termios mode;
    if (tcgetattr(fd, &mode) == 0) tcsetattr(fd, TCSANOW, &mode);
  }
  job_signals_blocked blocked;
  take_back();
  return !handed_back;
}

void terminal_install_signal_handlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  register_exit_hook();
  ignore_output_signals();
  for (int signal_number : fatal_signals) set_handler(signal_number, on_fatal_signal);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    set_handler(signal_number, on_fatal_signal);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) set_handler(signal_number, on_abort_signal);
  set_handler(SIGTSTP, on_stop_signal);
  set_handler(SIGCONT, on_continue_signal);
  set_handler(SIGWINCH, on_window_change);
}

void terminal_set_abort_hook(void (*hook)()) {
  abort_hook = hook;
  if (hook == nullptr) abort_pending = 0;
}

void terminal_abort_taken() {
  abort_pending = 0;
}
