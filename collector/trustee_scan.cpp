#include "trustee_scan.h"

#include <array>
#include <string>

#include "batch_file.h"
#include "client.h"
#include "console.h"
#include "keyboard.h"
#include "long_path.h"
#include "output_files.h"
#include "progress.h"
#include "scan_output.h"
#include "text.h"
#include "trustee_file.h"

namespace {

// What the entries of one item share.
struct item_context {
  collector_run& run;
  char kind;                    // 'D' or 'F'
  int32_t& scan_errors;         // dir_scan_errors or file_scan_errors
  int32_t& assignments;         // dir_assignments or file_assignments
  const std::string& pathname;  // as written to the files
};

// NDS mode: objectName and CanonName of the entry; returns the entry's own
// status (0 when it may be recorded).
nw_code name_in_nds(item_context& item, const object_id& id) {
  collector_run& run = item.run;
  name_buffers& n = run.names;
  nw_code status =
      NWDSMapIDToName(run.session.context, run.session.connection, id.bytes, n.objectName);
  if (status != nw_success) {
    stdout_and_report(run, "trustee scan error[1]:\n");
    const std::string returned =
        format_text("NWDSMapIDToName returned 0x%x (%d)\n", code_hex(status), status);
    const std::string id_text = format_text("NDSid = <%ld>\n", id_signed(id));
    const std::string mapped =
        format_text("objectName mapped to [Unknown]. pathname = [%s].\n", item.pathname.c_str());
    plain_write("\n");
    stdout_and_report(run, returned);
    stdout_and_report(run, id_text);
    stdout_and_report(run, mapped);
    n.objectName = unknown_name;
    n.CanonName = unknown_name;
    ++item.scan_errors;
  }
  if (status == nw_success) {
    status = NWDSCanonicalizeName(run.session.context, n.objectName, n.CanonName);
    if (status != nw_success) {
      stdout_and_report(run, "trustee scan error[2]:\n");
      stdout_and_report(
          run, format_text("NWDSCanonicalizeName returned 0x%x (%d)\n", code_hex(status), status));
      n.CanonName = n.objectName;
      report_pathname(run, item.pathname);
      ++item.scan_errors;
    }
  }
  n.CanonName = nds_stored_name(id, n.CanonName, true);
  // An ID that could not be mapped is still recorded, as [Unknown].
  if (equals_ignore_case(n.objectName, unknown_name)) status = nw_success;
  return status;
}

// Bindery mode: objectName and the object type; returns the entry's status.
nw_code name_in_bindery(item_context& item, const object_id& id) {
  collector_run& run = item.run;
  name_buffers& n = run.names;
  nw_object_type type = 0;
  nw_code status = NWGetObjectName(run.session.connection, id.bytes, n.objectName, type);
  if (status == nw_success) {
    n.type = type;
  } else if (status == nw_no_such_object) {
    stdout_and_report(run, "trustee scan error[3]:\n");
    n.objectName = unknown_name;
    status = nw_success;
    debug_line(run, "NWGetObjectName encountered an unknown object.\n");
    report_pathname(run, item.pathname);
    ++item.scan_errors;
  } else {
    stdout_and_report(run, "trustee scan error[4]:\n");
    report_bindery_lookup_failure(run, status, id);
    n.objectName = unknown_name;
    report_pathname(run, item.pathname);
    ++item.scan_errors;
  }
  n.objectName = bindery_stored_name(id, n.objectName);
  return status;
}

// ZAP mode: removes a recorded assignment from the server.
void clear_assignment(item_context& item, const object_id& id) {
  collector_run& run = item.run;
  const nw_code status = nw_remove_trustee(run.session.connection, 0, run.item.item_path, id.bytes);
  switch (status) {
    case nw_success:
      if (run.options.debug_flag) plain_printf("%s cleared.\n", run.names.objectName.c_str());
      report(run, " *** cleared.\n\n");
      ++run.counters.assignments_cleared;
      return;
    case nw_invalid_connection:
      plain_write("Invalid Conn. #\n");
      break;
    case nw_no_such_volume:
      plain_write("No such volume.\n");
      break;
    case nw_trustee_not_found:
      plain_write("Trustee not found.\n");
      break;
    default:
      plain_printf("Error code: 0x%x (%d)\n", code_hex(status), status);
      break;
  }
  ++run.counters.clear_errors;
}

void record_entry(item_context& item, const object_id& id, rights_mask rights) {
  collector_run& run = item.run;
  const run_options& o = run.options;
  const name_buffers& n = run.names;
  const std::string letters = format_rights(rights);
  if (!o.search_mode) {
    if (o.bindery_mode) {
      write_trustee_record(run.streams.TrusteeFile, item.kind, item.pathname,
                           kind_letter(n.type, true), n.objectName, rights);
    } else {
      write_trustee_record(run.streams.TrusteeFile, item.kind, item.pathname, '?', n.CanonName,
                           rights);
      // lrights takes NDS names: bindery runs write no batch lines.
      if (o.batch_on) {
        write_batch_path_piece(run.streams.BatchFile, item.pathname);
        write_batch_rights_piece(run.streams.BatchFile, rights, n.CanonName);
      }
    }
  }
  ++item.assignments;
  if (o.search_mode && equals_ignore_case(o.SearchName, n.objectName)) {
    if (o.report_on) {
      std::string text = "     [";
      text += letters;
      text += "] ";
      text += item.pathname;
      text += '\n';
      report(run, text);
    }
    ++run.counters.object_assignments;
  }
  if (o.report_on && !o.search_mode) {
    std::string text = "          ";
    text += n.objectName;
    text += "\n          [";
    text += letters;
    text += "]\n";
    report(run, text);
  }
  if (o.zap_mode) {
    // Removed only once its record has reached the operating system: a
    // failed write ends the run first, and a killed run loses nothing.
    flush_before_removal(run);
    clear_assignment(item, id);
  }
  if (o.debug_flag) {
    plain_printf("[%c]%s\n", item.kind, item.pathname.c_str());
    plain_printf("[%c]%s\n", '?', n.objectName.c_str());
    plain_printf("   [%s]\n", letters.c_str());
  }
}

void handle_entry(item_context& item, int number, const nw_trustee& entry) {
  collector_run& run = item.run;
  const object_id id{entry.id};
  const nw_code status =
      run.options.bindery_mode ? name_in_bindery(item, id) : name_in_nds(item, id);
  if (run.options.debug_flag) {
    plain_printf("[%d], Object ID = %ld (0x%x)\n", number, id_signed(id),
                 static_cast<unsigned>(id.little_endian() & 0xFFFF));
    if (run.options.bindery_mode)
      plain_printf("     Objectname = <%s>\n", run.names.objectName.c_str());
    else
      plain_printf("     CanonName  = <%s>\n", run.names.CanonName.c_str());
    plain_printf("     RightsMask = 0x%x\n", static_cast<unsigned>(entry.rights));
  }
  if (!id.is_none() && status == nw_success) record_entry(item, id, entry.rights);
}

// The request failed or the list is at its end; previous_count is the number
// of entries the item's previous request delivered.
void end_of_list(item_context& item, nw_code code, uint16_t previous_count) {
  collector_run& run = item.run;
  if (code != nw_no_more_entries) {
    const std::string first =
        format_text(" *** Error code from NWScanForTrustees 0x%x (%d)\n", code_hex(code), code);
    show(run, first, colour::error);
    report(run, first);
    const std::string where = format_text("     [%c]%s\n        (%s)\n\n", item.kind,
                                          run.item.item_path.c_str(), item.pathname.c_str());
    show(run, where, colour::error);
    report(run, where);
    ++item.scan_errors;
  }
  if (!run.options.debug_flag) return;
  switch (code) {
    case nw_invalid_connection:
      plain_write("Invalid connection.\n");
      break;
    case nw_no_such_volume:
      plain_write("Volume does not exist.\n");
      break;
    case nw_bad_directory_handle:
      plain_write("Bad directory handle.\n");
      break;
    case nw_no_more_entries:
      plain_write(previous_count != 0 ? "All trustees found.\n" : "No trustee found.\n");
      break;
    default:
      plain_printf("Unknown error: 0x%x (%d).\n", code_hex(code), code);
      break;
  }
  plain_write("\n");
}

}  // namespace

void scan_trustees(collector_run& run) {
  // Delivers a key typed meanwhile (ESC reaches its handler) without waiting.
  poll_key();
  const run_options& o = run.options;
  item_state& state = run.item;
  const bool directory = state.item_is_directory;
  if (!o.debug_flag) {
    if (!directory) ++run.counters.progress_files;
    show_progress(run);
  }
  if (directory && !o.scan_dirs) return;

  if (directory && !state.item_path.empty()) state.item_path.pop_back();
  const std::string& pathname = item_pathname(run);
  if (directory) {
    if (o.debug_flag) plain_error_write("Current path is <" + pathname + ">\n");
    if (o.report_on && !o.search_mode) {
      std::string text = "\n --> Current path is <";
      text += pathname;
      text += ">\n";
      report(run, text);
    }
  }

  run_counters& c = run.counters;
  item_context item{run, directory ? directory_kind : file_kind,
                    directory ? c.dir_scan_errors : c.file_scan_errors,
                    directory ? c.dir_assignments : c.file_assignments, pathname};
  std::array<nw_trustee, nw_trustees_per_scan> batch;
  uint32_t sequence = 0;
  uint16_t numberOfEntries = 0;
  for (;;) {
    uint16_t delivered = 0;
    const nw_code code =
        NWScanForTrustees(run.session.connection, 0, state.item_path, sequence, delivered, batch);
    if (code != nw_success) {
      end_of_list(item, code, numberOfEntries);
      return;
    }
    numberOfEntries = delivered > nw_trustees_per_scan ? nw_trustees_per_scan : delivered;
    if (o.debug_flag) plain_printf("numberOfEntries = %d\n", numberOfEntries);
    if (numberOfEntries == 0) {
      debug_line(run, "No trustee assigned for this path.\n\n");
      return;
    }
    if (o.report_on && !o.search_mode) {
      std::string text = "     [";
      text += item.kind;
      text += ']';
      text += pathname;
      text += '\n';
      report(run, text);
    }
    // Counted once per request that delivered entries, not once per item:
    // an item with more than 20 assignments counts once per batch, as the
    // report's "[D]"/"[F]" line above appears once per batch. This is the
    // counting the summary's "with trustees" figures have always shown,
    // kept so that they stay comparable with earlier runs.
    ++(directory ? c.dirs_with_trustees : c.files_with_trustees);
    for (int i = 0; i < numberOfEntries; ++i) handle_entry(item, i + 1, batch[i]);
    debug_line(run, "\n");
  }
}
