#include "target_view.h"

#include <array>

#include "check_output.h"
#include "text.h"

bool says_absent(nw_code code) {
  return code == nw_invalid_path || code == nw_no_files_found || code == nw_no_such_volume;
}

namespace {

path_check verdict_of(nw_code code) {
  if (code == nw_success) return {};
  return {says_absent(code) ? entry_state::absent : entry_state::failed, code};
}

}  // namespace

path_check check_directory(nw_connection connection, const record_target& target) {
  const directory_test test = test_directory(connection, target);
  if (test.allocated != nw_success) return verdict_of(test.allocated);
  if (test.released != nw_success) return {entry_state::failed, test.released};
  return {};
}

path_check check_file(const record_target& target) {
  return verdict_of(test_file(target));
}

entry_trustees read_trustees(nw_connection connection, std::string_view path) {
  entry_trustees held;
  uint32_t sequence = 0;
  for (;;) {
    uint16_t count = 0;
    std::array<nw_trustee, nw_trustees_per_scan> batch{};
    const nw_code code = NWScanForTrustees(connection, 0, path, sequence, count, batch);
    if (code == nw_no_more_entries) return held;
    if (code != nw_success) {
      held.code = code;
      held.list.clear();
      return held;
    }
    held.list.insert(held.list.end(), batch.begin(), batch.begin() + count);
    if (count == 0) return held;
  }
}

std::string target_names::name_of(const name_lookup& lookup, const nw_object_id& id,
                                  bool trustee_entry) {
  const object_id object{id};
  if (object.is_none()) return std::string(unknown_name);
  const uint64_t key = (uint64_t{object.little_endian()} << 1) | (trustee_entry ? 1 : 0);
  if (const auto kept_name = names_.find(key); kept_name != names_.end()) return kept_name->second;

  std::string stored(unknown_name);
  std::string name;
  if (lookup.back_to_3x) {
    nw_object_type type = 0;
    if (NWGetObjectName(lookup.connection, id, name, type) == nw_success)
      stored = bindery_stored_name(object, name);
  } else if (NWDSMapIDToName(lookup.context, lookup.connection, id, name) == nw_success) {
    // The collector's canonical form, read from the root in NDS mode; the
    // name from the root as it came in migration mode, where the context
    // is the workstation's.
    std::string canonical = name;
    if (!lookup.bindery_mode && NWDSCanonicalizeName(lookup.context, name, canonical) != 0)
      canonical = name;
    stored = nds_stored_name(object, canonical, trustee_entry);
  }
  if (names_.size() >= kept) names_.clear();
  names_.emplace(key, stored);
  return stored;
}

bool is_creatable_dos_name(std::string_view name) {
  // Letters of either case (the client upper-cases them), digits, the marks
  // DOS allows and the code page's upper half.
  auto part_ok = [](std::string_view part, std::size_t longest) {
    if (part.empty() || part.size() > longest) return false;
    for (const char c : part) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
          (c >= '0' && c <= '9'))
        continue;
      if (std::string_view("!#$%&'()-@^_`{}~").find(c) == std::string_view::npos) return false;
    }
    return true;
  };
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return part_ok(name, 8);
  return part_ok(name.substr(0, dot), 8) && part_ok(name.substr(dot + 1), 3);
}

namespace {

// Whether the directory at parent, which is on the target, has room for a
// new directory called name: no entry of that name is there already (most
// often a file where the save has a directory), so the client's creation
// would not be refused. False too when the directory cannot be read.
bool name_free_in(nw_connection connection, const std::string& parent, std::string_view name) {
  nw_directory_handle handle = 0;
  if (NWAllocTemporaryDirectoryHandle(connection, 0, parent, handle, nullptr) != nw_success)
    return false;
  nw_entry_info info;
  uint32_t sequence = 0xFFFFFFFF;
  const nw_code code = NWScanDirEntryInfo(connection, handle, entry_attributes(true), sequence,
                                          to_upper_ascii(name), info);
  const nw_code released = NWDeallocateDirectoryHandle(connection, handle);
  return code == nw_no_files_found && released == nw_success;
}

}  // namespace

std::string entry_key(std::string_view path) {
  return to_upper_ascii(path);
}

namespace {

// Where a long-name path leads once the restore has made the directories it
// would make: the 8.3 path of the entry the target's listings find, or of a
// directory the restore creates in a directory found so (by the name the
// path gives, as the listings find a new directory after the restore).
// Empty when neither.
std::string path_after_restore(check_run& run, long_path_resolver& resolver,
                               std::string_view path) {
  const short_path found = resolver.find(run.session.connection, path);
  if (found.outcome == path_search::found) return found.path;
  if (found.outcome != path_search::missing) return {};
  std::string parent = found.parent;
  std::string parent_path, name;
  split_path(path, parent_path, name);
  if (!found.parent_found) {
    // A volume is never created.
    if (!is_long_form(parent_path)) return {};
    parent = path_after_restore(run, resolver, parent_path);
    if (parent.empty()) return {};
  }
  std::string made = join_path(parent, name);
  if (!run.directories_created.contains(entry_key(made))) return {};
  return made;
}

}  // namespace

bool would_create(check_run& run, long_path_resolver* long_paths, bool create_keyword,
                  std::string_view record_path, const record_target& found) {
  record_target target = found;
  if (!target.parent_found && long_paths && is_long_form(record_path) &&
      !run.directories_created.empty()) {
    std::string parent_path, name;
    split_path(record_path, parent_path, name);
    if (!is_long_form(parent_path)) return false;
    const std::string parent = path_after_restore(run, *long_paths, parent_path);
    if (parent.empty()) return false;
    target.parent_found = true;
    target.parent = parent;
    target.name = name;
    target.path = join_path(parent, name);
  }
  const std::string key = entry_key(target.path);
  if (run.directories_created.contains(key)) return true;
  if (!create_keyword || !target.parent_found || target.name.empty() ||
      !is_creatable_dos_name(target.name))
    return false;
  // A directory the restore creates first is empty; one on the target
  // must be there and have room for the name.
  if (!run.directories_created.contains(entry_key(target.parent)) &&
      !name_free_in(run.session.connection, target.parent, target.name))
    return false;
  run.directories_created.insert(key);
  run.tally.count_directory_created();
  return true;
}

void note_name(check_run& run, target_names& names, const name_lookup& lookup,
               std::string_view name, const name_result& result, const object_id& id,
               std::string_view saved_name) {
  const bool found = result.outcome == name_outcome::found;
  if (result.outcome == name_outcome::lookup_failed)
    run.tally.count_missing_name(name, result.code);
  if (!run.options.verbose) return;
  if (!found && result.outcome != name_outcome::lookup_failed) return;
  const bool mapped = !saved_name.empty();
  if (!run.names_shown.insert(to_upper_ascii(mapped ? saved_name : name)).second) return;
  finding_line line(finding_word::name);
  if (mapped)
    line.name(saved_name).mapped_to(name);
  else
    line.name(name);
  if (found)
    line.resolved_to(names.name_of(lookup, id.bytes, true));
  else
    line.resolved_to_none();
  record_finding(run, line);
}
