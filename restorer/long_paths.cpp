#include "long_paths.h"

#include <vector>

#include "text.h"

namespace {

// Directories, hidden and system entries: every entry of a directory.
constexpr uint16_t every_entry = 0x16;

std::vector<std::string> components_of(std::string_view rest) {
  std::vector<std::string> components;
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = rest.find('\\', at);
    if (end == std::string_view::npos) end = rest.size();
    std::string component(rest.substr(at, end - at));
    trim_left(component);
    trim_right(component);
    if (!component.empty()) components.push_back(component);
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
    const std::string entry = join_path(directory, record.name);
    listing.by_short_name.emplace(to_upper_ascii(record.name), entry);
    std::string long_name;
    const nw_code code = nw_long_name(connection, 0, entry, 0, 4, long_name);
    if (code == nw_success)
      listing.by_long_name.emplace(to_upper_ascii(long_name), entry);
    else if (code == nw_invalid_name_space)
      listing.long_name_space = false;
  }
  return cache.directories.emplace(key, std::move(listing)).first->second;
}

}  // namespace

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
  const std::vector<std::string> components = components_of(long_path.substr(colon + 1));
  if (components.empty()) {
    result.found = true;
    result.path = current;
    return result;
  }
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    if (last) {
      result.parent_found = true;
      result.parent = current;
      result.name = components[i];
    }
    const long_path_cache::listing& listing = listing_of(connection, cache, current);
    const std::string wanted = to_upper_ascii(components[i]);
    const auto& names = listing.long_name_space ? listing.by_long_name : listing.by_short_name;
    const auto match = names.find(wanted);
    if (match == names.end()) return result;
    current = match->second;
  }
  result.found = true;
  result.path = current;
  return result;
}
