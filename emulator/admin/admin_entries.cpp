// The admin API's directories and files: making them, their trustees,
// owners, inherited rights masks and in-use flags.
#include "admin_internal.h"
#include "dos_names.h"
#include "text.h"

namespace {

// Bits outside these four are dropped from the caller's options in make_entry, so the directory
// bit can come only from its directory argument.
constexpr uint8_t settable_attributes =
    attribute_read_only | attribute_hidden | attribute_system | attribute_archive;

// The DOS name a new entry called long_name gets in the directory.
bool new_dos_name(network_store& store, int64_t parent, std::string_view long_name,
                  std::string& dos_name, admin_result& result) {
  bool failed = false;
  // A lookup that fails counts as taken, so the generator is never told that an unchecked name is
  // free. The failed flag stays set once raised, however many more names are tried.
  auto taken = [&](std::string_view name) {
    entry_record entry;
    const lookup found = find_child_by_dos_name(store, parent, name, entry);
    if (found == lookup::failed) failed = true;
    return found != lookup::missing;
  };
  // Suffix hints are kept per parent directory and per dos_name_key, so names in one directory
  // don't move the numbering in another.
  const std::string key = std::to_string(parent) + "/" + dos_name_key(long_name);
  unsigned used = 0;
  dos_name = generate_dos_name(long_name, taken, store.dos_suffix_hint(key), &used);
  // This has to come before the check for an empty name: failed lookups count as taken, so a store
  // error could otherwise be reported as a directory with no free names.
  if (failed) {
    result = store_failed(store);
    return false;
  }
  if (dos_name.empty()) {
    result = admin_result::failure("no DOS name is free for \"" + std::string(long_name) + "\"");
    return false;
  }
  // The number after the one just used is remembered, so a used of 3 stores 4 under the same key
  // the hint was asked for. A used of 0 leaves the hint alone.
  if (used != 0) store.remember_dos_suffix(key, used + 1);
  return true;
}

// Inserts one row under parent, or returns false with result filled in; on success result is left
// untouched. The duplicate check, the DOS name choice and the insert are separate statements, so
// call this inside a transaction, as both callers do. The new row's id isn't handed back, so a
// caller that needs the entry must look it up again.
bool make_entry(network_store& store, const server_record& server, const entry_record& parent,
                std::string_view long_name, bool directory, const entry_options& options,
                admin_result& result) {
  if (!parent.directory()) {
    result = admin_result::failure("\"" + parent.long_name + "\" is a file, not a directory");
    return false;
  }
  entry_record existing;
  lookup found = find_child_by_long_name(store, parent.id, long_name, existing);
  if (found == lookup::failed) {
    result = store_failed(store);
    return false;
  }
  if (found == lookup::found) {
    result = admin_result::failure("\"" + existing.long_name + "\" already exists");
    return false;
  }
  // With no owner named in the options, the row is stored with owner 0. A name that is given must
  // resolve on this server, or nothing is inserted.
  uint32_t owner = 0;
  if (!options.owner.empty()) {
    std::string error;
    if (!resolve_object_name(store, server, options.owner, owner, error)) {
      result = admin_result::failure(error);
      return false;
    }
  }
  std::string dos_name;
  if (!new_dos_name(store, parent.id, long_name, dos_name, result)) return false;
  static constexpr sql_text sql =
      "INSERT INTO entry (volume, parent, dos_name, long_name, attributes, owner, irm, size, "
      "time, date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  statement_use use(store_statement(store, sql));
  if (!use) {
    result = store_failed(store);
    return false;
  }
  use.bind_int(1, parent.volume);
  use.bind_int(2, parent.id);
  use.bind_text(3, dos_name);
  use.bind_text(4, long_name);
  use.bind_int(5,
               (options.attributes & settable_attributes) | (directory ? attribute_directory : 0));
  use.bind_int(6, owner);
  // The default applies only when the options hold no mask at all; an explicit mask of 0 is stored
  // as 0.
  use.bind_int(7, options.irm.value_or(0x01FB));
  // A directory is stored with size 0 whatever size the options carry.
  use.bind_int(8, directory ? 0 : options.size);
  use.bind_int(9, default_entry_time);
  use.bind_int(10, default_entry_date);
  if (use.step() != 0) {
    result = store_failed(store);
    return false;
  }
  return true;
}

// Runs change on the entry a path names, as one transaction.
template <typename Change>
admin_result change_entry(network_store& store, std::string_view server_name, std::string_view path,
                          Change&& change) {
  // The server and path are resolved inside the transaction, so the change works on the entry the
  // path names at that point. If either lookup fails, change is never called and the lookup's own
  // message is returned.
  return in_transaction(store, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(store, server_name, server, result)) return result;
    volume_record volume;
    entry_record entry;
    if (!resolve_admin_path(store, server, path, volume, entry, result)) return result;
    // Both arguments are locals of this lambda, so change must not keep references to them after
    // it returns.
    return change(server, entry);
  });
}

// Expects sql to have the new value as its first placeholder and the entry id as its second, the
// reverse of the parameter order here. Both are int64_t, so swapped arguments would still compile.
// The number of rows changed isn't looked at; callers pass the id of an entry they have just
// resolved.
admin_result update_entry_field(network_store& store, const sql_text& sql, int64_t entry,
                                int64_t value) {
  statement_use use(store_statement(store, sql));
  if (!use) return store_failed(store);
  use.bind_int(1, value);
  use.bind_int(2, entry);
  if (use.step() != 0) return store_failed(store);
  return admin_result::success();
}

}  // namespace

// Walks the first component_count components down from the volume's root and leaves the entry it
// reaches in entry. A count of 0 gives the root itself, and one less than the full number gives
// the parent of the last name. The count must not exceed path.components.size(). On failure volume
// and entry may already have been overwritten, so use them only after true is returned.
bool resolve_admin_split(network_store& store, const server_record& server, const split_path& path,
                         size_t component_count, volume_record& volume, entry_record& entry,
                         admin_result& result) {
  lookup found = find_volume(store, server.id, path.volume, volume);
  if (found != lookup::found) {
    result = found == lookup::failed
                 ? store_failed(store)
                 : admin_result::failure("no volume " + path.volume + " on " + server.name);
    return false;
  }
  // A volume record whose root entry can't be found is reported as a store failure too, since the
  // path the user typed isn't to blame.
  if (read_entry(store, volume.root, entry) != lookup::found) {
    result = store_failed(store);
    return false;
  }
  // Holds the path covered so far, for messages only. With volume SYS and components A and B it
  // grows from SYS: to SYS:\A to SYS:\A\B.
  std::string walked = path.volume + ":";
  for (size_t i = 0; i < component_count; ++i) {
    const std::string& name = path.components[i];
    // Checked before each step down, not after, so the last component may be a file while one in
    // the middle may not. At this point walked still names the current entry, which is the one the
    // message is about.
    if (!entry.directory()) {
      result = admin_result::failure(walked + " is a file, not a directory");
      return false;
    }
    entry_record child;
    found = find_child_by_long_name(store, entry.id, name, child);
    // The long name wins; the DOS name, in upper case, is tried only when no long name matches. A
    // failed first lookup skips the second, so the error isn't overwritten.
    if (found == lookup::missing)
      found = find_child_by_dos_name(store, entry.id, to_upper_ascii(name), child);
    if (found == lookup::failed) {
      result = store_failed(store);
      return false;
    }
    // Appended before the missing check so that the message includes the name that wasn't found.
    walked += "\\" + name;
    if (found == lookup::missing) {
      result = admin_result::failure(walked + " does not exist on " + server.name);
      return false;
    }
    entry = std::move(child);
  }
  return true;
}

// Resolves the whole path, so the result may be a file or a directory, and a path with only a
// volume gives the volume's root entry.
bool resolve_admin_path(network_store& store, const server_record& server,
                        std::string_view path_text, volume_record& volume, entry_record& entry,
                        admin_result& result) {
  split_path path;
  std::string error;
  if (!split_admin_path(path_text, path, error)) {
    result = admin_result::failure(error);
    return false;
  }
  return resolve_admin_split(store, server, path, path.components.size(), volume, entry, result);
}

// Without parents, every directory above the last must exist and the last must not. With parents,
// missing directories are made on the way and existing ones are accepted, so repeating the same
// call succeeds. Either way the work is a single transaction.
admin_result admin_make_directory(network_store& network, std::string_view server_name,
                                  std::string_view path_text, bool parents,
                                  const entry_options& options) {
  split_path path;
  std::string error;
  if (!split_admin_path(path_text, path, error)) return admin_result::failure(error);
  // A bare volume has no name to create. Returning here also keeps components.size() - 1 below
  // from wrapping around at zero.
  if (path.components.empty()) {
    return parents ? admin_result::success()
                   : admin_result::failure("the root of " + path.volume + " always exists");
  }
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    volume_record volume;
    entry_record entry;
    const size_t last = path.components.size() - 1;
    if (!parents) {
      // Passing last as the count stops at the parent: for A\B\C last is 2, so A and B are walked
      // and C is left for make_entry.
      if (!resolve_admin_split(network, server, path, last, volume, entry, result)) return result;
      if (!make_entry(network, server, entry, path.components[last], true, options, result)) {
        return result;
      }
      return admin_result::success();
    }
    // A count of 0 fetches only the volume's root. The loop then does its own walking, because
    // resolve_admin_split would stop at the first missing directory instead of making it.
    if (!resolve_admin_split(network, server, path, 0, volume, entry, result)) return result;
    for (size_t i = 0; i <= last; ++i) {
      const std::string& name = path.components[i];
      entry_record child;
      // Uses the same lookup order as resolve_admin_split, so a directory given by its DOS name is
      // reused and not made a second time.
      lookup found = find_child_by_long_name(network, entry.id, name, child);
      if (found == lookup::missing) {
        found = find_child_by_dos_name(network, entry.id, to_upper_ascii(name), child);
      }
      if (found == lookup::failed) return store_failed(network);
      // An existing directory is passed through unchanged; when it is the last one, the options
      // have no effect on it.
      if (found == lookup::found) {
        if (!child.directory()) {
          return admin_result::failure("\"" + child.long_name + "\" is a file, not a directory");
        }
      } else {
        // Parents made on the way get no options; the last one gets them.
        const entry_options none;
        if (!make_entry(network, server, entry, name, true, i == last ? options : none, result)) {
          return result;
        }
        // make_entry doesn't return the row it inserted, so it is read back for its id, which the
        // next round needs as the parent. Not finding it now counts as a store failure.
        if (find_child_by_long_name(network, entry.id, name, child) != lookup::found) {
          return store_failed(network);
        }
      }
      entry = std::move(child);
    }
    return admin_result::success();
  });
}

// Never makes parent directories: everything before the last name must already exist, and an entry
// with the same long name makes the call fail.
admin_result admin_make_file(network_store& network, std::string_view server_name,
                             std::string_view path_text, const entry_options& options) {
  split_path path;
  std::string error;
  if (!split_admin_path(path_text, path, error)) return admin_result::failure(error);
  // Also guards the subtraction that computes last below.
  if (path.components.empty()) {
    return admin_result::failure("a file needs a name after the volume");
  }
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    volume_record volume;
    entry_record entry;
    const size_t last = path.components.size() - 1;
    if (!resolve_admin_split(network, server, path, last, volume, entry, result)) return result;
    if (!make_entry(network, server, entry, path.components[last], false, options, result)) {
      return result;
    }
    return admin_result::success();
  });
}

// Takes the id as given, refusing only 0, and doesn't resolve it on the server as admin_grant does
// with a name.
admin_result admin_grant_id(network_store& network, std::string_view server, std::string_view path,
                            uint32_t id, uint16_t rights) {
  if (id == 0) return admin_result::failure("ID 0x00000000 names no object");
  return change_entry(network, server, path,
                      [&](const server_record&, const entry_record& entry) -> admin_result {
                        if (!add_or_replace_trustee(network, entry.id, id, rights)) {
                          return store_failed(network);
                        }
                        return admin_result::success();
                      });
}

// The name is resolved on the server that holds the path, in the same transaction as the grant.
admin_result admin_grant(network_store& network, std::string_view server, std::string_view path,
                         std::string_view name, uint16_t rights) {
  return change_entry(network, server, path,
                      [&](const server_record& at, const entry_record& entry) -> admin_result {
                        uint32_t id = 0;
                        std::string error;
                        if (!resolve_object_name(network, at, name, id, error)) {
                          return admin_result::failure(error);
                        }
                        if (!add_or_replace_trustee(network, entry.id, id, rights)) {
                          return store_failed(network);
                        }
                        return admin_result::success();
                      });
}

admin_result admin_revoke(network_store& network, std::string_view server, std::string_view path,
                          std::string_view name) {
  return change_entry(network, server, path,
                      [&](const server_record& at, const entry_record& entry) -> admin_result {
                        uint32_t id = 0;
                        std::string error;
                        if (!resolve_object_name(network, at, name, id, error)) {
                          return admin_result::failure(error);
                        }
                        // A missing trustee is an error, not a silent success, so revoking the
                        // same name twice fails the second time.
                        const lookup removed = remove_trustee(network, entry.id, id);
                        if (removed == lookup::failed) return store_failed(network);
                        if (removed == lookup::missing) {
                          return admin_result::failure(std::string(name) + " is not a trustee of " +
                                                       std::string(path));
                        }
                        return admin_result::success();
                      });
}

admin_result admin_set_owner(network_store& network, std::string_view server, std::string_view path,
                             std::string_view name) {
  return change_entry(network, server, path,
                      [&](const server_record& at, const entry_record& entry) -> admin_result {
                        uint32_t id = 0;
                        std::string error;
                        if (!resolve_object_name(network, at, name, id, error)) {
                          return admin_result::failure(error);
                        }
                        return update_entry_field(
                            network, "UPDATE entry SET owner = ? WHERE id = ?", entry.id, id);
                      });
}

// Stores the id without resolving it. 0 is accepted, and is the value make_entry stores for an
// entry with no owner given.
admin_result admin_set_owner_id(network_store& network, std::string_view server,
                                std::string_view path, uint32_t id) {
  return change_entry(
      network, server, path, [&](const server_record&, const entry_record& entry) -> admin_result {
        return update_entry_field(network, "UPDATE entry SET owner = ? WHERE id = ?", entry.id, id);
      });
}

// The mask replaces the old one whole; bits aren't merged, so a caller changing one right must
// pass all the others too.
admin_result admin_set_irm(network_store& network, std::string_view server, std::string_view path,
                           uint16_t irm) {
  return change_entry(
      network, server, path, [&](const server_record&, const entry_record& entry) -> admin_result {
        return update_entry_field(network, "UPDATE entry SET irm = ? WHERE id = ?", entry.id, irm);
      });
}

// The flag is set to 1 or 0 and isn't a count: marking an entry busy twice and clearing it once
// leaves it not in use.
admin_result admin_set_busy(network_store& network, std::string_view server, std::string_view path,
                            bool busy) {
  return change_entry(
      network, server, path, [&](const server_record&, const entry_record& entry) -> admin_result {
        return update_entry_field(network, "UPDATE entry SET in_use = ? WHERE id = ?", entry.id,
                                  busy ? 1 : 0);
      });
}
