/*
 * Exercises the two steps a command line goes through: splitting into words, then conversion from
 * UTF-8 to code page 437 and back. The splitting cases feed whole lines and compare the full word
 * list; the conversion cases compare raw bytes and the exact error texts.
 */
#include "words.h"

#include <gtest/gtest.h>

namespace {

struct split_case {
  std::string line;
  std::vector<std::string> words;
};

TEST(SplitWords, BlanksSeparateQuotesGroupBackslashIsOrdinary) {
  const split_case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"show FS1", {"show", "FS1"}},
      {"  show \t FS1  ", {"show", "FS1"}},
      {R"(mkdir FS1 "SYS:PUBLIC\Long name")", {"mkdir", "FS1", R"(SYS:PUBLIC\Long name)"}},
      {R"(grant FS1 SYS:A\B\C CN=Admin.O=Acme RW)",
       {"grant", "FS1", R"(SYS:A\B\C)", "CN=Admin.O=Acme", "RW"}},
      {R"(a"b c"d e)", {"ab cd", "e"}},
      {R"(x "" y)", {"x", "", "y"}},
      {R"("")", {""}},
      {R"(path\ with)", {R"(path\)", "with"}},
      {"\"tab\tinside\"", {"tab\tinside"}},
  };
  for (const split_case& c : cases) {
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(split_words(c.line, words, error)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

// The last line has a closed pair before the open quote, so what counts is the state at the end of
// the line.
TEST(SplitWords, OpenQuoteIsRefused) {
  for (const std::string line : {R"(mkdir FS1 "SYS:A)", R"(")", R"(a "b" "c)"}) {
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(split_words(line, words, error)) << line;
    EXPECT_EQ(error, "unterminated double quote");
  }
}

TEST(CodePageEdge, Utf8WordsBecomeCp437AndBack) {
  std::string cp437;
  std::string error;
  ASSERT_TRUE(word_to_cp437("SYS:Müller Ä", cp437, error));
  // The escape \x81 ends at the l, which is no hex digit. Before a letter from a to f the literal
  // would have to be split.
  EXPECT_EQ(cp437, "SYS:M\x81ller \x8E");
  EXPECT_EQ(cp437_text(cp437), "SYS:Müller Ä");
}

TEST(CodePageEdge, CharacterOutsideTheCodePageIsNamed) {
  std::string cp437;
  std::string error;
  EXPECT_FALSE(word_to_cp437("Euro€", cp437, error));
  EXPECT_EQ(error, "character \"€\" in \"Euro€\" is not in code page 437");
  // The byte 0xFF occurs nowhere in UTF-8, so there is no character to name and the general
  // message is expected.
  EXPECT_FALSE(word_to_cp437("bad\xff", cp437, error));
  EXPECT_EQ(error, "an argument is not valid UTF-8");
}

TEST(CodePageEdge, AllWordsOrNone) {
  std::vector<std::string> words = {"mkdir", "FS1", "SYS:Café", "SYS:€"};
  std::string error;
  EXPECT_FALSE(words_to_cp437(words, error));
  EXPECT_EQ(error, "character \"€\" in \"SYS:€\" is not in code page 437");
  // The list is filled anew, so the second half does not depend on what the failed call left
  // behind.
  words = {"mkdir", "SYS:Café"};
  ASSERT_TRUE(words_to_cp437(words, error));
  EXPECT_EQ(words[1], "SYS:Caf\x82");
}

}  // namespace
