// Name and rights handling shared by the trustee pass and the owner and IRM
// pass: the form test of a stored name, the three ways a name becomes an
// object ID on the target server, and the reading of a rights text with the
// restorer's tolerance for 'D'.
#pragma once

#include <string_view>

#include "codes.h"
#include "rights.h"
#include "run_state.h"

// True when the name holds a '.' or a '=': an NDS name, not a bindery name.
bool looks_like_nds_name(std::string_view name);

// True for "O=[Unknown]" (any case), the name of an object the collector
// could not name.
bool is_unknown_nds_name(std::string_view name);

// The object type of a record line's kind letter: group for 'G', otherwise
// user.
object_type type_of_kind(char kind);

// Looks the name up on the target server: through Directory Services with
// the run's context (read from "[Root]" in NDS mode, from the workstation's
// own context in migration mode), or with -3 in the server's bindery by name
// and type. On failure prints "NWDSMapNameToID returned 0x%x (%d)" and "when
// tring to map <name>" plainly, writes both to the report with -r, and
// returns the code; 0 and id on success.
nw_code look_up_object(restore_run& run, std::string_view name, object_type type, object_id& id);

// A rights or IRM text (bracket, eight characters, bracket) as a mask:
// parse_rights, and a 'D' or 'd' among the eight characters read as Erase,
// with the two plain lines "D used instead of E." and "Erase assumed.".
rights_mask parse_restored_rights(std::string_view text);
