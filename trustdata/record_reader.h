// Reading helpers for the restorer's passes over TRUSTEE.DAT and OWNER.IRM
// (and the converter's over TRUSTEE.DAT).
//
// These are the mechanics the readers share: physical lines read in bounded
// memory (an over-long line is never split into pieces that read as further
// lines, and never held whole), trimming, the line count with its debug
// echo, read errors told from the end of the file, and the tests on one
// trimmed line. What a pass does with a skipped line inside a record, with
// the end of the file or with an over-long field is the pass's own rule and
// stays in the pass: the readers differ there on purpose.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dos_file.h"

// The most characters of a line that are held, counted from its first
// non-blank one: far above the longest field of a record (511) and the
// longest keyword, so only a damaged or foreign file has longer lines.
constexpr std::size_t data_line_limit = 65536;

// A data file read a physical line at a time through a buffer of its own.
class data_file_input {
 public:
  data_file_input() = default;
  ~data_file_input() { close(); }
  data_file_input(const data_file_input&) = delete;
  data_file_input& operator=(const data_file_input&) = delete;

  // Opens the file and reads its first block, never waiting for a writer.
  // False when it cannot be opened, is not a regular file (a directory, a
  // FIFO, a device), or that first read fails; error_text() then says why
  // ("Is a directory", "Not a regular file", the system's reason).
  bool open(const std::string& path);
  bool is_open() const { return descriptor_ >= 0; }
  void close();
  // The path given to the last open().
  const std::string& path() const { return path_; }

  struct line {
    // The line without its line end, trimmed at both ends (blank and 0x09 to
    // 0x0D). A line cut to data_line_limit keeps its first characters and
    // never trims shorter: when what is kept ends in blanks, its last
    // character is the first non-blank one that was not kept, so the text
    // still has data_line_limit characters and fits no field or keyword.
    std::string text;
    bool cut = false;  // non-blank characters beyond data_line_limit were dropped
    // The blanks the trim took off the end of the line, before its line end
    // (LF, or CR LF): text + trailing is the line as written on its right,
    // where a long name may end in blanks. Empty for a cut line.
    std::string trailing;
  };
  // The next line. False when no byte at all was left (the end of the file)
  // and when a read failed (failed() tells which).
  bool read(line& out);

  // True once a read has met the end of the file, as feof() after fgets: a
  // last line ended by a line feed does not set it, a last line without one
  // (or a read that found nothing) does.
  bool at_end() const { return at_end_; }
  // True once a read of the file failed; the line it was reading is lost.
  bool failed() const { return error_ != 0; }
  // The system's reason for the failure of open() or of a read.
  std::string error_text() const;

 private:
  bool fill();  // false on a read error; at the end of the file length_ stays 0

  // error_ of a file that opened but is not a regular file (no errno says so).
  static constexpr int not_a_regular_file = -1;

  std::string path_;
  int descriptor_ = -1;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool exhausted_ = false;  // the file has given every byte
  bool at_end_ = false;
  int error_ = 0;
};

// One data file being read by a pass.
struct data_file_reader {
  data_file_input file;
  // Every read of the pass that got a line, those inside a record included.
  int line_number = 0;
  // The last line read was longer than data_line_limit (see data_file_input).
  bool line_cut = false;
  // The blanks the last line read ended with before its line end, which the
  // trim took off (see data_file_input::line).
  std::string line_trailing;
  // When set, called after every read that got a line, with its number and
  // its trimmed text (the passes print their debug line from it).
  std::function<void(int line_number, const std::string& text)> echo;
};

// Reads the next physical line, trimmed at both ends, counts it and calls
// the echo. Returns false, leaving text empty and counting nothing, when no
// byte at all was left or the read failed (reader.file.failed()). After a
// true result reader.file.at_end() tells whether the file's end was met
// during the read: a last line without a line end.
bool read_data_line(data_file_reader& reader, std::string& text);

// A trimmed line that carries nothing: blank, or a comment starting with '#'
// or ';'.
bool is_skipped_line(std::string_view trimmed);

// The record marker: what stands after the first three characters (whatever
// they are), trimmed, is exactly "[Data]".
bool is_record_marker(std::string_view trimmed);

// A line read inside a record that is the marker of the next one: the
// record before it lost its remaining lines. In the place of a trustee or
// owner line (name_line) a line with a name's kind letter (U, G or ?) is a
// name, even "[U][Data]": the collector writes every marker as "***[Data]".
bool starts_next_record(std::string_view trimmed, bool name_line);

// The text of an object, trustee or owner line: the line without its first
// three characters (the kind letter in brackets), trimmed.
std::string record_field(std::string_view line);

// The kind letter of an object, trustee or owner line: its second character,
// or '\0' when the line is shorter.
char record_kind(std::string_view line);

// The rights or IRM text of a rights line: the first ten characters of
// record_field (normally the bracketed eight-character field).
std::string rights_text(std::string_view line);

// True when a rights or IRM line was cut before the "]" that closes its
// field: its field holds no "[" with a "]" after it.
bool rights_line_cut_short(std::string_view line);

// Paths and names of a record hold at most this many characters.
constexpr std::size_t record_field_limit = 255;
// A path in its long-name form (files written with long names on) holds at
// most this many, as the collector writes it.
constexpr std::size_t long_path_field_limit = 511;

// True when a path or name does not fit its record field.
bool field_too_long(std::string_view field);
