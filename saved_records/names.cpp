/*
 * Turns stored names into object IDs on the target and a rights text into a mask. The resolvers
 * settle the special names first, then, for names no map supplied, refuse a form that does not fit
 * the mode, and pass what is left through looked_up to look_up_object, where the client is called.
 * Callers must check the outcome before they use the ID: supervisor, wrong_form and lookup_failed
 * leave it unwritten.
 */
#include "names.h"

#include <cstdint>

#include "text.h"

bool looks_like_nds_name(std::string_view name) {
  return name.find('.') != std::string_view::npos || name.find('=') != std::string_view::npos;
}

bool is_unknown_nds_name(std::string_view name) {
  return equals_ignore_case(name, "O=[Unknown]");
}

object_type type_of_kind(char kind) {
  // A lower-case 'g', like every other letter, gives the user type.
  return kind == 'G' ? object_type_group : object_type_user;
}

nw_code look_up_object(const name_lookup& lookup, std::string_view name, object_type type,
                       object_id& id) {
  // The client writes to this local, copied to id only on success, so a failed lookup cannot
  // disturb the caller's ID.
  nw_object_id found{};
  nw_code code;
  if (lookup.back_to_3x) {
    // The bindery lookup takes the type as a plain number (1 user, 2 group).
    const uint16_t bindery_type = type == object_type_group ? 2 : 1;
    code = nw_bindery_id_by_name(lookup.connection, name, bindery_type, found);
  } else {
    code = NWDSMapNameToID(lookup.context, lookup.connection, name, found);
  }
  if (code == nw_success) id.bytes = found;
  return code;
}

namespace {

name_result looked_up(const name_lookup& lookup, std::string_view name, object_type type,
                      object_id& id) {
  const nw_code code = look_up_object(lookup, name, type, id);
  if (code != nw_success) return {name_outcome::lookup_failed, code};
  return {name_outcome::found, nw_success};
}

}  // namespace

name_result resolve_trustee_name(const name_lookup& lookup, std::string_view name, object_type type,
                                 object_id& id) {
  // Comes before the form test: this stored name has no '.' or '=', so NDS mode would otherwise
  // return wrong_form.
  if (equals_ignore_case(name, supervisor_stored_name)) return {name_outcome::supervisor};
  // [Public] has the same ID on every NDS server: no lookup.
  if (equals_ignore_case(name, public_stored_name)) {
    id = public_object_id;
    return {name_outcome::public_object};
  }
  // In NDS mode "O=[Unknown]" passes because of its '=' and goes to the lookup, while
  // resolve_owner_name refuses it.
  const bool wrong_form = lookup.bindery_mode
                              ? is_unknown_nds_name(name) || looks_like_nds_name(name)
                              : !looks_like_nds_name(name);
  if (wrong_form) return {name_outcome::wrong_form};
  return looked_up(lookup, name, type, id);
}

name_result resolve_owner_name(const name_lookup& lookup, std::string_view name, object_type type,
                               object_id& id) {
  // The supervisor holds every right anyway; its owner entries stay as they are.
  if (equals_ignore_case(name, supervisor_stored_name)) return {name_outcome::supervisor};
  const bool wrong_form = lookup.bindery_mode
                              ? is_unknown_nds_name(name) || looks_like_nds_name(name)
                              : is_unknown_nds_name(name) || !looks_like_nds_name(name);
  if (wrong_form) return {name_outcome::wrong_form};
  return looked_up(lookup, name, type, id);
}

name_result resolve_mapped_name(const name_lookup& lookup, std::string_view name,
                                object_type type, bool trustee, object_id& id) {
  if (equals_ignore_case(name, supervisor_stored_name)) return {name_outcome::supervisor};
  if (trustee && equals_ignore_case(name, public_stored_name)) {
    id = public_object_id;
    return {name_outcome::public_object};
  }
  if (lookup.back_to_3x || name.starts_with('.')) return looked_up(lookup, name, type, id);
  // "ADMIN.ACME" is looked up as ".ADMIN.ACME"; the temporary string lives until the call returns,
  // so the view of it stays valid.
  return looked_up(lookup, "." + std::string(name), type, id);
}

restored_rights read_restored_rights(std::string_view text) {
  restored_rights rights{parse_rights(text), false};
  // The same eight positions parse_rights examines.
  for (std::size_t at = 1; at <= 8 && at < text.size(); ++at)
    if (text[at] == 'D' || text[at] == 'd') rights.erase_from_d = true;
  // Changes nothing when an 'E' already set Erase; erase_from_d still reports the 'D'.
  if (rights.erase_from_d) rights.mask |= right_erase;
  return rights;
}
