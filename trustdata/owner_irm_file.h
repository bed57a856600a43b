// OWNER.IRM, the owners and inherited rights masks of every item the
// collector visits: the writers of its header, of the lines of one record
// and of its trailer.
//
// A record is written line by line as the owner/IRM scan learns its parts:
// the start (marker and path line), comment lines after a failure, the owner
// line, the IRM line, the end (empty line). The writers take what they print
// as arguments; every "\n" reaches the disk as CR LF. A failed write is
// remembered by the dos_text_file (its failed()), which the caller checks.
#pragma once

#include <cstdint>
#include <string_view>

#include "dos_file.h"
#include "rights.h"
#include "trustee_file.h"

constexpr std::string_view owner_irm_file_name = "OWNER.IRM";

struct owner_irm_header_fields : run_header_fields {
  bool save_ownership = false;  // "[O]Ownership": records carry an owner line
  bool save_irm = false;        // "[I]IRM": records carry an IRM line
};

// The header; called once, right after the file is created.
void write_owner_irm_header(dos_text_file& file, const owner_irm_header_fields& fields);

// "***[Data]" and the "[D]" or "[F]" path line.
void write_owner_irm_record_start(dos_text_file& file, char item_kind, std::string_view pathname);

// A ";" comment line inside a record: "; [label] text", where text already
// ends the line (the failure texts of the owner/IRM scan).
void write_owner_irm_comment(dos_text_file& file, std::string_view label, std::string_view text);

// The comment of an NDS entry whose owner ID is 0.
void write_owner_irm_no_owner_comment(dos_text_file& file);

// "[k]name": the owner's kind letter and stored name.
void write_owner_irm_owner(dos_text_file& file, char kind, std::string_view stored_name);

// "***[........]" with the eight rights characters of the mask.
void write_owner_irm_irm(dos_text_file& file, rights_mask irm);

// The placeholders of an entry that could not be read: "[?][Unknown]" when
// owners are saved, "***[????????]" when IRMs are saved.
void write_owner_irm_unreadable(dos_text_file& file, bool save_ownership, bool save_irm);

// The record's empty line.
void write_owner_irm_record_end(dos_text_file& file);

// The trailer at the normal end of a run.
void write_owner_irm_trailer(dos_text_file& file, int32_t dirs_scanned, int32_t dir_errors,
                             int32_t files_scanned, int32_t file_errors);
