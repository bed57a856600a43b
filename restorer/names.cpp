/*
 * Sorts and resolves the names and rights texts a restore works with. Names are classed by their
 * characters alone, then looked up through the run's session, in the bindery or in NDS as
 * back_to_3x says. Rights texts become masks without reaching the server.
 */
#include "names.h"

#include <cstdint>
#include <string>

#include "client.h"
#include "console.h"
#include "dos_file.h"
#include "run_control.h"
#include "text.h"

bool looks_like_nds_name(std::string_view name) {
  return name.find('.') != std::string_view::npos || name.find('=') != std::string_view::npos;
}

bool is_unknown_nds_name(std::string_view name) {
  return equals_ignore_case(name, "O=[Unknown]");
}

object_type type_of_kind(char kind) {
  return kind == 'G' ? object_type_group : object_type_user;
}

// On failure id keeps its old value, so test the returned code before using it.
nw_code look_up_object(restore_run& run, std::string_view name, object_type type, object_id& id) {
  nw_object_id found{};
  nw_code code;
  if (run.options.back_to_3x) {
    // The bindery lookup takes the type as a plain number (1 user, 2 group).
    const uint16_t bindery_type = type == object_type_group ? 2 : 1;
    code = nw_bindery_id_by_name(run.session.connection, name, bindery_type, found);
  } else {
    code = NWDSMapNameToID(run.session.context, run.session.connection, name, found);
  }
  if (code != nw_success) {
    // The view need not end in a null character, which %s requires.
    const std::string text(name);
    print_and_record(run, format_text("NWDSMapNameToID returned 0x%x (%d)\n",
                                      static_cast<unsigned>(code), code));
    print_and_record(run, format_text("when tring to map <%s>\n", text.c_str()));
    return code;
  }
  id.bytes = found;
  return nw_success;
}

rights_mask parse_restored_rights(std::string_view text) {
  rights_mask mask = parse_rights(text);
  bool erase_from_d = false;
  // The same eight positions parse_rights examines.
  for (std::size_t at = 1; at <= 8 && at < text.size(); ++at)
    if (text[at] == 'D' || text[at] == 'd') erase_from_d = true;
  if (erase_from_d) {
    mask |= right_erase;
    plain_printf("D used instead of E.\n");
    plain_printf("Erase assumed.\n");
  }
  return mask;
}
