// Splitting an nwsim command line (from a script line or from the words of
// the shell) into words, and converting words between the UTF-8 that users
// type and the code page 437 bytes the network holds.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Splits a line into words separated by blanks (spaces and tabs). A double
// quote starts and ends a quoted stretch in which blanks belong to the word
// ("SYS:PUBLIC\Long name" is one word; a"b c"d is the word ab cd; "" is an
// empty word). A backslash is an ordinary character, since paths need it.
// False with error set when a quote is left open.
bool split_words(std::string_view line, std::vector<std::string>& words, std::string& error);

// The code page 437 bytes of a UTF-8 word. False with a one-line error when
// the text is not valid UTF-8 or holds a character the code page lacks.
bool word_to_cp437(std::string_view utf8, std::string& cp437, std::string& error);

// Converts every word in place; stops at the first that fails.
bool words_to_cp437(std::vector<std::string>& words, std::string& error);

// UTF-8 text of code page 437 bytes, for everything nwsim prints.
std::string cp437_text(std::string_view cp437);

// Writes a line of code page 437 text (names and paths of the network) to
// out as UTF-8, followed by its line end.
void write_cp437_line(std::FILE* out, std::string_view cp437_line);
