/*
 * Looks up one directory or file on the server and turns its entry into one OWNER.IRM record.
 * scan_owner_irm starts the record, gets a temporary directory handle, scans for the single entry,
 * writes the parts the options ask for and ends the record. The owner's ID becomes a name in one
 * of two helpers, one for NDS and one for the bindery; both leave the result in run.names, where
 * scan_owner_irm picks it up. A failed call doesn't stop the walk: it is reported and counted, and
 * the record is still completed.
 */
#include "owner_irm_scan.h"

#include "client.h"
#include "console.h"
#include "long_path.h"
#include "owner_irm_file.h"
#include "scan_output.h"
#include "text.h"
#include "walk.h"

namespace {

// The owner's stored name in NDS mode, into CanonName.
void owner_in_nds(collector_run& run, const object_id& owner, const std::string& pathname,
                  bool directory, int32_t& errors) {
  // CanonName is set on each path below before the last line reads it, so the name of an earlier
  // item can't end up in this record.
  name_buffers& n = run.names;
  dos_text_file& file = run.streams.OwnerIRMFile;
  // Without an owner there is nothing to look up. The comment goes into the record that is already
  // open, ahead of the owner line scan_owner_irm writes afterwards.
  if (owner.is_none()) {
    stdout_and_report(run, "owner/irm scan error[5]:\n");
    write_owner_irm_no_owner_comment(file);
    report(run, "No owner info: N/A reported! Owner set to [Unknown].\n");
    n.objectName = unknown_name;
    n.CanonName = unknown_name;
    ++errors;
    std::string text = directory ? "[D][" : "[F][";
    text += pathname;
    text += "]\n\n";
    report(run, text);
  } else {
    nw_code status =
        NWDSMapIDToName(run.session.context, run.session.connection, owner.bytes, n.objectName);
    if (status != nw_success) {
      stdout_and_report(run, "owner/irm scan error[3]:\n");
      stdout_and_report(
          run, format_text("NWDSMapIDtoName returned 0x%x (%d)\n", code_hex(status), status));
      stdout_and_report(run, format_text("NDSid = <%ld>\n", id_signed(owner)));
      stdout_and_report(run, "objectName mapped to [Unknown]\n");
      n.objectName = unknown_name;
      n.CanonName = unknown_name;
      report_pathname(run, pathname);
      ++errors;
    } else {
      status = NWDSCanonicalizeName(run.session.context, n.objectName, n.CanonName);
      if (status != nw_success) {
        stdout_and_report(run, "owner/irm scan error[4]:\n");
        stdout_and_report(run, format_text("[%s] NWDSCanonicalizeName returned 0x%x (%d)\n",
                                           n.objectName.c_str(), code_hex(status), status));
        // The object was found and just its canonical form is lacking, so the mapped name is kept
        // instead of [Unknown]. It still counts as an error.
        n.CanonName = n.objectName;
        report_pathname(run, pathname);
        ++errors;
      }
    }
  }
  // Owners know no [Public] rule, only the supervisor's.
  n.CanonName = nds_stored_name(owner, n.CanonName, false);
}

// The owner's stored name in bindery mode, into objectName; an ID of 0 is
// looked up like any other.
void owner_in_bindery(collector_run& run, const object_id& owner, const std::string& pathname,
                      int32_t& errors) {
  name_buffers& n = run.names;
  nw_object_type type = 0;
  const nw_code status = NWGetObjectName(run.session.connection, owner.bytes, n.objectName, type);
  if (status == nw_success) {
    n.type = type;
  } else if (status == nw_no_such_object) {
    stdout_and_report(run, "owner/irm scan error[6]:\n");
    n.objectName = unknown_name;
    debug_line(run, "NWGetObjectName (GetInfo) encountered an ");
    debug_line(run, "unknown object.\n");
    report_pathname(run, pathname);
    ++errors;
  } else {
    stdout_and_report(run, "owner/irm scan error[7]:\n");
    report_bindery_lookup_failure(run, status, owner);
    n.objectName = unknown_name;
    report_pathname(run, pathname);
    ++errors;
  }
  n.objectName = bindery_stored_name(owner, n.objectName);
}

}  // namespace

void scan_owner_irm(collector_run& run, const std::string& dir, std::string_view name) {
  const run_options& o = run.options;
  const bool directory = run.item.item_is_directory;
  dos_text_file& file = run.streams.OwnerIRMFile;
  // A reference, so ++errors here and in the two helpers raises the run's own counter for
  // directories or for files.
  int32_t& errors =
      directory ? run.counters.owner_irm_dir_errors : run.counters.owner_irm_file_errors;

  const std::string& pathname = item_pathname(run);
  write_owner_irm_record_start(file, directory ? directory_kind : file_kind, pathname);

  nw_directory_handle handle = 0;
  nw_code status = NWAllocTemporaryDirectoryHandle(run.session.connection, 0, dir, handle, nullptr);
  if (status != nw_success) {
    stdout_and_report(run, "owner/irm scan error[1]:\n");
    const std::string text = format_text("NWAllocTemporaryDirectoryHandle failed: [0x%x (%d)].\n",
                                         code_hex(status), status);
    debug_line(run, text);
    report(run, format_text("[%s] %s", pathname.c_str(), text.c_str()));
    write_owner_irm_comment(file, pathname, text);
    ++errors;
    write_owner_irm_unreadable(file, o.save_ownership, o.save_irm);
    write_owner_irm_record_end(file);
    // No handle was obtained, so there is none to give back here, unlike on the two later ways
    // out.
    return;
  }

  // The value that starts a new scan. The call is made once, so the first match is the entry used.
  uint32_t sequence = 0xFFFFFFFF;
  nw_entry_info info;
  // The bits of the walk's searches, so a hidden or system file is found.
  const uint16_t attributes =
      directory ? search_directories | search_hidden_system : search_hidden_system;
  // The handle already stands on dir, so a directory is read without a name and the caller's "*"
  // isn't used as a pattern; a file is looked up by its name within dir.
  status = NWScanDirEntryInfo(run.session.connection, handle, attributes, sequence,
                              directory ? std::string_view() : name, info);
  if (status != nw_success) {
    stdout_and_report(run, "owner/irm scan error[2]:\n");
    const std::string text =
        format_text("NWScanDirEntryInfo failed: [0x%x (%d)].\n", code_hex(status), status);
    // A file is labelled by its bare name here, a directory by dir with its trailing backslash,
    // while the handle failure above shows the text of item_pathname.
    const std::string label(directory ? std::string_view(dir) : name);
    ++errors;
    if (o.debug_flag) plain_printf("[%s] %s", label.c_str(), text.c_str());
    report(run, format_text("[%s] %s\n", label.c_str(), text.c_str()));
    write_owner_irm_comment(file, label, text);
    write_owner_irm_unreadable(file, o.save_ownership, o.save_irm);
    write_owner_irm_record_end(file);
    NWDeallocateDirectoryHandle(run.session.connection, handle);
    return;
  }

  if (o.save_ownership) {
    const object_id owner{info.owner};
    if (o.bindery_mode)
      owner_in_bindery(run, owner, pathname, errors);
    else
      owner_in_nds(run, owner, pathname, directory, errors);
    if (o.debug_flag) {
      // The hex figure holds just the low 16 bits: an ID whose little_endian() is 0x12345678 shows
      // as 0x5678 there.
      plain_printf("Object ID = %ld (0x%x)\n", id_signed(owner),
                   static_cast<unsigned>(owner.little_endian() & 0xFFFF));
      if (o.bindery_mode)
        plain_printf("     Objectname = <%s>\n", run.names.objectName.c_str());
      else
        plain_printf("     CanonName  = <%s>\n", run.names.CanonName.c_str());
    }
    // The NDS lookup returns no object type, so '?' is passed as the kind in that mode.
    if (o.bindery_mode)
      write_owner_irm_owner(file, kind_letter(run.names.type, true), run.names.objectName);
    else
      write_owner_irm_owner(file, '?', run.names.CanonName);
  }
  // With -i a directory's mask is written in any case, a file's just when files are scanned too.
  if (o.save_irm && (directory || o.scan_files)) write_owner_irm_irm(file, info.inherited_rights);
  write_owner_irm_record_end(file);
  NWDeallocateDirectoryHandle(run.session.connection, handle);
}
