// A test-only program that drives the console the way the suite's programs
// do, for the terminal tests:
//
//   console_probe LINES [key | sleep | abort]
//   console_probe clear
//
// It starts the screen, shows the banner "Console probe" in colour 12, then
// "line 1" .. "line LINES" in colour 15 with page_print (so page prompts
// come), rewrites a progress line "progress N" many times with
// console_printf, and shows "done" in colour 10. With "key" it then shows
// "press a key", reads one key and shows "key XX" (its character byte in
// hex); with "sleep" it shows "waiting" and sleeps until a signal ends it;
// with "abort" it takes Ctrl-C and SIGTERM as abort requests, shows "waiting
// for abort", then "abort requested" once one comes, and sleeps on without
// taking it. It ends the screen and exits with 0.
//
// "clear" starts no screen: it writes "before" as plain output, clears the
// screen and writes "after clear", as the converter does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "keyboard.h"
#include "pager.h"
#include "terminal.h"

namespace {

constexpr int progress_updates = 200000;

int16_t paging_line_count = 0;
int16_t paging_enabled = 1;

void show(const char* text, int colour) {
  page_print(text, colour, &paging_line_count, &paging_enabled);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: console_probe LINES [key | sleep | abort] | clear\n");
    return 2;
  }
  if (std::strcmp(argv[1], "clear") == 0) {
    plain_write("before\n");
    clear_screen();
    plain_write("after clear\n");
    return 0;
  }
  int lines = std::atoi(argv[1]);
  const char* mode = argc > 2 ? argv[2] : "";

  screen_control(1);
  clear_screen();
  show("Console probe\n", 12);
  char text[64];
  for (int line = 1; line <= lines; ++line) {
    std::snprintf(text, sizeof text, "line %d\n", line);
    show(text, 15);
  }
  for (int update = 0; update < progress_updates; ++update) {
    std::snprintf(text, sizeof text, "%d", update);
    console_printf("%a*\rprogress %s", 0x1B, text);
  }
  console_printf("\n");
  show("done\n", 10);

  if (std::strcmp(mode, "key") == 0) {
    show("press a key\n", 14);
    uint16_t key = read_raw_key();
    std::snprintf(text, sizeof text, "key %02X\n", key & 0xFF);
    show(text, 14);
  } else if (std::strcmp(mode, "sleep") == 0) {
    terminal_install_signal_handlers();
    show("waiting\n", 14);
    console_flush();
    for (;;) pause();
  } else if (std::strcmp(mode, "abort") == 0) {
    keyboard_take_abort_signals();
    show("waiting for abort\n", 14);
    console_flush();
    while (!abort_requested()) usleep(10000);
    show("abort requested\n", 14);
    console_flush();
    for (;;) pause();
  }
  screen_control(2);
  return 0;
}
