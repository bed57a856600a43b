// Where key words come from: a test's script, a standard input that is
// not a terminal (a byte a key) or a terminal in raw mode (its sequences
// decoded); and the abort request of Ctrl-C, SIGTERM and SIGHUP.
#include "key_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "clock.h"
#include "key_decoder.h"
#include "keyboard.h"
#include "terminal.h"

namespace {

// A lone ESC from a terminal is told from the start of a sequence by this
// much quiet after it; a sequence arrives in one burst.
constexpr int64_t escape_quiet_ns = 40'000'000;  // 40 ms

// A poll of the keyboard looks at the terminal (one system call) at most
// this many times per interval of the coarse clock; later polls of the same
// interval answer from the keys already read. A program that polls now and
// then always looks; a walk that polls per item, hundreds of times a
// millisecond, pays for a few looks per interval instead of one per item.
constexpr long look_interval_ms = 1;
constexpr int looks_per_interval = 4;

// While the terminal is handed back after a suspend and the process runs in
// the background, a wait looks this often whether it is in the foreground
// again.
constexpr int background_look_ms = 100;

enum class source_kind { unknown, script, piped, terminal };

struct key_source_state {
  source_kind source = source_kind::unknown;
  // Script and non-terminal input: the bytes not yet used start at position.
  std::string bytes;
  size_t position = 0;
  bool input_ended = false;
  // Terminal input: decoded keys, and the undecoded tail that may still grow
  // into a sequence, with the time its last byte came.
  std::deque<uint16_t> terminal_keys;
  std::string terminal_tail;
  int64_t tail_time_ns = 0;  // monotonic_ns() when the tail last grew
  // The polls' looks at the terminal: when the current interval began and
  // how many looks it has had.
  long look_interval_start_ms = 0;
  int looks_in_interval = 0;
};

key_source_state state;

// Set from the signal handler; read and cleared by the key reads.
volatile sig_atomic_t abort_flag = 0;

void on_abort_signal() {
  abort_flag = 1;
}

void choose_source() {
  if (state.source != source_kind::unknown) return;
  if (stdin_is_terminal()) {
    terminal_raw_input();
    state.source = source_kind::terminal;
  } else {
    state.source = source_kind::piped;
  }
}

}  // namespace

void wait_for_input(int timeout_ms, bool (*wake_now)()) {
  // Handed back after a suspend, the process is still in the background: a
  // terminal it reads keys from is not its to watch, and it looks again for
  // the foreground now and then.
  const bool handed_back = terminal_handed_back();
  if (handed_back && (timeout_ms < 0 || timeout_ms > background_look_ms))
    timeout_ms = background_look_ms;
  const bool watch_input = !handed_back || state.source != source_kind::terminal;
  sigset_t blocked;
  sigset_t previous;
  sigemptyset(&blocked);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGCONT, SIGWINCH})
    sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  if (!abort_flag && !(wake_now != nullptr && wake_now())) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    ppoll(&fd, watch_input ? 1 : 0, timeout_ms < 0 ? nullptr : &limit, &previous);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

namespace {

// Reads what standard input holds now, without waiting, into out. False when
// nothing was there; the end of input (or an input that cannot be read) sets
// input_ended, so a run without a keyboard never hangs.
bool read_available(std::string& out) {
  if (state.input_ended) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = poll(&fd, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    state.input_ended = true;
    return false;
  }
  if (ready == 0) return false;
  char buffer[4096];
  ssize_t got;
  do {
    got = read(STDIN_FILENO, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (got <= 0) {
    state.input_ended = true;
    return false;
  }
  out.append(buffer, static_cast<size_t>(got));
  return true;
}

// Whether the buffered bytes hold a whole key (an extended key takes two).
bool whole_byte_key_buffered() {
  const size_t left = state.bytes.size() - state.position;
  return left >= 2 || (left == 1 && state.bytes[state.position] != 0);
}

// One key of script or non-terminal bytes, when a whole one is there; at
// the end of the input, end_key.
bool take_byte_key(uint16_t& key, uint16_t end_key) {
  std::string& bytes = state.bytes;
  const bool no_more = state.input_ended || state.source == source_kind::script;
  if (state.position < bytes.size()) {
    const auto b = static_cast<uint8_t>(bytes[state.position]);
    if (b != 0) {
      ++state.position;
      key = pc_key_word(b);
    } else if (state.position + 1 < bytes.size()) {
      // An extended key: the next byte is its scan code.
      key = static_cast<uint16_t>(static_cast<uint8_t>(bytes[state.position + 1]) << 8);
      state.position += 2;
    } else if (no_more) {
      state.position = bytes.size();
      key = end_key;
    } else {
      return false;
    }
    if (state.position > 4096 && state.position * 2 > bytes.size()) {
      bytes.erase(0, state.position);
      state.position = 0;
    }
    return true;
  }
  if (no_more) {
    key = end_key;
    return true;
  }
  return false;
}

// Decodes the terminal's tail; once it has been quiet long enough, the
// incomplete rest is settled too (a lone ESC becomes the ESC key).
void decode_terminal_tail() {
  std::string& tail = state.terminal_tail;
  if (tail.empty()) return;
  const bool quiet = state.input_ended || monotonic_ns() - state.tail_time_ns >= escape_quiet_ns;
  std::vector<uint16_t> keys;
  const size_t used = decode_terminal_keys(tail, quiet, keys);
  tail.erase(0, used);
  state.terminal_keys.insert(state.terminal_keys.end(), keys.begin(), keys.end());
}

// The coarse monotonic clock in milliseconds: read through the vDSO, no
// system call, so a poll per item can afford it.
long coarse_ms() {
  return static_cast<long>(monotonic_coarse_ns() / 1'000'000);
}

// Whether a poll may look at the terminal now; counts the look.
bool poll_may_look() {
  const long now = coarse_ms();
  if (now - state.look_interval_start_ms >= look_interval_ms) {
    state.look_interval_start_ms = now;
    state.looks_in_interval = 0;
  }
  if (state.looks_in_interval >= looks_per_interval) return false;
  ++state.looks_in_interval;
  return true;
}

// Reads and decodes what the terminal sent, unless decoded keys still wait.
// Nothing is read while the terminal is handed back after a suspend: in the
// background a read would stop the process and, continued, wait for a key.
void refill_terminal_keys() {
  if (!state.terminal_keys.empty()) return;
  if (!terminal_take_back_in_foreground(false)) return;
  if (read_available(state.terminal_tail)) state.tail_time_ns = monotonic_ns();
  decode_terminal_tail();
}

bool take_terminal_key(uint16_t& key, uint16_t end_key) {
  refill_terminal_keys();
  if (!state.terminal_keys.empty()) {
    key = state.terminal_keys.front();
    state.terminal_keys.pop_front();
    return true;
  }
  if (state.input_ended) {
    // The terminal has gone away: as at the end of scripted input.
    key = end_key;
    return true;
  }
  return false;
}

}  // namespace

bool take_key_now(uint16_t& key, uint16_t end_key) {
  choose_source();
  switch (state.source) {
    case source_kind::terminal:
      return take_terminal_key(key, end_key);
    case source_kind::piped:
      if (take_byte_key(key, end_key)) return true;
      read_available(state.bytes);
      return take_byte_key(key, end_key);
    default:
      return take_byte_key(key, end_key);
  }
}

int settle_timeout_ms() {
  if (state.source != source_kind::terminal || state.terminal_tail.empty()) return -1;
  const int64_t left = escape_quiet_ns - (monotonic_ns() - state.tail_time_ns);
  const int64_t ms = left / 1'000'000;
  return ms < 1 ? 1 : static_cast<int>(ms) + 1;
}

bool keys_from_terminal() {
  choose_source();
  return state.source == source_kind::terminal;
}

void discard_typed_ahead() {
  choose_source();
  if (state.source != source_kind::terminal) return;
  if (!terminal_take_back_in_foreground(false)) return;
  std::string dropped;
  while (read_available(dropped)) dropped.clear();
  state.terminal_keys.clear();
  state.terminal_tail.clear();
}

int keys_ready(bool throttled) {
  if (abort_flag) return 1;
  choose_source();
  switch (state.source) {
    case source_kind::terminal:
      if (throttled && state.terminal_keys.empty() && state.terminal_tail.empty() &&
          !state.input_ended && !poll_may_look())
        return 0;
      refill_terminal_keys();
      return !state.terminal_keys.empty() || state.input_ended ? 1 : 0;
    case source_kind::piped:
      if (!whole_byte_key_buffered()) read_available(state.bytes);
      return whole_byte_key_buffered() || state.input_ended ? 1 : 0;
    default:
      return 1;
  }
}

bool keyboard_input_ended() {
  switch (state.source) {
    case source_kind::script:
      return state.position >= state.bytes.size();
    case source_kind::piped:
      return state.input_ended && state.position >= state.bytes.size();
    case source_kind::terminal:
      return state.input_ended && state.terminal_keys.empty() && state.terminal_tail.empty();
    default:
      return false;
  }
}

bool abort_pending() {
  return abort_flag != 0;
}

void take_abort() {
  abort_flag = 0;
  terminal_abort_taken();
}

void keyboard_take_abort_signals() {
  terminal_install_signal_handlers();
  terminal_set_abort_hook(&on_abort_signal);
}

bool abort_requested() {
  return abort_flag != 0;
}

namespace {

void forget_keys() {
  state.position = 0;
  state.input_ended = false;
  state.terminal_keys.clear();
  state.terminal_tail.clear();
  state.looks_in_interval = 0;
  if (abort_flag) {
    abort_flag = 0;
    terminal_abort_taken();
  }
}

}  // namespace

void keyboard_use_script(std::string bytes) {
  forget_keys();
  state.source = source_kind::script;
  state.bytes = std::move(bytes);
}

void keyboard_use_stdin() {
  forget_keys();
  state.source = source_kind::unknown;
  state.bytes.clear();
}
