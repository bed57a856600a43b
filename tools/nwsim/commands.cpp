// The command table and the dispatcher's look-up (help_text.cpp writes
// `nwsim help` from the table).
#include "commands.h"

#include <array>
#include <vector>

#include "admin.h"
#include "handlers.h"
#include "text.h"

namespace {

// The array size must equal the number of entries: one too many does not compile, and one too few
// leaves a blank entry with an empty name and a null handler. The order is the order of the help
// and of the names in error lines. A name may stand twice, as "object add" does for its two
// synopses; find_command then returns the first, so both entries must have the same handler.
constexpr std::array<command_entry, 32> commands = {{
    {"init", "[--tree NAME] [--context CTX] [--force]",
     "a new, empty network: client loaded, unicode tables present, name context CTX "
     "(default [Root]); --force replaces an existing file",
     network_use::creates, run_init},
    {"client", "loaded|unloaded", "whether the workstation's NetWare client is loaded",
     network_use::changes, run_client},
    {"client unicode", "present|missing", "whether the workstation's unicode tables are there",
     network_use::changes, run_client_unicode},
    {"client context", "CTX", "the workstation's NDS name context ([Root] or a name from the root)",
     network_use::changes, run_client_context},
    {"server add", "NAME [--bindery]", "an NDS server of the tree, or a 3.1x bindery server",
     network_use::changes, run_server_add},
    {"attach", "NAME",
     "attach the workstation to a server (the first attachment becomes the primary connection "
     "when there is none)",
     network_use::changes, run_attach},
    {"detach", "NAME", "detach the workstation from a server", network_use::changes, run_detach},
    {"primary", "NAME|none", "make the connection to NAME the primary one, or leave none",
     network_use::changes, run_primary},
    {"servers", "", "list the servers, their kind and connection (layout below)",
     network_use::reads, run_servers},
    {"volume add", "SERVER VOL [--long]",
     "a volume with its root directory; --long loads the LONG name space", network_use::changes,
     run_volume_add},
    {"volumes", "SERVER", "list the server's volumes and their name spaces", network_use::reads,
     run_volumes},
    {"object add", "NAME [--class CLASS]",
     "an NDS object by its full name (class by its leftmost type when not given: CN User, "
     "OU Organizational Unit, O Organization)",
     network_use::changes, run_object_add},
    {"object add", "--server SERVER NAME --type user|group|0xNNNN",
     "an object of a bindery server's bindery", network_use::changes, run_object_add},
    {"object id", "SERVER NAME 0xHHHHHHHH", "pin the ID that NAME has on SERVER",
     network_use::changes, run_object_id},
    {"objects", "[CONTEXT] [--server SERVER]",
     "list the tree's objects with their classes (those below CONTEXT when given), or with "
     "--server the objects that have an ID on SERVER, with their IDs (layout below)",
     network_use::reads, run_objects},
    {"mkdir", "SERVER PATH [-p] [--attr LIST] [--owner NAME] [--irm RIGHTS]",
     "a directory; -p makes missing parents too", network_use::changes, run_mkdir},
    {"mkfile", "SERVER PATH [--attr LIST] [--owner NAME] [--irm RIGHTS] [--size N]",
     "a file in an existing directory; --size gives its size in bytes (0 to 4294967295, "
     "default 0)",
     network_use::changes, run_mkfile},
    {"grant", "SERVER PATH NAME RIGHTS",
     "make NAME a trustee with RIGHTS, or replace its rights; --id 0xHHHHHHHH in place of "
     "NAME grants to an ID that names no object",
     network_use::changes, run_grant},
    {"revoke", "SERVER PATH NAME", "remove the trustee NAME", network_use::changes, run_revoke},
    {"owner", "SERVER PATH NAME",
     "set the owner; --id 0xHHHHHHHH in place of NAME sets it by ID (0x00000000: no owner)",
     network_use::changes, run_owner},
    {"irm", "SERVER PATH RIGHTS", "set the inherited rights mask", network_use::changes, run_irm},
    {"busy", "SERVER PATH on|off",
     "mark the entry in use (changing its entry information then fails with 0x898E) or free",
     network_use::changes, run_busy},
    {"fault add", "SERVER|client OPERATION [--path GLOB] [--id 0xHHHHHHHH] --code CODE [--times N]",
     "make OPERATION fail with CODE on calls to SERVER, or with client on every call (the "
     "workstation's own operations client-init, locale, NWInitUnicodeTables, "
     "NWDSCreateContext, NWDSGetContext, NWDSSetContext and NWDSCanonicalizeName take client "
     "only), only for paths matching GLOB or about one object ID when given, N times or always",
     network_use::changes, run_fault_add},
    {"fault clear", "[SERVER|client]",
     "remove every fault, or only those of one server or of the client", network_use::changes,
     run_fault_clear},
    {"fault list", "[SERVER|client]",
     "list the faults (or those of one server or of the client) in the order they were added, "
     "one line each: the words of the fault add that makes it, --times giving the calls left",
     network_use::reads, run_fault_list},
    {"show", "SERVER [PATH]", "list the server's volumes, or the tree at PATH (layout below)",
     network_use::reads, run_show},
    {"export", "SERVER [PATH]",
     "list the tree at PATH (without PATH every volume) by names, one line per fact, sorted, "
     "relative to PATH (grammar below)",
     network_use::reads, run_export},
    {"diff", "SERVER[:PATH] SERVER[:PATH]",
     "compare two exports: print the lines only in the first as \"- LINE\" and those only in "
     "the second as \"+ LINE\"; exit 0 when they agree, 1 when they differ, 2 on an error",
     network_use::compares, run_diff},
    {"generate", "SERVER VOL [--dirs N] [--files N] [--depth D] [--trustees R] [--seed S]",
     "add a large deterministic tree to the volume's root for benchmarks (below)",
     network_use::changes, run_generate},
    {"demo", "[--force]",
     "build the demo network in the network file (below); --force replaces an existing file",
     network_use::own, run_demo},
    {"script", "FILE|-", "run the commands of FILE (- for standard input) as one change (below)",
     network_use::own, run_script},
    {"help", "[COMMAND]",
     "this text, or the usage, values and details of one command (help object: every object "
     "command); nwsim --help and nwsim -h are the same, and nwsim COMMAND --help is help COMMAND",
     network_use::none, run_help},
}};

// Words of an entry's name: "server add" has two.
size_t name_words(std::string_view name) {
  // A name holds one word more than it has spaces, so its words must be parted by single spaces
  // with none at either end.
  size_t count = 1;
  for (const char c : name) count += c == ' ' ? 1 : 0;
  return count;
}

// True when the words begin with the whole name; words after it are the command's arguments and
// are not looked at. The comparison is exact, case included. For "server add" the first turn
// compares "server" (0 to 6), the second "add" (7 to 10), and start becomes 11, past the size of
// 10, which ends the loop.
bool name_matches(std::string_view name, const std::vector<std::string>& words) {
  size_t index = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find(' ', start);
    if (end == std::string_view::npos) end = name.size();
    // The bounds check comes first: "server" alone has no second word to compare with "add".
    if (index >= words.size() || words[index] != name.substr(start, end - start)) return false;
    ++index;
    start = end + 1;
  }
  return true;
}

// The distinct command names, in table order.
std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const command_entry& entry : commands) {
    bool seen = false;
    // Entries that share a name are folded into one here, so an error line offers "object add"
    // once. The 32 entries give 31 names.
    for (const std::string_view name : names) seen = seen || name == entry.name;
    if (!seen) names.push_back(entry.name);
  }
  return names;
}

// For a name without a space find gives npos, and substr then takes the whole name: "show" stays
// "show", "fault add" gives "fault".
std::string_view first_word(std::string_view name) {
  return name.substr(0, name.find(' '));
}

}  // namespace

// The span looks into a constant of static storage, so it and pointers to its entries stay valid
// for the whole run.
std::span<const command_entry> command_table() {
  return commands;
}

// Tries every entry and keeps the longest match, so "client" and "client unicode" can stand in
// either order. The words client unicode present first match "client" with consumed 1, then
// "client unicode" with consumed 2, which leaves "present" as the argument; client loaded stays at
// 1. Without a match, or without words, consumed is 0 and the result null. The entry belongs to
// the table and must not be freed.
const command_entry* find_command(const std::vector<std::string>& words, size_t& consumed) {
  const command_entry* best = nullptr;
  consumed = 0;
  for (const command_entry& entry : commands) {
    const size_t length = name_words(entry.name);
    // The strict comparison keeps the first of two entries with the same name.
    if (length > consumed && name_matches(entry.name, words)) {
      best = &entry;
      consumed = length;
    }
  }
  return best;
}

std::string command_usage(const command_entry& entry) {
  std::string usage = "usage: nwsim " + std::string(entry.name);
  // An entry without arguments, such as "servers", gets no trailing space.
  if (!entry.synopsis.empty()) usage += " " + std::string(entry.synopsis);
  return usage;
}

// The text starts with a space so that a caller can append it directly to its message. An empty
// list would give " (one of: )", so callers pass at least one word.
std::string one_of(std::span<const std::string_view> words) {
  std::string text = " (one of: ";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ", ";
    text += words[i];
  }
  return text + ")";
}

// Meant for words that find_command did not match. The words fault bogus collect the three fault
// commands and quote both words; bogus x collects none, quotes only "bogus" and lists every name.
// Without words the quoted name is empty and every name is listed.
std::string unknown_command_error(const std::vector<std::string>& words) {
  const std::vector<std::string_view> names = command_names();
  std::vector<std::string_view> meant;
  std::string typed;
  if (!words.empty()) {
    typed = words[0];
    for (const std::string_view name : names) {
      // Only names of two words are collected: a one-word name equal to the first word would have
      // been matched by find_command already.
      if (name.find(' ') != std::string_view::npos && first_word(name) == words[0]) {
        meant.push_back(name);
      }
    }
    // "fault bogus": the word after the first is the one that is wrong.
    if (!meant.empty() && words.size() > 1) typed += " " + words[1];
  }
  return "unknown command \"" + typed + "\"" + one_of(meant.empty() ? names : meant);
}

// The first step of a handler: on false it returns result as it stands, on true result is
// untouched and parsed is ready. The limits count only the words after the command's name, since
// call.arguments leaves the name out.
bool parse_call(const command_call& call, std::span<const option_spec> options,
                size_t min_positional, size_t max_positional, parsed_arguments& parsed,
                command_result& result) {
  std::string error;
  if (parse_arguments(call.arguments, options, min_positional, max_positional, parsed, error)) {
    return true;
  }
  result = call_usage_error(call, error);
  return false;
}

// Puts the command's name before the error and its usage after it, with exit code 2. Handlers also
// call it for mistakes that parse_arguments cannot see, such as the empty PATH that run_export
// refuses.
command_result call_usage_error(const command_call& call, const std::string& error) {
  return usage_error(std::string(call.command.name) + ": " + error + " (" +
                     command_usage(call.command) + ")");
}

// Lets a volume be typed with or without its colon: "SYS:" and "SYS" both give "SYS". Only one
// colon at the very end is dropped, and ":" alone gives an empty name.
std::string volume_name_of(std::string_view word) {
  std::string name = to_upper_ascii(word);
  // back() must not be called on an empty string, hence the first test.
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

// Turns a refused operation into exit code 1, not 2: the words were understood, but the command
// could not be carried out. The error is not marked as UTF-8, so report converts it from code page
// 437.
command_result from_admin(const admin_result& answer) {
  return answer.ok() ? succeeded() : failed(answer.error);
}
