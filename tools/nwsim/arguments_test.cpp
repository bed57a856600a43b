/*
 * Checks parse_arguments by what it hands back: the positional words, the options with their
 * values, and the exact error text of a refused command. The first two tests assert success before
 * they read parsed, and the last runs a table of refused word lists.
 */
#include "arguments.h"

#include <gtest/gtest.h>

namespace {

constexpr option_spec mkdir_options[] = {
    {"-p", false}, {"--attr", true}, {"--owner", true}, {"--irm", true}};

TEST(Arguments, OptionsAnywhereAmongPositionalWords) {
  parsed_arguments parsed;
  std::string error;
  // Seven words leave two positional ones, which the limits 2 and 2 demand exactly.
  ASSERT_TRUE(parse_arguments({"FS1", "--attr", "HS", "SYS:A\\B", "-p", "--irm", "-"},
                              mkdir_options, 2, 2, parsed, error))
      << error;
  EXPECT_EQ(parsed.positional, (std::vector<std::string>{"FS1", "SYS:A\\B"}));
  EXPECT_TRUE(parsed.has("-p"));
  ASSERT_NE(parsed.value("--attr"), nullptr);
  EXPECT_EQ(*parsed.value("--attr"), "HS");
  // An option value may itself look like an option or a dash.
  EXPECT_EQ(*parsed.value("--irm"), "-");
  EXPECT_EQ(parsed.value("--owner"), nullptr);
}

TEST(Arguments, LoneDashAndWordsAfterDoubleDashArePositional) {
  parsed_arguments parsed;
  std::string error;
  ASSERT_TRUE(parse_arguments({"FS1", "SYS:A", "NAME", "-"}, {}, 4, 4, parsed, error));
  EXPECT_EQ(parsed.positional.back(), "-");
  // parsed still holds the four words of the first call, so the equality below also needs them
  // gone.
  ASSERT_TRUE(parse_arguments({"--", "-p"}, mkdir_options, 1, 1, parsed, error));
  EXPECT_EQ(parsed.positional, std::vector<std::string>{"-p"});
  EXPECT_FALSE(parsed.has("-p"));
}

TEST(Arguments, MistakesAreNamed) {
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"FS1", "SYS:A", "--bogus"}, "unknown option --bogus"},
      {{"FS1", "SYS:A", "-p", "-p"}, "option -p given twice"},
      {{"FS1", "SYS:A", "--attr"}, "option --attr needs a value"},
      {{"FS1"}, "missing argument"},
      {{"FS1", "SYS:A", "extra"}, "unexpected argument \"extra\""},
  };
  for (const auto& c : cases) {
    parsed_arguments parsed;
    std::string error;
    // With both limits at 2, the first three cases have enough positional words, so only the
    // option can be wrong.
    EXPECT_FALSE(parse_arguments(c.words, mkdir_options, 2, 2, parsed, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
