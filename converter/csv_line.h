// One line of TRUSTEE.CSV: the item kind, the path, the trustee name and the
// rights text, separated by a comma and a blank.
#pragma once

#include <string>
#include <string_view>

// "%c, %s, %s, %s" of the kind letter and the three fields, followed by CR LF.
//
// A field that holds a comma, a double quote or a line-end character would be
// read by a spreadsheet as further columns or rows. Such a field is written
// in double quotes with every inner quote doubled, and the blank of its
// separator goes inside the quotes: a quote counts as one only at the very
// start of a field, so `, "a,b"` would still be split at its comma, while
// `," a,b"` reads as the one value " a,b" - the blank-led value every
// unquoted field of the line has too. Every other field is written as it is.
std::string csv_line(char kind, std::string_view path, std::string_view trustee,
                     std::string_view rights);
