// nwsim's commands: one table of name, argument synopsis, help text and
// handler, from which the dispatcher finds a command, `nwsim help` lists
// them, and a script runs its lines.
//
// Exit codes: 0 success; 1 a command that could not be carried out (a
// missing, foreign or corrupt network file, an unknown server, path or
// object, a refused change); 2 a command that was not understood (unknown
// command or option, missing or extra words, a malformed value, a character
// outside code page 437).
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

// What a command returns: the exit code and, when it is not 0, the one-line
// error without the "nwsim: " prefix. The error is code page 437 text (it
// quotes names and paths of the network) unless error_is_utf8 says
// otherwise; the caller converts it when it prints it.
struct command_result {
  int exit_code = exit_success;
  std::string error;
  // The error is UTF-8 already: it names a file (file names are the
  // system's bytes) or a character outside the code page.
  bool error_is_utf8 = false;
  // The command's output already says why (diff's differing lines): no
  // error line is printed for it on the command line.
  bool quiet = false;
  // A caution about a command that was carried out (UTF-8, one line, no
  // "nwsim: " prefix): the command line prints it on standard error after
  // the command's output, whatever the exit code.
  std::string warning{};
};
inline command_result succeeded() {
  return {};
}
inline command_result usage_error(std::string error) {
  return {exit_usage, std::move(error)};
}
inline command_result failed(std::string error) {
  return {exit_failure, std::move(error)};
}
// The same two, for an error that is UTF-8 already (see error_is_utf8).
inline command_result usage_error_utf8(std::string error) {
  command_result result = usage_error(std::move(error));
  result.error_is_utf8 = true;
  return result;
}
inline command_result failed_utf8(std::string error) {
  command_result result = failed(std::move(error));
  result.error_is_utf8 = true;
  return result;
}

struct network_context;  // network.h
struct command_entry;

// One call of a handler: the network it works on, its table entry, and the
// words after the command's name, already in code page 437.
struct command_call {
  network_context& network;
  const command_entry& command;
  const std::vector<std::string>& arguments;
  std::FILE* out;  // where the command's own output (UTF-8) goes
};

using command_handler = command_result (*)(command_call& call);

// How a command uses the network file.
enum class network_use {
  none,      // help: no network at all
  creates,   // init: makes a new network
  changes,   // runs inside a transaction on an existing network
  reads,     // show: an existing network, nothing changed
  compares,  // diff: as reads, but 1 means "different", so every failure exits 2
  own,       // script, demo: open and commit the network themselves
};

struct command_entry {
  std::string_view name;      // one or two words: "show", "server add"
  std::string_view synopsis;  // the arguments after the name
  std::string_view help;      // one line for `nwsim help`
  network_use use;
  command_handler handler;
};

// Every command, in the order help lists them.
std::span<const command_entry> command_table();

// The entry whose name is the longest run of leading words; consumed gets
// the number of words of its name. Null when no entry matches.
const command_entry* find_command(const std::vector<std::string>& words, size_t& consumed);

// The "usage: nwsim NAME SYNOPSIS" text of an entry.
std::string command_usage(const command_entry& entry);

// The error for words that name no command: they and the commands they
// could have meant ("unknown command "fault bogus" (one of: fault add,
// fault clear, fault list)"), every command when the first word begins none.
std::string unknown_command_error(const std::vector<std::string>& words);

// " (one of: A, B, C)": how an error names the words that would be valid.
std::string one_of(std::span<const std::string_view> words);

// The full text of `nwsim help`.
std::string help_text();

// The text of `nwsim help WORDS`: the usage and help of each command whose
// name is WORDS, or whose first word is WORDS when it is one word ("help
// object" gives object add and object id), the values its synopsis names,
// and the paragraphs of help about it. False when no command fits.
bool command_help_text(const std::vector<std::string>& words, std::string& text);
