#include "scramble.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "text.h"

namespace {

struct transposition_case {
  const char* what;
  std::string password;
  int columns;
  std::string scrambled;
};

// Expected texts worked out by hand from the grid: the password row by row,
// read column by column, unfilled cells and the places up to n + c blank.
const transposition_case transposition_cases[] = {
    {"n = c: the password then c blanks", "abcdefgh", 8, "abcdefgh        "},
    {"one short row: the last five columns end blank", "abc", 8, "abc        "},
    {"two rows, the last six columns end blank", "abcdefghij", 8, "aibjc d e f g h   "},
    {"three rows, one column full", "ABCDEFGHIJKLMNOPQ", 8, "AIQBJ CK DL EM FN GO HP  "},
    {"two full rows", "0123456789abcdef", 8, "08192a3b4c5d6e7f        "},
    {"'!' of the password becomes a blank", "a!b", 8, "a b        "},
    {"inner blanks are kept in place", "a b", 8, "a b        "},
    {"three columns", "abcdefg", 3, "adgbe cf  "},
};

TEST(ScrambleText, TransposesRowByRowIntoColumns) {
  for (const auto& test : transposition_cases) {
    std::string scrambled;
    EXPECT_EQ(scramble_text(test.password, scrambled, test.columns), scramble_status::done)
        << test.what;
    EXPECT_EQ(scrambled, test.scrambled) << test.what;
    EXPECT_EQ(scrambled.size(), test.password.size() + test.columns) << test.what;
  }
}

TEST(ScrambleText, RefusesAPasswordThatDoesNotFitTheBuffer) {
  std::string scrambled = "left over";
  const std::string longest(longest_password, 'x');
  ASSERT_EQ(longest.size(), 248u);
  EXPECT_EQ(scramble_text(longest, scrambled), scramble_status::done);
  EXPECT_EQ(scrambled.size(), 256u);

  EXPECT_EQ(scramble_text(longest + "x", scrambled), scramble_status::too_long);
  EXPECT_EQ(scrambled, "");
  std::string hex = "left over";
  EXPECT_EQ(zovivez_password(longest + "x", hex), scramble_status::too_long);
  EXPECT_EQ(hex, "");
}

struct unscramble_case {
  const char* what;
  std::string scrambled;
  int columns;
  std::string password;
};

const unscramble_case unscramble_cases[] = {
    {"one row", "abcdefgh", 8, "abcdefgh"},
    {"padded to one row", "abc", 8, "abc     "},
    {"two rows, padded by one", "aibjc d e f g h", 8, "abcdefghij      "},
    {"three rows", "AIQBJ CK DL EM FN GO HP", 8, "ABCDEFGHIJKLMNOPQ       "},
    {"three columns", "adgbe cf", 3, "abcdefg  "},
    {"empty", "", 8, ""},
};

TEST(UnscrambleText, FillsTheGridColumnByColumn) {
  for (const auto& test : unscramble_cases) {
    std::string password;
    EXPECT_EQ(unscramble_text(test.scrambled, password, test.columns), scramble_status::done)
        << test.what;
    EXPECT_EQ(password, test.password) << test.what;
  }
}

TEST(UnscrambleText, RefusesATextThatDoesNotFitTheBuffer) {
  std::string password;
  EXPECT_EQ(unscramble_text(std::string(256, 'x'), password), scramble_status::done);
  EXPECT_EQ(password.size(), 256u);
  password = "left over";
  EXPECT_EQ(unscramble_text(std::string(257, 'x'), password), scramble_status::too_long);
  EXPECT_EQ(password, "");
}

TEST(HexForm, WritesTwoLowerCaseDigitsPerByte) {
  EXPECT_EQ(hex_form("a b"), "612062");
  EXPECT_EQ(hex_form("abc        "), "6162632020202020202020");
  // Bytes below 0x10 keep their leading zero, or a reader taking two
  // characters at a time would fall out of step.
  EXPECT_EQ(hex_form(std::string("\x07\x0a", 2)), "070a");
  EXPECT_EQ(hex_form("\xff\xAB"), "ffab");
  EXPECT_EQ(hex_form(""), "");
}

struct decode_case {
  const char* what;
  std::string hex;
  scramble_status status;
  std::string bytes;
};

const decode_case decode_cases[] = {
    {"pairs", "612062", scramble_status::done, "a b"},
    {"upper-case digits", "4A4a", scramble_status::done, "JJ"},
    {"a last single digit is one byte", "616", scramble_status::done, "a\x06"},
    {"a single digit alone", "7", scramble_status::done, "\x07"},
    {"high bytes", "ff80", scramble_status::done, "\xff\x80"},
    {"a zero byte ends the text", "61006263", scramble_status::done, "a"},
    {"empty", "", scramble_status::done, ""},
    {"a letter past f", "6g", scramble_status::not_hex, ""},
    {"not hexadecimal at all", "secret", scramble_status::not_hex, ""},
    {"an inner blank", "61 62", scramble_status::not_hex, ""},
    {"a non-hex last single character", "616z", scramble_status::not_hex, ""},
    {"a sign", "-1", scramble_status::not_hex, ""},
};

TEST(DecodeHex, ReadsPairsAndRefusesNonHexText) {
  for (const auto& test : decode_cases) {
    std::string bytes = "left over";
    EXPECT_EQ(decode_hex(test.hex, bytes), test.status) << test.what;
    EXPECT_EQ(bytes, test.bytes) << test.what;
  }
}

TEST(ZovivezPassword, GivesTheHexFormOfTheScrambledText) {
  std::string hex;
  ASSERT_EQ(zovivez_password("abcdefghij", hex), scramble_status::done);
  EXPECT_EQ(hex, "6169626a6320642065206620672068202020");
  EXPECT_EQ(hex.size(), 2 * (10u + scramble_columns));
}

struct readable_case {
  const char* what;
  std::string password;
  scramble_status status;
};

TEST(ZovivezPassword, RefusesEveryPasswordTheWayBackWouldNotGiveBack) {
  const readable_case cases[] = {
      // Grid rows "abcde   ", "fghij   ", "k": the last three columns are all
      // blank, so the trimmed text looks like a grid of two rows.
      {"a run of inner blanks in the last columns", "abcde   fghij   k",
       scramble_status::unreadable},
      {"a run of tabs in the last columns", "abcde\t\t\tfghij\t\t\tk", scramble_status::unreadable},
      {"inner blanks that leave a column filled", "abcde   fghij  xk", scramble_status::done},
      {"a few inner blanks", "pass word with inner  blanks", scramble_status::done},
      {"one row", "a      b", scramble_status::done},
      // Every '!' is scrambled as a blank: read back as one, or as nothing.
      {"a last '!' read back as nothing", "Hunter2!", scramble_status::exclamation},
      {"a first '!' that shifts the rest", "!abcdefgh", scramble_status::exclamation},
      {"an inner '!' read back as a blank", "a!b", scramble_status::exclamation},
      {"a run made of '!'", "abcde!!!fghij!!!k", scramble_status::exclamation},
      {"too long comes first", std::string(longest_password, 'x') + "!", scramble_status::too_long},
  };
  for (const auto& test : cases) {
    std::string hex = "left over";
    EXPECT_EQ(zovivez_password(test.password, hex), test.status) << test.what;
    if (test.status != scramble_status::done) {
      EXPECT_EQ(hex, "") << test.what;
    }
  }
}

struct round_trip_case {
  std::string password;
  std::string recovered;
};

const round_trip_case round_trip_cases[] = {
    {"x", "x"},
    {"abcdefgh", "abcdefgh"},
    {"abcdefghij", "abcdefghij"},
    {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
    {"pass word with inner  blanks", "pass word with inner  blanks"},
    {"Tr0ub4dor&3~{}", "Tr0ub4dor&3~{}"},
    {std::string(248, 'z'), std::string(248, 'z')},
    {"abcde   fghij  xk", "abcde   fghij  xk"},
    {"B\x81RO \xE1\xFF", "B\x81RO \xE1\xFF"},  // code page 437 bytes, 0xFF no blank
};

TEST(RecoverPassword, GivesBackWhatWasZovivezed) {
  for (const auto& test : round_trip_cases) {
    std::string hex;
    ASSERT_EQ(zovivez_password(test.password, hex), scramble_status::done) << test.password;
    std::string recovered;
    EXPECT_EQ(recover_password(hex, recovered), scramble_status::done) << test.password;
    EXPECT_EQ(recovered, test.recovered) << test.password;
  }
}

// Many random passwords, trimmed as the program trims them, over blanks,
// tabs and line ends, '!', letters and code page 437 bytes: every password
// accepted is read back as it is, every refusal is for a password the way
// back would not give back, and its status names the cause really there.
TEST(ZovivezPassword, AcceptsExactlyWhatReadsBackAndNamesWhyNot) {
  const std::string alphabet = std::string("ab  \t\n\r\v\f!xyz") + "\x81\xA0\xFF";
  unsigned seed = 12345;
  auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  std::map<scramble_status, int> statuses;
  for (int i = 0; i < 20000; ++i) {
    std::string password;
    const unsigned length = 1 + next(i % 10 == 0 ? 250 : 30);
    for (unsigned j = 0; j < length; ++j) password += alphabet[next(alphabet.size())];
    trim_left(trim_right(password));
    if (password.empty()) continue;
    SCOPED_TRACE(hex_form(password));

    std::string hex;
    const scramble_status status = zovivez_password(password, hex);
    ++statuses[status];
    // What the way back makes of the scrambled text, whatever the status.
    std::string scrambled;
    std::string recovered;
    if (scramble_text(password, scrambled) == scramble_status::done) {
      ASSERT_EQ(recover_password(hex_form(scrambled), recovered), scramble_status::done);
    }
    const bool has_exclamation = password.find('!') != std::string::npos;
    switch (status) {
      case scramble_status::done: {
        std::string shown;
        ASSERT_EQ(recover_password(hex, shown), scramble_status::done);
        EXPECT_EQ(shown, password);
        break;
      }
      case scramble_status::too_long:
        EXPECT_GT(password.size(), longest_password);
        break;
      case scramble_status::exclamation:
        EXPECT_TRUE(has_exclamation);
        break;
      case scramble_status::unreadable: {
        // Characters come back in other places.
        EXPECT_FALSE(has_exclamation);
        bool moved = recovered.size() != password.size();
        for (std::size_t k = 0; !moved && k < password.size(); ++k)
          moved = recovered[k] != password[k] && recovered[k] != ' ';
        EXPECT_TRUE(moved) << hex_form(recovered);
        break;
      }
      case scramble_status::control_character: {
        // Everything in place, but a tab or another control character is
        // read back as a blank.
        EXPECT_FALSE(has_exclamation);
        ASSERT_EQ(recovered.size(), password.size());
        EXPECT_NE(recovered, password);
        for (std::size_t k = 0; k < password.size(); ++k) {
          if (recovered[k] == password[k]) continue;
          EXPECT_EQ(recovered[k], ' ') << k;
          EXPECT_TRUE(password[k] >= '\t' && password[k] <= '\r') << k;
        }
        break;
      }
      case scramble_status::not_hex:
        ADD_FAILURE() << "not_hex for a password";
        break;
    }
    // Without a '!' a password that fits is refused exactly when the way
    // back would not give it back.
    if (!has_exclamation && status != scramble_status::too_long) {
      EXPECT_EQ(status == scramble_status::done, recovered == password);
    }
  }
  // The alphabet reaches every cause.
  EXPECT_GT(statuses[scramble_status::done], 0);
  EXPECT_GT(statuses[scramble_status::unreadable], 0);
  EXPECT_GT(statuses[scramble_status::control_character], 0);
  EXPECT_GT(statuses[scramble_status::exclamation], 0);
}

TEST(RecoverPassword, TrimsTheScrambledTextAndTheResult) {
  std::string password;
  // Blanks before and after the scrambled text are not part of the grid.
  EXPECT_EQ(recover_password("20206169626a63206420652066206720682020", password),
            scramble_status::done);
  EXPECT_EQ(password, "abcdefghij");
}

TEST(RecoverPassword, PassesOnRefusals) {
  std::string password = "left over";
  EXPECT_EQ(recover_password("61zz", password), scramble_status::not_hex);
  EXPECT_EQ(password, "");
  password = "left over";
  EXPECT_EQ(recover_password(std::string(257 * 2, '6'), password), scramble_status::too_long);
  EXPECT_EQ(password, "");
}

}  // namespace
