// The command line of nwsim.
#include "cli.h"

#include "codepage.h"
#include "commands.h"
#include "network.h"
#include "words.h"

namespace {

int report(std::FILE* err, const command_result& result) {
  if (result.exit_code != exit_success && !result.quiet) {
    // An error is one line, and sends the terminal no sequence, even when it
    // quotes a word that held a line end or an escape: such characters of an
    // argument show as \xHH.
    const std::string text =
        escape_controls(result.error_is_utf8 ? result.error : cp437_text(result.error));
    const std::string line = "nwsim: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
  }
  return result.exit_code;
}

// Reads "--network FILE" or "--network=FILE" before the command.
bool read_network_option(const std::vector<std::string>& words, size_t& index,
                         network_context& network, command_result& result) {
  bool given = false;
  while (index < words.size() && words[index].starts_with("--")) {
    const std::string& word = words[index];
    std::string value;
    if (word == "--help") break;  // the command help
    if (word == "--network") {
      if (index + 1 == words.size()) {
        result = usage_error_utf8("--network needs a file name");
        return false;
      }
      value = words[index + 1];
      index += 2;
    } else if (word.starts_with("--network=")) {
      value = word.substr(10);
      index += 1;
    } else {
      static constexpr std::string_view options[] = {"--network FILE", "--help", "-h"};
      result = usage_error_utf8("unknown option " + word + one_of(options));
      return false;
    }
    if (given) {
      result = usage_error_utf8("--network given twice");
      return false;
    }
    if (value.empty()) {
      result = usage_error_utf8("--network needs a file name");
      return false;
    }
    given = true;
    network.path = value;
  }
  return true;
}

}  // namespace

int run_command_line(const std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  network_context network;
  size_t index = 0;
  command_result result;
  if (!read_network_option(words, index, network, result)) return report(err, result);
  std::vector<std::string> command_words(words.begin() + static_cast<long>(index), words.end());
  if (command_words.empty()) {
    return report(err, usage_error_utf8("no command given (nwsim help lists the commands)"));
  }
  // nwsim --help and -h are nwsim help; nwsim COMMAND --help (or -h) is
  // nwsim help COMMAND.
  const auto is_help = [](const std::string& word) { return word == "--help" || word == "-h"; };
  if (is_help(command_words[0])) command_words[0] = "help";
  if (command_words.size() > 1 && command_words.size() <= 3 && is_help(command_words.back())) {
    std::vector<std::string> named(command_words.begin(), command_words.end() - 1);
    std::string text;
    if (command_help_text(named, text)) {
      named.insert(named.begin(), "help");
      command_words = std::move(named);
    }
  }
  size_t consumed = 0;
  const command_entry* entry = find_command(command_words, consumed);
  if (entry == nullptr) {
    return report(err, usage_error_utf8(unknown_command_error(command_words)));
  }
  std::vector<std::string> arguments(command_words.begin() + static_cast<long>(consumed),
                                     command_words.end());
  // A script's file name is a name of this system, not of the network.
  std::string error;
  if (entry->use != network_use::own && !words_to_cp437(arguments, error)) {
    return report(err, usage_error_utf8(error));
  }
  result = run_command(*entry, network, arguments, out);
  // A listing cut short (a full disk, a closed pipe) must not pass for a
  // whole one. A change the command made stays made; the line says only
  // that its output is incomplete.
  const bool flushed = std::fflush(out) == 0;
  // A warning follows the output it is about.
  if (!result.warning.empty()) {
    const std::string line = "nwsim: warning: " + result.warning + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
  }
  if ((!flushed || std::ferror(out) != 0) && result.exit_code != exit_usage) {
    result = failed_utf8("cannot write the output");
    // diff keeps 1 for "different": every error of it is 2.
    if (entry->use == network_use::compares) result.exit_code = exit_usage;
  }
  return report(err, result);
}
