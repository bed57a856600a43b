// Zovivez: turns a password into the scrambled hexadecimal UserPassword text
// of the server modules' "[g|p]Qvel.CFG" files, and with -r shows such a text
// as the password again. It needs no network and writes no file.
#include <cstdint>
#include <string>
#include <string_view>

#include "colour.h"
#include "console.h"
#include "keyboard.h"
#include "options.h"
#include "pager.h"
#include "scramble.h"
#include "terminal.h"
#include "text.h"

namespace {

// The password buffer of the prompt: 255 characters and a terminator.
constexpr std::size_t password_buffer_size = 256;

// Flags of input_line: clear the buffer first, echo the mask character.
constexpr uint16_t input_clear = 1;
constexpr uint16_t input_echo_mask = 4;

// The state of one run.
struct zovivez_run {
  bool debug_flag = false;
  bool password_given = false;
  bool unscramble = false;
  int error_count = 0;
  std::string password;  // with -r: the hexadecimal text
  int16_t paging_line_count = 0;
  int16_t paging_enabled = 0;
  bool text_refused = false;  // the -p text has no code page 437 form
};

// Reads the switches "dDrRp:P:" into the run state. The scanner prints its
// own messages; a missing argument after -p ends the scan with the switches
// seen so far. The -p text arrives as UTF-8 and is taken in the code page
// typed keys are; one that has no such form is refused with its line and
// ends the scan.
void scan_switches(int argc, char* argv[], zovivez_run& run) {
  option_errors = 1;
  option_index = 0;
  int16_t letter = 0;
  while ((letter = scan_option(argc, argv, "dDrRp:P:")) != -1) {
    switch (letter) {
      case 'd':
      case 'D':
        run.debug_flag = true;
        break;
      case 'p':
      case 'P': {
        std::string text;
        if (!option_text_to_cp437(option_argument, 'p', text)) {
          run.text_refused = true;
          return;
        }
        // A blank text counts as no text: the prompt asks for it.
        if (!is_blank(text)) {
          run.password = std::move(text);
          run.password_given = true;
        }
        break;
      }
      case 'r':
      case 'R':
        run.unscramble = true;
        break;
      default:
        ++run.error_count;
        break;
    }
  }
}

void show(zovivez_run& run, std::string_view text, int colour) {
  page_print(text, colour, &run.paging_line_count, &run.paging_enabled);
}

// Ends the screen; returns the exit code for main to return.
int finish(int exit_code) {
  screen_control(2);
  return exit_code;
}

int show_zovivezed(zovivez_run& run) {
  std::string hex;
  switch (zovivez_password(run.password, hex)) {
    case scramble_status::done:
      break;
    case scramble_status::unreadable:
      show(run,
           "\nUserPassword cannot be zovivezed: its run of inner blanks would not be read "
           "back in place.\n",
           colour::error);
      return 1;
    case scramble_status::exclamation:
      show(run, "\nUserPassword cannot be zovivezed: a '!' would be read back as a blank.\n",
           colour::error);
      return 1;
    case scramble_status::control_character:
      show(run,
           "\nUserPassword cannot be zovivezed: a tab or other control character would be read "
           "back as a blank.\n",
           colour::error);
      return 1;
    case scramble_status::too_long:
    case scramble_status::not_hex:
      show(run,
           "\nUserPassword too long: at most " + std::to_string(longest_password) +
               " characters can be zovivezed.\n",
           colour::error);
      return 1;
  }
  show(run, "\nZovivezed UserPassword is: [" + hex + "]\n\n", colour::success);
  show(run, "Please use the above zovivezed UserPassword\n", colour::warning);
  show(run, "in the [g|p]Qvel.CFG file for the UserPassword keyword.\n", colour::warning);
  return 0;
}

int show_decrypted(zovivez_run& run) {
  std::string password;
  switch (recover_password(run.password, password)) {
    case scramble_status::done:
      show(run, "\nDecrypted UserPassword is: [" + password + "]\n\n", colour::success);
      return 0;
    case scramble_status::not_hex:
      show(run,
           "\nNot a zovivezed UserPassword: use the hexadecimal digits shown between "
           "[ and ].\n",
           colour::error);
      return 1;
    case scramble_status::too_long:
    case scramble_status::unreadable:
    case scramble_status::exclamation:
    case scramble_status::control_character:
      break;
  }
  show(run,
       "\nZovivezed UserPassword too long: it decodes to more than " +
           std::to_string(scramble_text_limit) + " characters.\n",
       colour::error);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  terminal_install_signal_handlers();
  zovivez_run run;
  scan_switches(argc, argv, run);
  if (run.text_refused) return 1;

  console_set_debug(run.debug_flag);
  screen_control(1);
  clear_screen();
  show(run, "\nVuduzuz3 ", colour::banner);
  show(run, "Version 3.00\n", colour::banner);
  show(run, "(Zovivezs UserPassword for Quorvel NLMs)\n", colour::banner);

  if (run.error_count != 0) {
    show(run, "\n", colour::usage);
    show(run, "Usage: Zovivez -p pin\n", colour::usage);
    return finish(1);
  }

  if (!run.password_given) {
    // The echo keeps the attribute the banner left (light red on blue).
    if (input_line(run.password, password_buffer_size, input_clear | input_echo_mask,
                   "UserPassword: ", '*') == 1)
      return finish(0);
  }

  trim_left(trim_right(run.password));
  if (is_blank(run.password)) return finish(0);

  return finish(run.unscramble ? show_decrypted(run) : show_zovivezed(run));
}
