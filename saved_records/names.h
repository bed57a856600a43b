// The names of a save on the target server: the form test of a stored name
// for the run's mode, the special names a restore never looks up, and the
// three ways a name becomes an object ID there: through Directory Services
// read from "[Root]" (NDS mode), through Directory Services read from the
// workstation's own context (migration mode, names of a bindery server), or
// with -3 in the server's bindery by name and type. Also the reading of a
// rights text with a restore's tolerance for 'D'. Nothing here prints: the
// callers say what a result means in their own words.
#pragma once

#include <string_view>

#include "client.h"
#include "codes.h"
#include "rights.h"

// True when the name holds a '.' or a '=': an NDS name, not a bindery name.
bool looks_like_nds_name(std::string_view name);

// True for "O=[Unknown]" (any case), the name of an object the collector
// could not name.
bool is_unknown_nds_name(std::string_view name);

// The object type of a record line's kind letter: group for 'G', otherwise
// user.
object_type type_of_kind(char kind);

// Where and how names are looked up: the session's context and the target's
// connection. bindery_mode (-b): the names come from a bindery server and
// are read relative to the context's name context, which the session left
// as the workstation's; back_to_3x (-3): looked up in the server's bindery
// by name and type instead.
struct name_lookup {
  nw_context context = 0;
  nw_connection connection = 0;
  bool bindery_mode = false;
  bool back_to_3x = false;
};

// The ID of the named object on the target: NWDSMapNameToID with the
// context, or with back_to_3x the bindery lookup by name and type. Returns
// the client's code (0 and id on success; a failure leaves id alone).
nw_code look_up_object(const name_lookup& lookup, std::string_view name, object_type type,
                       object_id& id);

// What resolving one stored name came to.
enum class name_outcome {
  found,          // id holds the object's ID on the target
  public_object,  // "[Public][NDS]": the fixed [Public] ID, no lookup
  supervisor,     // "[Supervisor][BIN]": never looked up, never applied
  wrong_form,     // a name of the other mode's form: refused before any lookup
  lookup_failed,  // the lookup returned code
};

struct name_result {
  name_outcome outcome = name_outcome::found;
  nw_code code = nw_success;  // lookup_failed: the lookup's code
};

// A trustee name as a restore resolves it, first match wins: the supervisor
// and [Public] by their stored names (any case); in migration mode an NDS
// name or "O=[Unknown]", in NDS mode a name that is not an NDS name, is of
// the wrong form; otherwise the lookup.
name_result resolve_trustee_name(const name_lookup& lookup, std::string_view name, object_type type,
                                 object_id& id);

// An owner name as a restore resolves it: the supervisor by its stored name;
// "O=[Unknown]" in any mode, an NDS name in migration mode and any other
// name in NDS mode, of the wrong form; otherwise the lookup.
name_result resolve_owner_name(const name_lookup& lookup, std::string_view name, object_type type,
                               object_id& id);

// A name a migration map gave a trustee (trustee) or an owner, as a restore
// resolves it in any mode, with no test of its form: the supervisor by its
// stored name (never looked up), and for a trustee [Public] (its fixed
// ID); with back_to_3x in the server's bindery by name and type; otherwise
// through Directory Services as a complete name from the root, also in
// migration mode (a leading dot is added to a name that has none).
name_result resolve_mapped_name(const name_lookup& lookup, std::string_view name,
                                object_type type, bool trustee, object_id& id);

// A rights or IRM text (bracket, eight characters, bracket) as a mask:
// parse_rights, and a 'D' or 'd' among the eight characters read as Erase
// (erase_from_d then says so, for the lines a restore prints about it).
struct restored_rights {
  rights_mask mask = 0;
  bool erase_from_d = false;
};
restored_rights read_restored_rights(std::string_view text);
