#include "command_line.h"

#include "colour.h"
#include "console.h"
#include "migration_map.h"
#include "options.h"
#include "pager.h"
#include "text.h"

namespace {

// Letters followed by ':' take an argument. The letters QVLOAD knows mean
// what they mean there; -v and -x are QVCHECK's own.
constexpr const char* option_letters = "3aAbBdDhHiIoO?rRts:S:m:M:vVxX";

// -s: upper case, trimmed; blank or over-long names are refused alike, so a
// name is never cut into another server's name.
bool take_server_name(const std::string& argument, check_options& options) {
  std::string name = to_upper_ascii(argument);
  trim_left(name);
  trim_right(name);
  if (is_blank(name) || name.size() > server_name_limit) {
    plain_printf("Missing name for -s parameter\n");
    return false;
  }
  options.server_name = name;
  return true;
}

void show(check_run& run, const char* text, int colour) {
  page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled);
}

// The letters that only switch a setting on. False for any other letter.
bool take_switch(int16_t letter, check_options& options) {
  switch (letter) {
    case 'b':
    case 'B':
      options.bindery_mode = true;
      return true;
    case '3':
      options.back_to_3x = true;
      return true;
    case 'r':
    case 'R':
      options.report_on = true;
      return true;
    case 'a':
    case 'A':
      options.append_report = true;
      return true;
    case 't':
      options.no_trustee = true;
      return true;
    case 'i':
    case 'I':
      options.process_irm = true;
      return true;
    case 'o':
    case 'O':
      options.process_owner = true;
      return true;
    case 'd':
    case 'D':
      options.debug_flag = true;
      return true;
    case 'v':
    case 'V':
      options.verbose = true;
      return true;
    case 'x':
    case 'X':
      options.extras = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

command_line_result scan_command_line(int argc, char* argv[], check_options& options) {
  bool refused = false;
  bool usage = false;
  // The scanner names a letter it does not know, and one whose argument is
  // missing, on standard error.
  option_errors = 1;
  option_index = 0;
  for (;;) {
    option_letter = 0;
    const int16_t letter = scan_option(argc, argv, option_letters);
    if (letter == -1) {
      // A letter whose argument is missing ends the scan (-s and -m take
      // one); so does an element that is not an option, which the check
      // would otherwise pass over.
      if (option_letter == 's' || option_letter == 'S' || option_letter == 'm' ||
          option_letter == 'M') {
        refused = true;
      } else if (option_index > 0 && option_index < argc && argv[option_index] != nullptr) {
        plain_printf("Unexpected argument [%s].\n", argv[option_index]);
        refused = true;
      }
      break;
    }
    if (take_switch(letter, options)) continue;
    switch (letter) {
      case 's':
      case 'S': {
        // The name arrives as UTF-8 and is held in the workstation's code
        // page; one that has no such form is refused.
        std::string name;
        if (!option_text_to_cp437(option_argument, 's', name) || !take_server_name(name, options))
          refused = true;
        break;
      }
      case 'm':
      case 'M':
        if (!take_map_file_name(option_argument, options.map_file_name)) refused = true;
        break;
      case 'h':
      case 'H':
        usage = true;
        break;
      default:  // '?': the usage letter, or a letter the scanner named as illegal
        if (option_letter == '?')
          usage = true;
        else
          refused = true;
        break;
    }
  }
  if (!refused && usage) return command_line_result::usage;
  if (!refused && options.server_name == "**") {
    plain_printf("Must specify a server name [-s].\n");
    refused = true;
  }
  if (!refused && options.no_trustee && !options.process_owner && !options.process_irm) {
    plain_printf("Nothing to check: -t without -o or -i.\n");
    refused = true;
  }
  if (!refused) return command_line_result::go_on;
  plain_printf("Usage: QVCHECK -s server [options]; QVCHECK -? lists them.\n");
  return command_line_result::refused;
}

void show_banner(check_run& run) {
  const std::string title = std::string("\n") + program_name + " " + program_version + "\n";
  show(run, title.c_str(), colour::error);
  show(run, "(Compare a save with the live server: nothing on it is changed)\n", colour::error);
}

void show_usage(check_run& run) {
  const char* const lines[] = {
      "Usage:  QVCHECK -h? -s server [-b] [-3] [-t] [-o] [-i] [-r] [-a] [-d] [-v] [-x]\n",
      "                [-m file]\n",
      "      -s = server name (REQUIRED)\n",
      "      -b = the save is of a 3.1x server (bindery mode)\n",
      "      -3 = the target is a 3.1x server (names looked up in its bindery)\n",
      "      -t = do NOT check trustee data (TRUSTEE.DAT)\n",
      "      -i = check IRM info (OWNER.IRM)\n",
      "      -o = check file onwership info (OWNER.IRM)\n",
      "      -m = map file: old names and paths to new ones, as QVLOAD -m\n",
      "      -r = generate a report file (QVCHECK.RPT)\n",
      "      -a = append to report file, if exists\n",
      "      -d = plain output and debug lines\n",
      "      -v = also list what matches, what is skipped and what names resolve to\n",
      "      -x = also list trustees of saved entries that the save does not hold\n",
      " -h or -? = this message\n",
      "Compares TRUSTEE.DAT and OWNER.IRM in the current folder with the server\n",
      "as QVLOAD would restore them. Nothing on the server is changed.\n",
      "\n",
      "One line per finding (K is D, F, or ? for a damaged record of no kind;\n",
      "a \" inside quotes is doubled):\n",
      " missing K \"PATH\" \"NAME\" [RIGHTS]               the target lacks it\n",
      " differs K \"PATH\" \"NAME\" [RIGHTS] target [RIGHTS]  other rights there\n",
      " differs K \"PATH\" \"NAME\" [RIGHTS] target unreadable CODE\n",
      " differs K \"PATH\" \"OWNER\" target unreadable CODE  (OWNER.IRM)\n",
      " owner   K \"PATH\" \"NAME\" target \"NAME\"          another owner there\n",
      " irm     K \"PATH\" [RIGHTS] target [RIGHTS]      another mask there\n",
      " no-path K \"PATH\" \"NAME\" [CODE]                 the entry is not there\n",
      " create  K \"PATH\" \"NAME\"                        the restore creates it\n",
      " no-name K \"PATH\" \"NAME\" CODE                   the name is not there\n",
      " refused K \"PATH\" \"NAME\" REASON                 the restore refuses it\n",
      " extra   K \"PATH\" \"NAME\" [RIGHTS]       (-x) a trustee the save lacks\n",
      " same    K \"PATH\" \"NAME\" [RIGHTS]       (-v) also \"NAME\" owner, [RIGHTS] irm\n",
      " skipped K \"PATH\" \"NAME\" REASON         (-v) a restore never applies it\n",
      " name    \"NAME\" -> \"NAME\"               (-v) or -> (none)\n",
      " name    \"OLD\" mapped \"NEW\" -> \"NAME\"    (-v) a name the map changed\n",
      "Findings show a path and name the map changed in their new form.\n",
      "Then the count of each word, with -m the records each rule changed and\n",
      "the rules that changed none, the names the target lacks and the verdict.\n",
      "\n",
      "Exit codes: 0 the target holds the save (skipped records and, without -x,\n",
      "  extra trustees do not count), 1 anything differs, 2 it could not check.\n",
      "\n",
      "Example:\n",
      "          QVCHECK -s Server2 -o -i \n\n",
  };
  for (const char* line : lines) show(run, line, colour::success);
}
