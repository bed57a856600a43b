// Paths as the client checks and resolves them, and the cache of what they
// lead to. See client_state.h.
#include "client_state.h"

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Checks a client path as split_client_path does, with the same codes in
// the same order, and appends its normalized form (VOLUME:DIR\NAME, upper
// case, '\' between components) to key. No allocation once key has grown.
nw_code append_path_key(std::string_view path, std::string& key) {
  if (path.size() > nw_path_limit) return nw_name_too_long;
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return nw_invalid_path;
  if (colon > max_volume_name) return nw_no_such_volume;
  std::string_view rest = path.substr(colon + 1);
  if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  if (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
  if (!rest.empty()) {
    // An empty component anywhere is found before any component's checks,
    // which go in order.
    const size_t inner_colon = rest.find(':');
    nw_code component_code = nw_success;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i) {
      if (i < rest.size() && !is_separator(rest[i])) continue;
      const size_t length = i - start;
      if (length == 0) return nw_invalid_path;
      if (component_code == nw_success) {
        if ((length == 1 && rest[start] == '.') ||
            (length == 2 && rest[start] == '.' && rest[start + 1] == '.')) {
          component_code = nw_access_denied;
        } else if (length > max_dos_component) {
          component_code = nw_name_too_long;
        } else if (inner_colon != std::string_view::npos && inner_colon >= start &&
                   inner_colon < i) {
          component_code = nw_invalid_path;
        }
      }
      start = i + 1;
    }
    if (component_code != nw_success) return component_code;
  }
  const size_t start = key.size();
  key.append(path.data(), colon + 1);
  key.append(rest.data(), rest.size());
  for (size_t i = start; i < key.size(); ++i) {
    char& c = key[i];
    if (c == '/') {
      c = '\\';
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return nw_success;
}

void append_number(std::string& key, int64_t value) {
  char digits[24];
  int count = 0;
  uint64_t rest = static_cast<uint64_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  while (count > 0) key += digits[--count];
}

// The volume of a server by name, through the cache (a volume the server
// does not have is remembered too: the client never adds volumes).
lookup cached_volume(network_store& store, int64_t server, std::string_view name,
                     const volume_record*& volume) {
  auto& volumes = client_state().cache.volumes;
  std::string key;
  append_number(key, server);
  key += '|';
  key += name;
  auto known = volumes.find(key);
  if (known == volumes.end()) {
    volume_record found_volume;
    const lookup found = find_volume(store, server, name, found_volume);
    if (found == lookup::failed) return lookup::failed;
    known = volumes
                .emplace(std::move(key), found == lookup::found
                                             ? std::optional<volume_record>(found_volume)
                                             : std::nullopt)
                .first;
  }
  if (!known->second) return lookup::missing;
  volume = &*known->second;
  return lookup::found;
}

located_entry located_from(const volume_record& volume, const entry_record& entry) {
  return {volume.id,         volume.long_names, entry.id,
          entry.directory(), entry.dos_name,    entry.long_name};
}

// The volume named in a cache key ("server|VOLUME:..."): missing when the
// server has no such volume.
lookup volume_of_key(network_store& store, int64_t server, std::string_view key,
                     const volume_record*& volume) {
  const size_t bar = key.find('|');
  const size_t colon = key.find(':', bar);
  if (bar == std::string_view::npos || colon == std::string_view::npos) return lookup::missing;
  return cached_volume(store, server, key.substr(bar + 1, colon - bar - 1), volume);
}

// The entry of a cache key ("server|VOLUME:DIR\NAME", normalized) on the
// server: from the recent paths, else found below its parent (resolved the
// same way) in an entry chunk, among the kept directories or in the file.
nw_code resolve_key(network_store& store, int64_t server, std::string_view key,
                    const located_entry*& found) {
  client_cache& cache = client_state().cache;
  found = cache.paths.find_recent(key);
  if (found != nullptr) return nw_success;
  const size_t colon = key.find(':', key.find('|'));
  if (colon + 1 == key.size()) {
    found = cache.paths.find_kept(key);
    if (found != nullptr) return nw_success;
    const volume_record* volume = nullptr;
    const lookup exists = volume_of_key(store, server, key, volume);
    if (exists == lookup::failed) return nw_store_failure;
    if (exists == lookup::missing) return nw_no_such_volume;
    entry_record root;
    if (read_entry(store, volume->root, root) != lookup::found) return nw_store_failure;
    found = cache.paths.insert(key, located_from(*volume, root));
    return nw_success;
  }
  const size_t separator = key.rfind('\\');
  const bool first = separator == std::string_view::npos || separator < colon;
  const std::string_view parent_key = key.substr(0, first ? colon + 1 : separator);
  const std::string_view name = key.substr(first ? colon + 1 : separator + 1);
  const located_entry* parent = nullptr;
  if (const nw_code code = resolve_key(store, server, parent_key, parent); code != 0) return code;
  if (!parent->directory) return nw_invalid_path;
  // Copied out: the insert below may reuse the parent's place.
  const volume_record volume{parent->volume, server, {}, parent->long_names, 0};
  const int64_t directory = parent->entry;
  if (const chunk_row* row = chunk_row_by_name(directory, name)) {
    found = cache.paths.insert(key, located_from(volume, row->entry));
    return nw_success;
  }
  found = cache.paths.find_kept(key);
  if (found != nullptr) return nw_success;
  entry_record child;
  const lookup exists = find_child_by_dos_name(store, directory, name, child);
  if (exists == lookup::failed) return nw_store_failure;
  if (exists == lookup::missing) return nw_invalid_path;
  found = cache.paths.insert(key, located_from(volume, child));
  return nw_success;
}

}  // namespace

// ---- path cache ---------------------------------------------------------------

const located_entry* path_cache::find_recent(std::string_view key) const {
  for (const recent_path& path : recent) {
    if (path.key.size() == key.size() && path.key == key) return &path.entry;
  }
  return nullptr;
}

const located_entry* path_cache::find_kept(std::string_view key) {
  auto hit = young.find(key);
  if (hit == young.end()) {
    auto aged = old.find(key);
    if (aged == old.end()) return nullptr;
    // Still in use: into the young generation (the node moves, nothing is
    // copied).
    auto node = old.extract(aged);
    if (young.size() >= generation_size) {
      old.swap(young);
      young.clear();
    }
    hit = young.insert(std::move(node)).position;
  }
  recent_path& slot = recent[next_recent];
  next_recent = (next_recent + 1) % recent.size();
  slot.key.assign(key);  // the slot's buffers are reused
  slot.entry = hit->second;
  return &slot.entry;
}

const located_entry* path_cache::insert(std::string_view key, const located_entry& entry) {
  if (entry.directory) {
    if (young.size() >= generation_size) {
      old.swap(young);
      young.clear();
    }
    auto kept = young.find(key);
    if (kept == young.end()) {
      young.emplace(std::string(key), entry);
    } else {
      kept->second = entry;
    }
  }
  recent_path& slot = recent[next_recent];
  next_recent = (next_recent + 1) % recent.size();
  slot.key.assign(key);
  slot.entry = entry;
  return &slot.entry;
}

void path_cache::clear() {
  for (recent_path& path : recent) path.key.clear();
  young.clear();
  old.clear();
}

// ---- locating paths -------------------------------------------------------------

const directory_handle_slot* handle_slot(const server_record& server, nw_directory_handle handle) {
  const directory_handle_slot& slot = client_state().handles[handle];
  if (handle == 0 || !slot.used || slot.server != server.id) return nullptr;
  return &slot;
}

std::string full_path_of(nw_directory_handle handle, std::string_view path) {
  if (handle == 0 || path.find(':') != std::string_view::npos) return normalized_path(path);
  const directory_handle_slot& slot = client_state().handles[handle];
  if (path.empty()) return slot.path;
  return normalized_path(slot.path + "\\" + std::string(path));
}

std::string_view located_path_text() {
  const std::string& key = client_state().path_key;
  const size_t bar = key.find('|');
  return bar == std::string::npos ? std::string_view() : std::string_view(key).substr(bar + 1);
}

nw_code locate_path(const server_record& server, nw_directory_handle handle, std::string_view path,
                    const located_entry*& found) {
  found = nullptr;
  std::string& key = client_state().path_key;
  key.clear();
  append_number(key, server.id);
  key += '|';
  if (handle == 0 || path.find(':') != std::string_view::npos) {
    if (const nw_code code = append_path_key(path, key); code != 0) return code;
  } else {
    // Relative to a handle: its own checks, then those of the full path.
    if (handle_slot(server, handle) == nullptr) return nw_bad_directory_handle;
    std::vector<std::string> components;
    if (const nw_code code = split_client_components(path, components); code != 0) return code;
    if (const nw_code code = append_path_key(full_path_of(handle, path), key); code != 0) {
      return code;
    }
  }
  return resolve_key(*client_store(), server.id, key, found);
}

lookup located_volume(const server_record& server, const volume_record*& volume) {
  return volume_of_key(*client_store(), server.id, client_state().path_key, volume);
}
