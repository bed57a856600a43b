// batchjob.bat, the rights batch file: one call of the outside lrights
// command per recorded trustee assignment, which grants it again by NDS name.
//
// A line is written in two pieces, in step with the TRUSTEE.DAT record: the
// path piece after the record's path line, the rights piece after its trustee
// line. No header, no comments, no trailer; "\n" reaches the disk as CR LF.
// A failed write is remembered by the dos_text_file, which the caller checks.
//
// No name can become a command when the batch file runs: a path or a name
// that holds a blank or a character the command shell treats specially
// (& | < > ^ ( ) % ! ") is written in double quotes, an inner " doubled and
// every % doubled, so each line stays one lrights command with its
// arguments. Everything else is written as it is.
#pragma once

#include <string_view>

#include "dos_file.h"
#include "rights.h"

constexpr std::string_view batch_file_name = "batchjob.bat";

// "lrights PATH " (the path as one argument, then one blank).
void write_batch_path_piece(dos_text_file& file, std::string_view pathname);

// "S R W C E M F A /name=.NAME" and the line end: the eight rights characters
// joined by single blanks, then the stored canonical name (as one argument)
// behind a dot that marks it as complete from the root of the tree.
void write_batch_rights_piece(dos_text_file& file, rights_mask rights,
                              std::string_view canonical_name);

// The text as one argument of the command shell, as above.
std::string batch_argument(std::string_view text);
