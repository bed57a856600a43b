#include "command_line.h"

#include "colour.h"
#include "console.h"
#include "migration_map.h"
#include "options.h"
#include "pager.h"
#include "text.h"

namespace {

// Letters followed by ':' take an argument. -T, -U, -p, -P and -N belong to
// the collector: their arguments are taken and the usage is shown.
constexpr const char* option_letters = "3aAbBdDhHiIoO?rRts:S:m:M:U:p:P:T:N:";

// -s: upper case, trimmed; blank or over-long names are refused alike, so a
// name is never cut into another server's name.
bool take_server_name(const char* argument, run_options& options) {
  std::string name = to_upper_ascii(argument ? argument : "");
  trim_left(name);
  trim_right(name);
  if (is_blank(name) || name.size() > server_name_limit) {
    plain_printf("Missing name for -s parameter\n");
    return false;
  }
  options.server_name = name;
  return true;
}

void show(restore_run& run, const char* text, int colour) {
  page_print(text, colour, &run.options.paging_line_count, &run.options.paging_enabled);
}

}  // namespace

int scan_command_line(int argc, char* argv[], run_options& options) {
  int usage_reasons = 0;
  option_errors = 0;
  option_index = 0;
  for (;;) {
    option_letter = 0;
    const int16_t letter = scan_option(argc, argv, option_letters);
    if (letter == -1) {
      // -m without its file name ends the scan: the restore must not go on
      // without the map it was asked to use.
      if (option_letter == 'm' || option_letter == 'M') {
        plain_printf("Missing name for -m parameter\n");
        ++usage_reasons;
      }
      break;
    }
    switch (letter) {
      case 's':
      case 'S': {
        // The name arrives as UTF-8 and is held in the workstation's code
        // page; one that has no such form ends the run.
        std::string name;
        if (!option_text_to_cp437(option_argument, 's', name)) return command_line_refused;
        if (!take_server_name(name.c_str(), options)) ++usage_reasons;
        break;
      }
      case 'm':
      case 'M':
        if (!take_map_file_name(option_argument, options.map_file_name)) ++usage_reasons;
        break;
      case 'b':
      case 'B':
        options.bindery_mode = true;
        break;
      case '3':
        options.back_to_3x = true;
        break;
      case 'r':
      case 'R':
        options.report_on = true;
        break;
      case 'a':
      case 'A':
        options.append_report = true;
        break;
      case 't':
        options.no_trustee = true;
        break;
      case 'i':
      case 'I':
        options.process_irm = true;
        break;
      case 'o':
      case 'O':
        options.process_owner = true;
        break;
      case 'd':
      case 'D':
        options.debug_flag = true;
        break;
      default:  // -h, -H, -?, the collector's options and unknown letters
        ++usage_reasons;
        break;
    }
  }
  return usage_reasons;
}

void show_banner(restore_run& run) {
  const std::string title = std::string("\n") + program_name + " " + program_version + "\n";
  show(run, title.c_str(), colour::error);
  show(run, "(Restore Filesystem Trustee Information in NDS mode)\n", colour::error);
}

void show_missing_server(restore_run& run) {
  show(run, "Must specify a server name [-s].\n", colour::error);
}

void show_usage(restore_run& run) {
  const std::string data_file_line =
      std::string(" Data file used is: ") + run.options.trustee_file_name + "\n\n";
  const char* const lines[] = {
      "Usage:  QVLOAD -h? -s server [-b] [-i] [-o] ...\n",
      "      -b = migrate info from 3.1x (bindery mode)\n",
      "      -3 = put info *back* to a 3.1x server\n",
      "          use with -b if target server is 3.1x\n",
      "      -r = generate a report file\n",
      "      -a = append to report file, if exists\n",
      "      -s = server name (REQUIRED)\n",
      "      -t = do NOT process trustee data\n",
      "      -i = Process IRM info\n",
      "      -o = Process file onwership info\n",
      "      -m = map file: old names and paths to new ones\n",
      " -h or -? = this message (please see doc for more details)\n",
      data_file_line.c_str(),
      "Example:\n",
      "          QVLOAD -s Server1 -o \n\n",
      "Restores the trustee info FROM file TRUSTEE.DAT and\n",
      " file ownership info from OWNER.IRM to Server1.\n",
  };
  for (const char* line : lines) show(run, line, colour::success);
}
