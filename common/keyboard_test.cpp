#include "keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "console.h"
#include "key_decoder.h"

namespace {

uint16_t word(uint8_t scan, char character) {
  return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(character));
}

// Puts a file descriptor in place of standard input for one test and puts
// the real one back afterwards.
class stdin_replacement {
 public:
  explicit stdin_replacement(int fd) : saved_(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
    keyboard_use_stdin();
  }
  ~stdin_replacement() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    keyboard_use_script("");
  }
  stdin_replacement(const stdin_replacement&) = delete;
  stdin_replacement& operator=(const stdin_replacement&) = delete;

 private:
  int saved_;
};

// A pipe as standard input whose writing end stays open, so that reading it
// finds no key yet and no end of input.
class open_pipe_input {
 public:
  open_pipe_input() {
    EXPECT_EQ(pipe(fds_), 0);
    replacement_ = std::make_unique<stdin_replacement>(fds_[0]);
  }
  ~open_pipe_input() {
    replacement_.reset();
    close(fds_[0]);
    close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void end_input() {
    close(fds_[1]);
    fds_[1] = open("/dev/null", O_WRONLY);
  }

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<stdin_replacement> replacement_;
};

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset();
    console_capture(&shown_);
    keyboard_use_script("");
  }
  void TearDown() override {
    keyboard_use_script("");
    console_capture(nullptr);
  }
  std::string shown_;
};

struct scripted_case {
  std::string bytes;
  std::vector<uint16_t> keys;
};

TEST_F(Keyboard, ScriptedBytesBecomeKeyWords) {
  const scripted_case cases[] = {
      {"\x1b", {key_esc}},
      {"\r", {key_enter}},
      {"\n", {key_enter}},
      {"\b", {key_backspace}},
      {"a", {word(0x1E, 'a')}},
      {"A", {word(0x1E, 'A')}},
      {"1", {word(0x02, '1')}},
      {" ", {word(0x39, ' ')}},
      {"\x81", {word(0x00, '\x81')}},
      {std::string("\0\x48", 2), {key_up}},
      {std::string("\0\x3b", 2), {key_f1}},
      {std::string("x\0\x50y", 4), {word(0x2D, 'x'), key_down, word(0x15, 'y')}},
      // A 0 byte with nothing after it is the end of input.
      {std::string("\0", 1), {key_enter, key_enter}},
      // At the end of input every read is Enter.
      {"", {key_enter, key_enter, key_enter}},
      {"z", {word(0x2C, 'z'), key_enter}},
  };
  for (const auto& c : cases) {
    keyboard_use_script(c.bytes);
    for (uint16_t expected : c.keys) {
      EXPECT_EQ(key_waiting(), 1) << testing::PrintToString(c.bytes);
      EXPECT_EQ(read_key(), expected) << testing::PrintToString(c.bytes);
    }
  }
}

TEST_F(Keyboard, PipedInputIsReadByteByByteAndEndsInEnter) {
  open_pipe_input input;
  input.type(std::string("q\x1b\0\x4b", 4));
  input.end_input();
  EXPECT_EQ(read_key(), word(0x10, 'q'));
  EXPECT_EQ(read_key(), key_esc);
  EXPECT_EQ(read_key(), key_left);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(read_key(), key_enter);
  EXPECT_EQ(read_raw_key(), key_enter);
}

TEST_F(Keyboard, PipedExtendedKeyWaitsForItsScanCode) {
  open_pipe_input input;
  input.type(std::string("\0", 1));
  EXPECT_EQ(key_waiting(), 0);
  input.type("\x48");
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(read_key(), key_up);
}

// --- the handler list ---------------------------------------------------------

int handler_calls = 0;
int other_handler_calls = 0;
void count_call() {
  ++handler_calls;
}
void count_other_call() {
  ++other_handler_calls;
}
void move_cursor() {
  ++handler_calls;
  console_set_cursor(20, 70);
}

class KeyHandlers : public Keyboard {
 protected:
  void SetUp() override {
    Keyboard::SetUp();
    handler_calls = 0;
    other_handler_calls = 0;
  }
  void TearDown() override {
    for (uint16_t key : {word(0x2D, 'x'), key_esc}) set_key_handler(key, nullptr, 0);
    Keyboard::TearDown();
  }
  const uint16_t x_ = word(0x2D, 'x');
  const uint16_t y_ = word(0x15, 'y');
  const uint16_t z_ = word(0x2C, 'z');
};

TEST_F(KeyHandlers, SwallowedKeyIsFollowedByTheNextOne) {
  ASSERT_EQ(set_key_handler(x_, count_call, 0), 0);
  keyboard_use_script("xy");
  EXPECT_EQ(read_key(), y_);
  EXPECT_EQ(handler_calls, 1);
}

TEST_F(KeyHandlers, ReplacementIsReturnedAfterTheHandler) {
  ASSERT_EQ(set_key_handler(x_, count_call, z_), 0);
  keyboard_use_script("xy");
  EXPECT_EQ(read_key(), z_);
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(read_key(), y_);
  EXPECT_EQ(handler_calls, 1);
}

TEST_F(KeyHandlers, RawReadRunsNoHandler) {
  ASSERT_EQ(set_key_handler(x_, count_call, 0), 0);
  keyboard_use_script("x");
  EXPECT_EQ(read_raw_key(), x_);
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(KeyHandlers, RemovalCodes) {
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 2);
  ASSERT_EQ(set_key_handler(x_, count_call, 0), 0);
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 0);
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 2);
  keyboard_use_script("x");
  EXPECT_EQ(read_key(), x_);
  EXPECT_EQ(handler_calls, 0);
}

TEST_F(KeyHandlers, RegisteringAgainKeepsTheReplacement) {
  ASSERT_EQ(set_key_handler(x_, count_call, z_), 0);
  ASSERT_EQ(set_key_handler(x_, count_other_call, y_), 0);
  keyboard_use_script("x");
  EXPECT_EQ(read_key(), z_);
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(other_handler_calls, 1);
  // Still one entry: one removal takes it away.
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 0);
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 2);
}

TEST_F(KeyHandlers, EntriesOfOtherKeysStayApart) {
  ASSERT_EQ(set_key_handler(x_, count_call, 0), 0);
  ASSERT_EQ(set_key_handler(key_esc, count_other_call, z_), 0);
  EXPECT_EQ(set_key_handler(x_, nullptr, 0), 0);
  keyboard_use_script("x\x1b");
  EXPECT_EQ(read_key(), x_);
  EXPECT_EQ(read_key(), z_);
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(other_handler_calls, 1);
}

TEST_F(KeyHandlers, CursorIsRestoredAroundTheHandler) {
  console_set_cursor(3, 7);
  ASSERT_EQ(set_key_handler(x_, move_cursor, z_), 0);
  keyboard_use_script("x");
  EXPECT_EQ(read_key(), z_);
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(console_cursor_row(), 3);
  EXPECT_EQ(console_cursor_column(), 7);
}

// --- waits ----------------------------------------------------------------------

TEST_F(Keyboard, WaitKeyTimesOutAfterItsTicks) {
  open_pipe_input input;
  const uint32_t start = clock_ticks();
  EXPECT_EQ(wait_key(1), -1);
  EXPECT_GE(clock_ticks() - start, 1u);
}

TEST_F(Keyboard, WaitKeyReturnsTheCharacterOfAPipedKey) {
  open_pipe_input input;
  input.type("k");
  EXPECT_EQ(wait_key(1), 'k');
  EXPECT_EQ(wait_key(0), -1);
}

TEST_F(Keyboard, ScriptedKeysAreNeverDiscardedByTheWaits) {
  keyboard_use_script("abc");
  EXPECT_EQ(wait_key(1), 'a');
  EXPECT_EQ(wait_any_key(), 'b');
  EXPECT_EQ(wait_key(5), 'c');
  EXPECT_EQ(wait_key(5), 13);

  // The same through a standard input that is not a terminal, with all the
  // keys already waiting when the first wait starts.
  open_pipe_input input;
  input.type("xyz");
  input.end_input();
  EXPECT_EQ(wait_any_key(), 'x');
  EXPECT_EQ(wait_key(1), 'y');
  EXPECT_EQ(wait_any_key(), 'z');
  EXPECT_EQ(wait_key(1), 13);
}

// A decision wait takes scripted keys as every wait does, and ESC once they
// have run out: a run without a keyboard never takes the risky step.
TEST_F(KeyHandlers, DecisionWaitGetsEscAtTheEndOfScriptedInput) {
  ASSERT_EQ(set_key_handler(key_esc, count_call, word(0x31, 'n')), 0);
  keyboard_use_script("a\x1b");
  EXPECT_EQ(wait_decision_key("go on?"), 'a');
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(wait_decision_key("go on?"), 'n');
  EXPECT_EQ(handler_calls, 1);
  EXPECT_EQ(wait_decision_key("go on?"), 'n');
  EXPECT_EQ(handler_calls, 2);
  // Every other wait still gets Enter there.
  EXPECT_EQ(wait_any_key(), 13);
  EXPECT_EQ(read_key(), key_enter);

  open_pipe_input input;
  input.type("b");
  input.end_input();
  EXPECT_EQ(wait_decision_key("go on?"), 'b');
  EXPECT_EQ(wait_decision_key("go on?"), 'n');
  EXPECT_EQ(handler_calls, 3);
  EXPECT_EQ(wait_key(1), 13);
  // The prompt is the caller's to show: nothing is written without a
  // terminal to answer on.
  EXPECT_EQ(shown_, "");
}

TEST_F(Keyboard, PollKeyNeverWaits) {
  open_pipe_input input;
  EXPECT_EQ(poll_key(), -1);
  input.type("p");
  EXPECT_EQ(poll_key(), 'p');
  EXPECT_EQ(poll_key(), -1);
}

TEST_F(KeyHandlers, PollKeyLetsEscReachItsHandler) {
  ASSERT_EQ(set_key_handler(key_esc, count_call, word(0x31, 'n')), 0);
  keyboard_use_script("\x1b");
  EXPECT_EQ(poll_key(), 'n');
  EXPECT_EQ(handler_calls, 1);
}

// --- abort signals -----------------------------------------------------------------

TEST_F(KeyHandlers, AbortSignalIsDeliveredAsEsc) {
  keyboard_take_abort_signals();
  open_pipe_input input;
  ASSERT_EQ(set_key_handler(key_esc, count_call, word(0x31, 'n')), 0);
  EXPECT_FALSE(abort_requested());
  EXPECT_EQ(key_waiting(), 0);
  raise(SIGINT);
  EXPECT_TRUE(abort_requested());
  EXPECT_EQ(key_waiting(), 1);
  // The page prompt sees ESC but leaves the abort for the run to take.
  EXPECT_EQ(read_raw_key(), key_esc);
  EXPECT_TRUE(abort_requested());
  EXPECT_EQ(handler_calls, 0);
  EXPECT_EQ(read_key(), word(0x31, 'n'));
  EXPECT_EQ(handler_calls, 1);
  EXPECT_FALSE(abort_requested());
  EXPECT_EQ(key_waiting(), 0);
  // Taken: a second signal is a first one again.
  raise(SIGTERM);
  EXPECT_EQ(wait_key(1), 'n');
  EXPECT_EQ(handler_calls, 2);
  // A hang-up of the terminal asks for the same abort.
  raise(SIGHUP);
  EXPECT_TRUE(abort_requested());
  EXPECT_EQ(read_key(), word(0x31, 'n'));
  EXPECT_EQ(handler_calls, 3);
}

// How a process that takes abort signals ends up after a row of them, all
// arriving before the abort is taken: alive with the abort asked for (exit
// 0), or ended by a signal.
struct abort_row_case {
  const char* what;
  std::vector<int> signals;
  int ended_by;  // 0: still running, the abort pending
};

TEST(AbortSignals, OnlyTheSameCtrlCOrTermAgainEndsTheProgramBeforeItsAbort) {
  const abort_row_case cases[] = {
      // A terminal that hangs up is reported by the kernel and by the shell:
      // the run must still end at its next record with its trailers.
      {"a hang-up reported twice", {SIGHUP, SIGHUP}, 0},
      // A shell that hangs up hangs up its stopped jobs and terminates them.
      {"a hang-up, then the shell's SIGTERM", {SIGHUP, SIGTERM}, 0},
      {"Ctrl-C, then SIGTERM", {SIGINT, SIGTERM}, 0},
      // The user insists: the program ends at once.
      {"Ctrl-C twice", {SIGINT, SIGINT}, SIGINT},
      {"SIGTERM twice", {SIGTERM, SIGTERM}, SIGTERM},
      {"a hang-up, then Ctrl-C twice", {SIGHUP, SIGINT, SIGINT}, SIGINT},
  };
  for (const abort_row_case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      keyboard_take_abort_signals();
      for (int signal_number : c.signals) raise(signal_number);
      _exit(abort_requested() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.ended_by == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ended_by) << status;
    }
  }
}

TEST_F(Keyboard, AbortEndsABlockedRead) {
  keyboard_take_abort_signals();
  open_pipe_input input;
  // The signal goes to this thread: the sender blocks it for itself.
  std::thread sender([] {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGINT);
  });
  EXPECT_EQ(read_key(), key_esc);
  sender.join();
  EXPECT_FALSE(abort_requested());
}

// --- terminal input ------------------------------------------------------------------

struct decoded_case {
  std::string bytes;
  std::vector<uint16_t> keys;
};

TEST(TerminalDecoding, SequencesAndCharacters) {
  const decoded_case cases[] = {
      {"\x1b[A", {key_up}},
      {"\x1b[B", {key_down}},
      {"\x1b[C", {key_right}},
      {"\x1b[D", {key_left}},
      {"\x1bOA", {key_up}},
      {"\x1b[1;5D", {key_left}},
      {"\x1b[H", {key_home}},
      {"\x1b[F", {key_end}},
      {"\x1b[1~", {key_home}},
      {"\x1b[4~", {key_end}},
      {"\x1b[5~", {key_page_up}},
      {"\x1b[6~", {key_page_down}},
      {"\x1b[2~", {key_insert}},
      {"\x1b[3~", {key_delete}},
      {"\x1bOP", {0x3B00}},
      {"\x1bOQ", {0x3C00}},
      {"\x1bOR", {0x3D00}},
      {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}},
      {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}},
      {"\x1b[18~", {0x4100}},
      {"\x1b[19~", {0x4200}},
      {"\x1b[20~", {0x4300}},
      {"\x1b[21~", {0x4400}},
      {"\x1b[23~", {0x8500}},
      {"\x1b[24~", {0x8600}},
      {"\x1b[[A", {0x3B00}},
      {"\x1b[[E", {0x3F00}},
      {"\x7f", {key_backspace}},
      {"\x08", {key_backspace}},
      {"\r", {key_enter}},
      {"\n", {key_enter}},
      {"\t", {0x0F09}},
      {"aZ", {word(0x1E, 'a'), word(0x2C, 'Z')}},
      {"\xc3\xbc", {0x0081}},      // ü
      {"\xe2\x95\x94", {0x00C9}},  // ╔
      // Unknown sequences and characters outside the code page vanish whole.
      {"\x1b[99~", {}},
      {"\x1b[?1;2c", {}},
      {"x\x1b[200~y", {word(0x2D, 'x'), word(0x15, 'y')}},
      {"\xe2\x82\xac", {}},  // €
      {"\x1bOx", {}},
      {"\x1bx", {}},  // Alt-x
      {"\x1b\x1b[A", {key_esc, key_up}},
      // A sequence broken off by a control character gives up that part.
      {"\x1b[1\r", {key_enter}},
      {"\xc3"
       "a",
       {word(0x1E, 'a')}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> keys;
    EXPECT_EQ(decode_terminal_keys(c.bytes, false, keys), c.bytes.size())
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
  }
}

struct tail_case {
  std::string bytes;
  size_t used_while_busy;
  std::vector<uint16_t> keys_while_busy;
  std::vector<uint16_t> keys_when_quiet;
};

TEST(TerminalDecoding, IncompleteTailWaitsUntilTheInputIsQuiet) {
  const tail_case cases[] = {
      {"\x1b", 0, {}, {key_esc}},
      {"a\x1b", 1, {word(0x1E, 'a')}, {word(0x1E, 'a'), key_esc}},
      {"\x1b[", 0, {}, {}},
      {"\x1b[1;5", 0, {}, {}},
      {"\x1bO", 0, {}, {}},
      {"\x1b[[", 0, {}, {}},
      {"b\xc3", 1, {word(0x30, 'b')}, {word(0x30, 'b')}},
  };
  for (const auto& c : cases) {
    std::vector<uint16_t> busy;
    EXPECT_EQ(decode_terminal_keys(c.bytes, false, busy), c.used_while_busy)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(busy, c.keys_while_busy) << testing::PrintToString(c.bytes);
    std::vector<uint16_t> quiet;
    EXPECT_EQ(decode_terminal_keys(c.bytes, true, quiet), c.bytes.size())
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(quiet, c.keys_when_quiet) << testing::PrintToString(c.bytes);
  }
}

// A pseudo-terminal as standard input: the keys typed on its other side go
// through raw mode and the decoder.
class PseudoTerminal : public Keyboard {
 protected:
  void SetUp() override {
    Keyboard::SetUp();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // Raw mode is set once per process, on the first terminal seen; every
    // later pseudo-terminal of this test gets it here.
    termios mode;
    ASSERT_EQ(tcgetattr(slave_, &mode), 0);
    cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    replacement_ = std::make_unique<stdin_replacement>(slave_);
    // The first look at the keyboard puts the terminal into raw mode.
    EXPECT_EQ(key_waiting(), 0);
  }
  void TearDown() override {
    replacement_.reset();
    close(master_);
    close(slave_);
    Keyboard::TearDown();
  }
  // Types bytes and waits until the terminal side holds them all; false
  // when they never arrive (the test must then not wait for a key).
  bool type(const std::string& bytes) {
    int before = 0;
    ioctl(STDIN_FILENO, FIONREAD, &before);
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int available = 0;
    while (ioctl(STDIN_FILENO, FIONREAD, &available) == 0 &&
           available < before + static_cast<int>(bytes.size()) &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return available >= before + static_cast<int>(bytes.size());
  }
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<stdin_replacement> replacement_;
};

TEST_F(PseudoTerminal, KeysAreDecoded) {
  ASSERT_TRUE(type("\x1b[Aq\x7f\r\x1bOP"));
  EXPECT_EQ(read_key(), key_up);
  EXPECT_EQ(read_key(), word(0x10, 'q'));
  EXPECT_EQ(read_key(), key_backspace);
  EXPECT_EQ(read_key(), key_enter);
  EXPECT_EQ(read_key(), key_f1);
}

TEST_F(PseudoTerminal, LoneEscIsTheEscKey) {
  ASSERT_TRUE(type("\x1b"));
  EXPECT_EQ(read_key(), key_esc);
  ASSERT_TRUE(type("\x1b[6~"));
  EXPECT_EQ(read_key(), key_page_down);
}

int idle_calls = 0;
void count_idle() {
  ++idle_calls;
}

TEST_F(PseudoTerminal, TheIdleHookRunsOnceBeforeTheKeyboardBlocksAndNotWhenAKeyIsThere) {
  keyboard_set_idle_hook(count_idle);
  idle_calls = 0;
  EXPECT_EQ(wait_key(1), -1);
  EXPECT_EQ(idle_calls, 1);
  ASSERT_TRUE(type("q"));
  EXPECT_EQ(read_key(), word(0x10, 'q'));
  EXPECT_EQ(idle_calls, 1);
  keyboard_set_idle_hook(nullptr);
  EXPECT_EQ(wait_key(1), -1);
  EXPECT_EQ(idle_calls, 1);
}

TEST_F(PseudoTerminal, WaitKeyDiscardsTypedAheadKeys) {
  ASSERT_TRUE(type("abc"));
  EXPECT_EQ(wait_key(1), -1);
  EXPECT_EQ(key_waiting(), 0);
}

TEST_F(PseudoTerminal, WaitAnyKeyDiscardsTypedAheadKeysButNotAnAbort) {
  keyboard_take_abort_signals();
  ASSERT_TRUE(type("xyz"));
  raise(SIGINT);
  EXPECT_EQ(wait_any_key(), 27);
  EXPECT_EQ(key_waiting(), 0);
}

// Standard output on a pipe for one test (a log of a run on a terminal).
class stdout_redirected {
 public:
  stdout_redirected() : saved_(dup(STDOUT_FILENO)) {
    EXPECT_EQ(pipe(fds_), 0);
    dup2(fds_[1], STDOUT_FILENO);
  }
  ~stdout_redirected() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fds_[0]);
    close(fds_[1]);
  }
  stdout_redirected(const stdout_redirected&) = delete;
  stdout_redirected& operator=(const stdout_redirected&) = delete;

 private:
  int saved_;
  int fds_[2] = {-1, -1};
};

int typing_side = -1;
void type_y() {
  EXPECT_EQ(write(typing_side, "y", 1), 1);
}

// Output to a file while the keys come from a terminal: a pause nobody sees
// does not wait, an abort still reaches it, and a decision still waits for
// its key.
TEST_F(PseudoTerminal, APauseWithOutputElsewhereDoesNotWaitButADecisionDoes) {
  keyboard_take_abort_signals();
  stdout_redirected log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_any_key(), 13);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  raise(SIGINT);
  EXPECT_EQ(wait_any_key(), 27);
  EXPECT_FALSE(abort_requested());

  // Typed once the decision waits (a key typed before it is thrown away):
  // the idle hook runs just before the keyboard blocks.
  ASSERT_TRUE(type("x"));
  typing_side = master_;
  keyboard_set_idle_hook(type_y);
  // No prompt: a test run from a shell must not write to its terminal.
  EXPECT_EQ(wait_decision_key(""), 'y');
  keyboard_set_idle_hook(nullptr);
}

// Reads what the program side wrote to the terminal until it holds the
// text; false after a generous deadline.
bool terminal_shows(int master, const std::string& text) {
  std::string seen;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (seen.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// A process without a controlling terminal (started by setsid) whose keys
// come from a terminal opened for reading only, output to a file: the
// decision's prompt still reaches the terminal the answer is typed on.
TEST_F(PseudoTerminal, ADecisionAsksOnTheKeyboardsTerminalWithoutAControllingOne) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    const int keys = open(ttyname(slave_), O_RDONLY | O_NOCTTY);
    const int log = open("/dev/null", O_WRONLY);
    if (keys < 0 || log < 0 || dup2(keys, STDIN_FILENO) < 0 || dup2(log, STDOUT_FILENO) < 0)
      _exit(1);
    keyboard_use_stdin();
    _exit(wait_decision_key("Go on? "));
  }
  const bool asked = terminal_shows(master_, "Go on? ");
  if (asked) {
    EXPECT_EQ(write(master_, "y", 1), 1);
  } else {
    kill(child, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(asked);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'y');
}

TEST_F(PseudoTerminal, PollKeyKeepsTypedAheadKeys) {
  ASSERT_TRUE(type("ab"));
  EXPECT_EQ(poll_key(), 'a');
  EXPECT_EQ(poll_key(), 'b');
  EXPECT_EQ(poll_key(), -1);
}

// A walk polls per item, far more often than the terminal is looked at:
// polls between looks answer from what was already read, and a key typed
// during such a run of polls is still delivered, whole and once.
TEST_F(PseudoTerminal, KeyTypedDuringRapidPollsIsDelivered) {
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(poll_key(), -1);
  ASSERT_TRUE(type("xy"));
  int key = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (key == -1 && std::chrono::steady_clock::now() < give_up) key = poll_key();
  EXPECT_EQ(key, 'x');
  // Read together with x: there at the very next poll, look or no look.
  EXPECT_EQ(poll_key(), 'y');
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(poll_key(), -1);
}

TEST_F(PseudoTerminal, AbortIsSeenAtTheNextPollBetweenLooks) {
  keyboard_take_abort_signals();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(key_waiting(), 0);
  raise(SIGINT);
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(poll_key(), 27);
  EXPECT_FALSE(abort_requested());
}

// A lone ESC waits for the quiet that tells it from a sequence (40 ms of
// clock.h's clock, here the test clock); the polls keep looking at it while
// it settles and then deliver it.
TEST_F(PseudoTerminal, LoneEscTypedDuringRapidPollsIsDelivered) {
  constexpr int64_t ms = 1'000'000;
  struct clock_guard {
    clock_guard() { set_test_clock(monotonic_ns()); }  // on from where the clock stands
    ~clock_guard() { release_test_clock(); }
  } clock;
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(poll_key(), -1);
  ASSERT_TRUE(type("\x1b"));
  advance_test_clock(ms);  // a look is due: the ESC is read
  EXPECT_EQ(poll_key(), -1);
  for (int waited = 1; waited < 40; ++waited) {
    advance_test_clock(ms);
    EXPECT_EQ(poll_key(), -1) << waited << " ms";
  }
  advance_test_clock(ms);
  EXPECT_EQ(poll_key(), 27);
  EXPECT_EQ(poll_key(), -1);
}

}  // namespace
