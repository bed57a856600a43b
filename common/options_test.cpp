/*
 * Runs the option scanner over small argument vectors and compares the whole sequence of returned
 * values, arguments and index positions with tables of expected results. A vector builder supplies
 * null-ended argv arrays, and a helper resets option_index, calls the scanner until -1 and records
 * a step for each call. The scanner keeps its state in globals that outlive a test, so a scan has
 * to begin by setting option_index to 0. Further tests cover the 16-bit index limit, the bytes
 * written to fd 2, captured through a pipe, and the conversion of option text to code page 437.
 */
#include "options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "console.h"

namespace {

// One returned value and the argument that came with it.
struct step {
  int result;
  // Empty stands for a null option_argument, which keeps it distinct from an argument that is an
  // empty string.
  std::optional<std::string> argument;

  // EXPECT_EQ on vectors of steps compares them element by element through this.
  bool operator==(const step&) const = default;
};

// GoogleTest prints the steps of a failed comparison with this. Printable results appear as
// characters, others as numbers: {'s', "SERVER"} or {-1, null}.
std::ostream& operator<<(std::ostream& out, const step& s) {
  out << "{";
  if (s.result >= 0x20 && s.result < 0x7F)
    out << "'" << static_cast<char>(s.result) << "'";
  else
    out << s.result;
  return out << ", " << (s.argument ? "\"" + *s.argument + "\"" : "null") << "}";
}

// A writable argument vector with its null entry, as main receives it.
struct vector_of_args {
  std::vector<std::string> texts;
  // These point into the strings of texts, so texts must not change once the constructor is done,
  // and a copy of the object would still point into the original's strings.
  std::vector<char*> pointers;

  explicit vector_of_args(std::vector<std::string> elements) : texts(std::move(elements)) {
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  // Counts the program name but not the null entry.
  int argc() const { return static_cast<int>(texts.size()); }
  char* const* argv() const { return pointers.data(); }
};

// Runs a whole scan: calls scan_option until -1, recording every value.
std::vector<step> scan_all(const vector_of_args& args, const char* option_string) {
  std::vector<step> steps;
  // Besides restarting the index, the zero makes the next call drop a half-read group and the
  // past-the-end mark left by an earlier scan.
  option_index = 0;
  // The bound ends the loop if the scanner never returns -1; the recorded steps then fail the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    int result = scan_option(args.argc(), args.argv(), option_string);
    std::optional<std::string> argument;
    // The text is copied because the next call overwrites option_argument.
    if (option_argument != nullptr) argument = option_argument;
    steps.push_back({result, argument});
    if (result == -1) break;
  }
  return steps;
}

// A test name made of the case's name, letters and digits only.
template <typename Case>
std::string case_name(const testing::TestParamInfo<Case>& param_info) {
  std::string name = param_info.param.name;
  // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "lone dash
  // is skipped" becomes "lone_dash_is_skipped". The cast keeps negative char values away from
  // isalnum, whose behaviour is undefined for them.
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

struct scan_case {
  const char* name;
  std::vector<std::string> elements;  // argv[1..]
  const char* option_string;
  std::vector<step> expected;
  // Value of option_index after the -1, counted with the program name at index 0.
  int final_index;
};

// The final index shows where each scan stopped. An operand is not consumed, so "file" leaves 1,
// while an element beginning with "--" is stepped over and leaves 2. For a lone "-p" that needs an
// argument, the scanner takes the null entry at index 2 as the argument and steps once more, which
// gives 3.
const std::vector<scan_case> scan_cases = {
    {"empty vector", {}, "d", {{-1, {}}}, 1},
    {"lone dash is skipped", {"-", "-d"}, "d", {{'d', {}}, {-1, {}}}, 3},
    {"double dash ends the scan", {"--foo", "-d"}, "d", {{-1, {}}}, 2},
    {"bare double dash ends the scan", {"--", "-d"}, "d", {{-1, {}}}, 2},
    {"operand ends the scan", {"file", "-d"}, "d", {{-1, {}}}, 1},
    {"operand after options", {"-d", "file"}, "d", {{'d', {}}, {-1, {}}}, 2},
    {"illegal letter inside a group", {"-dx"}, "d", {{'d', {}}, {'?', {}}, {-1, {}}}, 2},
    {"illegal letter first in a group", {"-xd"}, "d", {{'?', {}}, {'d', {}}, {-1, {}}}, 2},
    {"grouped letters one per call", {"-dD"}, "dD", {{'d', {}}, {'D', {}}, {-1, {}}}, 2},
    {"argument in the same element", {"-sSERVER"}, "s:", {{'s', "SERVER"}, {-1, {}}}, 2},
    {"argument in the next element",
     {"-s", "SERVER", "-d"},
     "ds:",
     {{'s', "SERVER"}, {'d', {}}, {-1, {}}},
     4},
    {"argument that begins with a dash", {"-s", "-v"}, "s:v:", {{'s', "-v"}, {-1, {}}}, 3},
    {"argument ends a group",
     {"-dsSERVER", "-v", "DATA"},
     "ds:v:",
     {{'d', {}}, {'s', "SERVER"}, {'v', "DATA"}, {-1, {}}},
     4},
    {"missing argument ends the scan", {"-p"}, "p:", {{-1, {}}}, 3},
    {"missing argument after a group", {"-dp"}, "dp:", {{'d', {}}, {-1, {}}}, 3},
    {"question mark listed", {"-?"}, "?d", {{'?', {}}, {-1, {}}}, 2},
    {"question mark not listed", {"-?"}, "d", {{'?', {}}, {-1, {}}}, 2},
    {"colon is never a letter", {"-:"}, "d:", {{'?', {}}, {-1, {}}}, 2},
    {"letters and lone dashes mixed",
     {"-d", "-", "-x", "-"},
     "d",
     {{'d', {}}, {'?', {}}, {-1, {}}},
     5},
    {"options then double dash then options", {"-d", "--", "-x"}, "dx", {{'d', {}}, {-1, {}}}, 3},
};

class OptionScan : public testing::TestWithParam<scan_case> {};

TEST_P(OptionScan, ReturnsTheDocumentedSequence) {
  const scan_case& c = GetParam();
  std::vector<std::string> elements{"QVTEST"};
  elements.insert(elements.end(), c.elements.begin(), c.elements.end());
  vector_of_args args(elements);
  option_errors = 0;
  EXPECT_EQ(scan_all(args, c.option_string), c.expected);
  // Must follow the scan above, which leaves the index this line reads.
  EXPECT_EQ(option_index, c.final_index);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionScan, testing::ValuesIn(scan_cases), case_name<scan_case>);

TEST(OptionScanState, ArgumentPointsIntoTheVector) {
  vector_of_args args({"QVTEST", "-sSERVER", "-v", "DATA"});
  option_index = 0;
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "s:v:"), 's');
  // Pointer equality, not text equality: the argument starts two characters into "-sSERVER", in
  // the caller's own storage.
  EXPECT_EQ(option_argument, args.pointers[1] + 2);
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "s:v:"), 'v');
  EXPECT_EQ(option_argument, args.pointers[3]);
}

TEST(OptionScanState, TheLetterExaminedTellsAnIllegalLetterFromAQuestionMark) {
  vector_of_args args({"QVTEST", "-?x", "-h"});
  option_index = 0;
  option_errors = 0;
  // With "?h", both letters of "-?x" return '?': the first because it is listed, the second
  // because it is illegal. Only option_letter differs.
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "?h"), '?');
  EXPECT_EQ(option_letter, '?');
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "?h"), '?');
  EXPECT_EQ(option_letter, 'x');
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "?h"), 'h');
  EXPECT_EQ(option_letter, 'h');
}

TEST(OptionScanState, SecondScanReturnsTheSameSequence) {
  // Mixes a group, a lone dash, both forms of argument and an operand, so that state left over
  // from any of them would alter the second sequence. The scan stops at "rest", index 6.
  vector_of_args args({"QVTEST", "-dx", "-", "-sSRV", "-v", "VOL", "rest"});
  std::vector<step> first = scan_all(args, "ds:v:");
  int first_index = option_index;
  std::vector<step> second = scan_all(args, "ds:v:");
  EXPECT_EQ(first, second);
  EXPECT_EQ(option_index, first_index);
}

// The first scan ends with the past-the-end mark set; unless the restart cleared it, the second
// would return -1 at once and lose the 'd'.
TEST(OptionScanState, SecondScanAfterAMissingArgument) {
  vector_of_args args({"QVTEST", "-d", "-p"});
  std::vector<step> expected{{'d', {}}, {-1, {}}};
  EXPECT_EQ(scan_all(args, "dp:"), expected);
  EXPECT_EQ(scan_all(args, "dp:"), expected);
}

TEST(OptionScanState, CallAfterAMissingArgumentReadsNothingMore) {
  vector_of_args args({"QVTEST", "-p"});
  option_index = 0;
  ASSERT_EQ(scan_option(args.argc(), args.argv(), "p:"), -1);
  // The index is past the null entry now; another call must not read there.
  EXPECT_EQ(scan_option(args.argc(), args.argv(), "p:"), -1);
  EXPECT_EQ(option_argument, nullptr);
}

// option_index is 16-bit: a vector with more elements than it can count
// ends the scan at index 32767, never wrapping to a negative index.
struct limit_case {
  const char* name;
  std::size_t switches;           // elements "-d" after the program name
  std::vector<std::string> last;  // then these elements
  const char* option_string;
  std::vector<step> expected_tail;  // the last steps of the scan
  std::size_t letters;              // 'd' returned in all
};

// With 32766 switches the null entry itself is at index 32767. In the other cases a real element
// stands there, and the scanner marks the scan as over instead of counting on. The group case
// returns 32768 letters, since "-dd" at the limit gives two.
TEST(OptionScanLimit, EndsAtTheLastIndexItCanCount) {
  const limit_case cases[] = {
      {"the vector ends just below the limit", 32766, {}, "d", {{'d', {}}, {-1, {}}}, 32766},
      {"one element at the limit", 32767, {}, "d", {{'d', {}}, {-1, {}}}, 32767},
      {"far more elements", 40000, {}, "d", {{'d', {}}, {-1, {}}}, 32767},
      {"a group at the limit", 32766, {"-dd", "-d"}, "d", {{'d', {}}, {'d', {}}, {-1, {}}}, 32768},
      {"an argument past the limit", 32766, {"-s", "SERVER"}, "ds:", {{'d', {}}, {-1, {}}}, 32766},
      {"a lone dash at the limit", 32766, {"-", "-d"}, "d", {{'d', {}}, {-1, {}}}, 32766},
      {"an argument in the element at the limit",
       32766,
       {"-sSERVER", "-d"},
       "ds:",
       {{'s', "SERVER"}, {-1, {}}},
       32766},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> elements{"QVTEST"};
    elements.insert(elements.end(), c.switches, "-d");
    elements.insert(elements.end(), c.last.begin(), c.last.end());
    vector_of_args args(elements);
    option_errors = 0;
    option_index = 0;
    std::vector<step> steps;
    std::size_t letters = 0;
    for (;;) {
      const int result = scan_option(args.argc(), args.argv(), c.option_string);
      // Checked after every call, because a wrapped index would be negative and the next read
      // would fall before the vector.
      ASSERT_GT(option_index, 0);
      std::optional<std::string> argument;
      if (option_argument != nullptr) argument = option_argument;
      steps.push_back({result, argument});
      if (result == 'd') ++letters;
      if (result == -1) break;
      // Stops a scan that never ends; no case returns more steps than this allows.
      ASSERT_LT(steps.size(), elements.size() + 4u);
    }
    EXPECT_EQ(letters, c.letters);
    // Guards the subtraction below, which would otherwise reach before the first step.
    ASSERT_GE(steps.size(), c.expected_tail.size());
    // Only the tail is compared in full; the letter count covers the long run of "-d" before it.
    EXPECT_EQ(
        std::vector<step>(steps.end() - static_cast<long>(c.expected_tail.size()), steps.end()),
        c.expected_tail);
    EXPECT_EQ(option_index, 32767);
    // The scan stays over.
    EXPECT_EQ(scan_option(args.argc(), args.argv(), c.option_string), -1);
    EXPECT_EQ(option_index, 32767);
  }
}

// Everything written to fd 2 while a scan runs.
std::string stderr_of_scan(const vector_of_args& args, const char* option_string,
                           int16_t errors_switch) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  // Keeps the real standard error open under another descriptor so that it can be put back.
  int saved = dup(2);
  dup2(pipe_fds[1], 2);
  // Descriptor 2 is now the pipe's only write end, so restoring it later also closes the pipe for
  // writing.
  close(pipe_fds[1]);
  option_errors = errors_switch;
  // Nothing reads the pipe during the scan, so the messages must fit in its buffer; those of these
  // cases are far shorter.
  scan_all(args, option_string);
  option_errors = 0;
  // Has to come before the reading loop: read reports the end of the data only when no write end
  // is left open.
  dup2(saved, 2);
  close(saved);
  std::string bytes;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  return bytes;
}

struct message_case {
  const char* name;
  std::vector<std::string> elements;
  const char* option_string;
  std::string expected;  // with option_errors on; off is always silent
};

// The path comes from argv[0] unchanged. A colon is reported as illegal even though "d:" contains
// one, because the scanner never looks it up.
const std::vector<message_case> message_cases = {
    {"illegal letter", {"-x"}, "d", std::string("/usr/bin/Zovivez: illegal option x\r\n")},
    {"illegal letter inside a group", {"-dx"}, "d", "/usr/bin/Zovivez: illegal option x\r\n"},
    {"colon", {"-:"}, "d:", "/usr/bin/Zovivez: illegal option :\r\n"},
    {"question mark not listed", {"-?"}, "d", "/usr/bin/Zovivez: illegal option ?\r\n"},
    {"question mark listed", {"-?"}, "?d", ""},
    {"missing argument", {"-p"}, "p:", "/usr/bin/Zovivez: option requires an argument p\r\n"},
    {"two illegal letters",
     {"-xy"},
     "d",
     "/usr/bin/Zovivez: illegal option x\r\n/usr/bin/Zovivez: illegal option y\r\n"},
    {"known letters only", {"-d", "-sSRV"}, "ds:", ""},
};

class OptionMessages : public testing::TestWithParam<message_case> {};

TEST_P(OptionMessages, WrittenRawToFd2OnlyWhenEnabled) {
  const message_case& c = GetParam();
  std::vector<std::string> elements{"/usr/bin/Zovivez"};
  elements.insert(elements.end(), c.elements.begin(), c.elements.end());
  vector_of_args args(elements);
  // The same vector is scanned twice, so the switch alone accounts for the difference in output.
  EXPECT_EQ(stderr_of_scan(args, c.option_string, 1), c.expected);
  EXPECT_EQ(stderr_of_scan(args, c.option_string, 0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionMessages, testing::ValuesIn(message_cases),
                         case_name<message_case>);

TEST(OptionText, IsConvertedToCodePage437OrRefusedWithOneLine) {
  struct text_case {
    const char* what;
    std::string argument;
    char letter;
    bool accepted;
    std::string text;
    std::string line;
  };
  // The C1 case splits its literal after \x9B because a hex escape takes every hex digit that
  // follows and would swallow the "2". In the cut sequence the byte named is 0xC3, the lead byte
  // whose continuation is absent.
  const text_case cases[] = {
      {"ASCII stays", "SYS:PUBLIC", 'p', true, "SYS:PUBLIC", ""},
      {"a letter of the code page", "B\xC3\xBCRO", 'p', true, "B\x81RO", ""},
      {"a distinguished name", "CN=M\xC3\xBCller.O=Org", 'n', true, "CN=M\x81ller.O=Org", ""},
      {"box and Greek characters", "\xE2\x95\x94\xCF\x80", 's', true, "\xC9\xE3", ""},
      {"a character the page lacks", "B\xE2\x82\xACRO", 'p', false, "",
       "Character U+20AC of -p parameter is not in code page 437.\n"},
      {"a character beyond the basic plane", "\xF0\x9F\x98\x80", 'v', false, "",
       "Character U+1F600 of -v parameter is not in code page 437.\n"},
      {"a C1 control",
       "A\xC2\x9B"
       "2J",
       's', false, "", "Character U+009B of -s parameter is not in code page 437.\n"},
      {"Latin-1 bytes are not UTF-8",
       "B\xFC"
       "RO",
       'p', false, "", "Byte 0xFC of -p parameter is not UTF-8 text.\n"},
      {"a cut sequence", "pa\xC3", 'p', false, "",
       "Byte 0xC3 of -p parameter is not UTF-8 text.\n"},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.what);
    console_reset();
    std::string shown;
    console_capture(&shown);
    // Starts non-empty so that a refusal is seen to clear it.
    std::string text = "left over";
    EXPECT_EQ(option_text_to_cp437(c.argument.c_str(), c.letter, text), c.accepted);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(shown, c.line);
    // Ends the capture while the string it was given still exists.
    console_capture(nullptr);
  }
}

}  // namespace
