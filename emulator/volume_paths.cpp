// Path splitting, checking and resolution. See volume_paths.h.
#include "volume_paths.h"

#include <cstring>

#include "text.h"

namespace {

// Splits the part after the volume into components. The first and the last
// separator may be empty sides (a backslash after the colon, one at the
// end); any other empty component is an error.
bool split_components(std::string_view rest, std::vector<std::string>& components) {
  components.clear();
  if (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.remove_suffix(1);
  if (rest.empty()) return true;
  size_t start = 0;
  // The index runs one past the last character, so the end of the text closes the last component
  // as a separator would. "A\B" adds A at 1, moves start to 2 and adds B at 3. The size test
  // stands first because rest[3] must not be read.
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      // In "A\\B" start is already 2 when i reaches 2. Components found before that stay in the
      // vector, so it counts only after true.
      if (i == start) return false;
      components.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  return true;
}

// Checks and upper-cases in place; the first bad component decides the code and leaves those
// before it already upper-cased.
nw_code check_dos_components(std::vector<std::string>& components) {
  for (auto& component : components) {
    if (component == "." || component == "..") return nw_access_denied;
    if (component.size() > max_dos_component) return nw_name_too_long;
    // split_client_path cuts at the first colon, so from there this is a second one; in a path
    // without a volume it is any colon.
    if (component.find(':') != std::string::npos) return nw_invalid_path;
    component = to_upper_ascii(component);
  }
  return nw_success;
}

}  // namespace

nw_code split_client_path(std::string_view path, split_path& out) {
  if (path.size() > nw_path_limit) return nw_name_too_long;
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return nw_invalid_path;
  // The colon's index is the length of the volume name: 15 passes, 16 does not.
  if (colon > max_volume_name) return nw_no_such_volume;
  out.volume = to_upper_ascii(path.substr(0, colon));
  if (!split_components(path.substr(colon + 1), out.components)) return nw_invalid_path;
  return check_dos_components(out.components);
}

nw_code split_client_components(std::string_view path, std::vector<std::string>& components) {
  if (path.size() > nw_path_limit) return nw_name_too_long;
  // An empty path or a lone separator succeeds with no components, which walk_dos_components
  // resolves to its start entry.
  if (!split_components(path, components)) return nw_invalid_path;
  return check_dos_components(components);
}

bool valid_long_name(std::string_view name, std::string& why) {
  if (name.empty()) {
    why = "empty name";
    return false;
  }
  if (name.size() > max_long_component) {
    why = "name longer than 255 characters";
    return false;
  }
  if (name == "." || name == "..") {
    why = "\"" + std::string(name) + "\" cannot be a name";
    return false;
  }
  bool only_dots_and_blanks = true;
  for (char c : name) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and the test
    // against 0x20 would refuse them.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr) {
      why = "name \"" + std::string(name) + "\" holds a character names cannot hold";
      return false;
    }
    if (c != '.' && c != ' ') only_dots_and_blanks = false;
  }
  if (only_dots_and_blanks) {
    why = "name \"" + std::string(name) + "\" is only dots and blanks";
    return false;
  }
  return true;
}

bool split_admin_path(std::string_view path, split_path& out, std::string& error) {
  if (path.size() > nw_path_limit) {
    error = "path longer than 255 characters";
    return false;
  }
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    error = "path \"" + std::string(path) + "\" has no volume (VOLUME:DIR\\NAME)";
    return false;
  }
  if (colon > max_volume_name) {
    error = "volume name longer than 15 characters";
    return false;
  }
  out.volume = to_upper_ascii(path.substr(0, colon));
  if (!split_components(path.substr(colon + 1), out.components)) {
    error = "path \"" + std::string(path) + "\" has an empty name in it";
    return false;
  }
  // Empty names were refused by the split; a second colon is still in its component and is refused
  // here.
  for (const auto& component : out.components) {
    std::string why;
    if (!valid_long_name(component, why)) {
      error = "path \"" + std::string(path) + "\": " + why;
      return false;
    }
  }
  return true;
}

nw_code walk_dos_components(network_store& store, int64_t start,
                            const std::vector<std::string>& components, entry_record& entry) {
  // A missing start entry counts as a store failure, unlike a missing child, because the caller
  // gave its id and the path did not name it.
  if (read_entry(store, start, entry) != lookup::found) return nw_store_failure;
  for (const auto& component : components) {
    // Tested before each step down, so the last component may be a file and only a further name
    // behind it fails.
    if (!entry.directory()) return nw_invalid_path;
    entry_record child;
    const lookup found = find_child_by_dos_name(store, entry.id, component, child);
    if (found == lookup::failed) return nw_store_failure;
    if (found == lookup::missing) return nw_invalid_path;
    // The lookup needed the parent's id, so the child replaces it only now. After a failure entry
    // holds the last one reached.
    entry = std::move(child);
  }
  return nw_success;
}

nw_code resolve_client_path(network_store& store, int64_t server, const split_path& path,
                            volume_record& volume, entry_record& entry) {
  const lookup found = find_volume(store, server, path.volume, volume);
  if (found == lookup::failed) return nw_store_failure;
  if (found == lookup::missing) return nw_no_such_volume;
  return walk_dos_components(store, volume.root, path.components, entry);
}

std::string normalized_path(std::string_view path) {
  std::string out = to_upper_ascii(path);
  // Slashes turn first because the later steps look for '\' only: "sys:/public/" becomes
  // SYS:\PUBLIC\, then SYS:PUBLIC\, then SYS:PUBLIC.
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  const size_t colon = out.find(':');
  if (colon != std::string::npos && colon + 1 < out.size() && out[colon + 1] == '\\') {
    out.erase(colon + 1, 1);
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}
