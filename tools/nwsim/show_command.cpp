// show: the readable listing of a server's volumes and trees (its layout is
// documented in `nwsim help`).
#include <cstdio>

#include "export.h"
#include "handlers.h"
#include "text.h"
#include "words.h"

namespace {

// ID 0 wins over the name, so an unset owner or trustee reads "(none)" whatever name came with it.
// An ID whose name is empty is shown by its number, as "(unknown ...)", so the reader can still
// trace it.
std::string object_text(uint32_t id, const std::string& name) {
  if (id == 0) return "(none)";
  if (name.empty()) return "(unknown " + object_id_text(id) + ")";
  return name;
}

// Prints one directory or file and then its trustees, one to a line indented by four blanks. Names
// stay in code page 437 while the line is put together; write_cp437_line converts the finished
// line once.
bool write_entry(std::FILE* out, const entry_view& entry) {
  std::string line;
  line += entry.directory ? 'D' : 'F';
  line += ' ' + export_attributes_field(entry.attributes);
  line += ' ' + export_rights_letters(entry.irm);
  line += ' ' + entry.dos_path;
  line += " \"" + entry.long_name + "\"";
  if (entry.in_use) line += " busy";
  line += " owner " + object_text(entry.owner, entry.owner_name);
  write_cp437_line(out, line);
  for (const trustee_view& trustee : entry.trustees) {
    write_cp437_line(out, "    " + export_rights_letters(trustee.rights) + ' ' +
                              object_text(trustee.id, trustee.name));
  }
  return true;
}

}  // namespace

// Checks the server first, then either walks the one path given or lists each volume from its
// root. Both forms print entries through write_entry.
command_result run_show(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 1, 2, parsed, result)) return result;
  network_store& network = store_of(call);

  std::vector<server_view> servers;
  admin_result answer = admin_list_servers(network, servers);
  if (!answer.ok()) return from_admin(answer);
  const server_view* server = nullptr;
  // The loop has no break, so a later match would replace an earlier one. The pointer it keeps
  // refers into servers, which must stay unchanged until the command ends.
  for (const server_view& candidate : servers) {
    if (equals_ignore_case(candidate.name, parsed.positional[0])) server = &candidate;
  }
  if (server == nullptr) return failed("no server " + to_upper_ascii(parsed.positional[0]));

  // Connection number 0 stands for a server that is not attached.
  const std::string attachment =
      server->connection == 0 ? "not attached" : "connection " + std::to_string(server->connection);
  const std::string server_line = "server " + server->name + " (" +
                                  (server->bindery ? "bindery" : "NDS") + ", " + attachment + ")";

  if (parsed.positional.size() == 2) {
    // The server line waits for the first entry, so that a path that does
    // not exist prints nothing but the error.
    bool headed = false;
    // headed is captured by reference, so the flag outlives each call and the server line is
    // printed once.
    const auto visit = [&](const entry_view& entry) {
      if (!headed) write_cp437_line(call.out, server_line);
      headed = true;
      return write_entry(call.out, entry);
    };
    return from_admin(admin_walk_entries(network, server->name, parsed.positional[1], visit));
  }
  std::vector<volume_view> volumes;
  // The volumes are read before the server line is written, so an error here prints no heading
  // either.
  answer = admin_list_volumes(network, server->name, volumes);
  if (!answer.ok()) return from_admin(answer);
  write_cp437_line(call.out, server_line);
  const auto visit = [&call](const entry_view& entry) { return write_entry(call.out, entry); };
  for (const volume_view& volume : volumes) {
    write_cp437_line(call.out, "volume " + volume.name + ": (" +
                                   (volume.long_names ? "LONG name space" : "DOS name space only") +
                                   ")");
    // The name with a colon is the path of the volume's root: volume SYS is walked as "SYS:". A
    // walk that fails ends the listing, and what was already written stays.
    answer = admin_walk_entries(network, server->name, volume.name + ":", visit);
    if (!answer.ok()) return from_admin(answer);
  }
  return succeeded();
}
