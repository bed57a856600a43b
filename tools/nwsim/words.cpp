// Word splitting and the UTF-8 / code page 437 edge of nwsim.
#include "words.h"

#include "codepage.h"

bool split_words(std::string_view line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  std::string word;
  bool in_word = false;  // a word has begun (an empty quoted word counts)
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // Set by the quote itself, not by a character, so that "" still yields an empty word.
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(std::move(word));
      // The moved-from string has no state to rely on, so it is cleared before the next word grows
      // in it.
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // words may already hold the words before the open quote, so a caller must not run them after
  // false.
  if (quoted) {
    error = "unterminated double quote";
    return false;
  }
  // No blank follows the last word of a line, so it is stored here.
  if (in_word) words.push_back(std::move(word));
  return true;
}

bool word_to_cp437(std::string_view utf8, std::string& cp437, std::string& error) {
  std::string bad;
  if (utf8_to_cp437(utf8, cp437, &bad)) return true;
  // utf8_to_cp437 names the offending character in bad; when it stays empty, the text could not be
  // decoded at all.
  if (bad.empty()) {
    // The bytes themselves are not repeated: they would garble the terminal.
    error = "an argument is not valid UTF-8";
  } else {
    error = "character \"" + bad + "\" in \"" + std::string(utf8) + "\" is not in code page 437";
  }
  return false;
}

bool words_to_cp437(std::vector<std::string>& words, std::string& error) {
  for (std::string& word : words) {
    std::string converted;
    if (!word_to_cp437(word, converted, error)) return false;
    // A word is replaced only after it was converted whole. On false, the words before the failing
    // one are already code page 437 and it and the rest are still UTF-8, so the list is not to be
    // used.
    word = std::move(converted);
  }
  return true;
}

std::string cp437_text(std::string_view cp437) {
  return cp437_to_utf8(cp437);
}

void write_cp437_line(std::FILE* out, std::string_view cp437_line) {
  const std::string line = cp437_text(cp437_line) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
}
