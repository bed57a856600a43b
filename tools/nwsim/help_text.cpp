// The texts of `nwsim help` and `nwsim help WORDS`, written from the
// command table (commands.cpp) and the paragraphs below.
#include <initializer_list>
#include <string>
#include <vector>

#include "commands.h"
#include "faults.h"
#include "handlers.h"

namespace {

// The text as lines of at most 78 columns, each starting with indent.
std::string wrapped(std::string_view text, std::string_view indent) {
  // Fills greedily: words join line until the next one would pass column 78, then the line moves
  // to out. Width is counted in bytes. An empty text still gives one line, holding just the
  // indent.
  std::string out;
  std::string line(indent);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    // The last word has no blank after it, so it ends where the text ends; the step to end + 1
    // then passes text.size() and stops the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // The first test keeps an overlong word from leaving an indent-only line before it; such a
    // word stands on a line of its own and runs past column 78. After a line of 70 bytes, a word
    // of 7 still fits (70 + 1 + 7 = 78) and one of 8 starts a new line.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > 78) {
      out += line + "\n";
      line = indent;
    }
    // A blank goes between words but not after the indent. Two blanks in a row in the text give an
    // empty word here, so the extra blank survives within a line.
    if (line.size() > indent.size()) line += ' ';
    line += word;
    start = end + 1;
  }
  // The line being filled has not reached out yet when the loop ends.
  return out + line + "\n";
}

// Ends in the Commands heading with no blank line, because help_text appends the entries straight
// after it.
constexpr std::string_view help_head =
    "Usage: nwsim [--network FILE] COMMAND ...\n"
    "\n"
    "nwsim builds, changes and shows the emulated NetWare network that QVSAVE and\n"
    "QVLOAD run against. The network is one file: FILE when --network is given,\n"
    "else the file NWSIM_NETWORK names, else $HOME/.nwsim/network.db.\n"
    "\n"
    "Commands:\n";

// A value of the synopses, with its lines of help: keys are the words of
// the synopses that it explains.
struct value_help {
  // An initializer_list does not own its elements. The array behind it lives as long as the object
  // initialized with the braces, here a row of the static table; a list copied out of a
  // shorter-lived object would dangle.
  std::initializer_list<std::string_view> keys;
  // Laid out by hand with its own indent, line breaks and final newline: it is appended as it is
  // and does not pass through wrapped.
  std::string_view text;
};

// Keys are compared with whole synopsis words, case included, so a new placeholder in a synopsis
// needs a key here before command help can explain it. The row order is the order of the Values
// section in both kinds of help.
const value_help values[] = {
    {{"PATH"},
     "  PATH      VOLUME:DIR\\...\\NAME by long (or DOS) names, / accepted for \\;\n"
     "            VOLUME: alone is the volume's root\n"},
    {{"VOL"}, "  VOL       a volume name, with or without its colon (SYS, SYS:)\n"},
    {{"NAME"},
     "  NAME      on an NDS server an NDS name, typed (CN=Admin.OU=IT.O=Acme) or\n"
     "            typeless (Admin.IT.Acme), always read from the root; on a bindery\n"
     "            server a bindery name. [Supervisor] and [Public] (SUPERVISOR on a\n"
     "            bindery server) are the two objects every server has\n"},
    {{"CTX", "CONTEXT"},
     "  CTX, CONTEXT  a name context: [Root], or a container's name from the root,\n"
     "            typed (OU=IT.O=Acme) or typeless (IT.Acme)\n"},
    {{"RIGHTS"}, "  RIGHTS    letters of S R W C E M F A (RWF, srwcemfa), or - for none\n"},
    {{"LIST"},
     "  LIST      attribute letters H S R A (hidden, system, read-only, archive),\n"
     "            together (HS) or with commas (H,S)\n"},
    {{"CODE"}, "  CODE      a completion code, hexadecimal (0x899C) or signed decimal (-601)\n"},
    {{"GLOB"},
     "  GLOB      a path pattern by DOS names, VOLUME:DIR\\NAME without a backslash\n"
     "            after the colon; * (also across backslashes) and ?, case ignored\n"},
    {{"N"}, "  N         a whole number of 1 or more\n"},
    {{"0xHHHHHHHH"},
     "  0xHHHHHHHH  an object ID, its four bytes as the server delivers them,\n"
     "            first byte first (the supervisor is 0x00000001)\n"},
};

// The leading newline makes the blank line after the last command. Only help_text uses this; help
// on a command leaves it out.
constexpr std::string_view words_help =
    "\n"
    "Words are separated by blanks; a word in double quotes may hold blanks\n"
    "(mkdir FS1 \"SYS:PUBLIC\\Long name\"), and a backslash is an ordinary character.\n"
    "Text is UTF-8; a character that code page 437 lacks is refused. The words\n"
    "client and none, in lower case, stand for the client and for no primary\n"
    "connection; write servers of those names in upper case.\n";

// A paragraph of help about some commands: `nwsim help` shows them all in
// this order, `nwsim help COMMAND` those of that command. A paragraph of no
// command (the exit codes) shows in the full text only.
struct paragraph_help {
  // Compared with the full name of a table entry, so a command of two words must stand here with
  // both. An empty list matches no entry, which is what keeps the exit codes out of help on a
  // command.
  std::initializer_list<std::string_view> commands;
  // Preformatted like the value texts, ending in a newline but not starting with one: the callers
  // add the blank line before it.
  std::string_view text;
};

// A text that covers several commands is stored once and names them all, so help on export and
// help on diff show the same paragraph. The layouts described here are plain text, not derived
// from the handlers: a change to a handler's output has to be repeated here by hand.
const paragraph_help paragraphs[] = {
    {{"script"},
     "Scripts: script FILE runs one command per line, written as on the command\n"
     "line without nwsim and --network. Blank lines and lines whose first non-blank\n"
     "character is # are skipped. The whole script is one change: when a line\n"
     "fails, nothing of the script is applied and the error reads\n"
     "\"line N: MESSAGE\". A script may begin with init; the new network then\n"
     "reaches its file only when every line succeeded (with --force an older file\n"
     "stays as it was until then). init stands only on the first line, and a\n"
     "script cannot run another script, nor demo. A line holds at most 65536\n"
     "bytes; a longer comment is skipped. Standard input is read to its end\n"
     "before the script is applied.\n"},
    {{"export", "diff"},
     "export prints one line per fact, by names and never by IDs, so that two\n"
     "servers holding the same tree give the same lines:\n"
     "  \"PATH\" K ATTR IRM OWNER\n"
     "for each entry, and for each trustee of it\n"
     "  \"PATH\" T RIGHTS NAME\n"
     "PATH is relative to the exported PATH by long names joined by \\, \"\" for the\n"
     "exported entry itself; without PATH each volume is listed whole, its root as\n"
     "\"VOL:\" and the entries below as \"VOL:\\DIR\\NAME\". K is D for a directory\n"
     "and F for a file; ATTR the letters H S R A, - for each attribute not set; IRM\n"
     "and RIGHTS the letters S R W C E M F A, - for each right not given, followed\n"
     "by +0xHHHH when bits without a letter are set. OWNER and NAME are NDS names\n"
     "typed from the root, [Supervisor] and [Public]; on a bindery server the name\n"
     "and its type, NAME (user), NAME (group) or NAME (0xHHHH), the supervisor\n"
     "being SUPERVISOR (user); (none) for no owner, (unknown) for an ID that names\n"
     "no object. Lines are sorted by PATH, component by component in byte order,\n"
     "an entry's line before its trustees' lines, those in byte order. diff takes\n"
     "SERVER:PATH (FS1:SYS:PUBLIC) or SERVER alone for every volume, and prints\n"
     "the differing lines in the same order, a path's - lines before its + lines;\n"
     "FS1:SYS: and FS2:SYS: compare equal when their trees hold the same facts.\n"
     "A whole server and a path never compare equal, since their lines name paths\n"
     "differently: diff then warns on standard error that the two sides differ in\n"
     "scope (its output and exit code stay as they are).\n"},
    {{"generate"},
     "generate adds --dirs directories in all (default 100) over --depth levels\n"
     "below the root (default 3), breadth first, each directory above the last\n"
     "level holding the same number of subdirectories, and --files files in each\n"
     "directory (default 10, 0 for none). On a volume with the LONG name space the\n"
     "names are long (\"Projects 3\", \"Minutes 12.doc\", some 8.3), else 8.3.\n"
     "About one entry in sixteen has no owner, the others one of the server's\n"
     "users; about one in eight has a mask other than the default; the share\n"
     "--trustees (default 0.3, from 0 to 1) of entries get one to three trustees\n"
     "among the server's users and groups. A server without users (groups) gets\n"
     "twenty (five) first: CN=User01 ... and CN=Group01 ... in OU=Generated below\n"
     "the tree's first organization, or USER01 ... and GROUP01 ... in a bindery.\n"
     "--seed (default 1) starts the fixed pseudo-random sequence: the same\n"
     "arguments always build the same tree. The tree is one change; a name that\n"
     "exists in the root already refuses it. One line sums up what was made.\n"},
    {{"demo"},
     "demo builds the network of the README: tree ACME with O=Acme, OU=IT.O=Acme\n"
     "and OU=Sales.O=Acme and their users and groups; NDS server FS1 with SYS\n"
     "(LONG name space) and DATA holding directories and files with owners, masks\n"
     "and trustees; NDS server FS2 with the same directories and files and no\n"
     "trustees, owners or masks; bindery server OLD311 whose users and groups are\n"
     "also in OU=IT.O=Acme and whose SYS:APPS and SYS:HOME files are also on FS1\n"
     "and FS2. The workstation is attached to all three (FS1 is the primary\n"
     "connection), its context OU=IT.O=Acme. An existing network file is kept\n"
     "unless --force is given.\n"},
    {{"show"},
     "show prints one line for the server,\n"
     "  server NAME (NDS|bindery, connection N|not attached)\n"
     "then, without PATH, for each volume a line\n"
     "  volume VOL: (LONG name space|DOS name space only)\n"
     "followed by its tree; with PATH, only the tree at PATH. The tree has one\n"
     "line per entry, depth first, each directory's contents in creation order:\n"
     "  K ATTR IRM DOSPATH \"LONG NAME\" [busy ]owner OWNER\n"
     "K is D for a directory and F for a file; ATTR the letters H S R A in that\n"
     "order, - for each attribute not set; IRM the letters S R W C E M F A, - for\n"
     "each right the mask blocks; DOSPATH the path by DOS names (VOL: for the\n"
     "root, whose long name is \"\"); busy when the entry is in use; OWNER the\n"
     "owner's name, (none), or (unknown 0xHHHHHHHH) for an ID that names no\n"
     "object. Each trustee of the entry follows on a line of its own, indented by\n"
     "four blanks:\n"
     "      RIGHTS NAME\n"
     "RIGHTS the letters S R W C E M F A, - for each right not held, and NAME as\n"
     "for OWNER. Names are shown as the network's read of them: NDS names typed\n"
     "and from the root, bindery names in upper case.\n"},
    {{"servers", "volumes", "objects"},
     "servers prints one line per server, in the order they were added:\n"
     "  NAME (NDS|bindery, connection N|not attached[, primary])\n"
     "volumes one line per volume of the server:\n"
     "  VOL: (LONG name space|DOS name space only)\n"
     "objects one line per object of the NDS tree, in the order they were made\n"
     "(a container before the objects in it):\n"
     "  NAME (CLASS)\n"
     "NAME typed from the root; with CONTEXT only the objects below that\n"
     "container, at any depth. With --server SERVER, the objects that have an ID\n"
     "on SERVER (the tree's on an NDS server, the bindery's on a bindery server),\n"
     "each with that ID first:\n"
     "  0xHHHHHHHH NAME (CLASS)\n"
     "CLASS of a bindery object being user, group or its type as 0xHHHH.\n"
     "[Supervisor] and [Public], which every server has, are not listed.\n"},
    {{},
     "Exit codes: 0 done; 1 the command could not be carried out (a missing,\n"
     "foreign or damaged network file, which is then left untouched, an unknown\n"
     "server, path or object, a refused change); 2 the command was not understood\n"
     "(unknown command or option, missing or extra words, a malformed value, a\n"
     "character outside code page 437). Every error is one line on standard error,\n"
     "beginning \"nwsim: \"; control characters of a word it quotes show as \\xHH.\n"
     "A script ends with the code of its failing line.\n"
     "diff is the exception: 1 means the trees differ (its lines say how, and no\n"
     "error line follows), and every error exits 2.\n"},
};

// The fault operations, a few to a line.
std::string fault_operations_text() {
  // The names come from fault_operation_names, so a new operation appears here without a change to
  // this function.
  std::string text = "Fault operations (OPERATION):\n";
  // One blank, since the loop puts another before each name: the lines come out indented by two.
  std::string line = " ";
  for (const std::string_view operation : fault_operation_names()) {
    // The same limit as in wrapped: a line of 60 takes a name of 17 (60 + 1 + 17 = 78), while one
    // of 18 goes to the next line.
    if (line.size() + 1 + operation.size() > 78) {
      text += line + "\n";
      line = " ";
    }
    line += " " + std::string(operation);
  }
  return text + line + "\n";
}

// The synopsis line and the wrapped help of an entry, as help lists them.
std::string entry_text(const command_entry& entry) {
  std::string text = "  " + std::string(entry.name);
  if (!entry.synopsis.empty()) text += " " + std::string(entry.synopsis);
  // The synopsis line is not wrapped, however long it is; only the help below it is, at six
  // columns so that it stands deeper than the synopsis.
  return text + "\n" + wrapped(entry.help, "      ");
}

// The words of a synopsis ("SERVER[:PATH]" holds SERVER and PATH).
std::vector<std::string_view> synopsis_words(std::string_view synopsis) {
  // The results are views into the synopsis, so they hold only while its text lives.
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < synopsis.size()) {
    // In "SERVER[:PATH]" the first separator is at 6, giving SERVER; the next is at 7, right where
    // the search starts, giving an empty piece that is dropped; the last is at 12, giving PATH.
    // Characters outside this set stay part of a word, so "N..." would not match the key N.
    const size_t end = synopsis.find_first_of(" []|:", start);
    const size_t stop = end == std::string_view::npos ? synopsis.size() : end;
    if (stop > start) words.push_back(synopsis.substr(start, stop - start));
    start = stop + 1;
  }
  return words;
}

// Exact comparison, case included. An empty list gives false.
bool contains(std::initializer_list<std::string_view> list, std::string_view word) {
  for (const std::string_view item : list) {
    if (item == word) return true;
  }
  return false;
}

std::string_view first_word(std::string_view name) {
  // For a name without a blank, find gives npos and substr returns the whole name; "fault add"
  // gives "fault".
  return name.substr(0, name.find(' '));
}

}  // namespace

// Joins the parts in reading order. Each part brings its own final newline, so a "\n" put before
// one makes a blank line; the entries have none between them and read as one list.
std::string help_text() {
  std::string text(help_head);
  for (const command_entry& entry : command_table()) text += entry_text(entry);
  text += words_help;
  text += "\nValues:\n";
  for (const value_help& value : values) text += value.text;
  text += "\n" + fault_operations_text();
  for (const paragraph_help& paragraph : paragraphs) text += "\n" + std::string(paragraph.text);
  return text;
}

// Collects the matching entries first, then writes their usage and help, the values their synopses
// name, the fault operations and the paragraphs about them. False means that no entry matched, and
// text is then unchanged, as it is cleared only after that test.
bool command_help_text(const std::vector<std::string>& words, std::string& text) {
  std::string wanted;
  // Table names hold their words separated by one blank, so the words are joined the same way:
  // "fault" and "add" become "fault add".
  for (const std::string& word : words) wanted += (wanted.empty() ? "" : " ") + word;
  // Pointers into the command table, in table order; the entries themselves are not copied.
  std::vector<const command_entry*> entries;
  for (const command_entry& entry : command_table()) {
    // A single word also selects a whole group: "fault" takes each entry whose first word is
    // fault, while "fault add" takes just that entry. An entry that meets both tests is still
    // added once.
    if (entry.name == wanted || (words.size() == 1 && first_word(entry.name) == wanted)) {
      entries.push_back(&entry);
    }
  }
  if (entries.empty()) return false;
  text.clear();
  // Words of all selected synopses together. Duplicates do no harm, since the list is only
  // searched.
  std::vector<std::string_view> used;
  for (const command_entry* entry : entries) {
    text += command_usage(*entry) + "\n" + wrapped(entry->help, "  ");
    for (const std::string_view word : synopsis_words(entry->synopsis)) used.push_back(word);
  }
  // Going through the table rather than the words used prints a value once, in table order, even
  // when several synopses or both of its keys name it. The text is gathered apart so that the
  // heading appears only when something follows it.
  std::string value_text;
  for (const value_help& value : values) {
    bool named = false;
    for (const std::string_view word : used) named = named || contains(value.keys, word);
    if (named) value_text += value.text;
  }
  if (!value_text.empty()) text += "\nValues:\n" + value_text;
  for (const command_entry* entry : entries) {
    // The operation list belongs to this one command, so it shows for "fault add" and for the
    // group "fault" that includes it.
    if (entry->name == "fault add") text += "\n" + fault_operations_text();
  }
  for (const paragraph_help& paragraph : paragraphs) {
    // Decided once per paragraph over all entries, so a paragraph shared by several selected
    // commands is not repeated.
    bool about = false;
    for (const command_entry* entry : entries)
      about = about || contains(paragraph.commands, entry->name);
    if (about) text += "\n" + std::string(paragraph.text);
  }
  return true;
}

// Without words this prints the full text, with one or two the help of that command or group. Two
// is the limit because the words are taken together as one command name, not as two commands.
command_result run_help(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 0, 2, parsed, result)) return result;
  std::string text;
  if (parsed.positional.empty()) {
    text = help_text();
  } else if (!command_help_text(parsed.positional, text)) {
    // Words that name no command are a usage error, and nothing has been written to the output by
    // then.
    return usage_error("help: " + unknown_command_error(parsed.positional));
  }
  // Written by length and not as a format string, so a percent sign in a help text is printed as
  // it stands.
  std::fwrite(text.data(), 1, text.size(), call.out);
  return succeeded();
}
