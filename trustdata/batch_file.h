// batchjob.bat, the rights batch file: one call of the outside lrights
// command per recorded trustee assignment, which grants it again by NDS name.
//
// A line is written in two pieces, in step with the TRUSTEE.DAT record: the
// path piece after the record's path line, the rights piece after its trustee
// line. No header, no comments, no trailer; "\n" reaches the disk as CR LF.
#pragma once

#include <string_view>

#include "dos_file.h"
#include "rights.h"

constexpr std::string_view batch_file_name = "batchjob.bat";

// "lrights PATH " (the path unquoted, then one blank).
void write_batch_path_piece(dos_text_file& file, std::string_view pathname);

// "S R W C E M F A /name=.NAME" and the line end: the eight rights characters
// joined by single blanks, then the stored canonical name behind a dot that
// marks it as complete from the root of the tree.
void write_batch_rights_piece(dos_text_file& file, rights_mask rights,
                              std::string_view canonical_name);
