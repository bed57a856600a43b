// script: a file of commands applied as one change, or not at all.
#include <functional>

#include "handlers.h"
#include "script_input.h"
#include "words.h"

namespace {

// What a source of script lines gives: a line, or why there is none.
enum class line_read { line, skipped, too_long, end, failed };
using line_source = std::function<line_read(std::string& line)>;

// A line that holds nothing to run: blank, or a comment.
bool is_skipped(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

// The script's network: made by a first line of init, else the existing one;
// then one transaction for every line. A failing init is its line's error
// (failed_line set to number); a network that cannot be opened is the
// script's.
command_result open_for_script(network_context& network, const command_entry& first,
                               const std::vector<std::string>& arguments, size_t number,
                               std::FILE* out, size_t& failed_line) {
  if (first.use == network_use::creates) {
    const command_call call{network, first, arguments, out};
    init_options options;
    command_result result;
    failed_line = number;
    if (!parse_init_call(call, options, result)) return result;
    std::string error;
    network.store = admin_create(network.path, options, error);
    if (!network.store) return failed_utf8(error);
    failed_line = 0;
  } else {
    const command_result opened = open_existing(network);
    if (opened.exit_code != exit_success) return opened;
  }
  const admin_result begun = admin_begin(*network.store);
  if (!begun.ok()) {
    network.store.reset();
    return failed(begun.error);
  }
  return succeeded();
}

// Undoes the script: the transaction, and a network it was making.
void abandon(network_context& network) {
  if (!network.store) return;
  admin_rollback(*network.store);
  network.store.reset();
}

// Runs the lines of source; see run_script_text. A source that fails to
// read undoes the script with its error (read_error, UTF-8).
command_result run_script_lines(network_context& network, const line_source& source, std::FILE* out,
                                size_t& failed_line,
                                const std::function<std::string()>& read_error) {
  failed_line = 0;
  std::string error;
  command_result result;
  bool first = true;
  size_t number = 0;
  std::string text;
  // A failing line undoes the script and names itself.
  const auto line_failed = [&](command_result line_result) {
    abandon(network);
    failed_line = number;
    return line_result;
  };
  for (;;) {
    const line_read got = source(text);
    if (got == line_read::end) break;
    if (got == line_read::failed) {
      abandon(network);
      return failed_utf8(read_error());
    }
    ++number;
    if (got == line_read::too_long) {
      return line_failed(
          usage_error("longer than " + std::to_string(script_line_limit) + " bytes"));
    }
    if (got == line_read::skipped || is_skipped(text)) continue;

    std::vector<std::string> words;
    if (!split_words(text, words, error)) return line_failed(usage_error_utf8(error));
    size_t consumed = 0;
    const command_entry* entry = find_command(words, consumed);
    if (entry == nullptr) {
      return line_failed(usage_error_utf8(unknown_command_error(words)));
    }
    std::vector<std::string> arguments(words.begin() + static_cast<long>(consumed), words.end());
    if (!words_to_cp437(arguments, error)) return line_failed(usage_error_utf8(error));
    if (entry->use == network_use::own) {
      return line_failed(usage_error(entry->handler == run_script
                                         ? std::string("a script cannot run another script")
                                         : std::string(entry->name) + " cannot run in a script"));
    }
    if (!first && entry->use == network_use::creates) {
      return line_failed(usage_error("init can only be the first command of a script"));
    }
    if (first) {
      first = false;
      result = open_for_script(network, *entry, arguments, number, out, failed_line);
      if (result.exit_code != exit_success) return result;
      if (entry->use == network_use::creates) continue;
    }
    command_call line_call{network, *entry, arguments, out};
    result = entry->handler(line_call);
    if (result.exit_code != exit_success) return line_failed(result);
  }

  // A script without commands still checks that the network is there.
  if (first) {
    result = open_existing(network);
    if (result.exit_code != exit_success) return result;
  } else {
    const admin_result committed = admin_commit(*network.store);
    if (!committed.ok()) {
      abandon(network);
      return failed(committed.error);
    }
  }
  return close_network(network);
}

}  // namespace

command_result run_script_text(network_context& network, std::string_view text, std::FILE* out,
                               size_t& failed_line) {
  size_t start = 0;
  const line_source lines = [&](std::string& line) {
    if (start >= text.size()) return line_read::end;
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line_read::line;
  };
  return run_script_lines(network, lines, out, failed_line, [] { return std::string(); });
}

command_result run_script(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 1, 1, parsed, result)) return result;
  script_input input;
  std::string error;
  if (!input.open(parsed.positional[0], error)) return failed_utf8(error);
  const line_source lines = [&](std::string& line) {
    switch (input.next(line)) {
      case script_input::status::line:
        return line_read::line;
      case script_input::status::skipped:
        return line_read::skipped;
      case script_input::status::too_long:
        return line_read::too_long;
      case script_input::status::end:
        return line_read::end;
      case script_input::status::failed:
        break;
    }
    return line_read::failed;
  };
  size_t failed_line = 0;
  result =
      run_script_lines(call.network, lines, call.out, failed_line, [&] { return input.error(); });
  if (failed_line != 0) {
    result.error = "line " + std::to_string(failed_line) + ": " + result.error;
    result.quiet = false;
  }
  return result;
}
