// Zovivez run as a real program with its output on a pipe (plain mode): the
// bytes it shows, its scanner messages and its exit codes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

using testsupport::run;
using testsupport::run_request;
using testsupport::run_result;
using testsupport::visible;

// Runs the program afresh for each case with given arguments and, where wanted, keystrokes, then
// compares exit code and captured text with strings joined from the constants and small builders
// below. Two tables drive the accepted and the refused inputs; separate tests cover scanner errors
// and a round trip through the program's own output. The tables hold whole transcripts, so a
// change of wording, spacing or order in the program's output shows up in many cases at once. The
// banner opens a transcript except where the argument cannot be turned into code page 437 text,
// which is refused before the banner.
const std::string banner =
    "\nVuduzuz3 Version 3.00\n"
    "(Zovivezs UserPassword for Quorvel NLMs)\n";
// The leading newline makes the blank line between banner and usage.
const std::string usage = "\nUsage: Zovivez -p pin\n";
// No newline at the end: the echoed stars follow on the same line, and each case adds the newline
// that closes it.
const std::string prompt = "UserPassword: ";
// Shown only after a scrambled result; decrypted() leaves it out. It holds a ']' of its own, which
// matters to code that searches the output for the closing bracket.
const std::string hints =
    "Please use the above zovivezed UserPassword\n"
    "in the [g|p]Qvel.CFG file for the UserPassword keyword.\n";

// "abcdefghij" in a grid of eight columns, read column by column:
// "aibjc d e f g h" and blanks up to 18 characters.
const std::string abcdefghij_hex = "6169626a6320642065206620672068202020";
// "Secret2026" the same way: "S2e6c r e t 2 0" and three blanks.
const std::string secret_hex = "533265366320722065207420322030202020";

// Takes the digits, not the password, so the expected scrambling is written out by hand in the
// cases and not computed by a second copy of the algorithm.
std::string zovivezed(const std::string& hex) {
  return "\nZovivezed UserPassword is: [" + hex + "]\n\n" + hints;
}

// The password is given as the raw bytes expected on the pipe: "p\x84" for a code page 437 result,
// not its UTF-8 form.
std::string decrypted(const std::string& password) {
  return "\nDecrypted UserPassword is: [" + password + "]\n\n";
}

// Leaving keys out is not the same as passing an empty string: without a value the program has no
// typed input at all, which is how the "no keyboard" case is made. Enter has to be given in keys
// as "\r".
run_result zovivez(std::vector<std::string> arguments, std::optional<std::string> keys = {}) {
  run_request request;
  request.program = "Zovivez";
  request.arguments = std::move(arguments);
  request.input = std::move(keys);
  return run(request);
}

// One row of either table. The rows are filled by position, so a new field or a changed order has
// to be carried through both tables.
struct output_case {
  // Label added to a failed check, to tell which row failed.
  const char* what;
  std::vector<std::string> arguments;
  std::optional<std::string> keys;  // standard input; none: /dev/null
  int exit_code;
  // All of standard output, compared for equality and not searched for a part.
  std::string out;
};

// Every row here is a run that ends with code 0, including those that end quietly with no result:
// ESC, a blank password and no input.
TEST(Zovivez, ShowsExactlyTheDocumentedOutput) {
  const output_case cases[] = {
      {"-p scrambles", {"-p", "abcdefghij"}, {}, 0, banner + zovivezed(abcdefghij_hex)},
      {"-P and an attached argument", {"-Pabcdefghij"}, {}, 0, banner + zovivezed(abcdefghij_hex)},
      {"blanks around -p text are trimmed",
       {"-p", "  abcdefghij \t"},
       {},
       0,
       banner + zovivezed(abcdefghij_hex)},
      {"-d gives the same plain bytes",
       {"-d", "-p", "abcdefghij"},
       {},
       0,
       banner + zovivezed(abcdefghij_hex)},
      {"-r shows the password", {"-r", "-p", secret_hex}, {}, 0, banner + decrypted("Secret2026")},
      // The argument is UTF-8; the password is its code page 437 form, as a
      // typed one would be, and -r shows it in that form again.
      {"a UTF-8 argument is scrambled in code page 437",
       {"-p", "p\xC3\xA4"},
       {},
       0,
       banner + zovivezed("70842020202020202020")},
      {"-r gives the code page 437 bytes back",
       {"-r", "-p", "70842020"},
       {},
       0,
       banner + decrypted("p\x84")},
      {"-R, -D grouped, upper-case digits",
       {"-DR", "-p", "6169626A6320642065206620672068202020"},
       {},
       0,
       banner + decrypted("abcdefghij")},
      {"the prompt echoes one '*' per character",
       {},
       "abcdefghij\r",
       0,
       banner + prompt + "**********\n" + zovivezed(abcdefghij_hex)},
      {"-r reads the hexadecimal text at the prompt",
       {"-r"},
       secret_hex + "\r",
       0,
       banner + prompt + std::string(36, '*') + "\n" + decrypted("Secret2026")},
      {"backspace takes a character back",
       {},
       "abcdefghijk\b\r",
       0,
       banner + prompt + "***********\b \b\n" + zovivezed(abcdefghij_hex)},
      {"-p with a blank text leads to the prompt",
       {"-p", "   "},
       "abcdefghij\r",
       0,
       banner + prompt + "**********\n" + zovivezed(abcdefghij_hex)},
      {"ESC at the prompt ends quietly", {}, "abc\x1b", 0, banner + prompt + "***\n"},
      {"a blank password ends quietly", {}, "  \t\r", 0, banner + prompt + "**\n"},
      {"no keyboard at all ends quietly", {}, {}, 0, banner + prompt + "\n"},
      {"a word not beginning with '-' ends the scan",
       {"-p", "abcdefghij", "word", "-x"},
       {},
       0,
       banner + zovivezed(abcdefghij_hex)},
      {"the scan stops before the word, so a later -p is never seen",
       {"word", "-p", "abcdefghij"},
       "\x1b",
       0,
       banner + prompt + "\n"},
  };
  for (const auto& test : cases) {
    const run_result result = zovivez(test.arguments, test.keys);
    EXPECT_EQ(result.exit_code, test.exit_code) << test.what;
    EXPECT_EQ(visible(result.out), visible(test.out)) << test.what;
    // Standard error must stay empty, so a stray scanner message fails the row even when standard
    // output is right.
    EXPECT_EQ(visible(result.err), "") << test.what;
  }
}

// A bad switch wins over all else: with "-p abcdefghij -x" the password was already seen, yet no
// result is shown, and the keys supplied are not answered by a prompt. "-dx" puts the bad letter
// second in a group, so the message must name x and not d.
TEST(Zovivez, AnIllegalSwitchShowsTheUsageAndExits1) {
  // The scanner's messages begin with the program's full path, so it is looked up and not written
  // into the expected text.
  const std::string path = testsupport::program_path("Zovivez").string();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-x"}, std::vector<std::string>{"-p", "abcdefghij", "-x"},
        std::vector<std::string>{"-dx"}}) {
    const run_result result = zovivez(arguments, "abcdefghij\r");
    EXPECT_EQ(result.exit_code, 1) << arguments.back();
    // The scanner's message goes to standard error and ends in "\r\n", while the usage goes to
    // standard output with a plain "\n".
    EXPECT_EQ(visible(result.err), visible(path + ": illegal option x\r\n")) << arguments.back();
    EXPECT_EQ(visible(result.out), visible(banner + usage)) << arguments.back();
  }
}

// Unlike an illegal switch, this is reported but not fatal: the exit code stays 0. The 36 digits
// typed at the prompt are decrypted, not scrambled, which shows that -r was kept.
TEST(Zovivez, AMissingArgumentEndsTheScanAndThePromptFollows) {
  const std::string path = testsupport::program_path("Zovivez").string();
  // -r before the -p still counts: the scan keeps what it saw.
  const run_result result = zovivez({"-r", "-p"}, secret_hex + "\r");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(visible(result.err), visible(path + ": option requires an argument p\r\n"));
  EXPECT_EQ(visible(result.out),
            visible(banner + prompt + std::string(36, '*') + "\n" + decrypted("Secret2026")));
}

// Takes the digits from the real output, so the two directions are checked against each other
// without a hand-made expected value. The third password has a double blank inside that must
// survive the trip.
TEST(Zovivez, PrintedTextFedBackWithRGivesThePassword) {
  const std::vector<std::string> passwords = {"x", "Tr0ub4dor&3", "pass word with inner  blanks"};
  for (const std::string& password : passwords) {
    const run_result scrambled = zovivez({"-p", password});
    ASSERT_EQ(scrambled.exit_code, 0) << password;
    const std::string marker = "Zovivezed UserPassword is: [";
    const std::size_t start = scrambled.out.find(marker);
    // Must stop the test here: the arithmetic below needs a real position.
    ASSERT_NE(start, std::string::npos) << visible(scrambled.out);
    // Searching from the marker finds the bracket that closes the digits, ahead of the one in the
    // hints.
    const std::size_t end = scrambled.out.find(']', start);
    const std::string hex =
        scrambled.out.substr(start + marker.size(), end - start - marker.size());
    // Eight blanks are added to the password and each byte takes two digits: "x" gives 2 * (1 + 8)
    // = 18, "Tr0ub4dor&3" gives 2 * (11 + 8) = 38.
    EXPECT_EQ(hex.size(), 2 * (password.size() + 8)) << password;

    const run_result shown = zovivez({"-r", "-p", hex});
    EXPECT_EQ(shown.exit_code, 0) << password;
    EXPECT_EQ(visible(shown.out), visible(banner + decrypted(password))) << password;
  }
}

// Checks the limits and the inputs that would not come back unchanged with -r. The first row is
// the accepted side of the length limit, so a limit set one too low fails as well as one set too
// high.
TEST(Zovivez, RefusesTextsItCannotHandle) {
  // 248 characters and the 8 added blanks make 256, the most that -r decodes.
  const std::string longest(248, 'x');
  std::string longest_hex;
  // 248 characters fill 31 rows of eight, and as all are 'x', reading by columns leaves the text
  // as it was. The result is 496 digits of "78" and 16 of "20", 512 in all.
  for (int i = 0; i < 248; ++i) longest_hex += "78";
  for (int i = 0; i < 8; ++i) longest_hex += "20";

  const output_case cases[] = {
      {"the longest password that fits", {"-p", longest}, {}, 0, banner + zovivezed(longest_hex)},
      {"one character more",
       {"-p", longest + "x"},
       {},
       1,
       banner + "\nUserPassword too long: at most 248 characters can be zovivezed.\n"},
      {"a typed password that is too long",
       {},
       longest + "x\r",
       1,
       banner + prompt + std::string(249, '*') + "\n" +
           "\nUserPassword too long: at most 248 characters can be zovivezed.\n"},
      {"a password whose inner blanks would be read back elsewhere",
       {"-p", "abcde   fghij   k"},
       {},
       1,
       banner +
           "\nUserPassword cannot be zovivezed: its run of inner blanks would not be read back "
           "in place.\n"},
      // "abcdefg", a tab, "ij": the tab ends the first row, in the last
      // column, whose second row is empty; the way back trims both away and
      // pads the rows with blanks again.
      {"a tab among the last cells of the grid",
       {"-p", "abcdefg\tij"},
       {},
       1,
       banner +
           "\nUserPassword cannot be zovivezed: a tab or other control character would be read "
           "back as a blank.\n"},
      {"a last '!', which -r would read back as nothing",
       {"-p", "Hunter2!"},
       {},
       1,
       banner + "\nUserPassword cannot be zovivezed: a '!' would be read back as a blank.\n"},
      {"a first '!', which -r would read back as a blank and trim",
       {"-p", "!abcdefgh"},
       {},
       1,
       banner + "\nUserPassword cannot be zovivezed: a '!' would be read back as a blank.\n"},
      {"a typed '!'",
       {},
       "pass!word\r",
       1,
       banner + prompt + "*********\n" +
           "\nUserPassword cannot be zovivezed: a '!' would be read back as a blank.\n"},
      {"a character code page 437 lacks, before anything is shown",
       {"-p", "p\xE2\x82\xAC"},
       {},
       1,
       "Character U+20AC of -p parameter is not in code page 437.\n"},
      {"a text that is not UTF-8",
       {"-r", "-P", "61\xFF"},
       {},
       1,
       "Byte 0xFF of -p parameter is not UTF-8 text.\n"},
      {"-r with text that is not hexadecimal",
       {"-r", "-p", "Secret2026"},
       {},
       1,
       banner +
           "\nNot a zovivezed UserPassword: use the hexadecimal digits shown between [ and ].\n"},
      {"-r with a text longer than the buffer",
       {"-r", "-p", std::string(600, '6')},
       {},
       1,
       banner + "\nZovivezed UserPassword too long: it decodes to more than 256 characters.\n"},
  };
  // These refusals are expected on standard output, unlike the scanner's messages; standard error
  // is not compared here.
  for (const auto& test : cases) {
    const run_result result = zovivez(test.arguments, test.keys);
    EXPECT_EQ(result.exit_code, test.exit_code) << test.what;
    EXPECT_EQ(visible(result.out), visible(test.out)) << test.what;
  }
}

}  // namespace
