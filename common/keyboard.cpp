// The keyboard: the key-handler list and the waits built on the key
// source (key_source.h), which draw the screen before they block and let
// the idle hook run.
#include "keyboard.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "clock.h"
#include "codepage.h"
#include "console.h"
#include "key_source.h"
#include "terminal.h"

namespace {

// Called before the keyboard blocks (keyboard_set_idle_hook).
void (*idle_hook)() = nullptr;

// About 54.9 ms a tick; rounded up so a wait never ends before its tick.
constexpr int milliseconds_per_tick = 55;

// The registered key handlers, newest first.
struct handler_entry {
  uint16_t key;
  key_handler handler;
  uint16_t replacement;
  handler_entry* next;
};
handler_entry* handlers = nullptr;

// The next key from the keyboard, waiting for one. A pending abort comes
// first as ESC; with take_abort_request it is marked taken. Once the keys
// have run out every read gives end_key. The screen is drawn before the wait and
// drawn whole again when a suspend or a window change asks for it.
uint16_t next_key(bool take_abort_request, uint16_t end_key = key_enter) {
  bool flushed = false;
  for (;;) {
    if (abort_pending()) {
      if (take_abort_request) take_abort();
      return key_esc;
    }
    uint16_t key;
    if (take_key_now(key, end_key)) return key;
    // A wait for a key needs the terminal: handed back after a suspend and
    // still in the background, the program stops until it is brought to
    // the foreground, as a read of its terminal would stop it.
    if (keys_from_terminal()) terminal_take_back_in_foreground(true);
    if (!flushed || console_redraw_wanted()) {
      console_flush();
      if (idle_hook && !flushed) idle_hook();
      flushed = true;
    }
    wait_for_input(settle_timeout_ms(), console_redraw_wanted);
  }
}

// keys_ready after the draw that is due: the collector polls once per
// item, so output left undrawn by the renderer's pacing reaches the screen
// here, even when nothing more is printed.
int drawn_keys_ready(bool throttled) {
  console_draw_if_due();
  return keys_ready(throttled);
}

handler_entry* find_entry(uint16_t key, handler_entry** previous = nullptr) {
  handler_entry* before = nullptr;
  for (handler_entry* e = handlers; e != nullptr; before = e, e = e->next) {
    if (e->key == key) {
      if (previous) *previous = before;
      return e;
    }
  }
  return nullptr;
}

}  // namespace

uint16_t read_raw_key() {
  return next_key(false);
}

int key_waiting() {
  return drawn_keys_ready(true);
}

namespace {

// Runs the handler registered for the key, if any (cursor saved and restored
// around it). Returns what the caller gets: the key itself without a
// handler, else the entry's replacement, 0 when the key is swallowed.
uint16_t run_key_handler(uint16_t key) {
  handler_entry* entry = find_entry(key);
  if (entry == nullptr) return key;
  // The handler may remove its own entry; keep what is needed after it.
  const uint16_t replacement = entry->replacement;
  const key_handler handler = entry->handler;
  const int row = console_cursor_row();
  const int column = console_cursor_column();
  handler();
  console_set_cursor(row, column);
  return replacement;
}

// read_key with the key the end of the input gives.
uint16_t read_key_ending_with(uint16_t end_key) {
  for (;;) {
    const uint16_t key = run_key_handler(next_key(true, end_key));
    if (key != 0) return key;
  }
}

// The keys come from a terminal while standard output goes to a file or a
// pipe: the user at the keyboard does not see what the program shows. A
// pause then does not wait, and a decision asks on the terminal.
bool output_away_from_keyboard() {
  return keys_from_terminal() && !stdout_is_terminal();
}

}  // namespace

uint16_t read_key() {
  return read_key_ending_with(key_enter);
}

int set_key_handler(uint16_t key, key_handler handler, uint16_t replacement) {
  handler_entry* previous = nullptr;
  handler_entry* entry = find_entry(key, &previous);
  if (handler == nullptr) {
    if (entry == nullptr) return 2;
    (previous ? previous->next : handlers) = entry->next;
    delete entry;
    return 0;
  }
  if (entry != nullptr) {
    entry->handler = handler;
    return 0;
  }
  entry = new (std::nothrow) handler_entry{key, handler, replacement, handlers};
  if (entry == nullptr) return 1;
  handlers = entry;
  return 0;
}

int wait_key(int16_t ticks) {
  const uint32_t start = clock_ticks();
  discard_typed_ahead();
  bool flushed = false;
  for (;;) {
    // Woken by input: look at once, whatever the polls' pacing.
    if (drawn_keys_ready(false)) return read_key() & 0xFF;
    const auto passed = static_cast<int64_t>(clock_ticks() - start);
    if (passed >= ticks) return -1;
    if (!flushed || console_redraw_wanted()) {
      console_flush();
      if (idle_hook && !flushed) idle_hook();
      flushed = true;
    }
    int timeout = static_cast<int>((ticks - passed) * milliseconds_per_tick);
    const int settle = settle_timeout_ms();
    if (settle >= 0 && settle < timeout) timeout = settle;
    wait_for_input(timeout, console_redraw_wanted);
  }
}

int poll_key() {
  if (!key_waiting()) return -1;
  return read_key() & 0xFF;
}

int wait_any_key() {
  discard_typed_ahead();
  // A pending abort is still taken here, as at every key wait.
  if (output_away_from_keyboard() && !abort_pending()) return key_enter & 0xFF;
  return read_key() & 0xFF;
}

int wait_decision_key(std::string_view prompt) {
  discard_typed_ahead();
  // Standard output goes elsewhere while the keys come from a terminal: the
  // user answers there, so the question is asked there too.
  const bool prompt_on_terminal = !prompt.empty() && output_away_from_keyboard();
  if (prompt_on_terminal) {
    console_flush();
    terminal_write_controlling(cp437_to_terminal_text(prompt));
  }
  uint16_t key = next_key(true, key_esc);
  if (prompt_on_terminal) terminal_write_controlling("\n");
  for (;;) {
    key = run_key_handler(key);
    if (key != 0) return key & 0xFF;
    key = next_key(true, key_esc);
  }
}

void keyboard_set_idle_hook(void (*hook)()) {
  idle_hook = hook;
}
