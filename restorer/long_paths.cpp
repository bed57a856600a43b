#include "long_paths.h"

#include <vector>

#include "text.h"

namespace {

// Directories, hidden and system entries: every entry of a directory.
constexpr uint16_t every_entry = 0x16;

// The components after the volume, as written: a long name may begin or end
// with blanks, so nothing is trimmed. Empty components (a doubled or a final
// backslash) name nothing and are passed over.
std::vector<std::string_view> components_of(std::string_view rest) {
  std::vector<std::string_view> components;
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = rest.find('\\', at);
    if (end == std::string_view::npos) end = rest.size();
    if (end > at) components.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  return components;
}

const long_path_cache::listing& listing_of(nw_connection connection, long_path_cache& cache,
                                           const std::string& directory) {
  const std::string key = to_upper_ascii(directory);
  auto known = cache.directories.find(key);
  if (known != cache.directories.end()) return known->second;

  long_path_cache::listing listing;
  find_record record;
  const std::string pattern = directory + "\\*.*";
  for (int more = find_first(pattern, every_entry, record); more == 0; more = find_next(record)) {
    if (record.name.empty() || record.name[0] == '.') continue;
    std::string entry = join_path(directory, record.name);
    std::string long_name;
    const nw_code code = nw_long_name(connection, 0, entry, 0, 4, long_name);
    if (code == nw_success)
      listing.by_long_name.emplace(to_upper_ascii(long_name), entry);
    else if (code == nw_invalid_name_space)
      listing.long_name_space = false;
    listing.by_short_name.emplace(to_upper_ascii(record.name), std::move(entry));
  }
  return cache.directories.emplace(key, std::move(listing)).first->second;
}

// One step of the resolution: the 8.3 path of the entry that component
// designates in a directory, or nothing (ambiguous set when two could be
// meant).
const std::string* entry_named(const long_path_cache::listing& listing, std::string_view component,
                               bool& ambiguous) {
  const std::string wanted = to_upper_ascii(component);
  const auto by_short = listing.by_short_name.find(wanted);
  const bool short_match = by_short != listing.by_short_name.end();
  if (!listing.long_name_space) return short_match ? &by_short->second : nullptr;

  const auto by_long = listing.by_long_name.find(wanted);
  if (by_long == listing.by_long_name.end()) return nullptr;
  // Only an upper-case component can come from an 8.3 path.
  if (short_match && wanted == component && by_short->second != by_long->second) {
    ambiguous = true;
    return nullptr;
  }
  return &by_long->second;
}

}  // namespace

bool is_long_form(std::string_view path) {
  const std::size_t colon = path.find(':');
  return colon != std::string_view::npos && colon + 1 < path.size() && path[colon + 1] == '\\';
}

std::string join_path(std::string_view parent, std::string_view name) {
  std::string path(parent);
  if (!path.empty() && path.back() != ':') path.push_back('\\');
  path.append(name);
  return path;
}

void forget_directory(long_path_cache& cache, std::string_view parent) {
  cache.directories.erase(to_upper_ascii(parent));
}

short_path find_short_path(nw_connection connection, long_path_cache& cache,
                           std::string_view long_path) {
  short_path result;
  const std::size_t colon = long_path.find(':');
  if (colon == std::string_view::npos) return result;
  std::string current = to_upper_ascii(long_path.substr(0, colon + 1));
  const std::vector<std::string_view> components = components_of(long_path.substr(colon + 1));
  if (components.empty()) {
    result.found = true;
    result.path = current;
    return result;
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i + 1 == components.size()) {
      result.parent_found = true;
      result.parent = current;
      result.name = std::string(components[i]);
    }
    const std::string* entry =
        entry_named(listing_of(connection, cache, current), components[i], result.ambiguous);
    if (result.ambiguous) {
      result = short_path{};
      result.ambiguous = true;
      return result;
    }
    if (!entry) return result;
    current = *entry;
  }
  result.found = true;
  result.path = current;
  return result;
}
