// Reading helpers for the restorer's passes over TRUSTEE.DAT and OWNER.IRM.
//
// These are the mechanics both passes share: whole physical lines (an
// over-long line is never split into pieces that read as further lines),
// trimming, the pass's line count with its debug echo, and the tests on one
// trimmed line. What a pass does with a skipped line inside a record, with
// the end of the file or with an over-long field is the pass's own rule and
// stays in the pass: the two passes differ there on purpose.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "dos_file.h"

// One data file being read by a pass.
struct data_file_reader {
  line_reader file;
  // Every read of the pass that got a line, those inside a record included.
  int line_number = 0;
  // When set, called after every read that got a line, with its number and
  // its trimmed text (the passes print their debug line from it).
  std::function<void(int line_number, const std::string& text)> echo;
};

// Reads the next physical line whole, trims it at both ends (blank and 0x09
// to 0x0D), counts it and calls the echo. Returns false, leaving text empty
// and counting nothing, when no byte at all was left. After a true result
// reader.file.at_end() tells whether the file's end was met during the read:
// a last line without a line end.
bool read_data_line(data_file_reader& reader, std::string& text);

// A trimmed line that carries nothing: blank, or a comment starting with '#'
// or ';'.
bool is_skipped_line(std::string_view trimmed);

// The record marker: what stands after the first three characters (whatever
// they are), trimmed, is exactly "[Data]".
bool is_record_marker(std::string_view trimmed);

// The text of an object, trustee or owner line: the line without its first
// three characters (the kind letter in brackets), trimmed.
std::string record_field(std::string_view line);

// The kind letter of an object, trustee or owner line: its second character,
// or '\0' when the line is shorter.
char record_kind(std::string_view line);

// The rights or IRM text of a rights line: the first ten characters of
// record_field (normally the bracketed eight-character field).
std::string rights_text(std::string_view line);

// Paths and names of a record hold at most this many characters.
constexpr std::size_t record_field_limit = 255;
// A path in its long-name form (files written with long names on) holds at
// most this many, as the collector writes it.
constexpr std::size_t long_path_field_limit = 511;

// True when a path or name does not fit its record field.
bool field_too_long(std::string_view field);
