// The canonical listing of a tree on a server, for comparing servers: one
// line per fact (an entry with its kind, attributes, inherited rights mask
// and owner; a trustee with its rights), by long names and object names,
// never by IDs, relative to the exported path and sorted. Two servers whose
// trees hold the same facts give the same lines, whatever IDs their objects
// have; a difference in one fact shows as that fact's line alone.
//
// Line grammar (code page 437 text, no line end):
//   "PATH" K ATTR IRM OWNER     an entry; K is D (directory) or F (file)
//   "PATH" T RIGHTS NAME        a trustee of the entry at PATH
// PATH is relative to the exported entry by long names, joined by '\'
// ("" for that entry itself); a whole server is exported volume by volume,
// PATH then being "VOL:" for a root and "VOL:\DIR\NAME" below it. ATTR is
// H S R A, '-' for an attribute not set; IRM and RIGHTS S R W C E M F A, '-'
// for a right not given, followed by +0xHHHH for bits that have no letter.
// OWNER and NAME: an NDS name typed from the root, [Supervisor], [Public];
// on a bindery server the name and its type, "NAME (user)", "NAME (group)"
// or "NAME (0xHHHH)" (the supervisor is "SUPERVISOR (user)"); "(none)" for
// no owner and "(unknown)" for an ID that names no object.
//
// Order: by PATH component by component (bytes), an entry's own line before
// its trustees' lines, those in the byte order of what follows the path.
// Part of the admin face: failures are admin_results (admin.h), and the
// store is used from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin.h"

// One exported line in its sortable form: the path's components separated
// by 0x01, a 0x00, then the fact (what follows the path in the line). The
// line's text follows from it (export_line_text).
using export_key = std::string;

// The export of the tree at path on the server (path empty: every volume of
// the server, each under its "VOL:"), all lines sorted together. Fails with
// one line for an unknown server or path, or when the store fails.
admin_result admin_export(network_store& network, std::string_view server, std::string_view path,
                          std::vector<export_key>& lines);

// The line a key stands for (without a line end).
std::string export_line_text(const export_key& key);

// The lines only in first, as "- LINE", and the lines only in second, as
// "+ LINE", path by path in the export order, a path's "- " lines before its
// "+ " lines (both inputs sorted as admin_export gives them). Repeated lines count: a line twice in
// first and once in second is one difference. Empty when the exports agree.
std::vector<std::string> export_differences(const std::vector<export_key>& first,
                                            const std::vector<export_key>& second);

// ATTR: the letters H S R A of the attributes, '-' for each not set.
std::string export_attributes_field(uint8_t attributes);
// IRM and RIGHTS: S R W C E M F A, '-' for each right not given, then
// "+0xHHHH" when bits without a letter are set.
std::string export_rights_field(uint16_t rights);
// The eight letters alone, as readable listings show a mask: S R W C E M F
// A, '-' for each right not given; bits without a letter are not shown.
std::string export_rights_letters(uint16_t rights);
