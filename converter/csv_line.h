// One line of TRUSTEE.CSV: the item kind, the path, the trustee name and the
// rights text, separated by a comma and a blank.
#pragma once

#include <string>
#include <string_view>

// The field as it goes into the line: unchanged, or, when it holds a comma, a
// double quote or a line-end character (which a spreadsheet would read as
// further columns or rows), in double quotes with every inner quote doubled.
std::string csv_field(std::string_view text);

// "%c, %s, %s, %s" of the kind letter and the three fields, followed by CR LF.
std::string csv_line(char kind, std::string_view path, std::string_view trustee,
                     std::string_view rights);
