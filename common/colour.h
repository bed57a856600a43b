// The colours the programs show their lines in, named by what a line says.
//
// The values are the colour numbers page_print takes (the DOS text colours:
// 4 red, 7 light grey, 10 light green, 12 light red, 13 light magenta,
// 14 yellow, 15 white; 28 is light red on blue), which the screen's model,
// the plain output and the tests compare byte for byte. Call sites name the
// meaning, show(run, text, colour::error), never the number.
#pragma once

namespace colour {

inline constexpr int normal = 7;      // ordinary lines: headings, names, counts
inline constexpr int success = 10;    // something done, a file generated, a result
inline constexpr int error = 12;      // a failure, a refusal and its code
inline constexpr int warning = 14;    // a warning, a mode, an abort; a directory record's "D"
inline constexpr int file_mark = 13;  // a file record's "F" on the progress line
inline constexpr int path = 15;       // the path a failure line is about
inline constexpr int alarm = 4;       // a piece of the run that cannot be had at all
inline constexpr int unknown_kind = 28;  // a record of unknown kind ("E")

// A program's name, version and what it does, at its start; its usage text.
inline constexpr int banner = 12;
inline constexpr int usage = 10;

}  // namespace colour
