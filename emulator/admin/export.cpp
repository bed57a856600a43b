// The canonical, name-based listing of a tree. See export.h.
#include "export.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "admin_internal.h"
#include "rights_letters.h"

namespace {

// Both separators sort below printable text, and 0x00 below 0x01. So the lines of "A" come first,
// then those of "A" 0x01 "B", and only then those of a sibling "A!", which keeps a directory's
// contents directly behind it.
constexpr char component_separator = '\x01';
constexpr char fact_separator = '\x00';

std::string hex4(unsigned value) {
  // The mask holds the number to four digits, so prefix, digits and terminator take 7 of the 8
  // bytes.
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
  return text;
}

// The names an export gives the IDs of one server.
class object_names {
 public:
  // Takes the list by value so that the names can be moved out of it. If an ID came twice, emplace
  // would keep the first name.
  object_names(bool bindery, std::vector<object_view> objects) : bindery_(bindery) {
    for (object_view& object : objects) {
      std::string name = std::move(object.name);
      if (bindery_) name += " " + bindery_type_text(object.bindery_type);
      names_.emplace(object.id, std::move(name));
    }
  }

  // Zero means "no owner" only here; a trustee's object goes straight to of, where zero is looked
  // up like other IDs.
  std::string owner(uint32_t id) const { return id == 0 ? "(none)" : of(id); }

  std::string of(uint32_t id) const {
    // The fixed IDs are tested before the map, so their fixed texts win even if the object list
    // holds the same ID. On a bindery server the public ID has no special text and is looked up.
    if (id == supervisor_id_value) return bindery_ ? "SUPERVISOR (user)" : "[Supervisor]";
    if (id == public_id_value && !bindery_) return "[Public]";
    const auto found = names_.find(id);
    return found == names_.end() ? "(unknown)" : found->second;
  }

 private:
  static std::string bindery_type_text(uint16_t type) {
    if (type == 1) return "(user)";
    if (type == 2) return "(group)";
    return "(" + hex4(type) + ")";
  }

  bool bindery_;
  std::unordered_map<uint32_t, std::string> names_;
};

// Holds references only: the store, names and lines must outlive it, as the locals and parameters
// of admin_export do.
struct tree_export {
  network_store& store;
  const object_names& names;
  std::vector<export_key>& lines;
};

// The key of an entry below the one whose key is parent_key.
std::string child_key(const std::string& parent_key, std::string_view name) {
  std::string key = parent_key;
  // An empty parent key is the exported entry itself, whose children get no leading separator: ""
  // and "APPS" give "APPS", while "SYS:" and "APPS" give "SYS:" 0x01 "APPS".
  if (!key.empty()) key += component_separator;
  key += name;
  return key;
}

// Rows are taken in whatever order the store gives them, since admin_export sorts at the end. The
// loop stops on any step result but 1; only 0 means the rows ran out, so anything else is reported
// as a failure.
bool add_trustees(tree_export& out, int64_t entry, const std::string& path_key) {
  static constexpr sql_text sql = "SELECT object, rights FROM trustee WHERE entry = ?";
  statement_use use(store_statement(out.store, sql));
  if (!use) return false;
  use.bind_int(1, entry);
  int row;
  while ((row = use.step()) == 1) {
    const auto object = static_cast<uint32_t>(column_int(use.statement, 0));
    const auto rights = static_cast<uint16_t>(column_int(use.statement, 1));
    // The separator is appended as a char, because a zero inside a string literal would end the
    // text there. 'T' sorts after 'D' and 'F', which puts an entry's own line before its trustees.
    out.lines.push_back(path_key + fact_separator + "T " + export_rights_field(rights) + " " +
                        out.names.of(object));
  }
  return row == 0;
}

// Adds the lines of the entry start and everything below it; start's own
// path key is start_key.
bool export_tree(tree_export& out, int64_t start, const std::string& start_key) {
  // The queue of a recursive query without ORDER BY is first in, first out,
  // so every entry comes after its parent.
  static constexpr sql_text sql =
      "WITH RECURSIVE tree(id, parent, long_name, attributes, owner, irm) AS ("
      "SELECT id, parent, long_name, attributes, owner, irm FROM entry WHERE id = ?1 "
      "UNION ALL SELECT entry.id, entry.parent, entry.long_name, entry.attributes, entry.owner, "
      "entry.irm FROM entry JOIN tree ON entry.parent = tree.id) "
      "SELECT id, parent, long_name, attributes, owner, irm FROM tree";
  statement_use use(store_statement(out.store, sql));
  if (!use) return false;
  use.bind_int(1, start);
  // Path keys of the directories met so far, for their contents.
  std::unordered_map<int64_t, std::string> directory_keys;
  int row;
  while ((row = use.step()) == 1) {
    const int64_t id = column_int(use.statement, 0);
    const int64_t parent = column_int(use.statement, 1);
    const auto attributes = static_cast<uint8_t>(column_int(use.statement, 3));
    const auto owner = static_cast<uint32_t>(column_int(use.statement, 4));
    const auto irm = static_cast<uint16_t>(column_int(use.statement, 5));
    std::string key;
    // The start entry's parent lies outside the exported tree and has no key in the map, so its
    // key comes from the caller.
    if (id == start) {
      key = start_key;
    } else {
      const auto found = directory_keys.find(parent);
      // A parent without a key means that an entry hangs below something not marked as a
      // directory. The export then fails instead of listing the entry under a wrong path.
      if (found == directory_keys.end()) return false;
      key = child_key(found->second, column_text(use.statement, 2));
    }
    const bool directory = (attributes & attribute_directory) != 0;
    out.lines.push_back(key + fact_separator + (directory ? "D " : "F ") +
                        export_attributes_field(attributes) + " " + export_rights_field(irm) + " " +
                        out.names.owner(owner));
    if (!add_trustees(out, id, key)) return false;
    // The key is moved away here, so this must stay the last use of it in the loop.
    if (directory) directory_keys.emplace(id, std::move(key));
  }
  return row == 0;
}

// Lines compare as their keys do; keys hold bytes, compared unsigned.
bool key_less(const export_key& a, const export_key& b) {
  // std::string compares chars as unsigned bytes, so code page 437 letters from 0x80 up sort after
  // ASCII even where char is signed.
  return a < b;
}

}  // namespace

std::string export_attributes_field(uint8_t attributes) {
  std::string text;
  // The order of the table is the order of the letters in the field; a bit missing from the table,
  // such as the directory bit, leaves no trace.
  for (const lettered_attribute& entry : attribute_letters) {
    text += (attributes & entry.bit) ? entry.letter : '-';
  }
  return text;
}

std::string export_rights_letters(uint16_t rights) {
  std::string text;
  for (const lettered_right& entry : lettered_rights)
    text += (rights & entry.bit) ? entry.letter : '-';
  return text;
}

std::string export_rights_field(uint16_t rights) {
  uint16_t named = 0;
  // Collects the bits that have a letter, 0x01FB in all. For 0x0045 the letters show 0x0041 and
  // the remaining 0x0004 is appended as "+0x0004".
  for (const lettered_right& entry : lettered_rights) named |= entry.bit;
  std::string text = export_rights_letters(rights);
  if ((rights & ~named) != 0) text += "+" + hex4(rights & ~named);
  return text;
}

admin_result admin_export(network_store& network, std::string_view server_name,
                          std::string_view path, std::vector<export_key>& lines) {
  // Emptied before anything can fail, so old lines never survive; after a failure further on,
  // lines may hold part of an export.
  lines.clear();
  // One read transaction over the export, so that every statement reads
  // the same state of the network (another program may be changing it).
  const store_read_scope reading(network);
  server_record server;
  admin_result result;
  if (!admin_find_server(network, server_name, server, result)) return result;
  std::vector<object_view> objects;
  result = admin_list_objects(network, server.name, objects);
  if (!result.ok()) return result;
  const object_names names(server.bindery, std::move(objects));
  tree_export out{network, names, lines};

  if (!path.empty()) {
    volume_record volume;
    entry_record entry;
    if (!resolve_admin_path(network, server, path, volume, entry, result)) return result;
    // The empty start key makes the paths relative, so trees exported from different places can be
    // compared.
    if (!export_tree(out, entry.id, "")) return store_failed(network);
  } else {
    std::vector<volume_view> volumes;
    result = admin_list_volumes(network, server.name, volumes);
    if (!result.ok()) return result;
    for (const volume_view& listed : volumes) {
      volume_record volume;
      // The name was listed within the same read scope, so a volume not found now counts as a
      // store failure, not as an unknown volume.
      if (find_volume(network, server.id, listed.name, volume) != lookup::found ||
          !export_tree(out, volume.root, volume.name + ":")) {
        return store_failed(network);
      }
    }
  }
  // The query yields entries level by level and volume by volume; this one sort brings the lines
  // into the order export_differences relies on.
  std::sort(lines.begin(), lines.end(), key_less);
  return admin_result::success();
}

std::string export_line_text(const export_key& key) {
  const size_t end = key.find(fact_separator);
  std::string text = "\"";
  // Without a separator end is npos, and the second condition stops the loop at the end of the
  // key.
  for (size_t i = 0; i < end && i < key.size(); ++i) {
    text += key[i] == component_separator ? '\\' : key[i];
  }
  text += "\"";
  if (end != std::string::npos) text += " " + key.substr(end + 1);
  return text;
}

std::vector<std::string> export_differences(const std::vector<export_key>& first,
                                            const std::vector<export_key>& second) {
  // Merged in key order; then, per path, the first's lines before the
  // second's, so that a changed fact reads as "- old" followed by "+ new".
  std::vector<std::pair<const export_key*, bool>> merged;  // line, only in second
  size_t i = 0;
  size_t j = 0;
  while (i < first.size() || j < second.size()) {
    // The tests for an exhausted side come before the comparisons, so neither vector is read past
    // its end. Equal lines fall through to the last branch and cancel one against one, which
    // leaves surplus repeats as differences.
    if (j == second.size() || (i < first.size() && key_less(first[i], second[j]))) {
      merged.emplace_back(&first[i++], false);
    } else if (i == first.size() || key_less(second[j], first[i])) {
      merged.emplace_back(&second[j++], true);
    } else {
      ++i;
      ++j;
    }
  }
  const auto path_of = [](const export_key& key) {
    return std::string_view(key).substr(0, key.find(fact_separator));
  };
  std::vector<std::string> differences;
  for (size_t start = 0; start < merged.size();) {
    size_t end = start + 1;
    // Keys of one path share everything up to the 0x00 and are therefore neighbours in the merged
    // order.
    while (end < merged.size() && path_of(*merged[end].first) == path_of(*merged[start].first)) {
      ++end;
    }
    // Key order alone wouldn't put the old line first: "-R----F- (none)" in second sorts before
    // "-R----F-+0x0004 (none)" in first, as a space is below '+'. Two passes over the path's group
    // do.
    for (const bool second_side : {false, true}) {
      for (size_t k = start; k < end; ++k) {
        if (merged[k].second == second_side) {
          differences.push_back((second_side ? "+ " : "- ") + export_line_text(*merged[k].first));
        }
      }
    }
    start = end;
  }
  return differences;
}
