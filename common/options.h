// Command-line option scanner shared by QVSAVE, QVLOAD and Zovivez.
//
// Its rules differ from getopt on purpose, and the programs' command lines
// depend on them: a lone "-" is skipped, any element beginning with "--" ends
// the scan, a letter whose argument is missing ends the scan, and the two
// error messages are raw writes to file descriptor 2.
//
// The scanner's state is the globals below: one scan at a time in one
// thread; a caller that scans again sets option_index back to 0 first.
// option_argument points into argv, which the caller keeps.
#pragma once

#include <cstdint>
#include <string>

// Index of the argument-vector element to examine next. Setting it to 0
// starts a new scan (the next call sets it to 1).
extern int16_t option_index;

// Argument of the letter just returned, pointing into the argument vector
// itself; null unless the returned letter takes an argument.
extern const char* option_argument;

// Non-zero: the scanner writes its "illegal option" and "option requires an
// argument" messages to fd 2. Zero: silent.
extern int16_t option_errors;

// The letter of the element that the last call examined, also when it
// returned '?' for it: tells an illegal letter from a '?' of option_string.
extern char option_letter;

// Returns the next option letter of argv (a letter of option_string, where a
// letter followed by ':' takes an argument), '?' for an illegal letter or ':',
// and -1 when the options are over or a letter's argument is missing.
// argc is accepted but not used: the vector ends at its null entry.
int16_t scan_option(int argc, char* const argv[], const char* option_string);

// Converts the text argument of an option (a name, a path, a password: the
// command line brings it as UTF-8) to code page 437, as typed keys are. A
// character the code page lacks, or text that is not UTF-8, is refused with
// one plain line naming the option and the character ("Character U+20AC of
// -p parameter is not in code page 437.") or the byte ("Byte 0xFF of -p
// parameter is not UTF-8 text."); false then, with text empty. File names
// are host paths and are not given to it.
bool option_text_to_cp437(const char* argument, char letter, std::string& text);
