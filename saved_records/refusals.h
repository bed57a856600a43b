// Why a record of a save must not reach the client: the refusals a restore
// makes before it asks the server anything (and the ambiguous long-name
// path, which the target's listings reveal). Each returns the reason as a
// short text ("rights line cut short"), or empty when the record may go on;
// refusal_line makes the restorer's line of it, and the checker prints the
// reason in its finding.
#pragma once

#include <string>
#include <string_view>

#include "record_reader.h"

// A path longer than its field (never cut into a shorter path), or one with
// wildcard characters, which would designate whichever entries match
// instead of one: "path longer than %zu characters", "wildcard in path
// [%s]". A path of the long form, read while long names are on
// (long_names), has the long-name field of 511 characters; every other path
// 255.
std::string path_refusal(std::string_view path, bool long_names);

// A path a migration map gave a record that is longer than its field
// (never cut): "mapped path longer than %zu characters", with the limits of
// path_refusal. The map's own sides hold no wildcard.
std::string mapped_path_refusal(std::string_view path, bool long_names);

// A name longer than its field of 255: "%s longer than %zu characters", what
// naming the field ("trustee name", "owner name").
std::string name_refusal(std::string_view name, std::string_view what);

// A record line read inside a record that must not be used: longer than the
// reader holds ("line %ld longer than %zu characters"), holding a NUL byte,
// which would end the path or name the client is handed early and so name
// another entry ("NUL byte in line %ld"), or the last line of the file
// without its line end, which the collector always writes: the save was cut
// there, and what is left could be a shorter path or another name ("%s line
// cut short", what naming the line: "path", "trustee", "owner", "rights").
// reader is the pass's file, just after the line was read.
std::string line_refusal(const data_file_reader& reader, std::string_view line,
                         std::string_view what);

// A line of the main loop that must not be passed over: longer than the
// reader holds, or holding a NUL byte (a damaged record marker would
// otherwise drop its record without a word). The texts of line_refusal.
std::string main_loop_refusal(const data_file_reader& reader, std::string_view line);

// A rights or IRM line whose field lacks its closing "]" (a save cut by a
// kill or a full disk): what is left of it could name fewer rights than the
// save did. "rights line cut short".
std::string rights_line_refusal(std::string_view line);

// A record that lost lines, so one damaged record affects only itself:
// - the file ends inside it (a save cut by a kill or a full disk): "file
//   ends inside the record";
// - the next record's marker stands where one of its lines should be (that
//   marker starts the next record): "record marker in line %ld";
// - a blank or comment line stands where a TRUSTEE.DAT record line should
//   be: "blank or comment line %ld inside the record";
// - its object line has a kind letter other than D or F: "kind letter other
//   than D or F in line %ld".
// reader is the pass's file, just after the line was read.
std::string file_end_refusal();
std::string marker_refusal(const data_file_reader& reader);
std::string skipped_line_refusal(const data_file_reader& reader);
std::string kind_refusal(const data_file_reader& reader);

// An OWNER.IRM path with neither '\' nor ':': "no volume in path [%s]".
std::string no_volume_refusal(std::string_view path);

// A long-name path that may designate two entries of the target: "ambiguous
// name in path [%s]".
std::string ambiguous_path_refusal(std::string_view path);

// The restorer's line for a refusal: " *** Record refused: " reason ".\n".
std::string refusal_line(std::string_view reason);
