#include "command_line.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "client.h"
#include "console.h"
#include "keyboard.h"
#include "options.h"
#include "text.h"
#include "trustee_file.h"

namespace {

constexpr const char* option_string = "aAbBdDfFiIlLhHrRZ?oOtn:N:p:P:v:V:s:S:x:X:U:T:";
constexpr const char* zap_prompt_template = "'Enter ZAP mode password: ' !UP! XXXXXXXXXX";
constexpr const char* zap_code_variable = "QVSAVE_ZAP_CODE";

// -s, -v and -p: upper case, stripped, then tested. A blank result, or one
// longer than the field, is refused with the option's "Missing name" line.
// A path loses the backslashes it ends with (a lone one, the root, stays):
// the walk adds its own, and SYS:PUBLIC\\ would find no entry at all.
bool take_name_argument(const char* argument, char letter, std::size_t limit, std::string& field) {
  std::string value = to_upper_ascii(argument);
  trim_left(value);
  trim_right(value);
  if (letter == 'p') {
    replace_all(value, "/", "\\");
    while (value.size() > 1 && value.back() == '\\') value.pop_back();
  }
  if (is_blank(value) || value.size() > limit) {
    plain_printf("Missing name for -%c parameter.\n", letter);
    return false;
  }
  field = std::move(value);
  return true;
}

// The access code that unlocks ZAP mode: exactly four decimal digits from the
// setting, else none (and then no typed code can match).
bool zap_code_setting(std::string& code) {
  const char* value = std::getenv(zap_code_variable);
  if (value == nullptr) return false;
  std::string_view text(value);
  if (text.size() != 4) return false;
  for (char c : text)
    if (!is_digit(c)) return false;
  code.assign(text);
  return true;
}

// Compares every byte whatever the first difference, so the time taken does
// not tell how much of a typed code was right.
bool same_code(std::string_view typed, std::string_view code) {
  if (typed.size() != code.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < typed.size(); ++i)
    difference |= static_cast<unsigned char>(typed[i] ^ code[i]);
  return difference == 0;
}

// -Z: false when the typed code was refused (the message is printed).
bool activate_zap(collector_run& run) {
  if (run.options.search_mode) return true;
  plain_write("*** WARNING ***   ");
  plain_write("Activating CLEAR ALL TRUSTEE option!\n");
  put_dos_char(7);
  std::string typed;
  input_field(typed, zap_prompt_template);
  std::string code;
  const bool have_code = zap_code_setting(code);
  const bool accepted = have_code && same_code(typed, code);
  // Neither text may outlive the check.
  typed.assign(typed.size(), '\0');
  code.assign(code.size(), '\0');
  if (!accepted) {
    plain_write("\n\nInvalid password! Operation aborted.\n");
    return false;
  }
  plain_write("Password accepted!\n");
  put_dos_char(7);
  run.options.report_on = true;
  run.options.zap_mode = true;
  return true;
}

// One option letter of the command line, its argument (in the code page)
// in text. Counts a refused option in errors; false when the run ends now
// (-Z with a refused code).
bool take_option(collector_run& run, int16_t letter, const std::string& text, int& errors) {
  run_options& o = run.options;
  data_set_entry& set = run.data_sets[0];
  switch (letter) {
    case 'a':
    case 'A':
      o.append_report = true;
      break;
    case 'b':
    case 'B':
      o.bindery_mode = true;
      break;
    case 'd':
    case 'D':
      o.debug_flag = true;
      break;
    case 'f':
    case 'F':
      o.batch_on = true;
      break;
    case 'i':
    case 'I':
      o.save_irm = true;
      break;
    case 'l':
    case 'L':
      o.long_names = true;
      break;
    case 'o':
    case 'O':
      o.save_ownership = true;
      break;
    case 'r':
    case 'R':
      o.report_on = true;
      break;
    case 's':
    case 'S':
      if (!take_name_argument(text.c_str(), 's', server_name_limit, o.server_name)) ++errors;
      break;
    case 'v':
    case 'V':
      if (!take_name_argument(text.c_str(), 'v', volume_limit, set.volume)) ++errors;
      break;
    case 'p':
      if (!take_name_argument(text.c_str(), 'p', set_path_limit, set.path)) ++errors;
      break;
    case 'n': {
      std::string_view name(text);
      if (is_blank(name) || name.size() > search_name_limit) {
        plain_write("Missing name for -n parameter.\n");
        ++errors;
      } else {
        o.SearchName.assign(name);
        o.search_mode = true;
      }
      break;
    }
    case 't':
      o.no_trustee_scan = true;
      break;
    case 'x':
    case 'X':
      if (equals_ignore_case(option_argument, "F")) {
        o.scan_files = false;
      } else if (equals_ignore_case(option_argument, "D")) {
        o.scan_dirs = false;
      } else {
        plain_write("Unknown option [F/D] for -X parameter.\n");
        ++errors;
      }
      break;
    case 'Z':
      if (!activate_zap(run)) return false;
      break;
    default:
      // -h, -H, -?, the argument-taking -N, -P, -T, -U, and every unknown
      // letter: the usage text follows.
      ++errors;
      break;
  }
  return true;
}

// The start path is the volume (with the colon the run appends when it is
// missing) followed by the path; it has a field of its own, and the walk
// must be able to enter it: its search path (the start directory and
// "*.*") has to fit the client's path limit. False (the message printed)
// when it does not.
bool start_path_fits(const data_set_entry& set) {
  const std::size_t colon = set.volume.find(':') == std::string::npos ? 1 : 0;
  const std::size_t start_path = set.volume.size() + colon + set.path.size();
  const std::size_t search_path = start_path + (set.path == "\\" ? 0 : 1) + 3;
  if (start_path > start_path_limit || search_path > nw_path_limit) {
    plain_write("Missing name for -p parameter.\n");
    return false;
  }
  return true;
}

}  // namespace

command_line_result scan_command_line(collector_run& run, int argc, char* argv[]) {
  command_line_result result;
  option_errors = 0;
  option_index = 0;
  int16_t letter;
  while ((letter = scan_option(argc, argv, option_string)) != -1) {
    // Server, volume, path and object names arrive as UTF-8 and are held in
    // the workstation's code page; one that has no such form ends the run.
    std::string text;
    if ((std::strchr("sSvVpn", letter) != nullptr &&
         !option_text_to_cp437(option_argument, static_cast<char>(letter | 0x20), text)) ||
        !take_option(run, letter, text, result.errors)) {
      result.exit_now = true;
      result.exit_code = 1;
      return result;
    }
  }
  if (!start_path_fits(run.data_sets[0])) ++result.errors;
  return result;
}

bool show_banner(collector_run& run, int errors) {
  screen_control(1);
  clear_screen();
  std::string title = "\n";
  title += collector_program_name;
  title += ' ';
  title += collector_version_text;
  title += '\n';
  show(run, title, colour::banner);
  show(run, "(Get Filesystem Trustee Information in NDS mode)\n", colour::banner);
  show(run, "\n", colour::banner);
  if (run.options.server_name == no_server_marker) {
    show(run, "Must specify a server name [-s].\n", colour::error);
    ++errors;
  }
  if (errors == 0) return false;
  static constexpr const char* usage[] = {
      "Usage:  QVSAVE -dh? -v volname -p dirpath ",
      "-s server [-n objectname] ...\n\n",
      "      -i = save IRM info\n",
      "      -b = use bindery mode                     -n  = objectname to report on\n",
      "      -r = generate report file                 -a  = append to report file\n",
      "      -o = save file onwership                  -t  = do NOT scan trustees\n",
      "      -p = directory path (default is PUBLIC)   -xF = exclude file scan\n",
      "      -s = server name (REQUIRED)               -xD = exclude directory scan\n",
      "      -v = volume name (default is SYS:)        -l  = enable long name support\n",
      " -h / -? = this message (please see doc for more details)\n\n",
      "Examples:\n",
      "          QVSAVE -s Server1\n",
      "will get the trsutee info of SYS:PUBLIC ",
      "on Server1 \n",
      "and save TO file <TRUSTEE>\n\n",
      "          QVSAVE -s Server2 -p TEST -v DATA\n",
      "will get the trustee info of DATA:TEST ",
      "on Server2 \n",
      "and save TO file <TRUSTEE>",
  };
  for (const char* line : usage) show(run, line, colour::usage);
  screen_control(2);
  return true;
}
