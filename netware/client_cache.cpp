// The client's caches: paths and what they lead to, and the chunks of
// directories' children that searches, entry information and trustee
// scans are served from. See client_state.h.
#include <algorithm>
#include <climits>

#include "client_state.h"
#include "dos_names.h"
#include "text.h"

namespace {

// Resolves client paths to entries and walks directories out of the state in client_state(), going
// to the store only on a miss. locate_path builds a key such as "1|SYS:DIR\A.TXT" in path_key;
// resolve_key climbs to the nearest known parent and comes back down, remembering what it finds.
// next_cached_child serves searches from chunks, sorted runs of a directory's children that
// load_chunk reads with their trustees, and path lookups try the same rows. After a change of the
// client's own, the held copies are patched or dropped first and the commit counts levelled last.
// located_volume and located_path_text read path_key, so they speak of the latest locate_path.
bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Checks a client path as split_client_path does, with the same codes in
// the same order, and appends its normalized form (VOLUME:DIR\NAME, upper
// case, '\' between components) to key. No allocation once key has grown.
nw_code append_path_key(std::string_view path, std::string& key) {
  if (path.size() > max_path_length) return nw_name_too_long;
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos || colon == 0) return nw_no_more_entries;
  if (colon > max_volume_name) return nw_no_such_volume;
  std::string_view rest = path.substr(colon + 1);
  // One separator is dropped at each end, so "SYS:\DIR\" and "SYS:DIR" give the same key. A second
  // one leaves an empty component and fails below.
  if (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
  if (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
  if (!rest.empty()) {
    // An empty component anywhere is found before any component's checks,
    // which go in order.
    const size_t inner_colon = rest.find(':');
    // Holds the first failing component's code while the scan goes on, because an empty component
    // further along outranks it: "SYS:..\\X" gives nw_no_more_entries, not nw_access_denied.
    nw_code component_code = nw_success;
    size_t start = 0;
    // Runs one past the last character so that the end of the path closes the last component as a
    // separator would.
    for (size_t i = 0; i <= rest.size(); ++i) {
      if (i < rest.size() && !is_separator(rest[i])) continue;
      const size_t length = i - start;
      if (length == 0) return nw_no_more_entries;
      if (component_code == nw_success) {
        if ((length == 1 && rest[start] == '.') ||
            (length == 2 && rest[start] == '.' && rest[start + 1] == '.')) {
          component_code = nw_access_denied;
        } else if (length > max_dos_component) {
          component_code = nw_name_too_long;
        } else if (inner_colon != std::string_view::npos && inner_colon >= start &&
                   inner_colon < i) {
          component_code = nw_no_more_entries;
        }
      }
      start = i + 1;
    }
    if (component_code != nw_success) return component_code;
  }
  // Nothing is appended until every check has passed, so a refused path leaves key as it was.
  // Folding starts here to leave the caller's "server|" prefix alone.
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

// Digits come out lowest first and are then added in reverse: 120 is gathered as 0, 2, 1. The do
// loop makes 0 give "0", and 24 places hold the 20 digits of the largest 64-bit value.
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
int cached_volume(network_store& store, int64_t server, std::string_view name,
                  const volume_record*& volume) {
  auto& volumes = client_state().cache.volumes;
  std::string key;
  append_number(key, server);
  key += '|';
  key += name;
  auto known = volumes.find(key);
  if (known == volumes.end()) {
    volume_record found_volume;
    const int found = find_volume(store, server, name, found_volume);
    // A failure of the store is not remembered, so the next call asks again; only a definite yes
    // or no goes into the map.
    if (found < 0) return -1;
    known = volumes
                .emplace(std::move(key),
                         found == 1 ? std::optional<volume_record>(found_volume) : std::nullopt)
                .first;
  }
  // A remembered absence: volume is left untouched, so callers may read it only after a 1.
  if (!known->second) return 0;
  volume = &*known->second;
  return 1;
}

located_entry located_from(const volume_record& volume, const entry_record& entry) {
  return {volume.id,         volume.long_names, entry.id,
          entry.directory(), entry.dos_name,    entry.long_name};
}

// The volume named in a cache key ("server|VOLUME:..."): 1, 0 when the
// server has no such volume, -1 when the store failed.
int volume_of_key(network_store& store, int64_t server, std::string_view key,
                  const volume_record*& volume) {
  // For "1|SYS:DIR" the bar is at 1 and the colon at 5, which leaves "SYS". The colon is sought
  // after the bar.
  const size_t bar = key.find('|');
  const size_t colon = key.find(':', bar);
  if (bar == std::string_view::npos || colon == std::string_view::npos) return 0;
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
  // A key that ends at its colon is the volume's root. It has no parent, so this is where the
  // recursion stops.
  if (colon + 1 == key.size()) {
    found = cache.paths.find_kept(key);
    if (found != nullptr) return nw_success;
    const volume_record* volume = nullptr;
    const int exists = volume_of_key(store, server, key, volume);
    if (exists < 0) return nw_store_failure;
    if (exists == 0) return nw_no_such_volume;
    entry_record root;
    // The volume is known to exist here, so a root entry that cannot be found counts as a store
    // failure too, not as a missing path.
    if (read_entry(store, volume->root, root) != 1) return nw_store_failure;
    found = cache.paths.insert(key, located_from(*volume, root));
    return nw_success;
  }
  // "1|SYS:A\B" splits into parent "1|SYS:A" and name "B"; "1|SYS:A" has no separator after its
  // colon and splits into "1|SYS:" and "A". Each step drops one component, so the recursion ends
  // at the root.
  const size_t separator = key.rfind('\\');
  const bool first = separator == std::string_view::npos || separator < colon;
  const std::string_view parent_key = key.substr(0, first ? colon + 1 : separator);
  const std::string_view name = key.substr(first ? colon + 1 : separator + 1);
  const located_entry* parent = nullptr;
  if (const nw_code code = resolve_key(store, server, parent_key, parent); code != 0) return code;
  // A file cannot be a parent: "SYS:A.TXT\B" ends here.
  if (!parent->directory) return nw_no_more_entries;
  // Copied out: the insert below may reuse the parent's place.
  const volume_record volume{parent->volume, server, {}, parent->long_names, 0};
  // located_from takes only the ID and the long_names flag from the volume built above, so its
  // empty name and zero root never reach the cache.
  const int64_t directory = parent->entry;
  if (const chunk_row* row = chunk_row_by_name(directory, name)) {
    found = cache.paths.insert(key, located_from(volume, row->entry));
    return nw_success;
  }
  // Tried after the chunks, whose rows also cover files; the generations hold directories only.
  found = cache.paths.find_kept(key);
  if (found != nullptr) return nw_success;
  entry_record child;
  const int exists = find_child_by_dos_name(store, directory, name, child);
  if (exists < 0) return nw_store_failure;
  if (exists == 0) return nw_no_more_entries;
  found = cache.paths.insert(key, located_from(volume, child));
  return nw_success;
}

}  // namespace

// ---- path cache ---------------------------------------------------------------

const located_entry* path_cache::find_recent(std::string_view key) const {
  // A cleared slot has an empty key and cannot match, since every key built by locate_path starts
  // with a server number.
  for (const recent_path& path : recent) {
    if (path.key.size() == key.size() && path.key == key) return &path.entry;
  }
  return nullptr;
}

// Looks in both generations and copies a hit into the ring of recent paths. The pointer returned
// is into that ring, so it holds only until later calls come round to the slot again.
const located_entry* path_cache::find_kept(std::string_view key) {
  auto hit = young.find(key);
  if (hit == young.end()) {
    auto aged = old.find(key);
    if (aged == old.end()) return nullptr;
    // Still in use: into the young generation (the node moves, nothing is
    // copied).
    auto node = old.extract(aged);
    // The node is already out of old at this point, so it survives the swap and clear that drop
    // the rest of that generation.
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

// Files go into the ring alone; directories are also kept in the young generation. When that is
// full it becomes the old one, and whatever was still in the old one is dropped. A directory
// therefore stays as long as it is looked up here before the young generation fills up again.
const located_entry* path_cache::insert(std::string_view key, const located_entry& entry) {
  if (entry.directory) {
    if (young.size() >= generation_size) {
      old.swap(young);
      young.clear();
    }
    // An older copy may remain in old. It does no harm to lookups, because find_kept asks young
    // first.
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

// Emptying the keys is enough to make the ring's slots unreachable, and their buffers stay for
// reuse.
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

// The handle is not checked here; locate_path does that with handle_slot first. A path with a
// colon names its own volume and ignores the handle, and an empty path means the handle's own
// directory.
std::string full_path_of(nw_directory_handle handle, std::string_view path) {
  if (handle == 0 || path.find(':') != std::string_view::npos) return normalized_path(path);
  const directory_handle_slot& slot = client_state().handles[handle];
  if (path.empty()) return slot.path;
  return normalized_path(slot.path + "\\" + std::string(path));
}

// A view into path_key without its "server|" prefix. It is good only until the next locate_path
// rewrites the key.
std::string_view located_path_text() {
  const std::string& key = client_state().path_key;
  const size_t bar = key.find('|');
  return bar == std::string::npos ? std::string_view() : std::string_view(key).substr(bar + 1);
}

// On failure found is null. The key stays in path_key afterwards for located_volume and
// located_path_text, and its buffer is reused from call to call.
nw_code locate_path(const server_record& server, nw_directory_handle handle, std::string_view path,
                    const located_entry*& found) {
  found = nullptr;
  std::string& key = client_state().path_key;
  key.clear();
  append_number(key, server.id);
  key += '|';
  // With a colon in the path the handle plays no part, so even a bad one raises no error.
  if (handle == 0 || path.find(':') != std::string_view::npos) {
    if (const nw_code code = append_path_key(path, key); code != 0) return code;
  } else {
    // Relative to a handle: its own checks, then those of the full path.
    if (handle_slot(server, handle) == nullptr) return nw_bad_directory_handle;
    // The components are only checked, not used. This makes a fault in the relative part decide
    // the code before the joined path is measured against the length limit.
    std::vector<std::string> components;
    if (const nw_code code = split_client_components(path, components); code != 0) return code;
    if (const nw_code code = append_path_key(full_path_of(handle, path), key); code != 0) {
      return code;
    }
  }
  return resolve_key(*client_store(), server.id, key, found);
}

// Needs a locate_path for the same server beforehand, as the volume's name is taken from path_key.
// Returns 1, 0 or -1 as volume_of_key does.
int located_volume(const server_record& server, const volume_record*& volume) {
  return volume_of_key(*client_store(), server.id, client_state().path_key, volume);
}

// ---- entry chunks ------------------------------------------------------------------

size_t entry_chunks::child_key_hash::operator()(const child_key& key) const {
  // The multiplication spreads the directory's bits, so one file name in neighbouring directories
  // does not give nearly equal hashes.
  return std::hash<std::string>()(key.dos_name) ^
         (std::hash<int64_t>()(key.directory) * 0x9E3779B97F4A7C15ull);
}

// Row pointers handed out earlier are invalid after this. The clock runs on.
void entry_chunks::clear() {
  for (entry_chunk& chunk : chunks) {
    chunk.live = false;
    chunk.rows.clear();
    chunk.trustees.clear();
  }
  by_id.clear();
  by_name.clear();
}

namespace {

// Takes a chunk's rows out of the indexes (where they are the ones indexed).
void forget_chunk(entry_chunks& chunks, uint32_t number) {
  entry_chunk& chunk = chunks.chunks[number];
  for (uint32_t i = 0; i < chunk.rows.size(); ++i) {
    const entry_record& entry = chunk.rows[i].entry;
    auto by_id = chunks.by_id.find(entry.id);
    // With overlapping chunks the index names the one loaded last. Forgetting the other must leave
    // that reference alone, while forgetting the indexed one makes lookups miss, and resolve_key
    // then asks the store.
    if (by_id != chunks.by_id.end() && by_id->second.chunk == number) chunks.by_id.erase(by_id);
    auto by_name = chunks.by_name.find({chunk.directory, entry.dos_name});
    if (by_name != chunks.by_name.end() && by_name->second.chunk == number) {
      chunks.by_name.erase(by_name);
    }
  }
  chunk.live = false;
  chunk.rows.clear();
  chunk.trustees.clear();
}

// Reads the children of directory with IDs above after (at most
// rows_per_chunk of them) and their trustees into the least recently used
// chunk. Null when the store failed.
entry_chunk* load_chunk(network_store& store, entry_chunks& chunks, int64_t directory,
                        int64_t after) {
  // The left join gives an entry without trustees one row with a null ordinal, and an entry with
  // three trustees three rows in succession. The order by ID is what the binary searches over a
  // chunk rely on.
  static const char* const sql =
      "SELECT e.id, e.dos_name, e.long_name, e.attributes, e.owner, e.irm, e.in_use, e.size, "
      "e.time, e.date, e.volume, t.ordinal, t.object, t.rights "
      "FROM entry e LEFT JOIN trustee t ON t.entry = e.id "
      "WHERE e.parent = ? AND e.id > ? ORDER BY e.id, t.ordinal";
  uint32_t number = 0;
  // The first unused chunk is taken at once; only when all are live does the lowest use stamp
  // decide.
  for (uint32_t i = 0; i < chunks.chunks.size(); ++i) {
    if (!chunks.chunks[i].live) {
      number = i;
      break;
    }
    if (chunks.chunks[i].used < chunks.chunks[number].used) number = i;
  }
  // Must come before directory is overwritten, because forget_chunk builds its name keys from the
  // chunk's old directory.
  if (chunks.chunks[number].live) forget_chunk(chunks, number);
  entry_chunk& chunk = chunks.chunks[number];
  chunk.directory = directory;
  chunk.after = after;
  chunk.trustees_known = true;

  statement_use use(store_statement(store, sql));
  // The chunk is not live at this point, so leaving early exposes nothing half filled.
  if (!use) return nullptr;
  bind_int(use.statement, 1, directory);
  bind_int(use.statement, 2, after);
  int row;
  bool full = false;
  while ((row = step(use.statement)) == 1) {
    const int64_t id = column_int(use.statement, 0);
    if (chunk.rows.empty() || chunk.rows.back().entry.id != id) {
      // Only a further entry sets full. A directory with exactly rows_per_chunk children runs to
      // the end of the statement and is known to be complete.
      if (chunk.rows.size() == entry_chunks::rows_per_chunk) {
        full = true;  // every trustee of the rows kept has been read
        break;
      }
      chunk_row& added = chunk.rows.emplace_back();
      entry_record& entry = added.entry;
      entry.id = id;
      entry.dos_name = column_text(use.statement, 1);
      entry.long_name = column_text(use.statement, 2);
      entry.attributes = static_cast<uint8_t>(column_int(use.statement, 3));
      entry.owner = static_cast<uint32_t>(column_int(use.statement, 4));
      entry.irm = static_cast<uint16_t>(column_int(use.statement, 5));
      entry.in_use = column_int(use.statement, 6) != 0;
      entry.size = static_cast<uint32_t>(column_int(use.statement, 7));
      entry.time = static_cast<uint16_t>(column_int(use.statement, 8));
      entry.date = static_cast<uint16_t>(column_int(use.statement, 9));
      entry.volume = column_int(use.statement, 10);
      entry.parent = directory;
      added.chunk = number;
      added.first_trustee = static_cast<uint32_t>(chunk.trustees.size());
    }
    // A null ordinal is the join's row for an entry without trustees. Once the list has
    // overflowed, the remaining rows still deliver their entries.
    if (column_is_null(use.statement, 11) || !chunk.trustees_known) continue;
    if (chunk.trustees.size() == entry_chunks::trustees_per_chunk) {
      // Too many to keep: the scans of these rows read the file.
      chunk.trustees_known = false;
      chunk.trustees.clear();
      continue;
    }
    chunk.trustees.push_back({static_cast<uint32_t>(column_int(use.statement, 11)),
                              static_cast<uint32_t>(column_int(use.statement, 12)),
                              static_cast<uint16_t>(column_int(use.statement, 13))});
    // Trustees arrive grouped by entry, so first_trustee and this count describe one unbroken
    // stretch of the chunk's list.
    ++chunk.rows.back().trustee_count;
  }
  if (row < 0) {
    chunk.rows.clear();
    chunk.trustees.clear();
    return nullptr;
  }
  // The chunk answers for positions from after up to, but not including, upto. If it is full and
  // ends with ID 40, a search at 39 still finds 40 here and a search at 40 needs the next chunk.
  // INT64_MAX means that no children follow.
  chunk.upto = full ? chunk.rows.back().entry.id : INT64_MAX;
  chunk.live = true;
  chunk.used = ++chunks.clock;
  // Indexed only after the whole read has succeeded, so the indexes never name rows of a failed
  // load. For a row held twice, the newest chunk takes over the reference.
  for (uint32_t i = 0; i < chunk.rows.size(); ++i) {
    const entry_record& entry = chunk.rows[i].entry;
    chunks.by_id.insert_or_assign(entry.id, entry_chunks::row_ref{number, i});
    chunks.by_name.insert_or_assign({directory, entry.dos_name}, entry_chunks::row_ref{number, i});
  }
  return &chunk;
}

// Every row of the entry in a chunk (a row can be in two chunks of one
// directory when their ranges overlap).
template <typename Visit>
void for_each_row(entry_chunks& chunks, int64_t entry, Visit&& visit) {
  // The index names just one copy of a row, so every live chunk is searched. With 40 rows to a
  // chunk, say, a load after ID 25 and another after 0 could both hold IDs 26 to 40.
  for (entry_chunk& chunk : chunks.chunks) {
    if (!chunk.live) continue;
    auto row = std::lower_bound(
        chunk.rows.begin(), chunk.rows.end(), entry,
        [](const chunk_row& candidate, int64_t id) { return candidate.entry.id < id; });
    if (row != chunk.rows.end() && row->entry.id == entry) visit(*row);
  }
}

// Marks the cache as level with the store's latest commit. Callers must have corrected or dropped
// the held copies first, and the commit must already be counted.
void took_in_own_commit() {
  client_process_state& state = client_state();
  if (state.store) state.cache.commit_count = state.store->commit_count;
}

// A lookup counts as use, which keeps the chunk from being the next one replaced. The row pointer
// lasts until the chunk is forgotten.
const chunk_row* row_of(entry_chunks& chunks, const entry_chunks::row_ref& ref) {
  entry_chunk& chunk = chunks.chunks[ref.chunk];
  chunk.used = ++chunks.clock;
  return &chunk.rows[ref.row];
}

}  // namespace

// Null says only that no chunk has the entry indexed, not that it does not exist.
const chunk_row* chunk_row_by_id(int64_t entry) {
  entry_chunks& chunks = client_state().cache.chunks;
  auto found = chunks.by_id.find(entry);
  return found == chunks.by_id.end() ? nullptr : row_of(chunks, found->second);
}

// As with the lookup by ID, a miss proves nothing about the directory. The name must match the
// stored one exactly.
const chunk_row* chunk_row_by_name(int64_t directory, std::string_view dos_name) {
  entry_chunks& chunks = client_state().cache.chunks;
  auto found = chunks.by_name.find({directory, std::string(dos_name)});
  return found == chunks.by_name.end() ? nullptr : row_of(chunks, found->second);
}

// False means the trustees must be read from the store; true with a count of 0 means the entry has
// none.
bool chunk_row_trustees(const chunk_row& row, const chunk_trustee*& first, uint32_t& count) {
  const entry_chunk& chunk = client_state().cache.chunks.chunks[row.chunk];
  // The chunk's flag falls when its list overflowed during loading, the row's when that entry's
  // trustees have changed since.
  if (!chunk.trustees_known || !row.trustees_known) return false;
  first = chunk.trustees.data() + row.first_trustee;
  count = row.trustee_count;
  return true;
}

// Trustees of all rows share one packed list, so a single entry's stretch cannot grow in place.
// The row is marked instead, and its other facts remain usable.
void cached_trustees_changed(int64_t entry) {
  for_each_row(client_state().cache.chunks, entry,
               [](chunk_row& row) { row.trustees_known = false; });
  took_in_own_commit();
}

// These two values sit in the row itself and can be overwritten, so the chunk stays fully usable.
void cached_entry_info_changed(int64_t entry, uint32_t owner, uint16_t irm) {
  for_each_row(client_state().cache.chunks, entry, [&](chunk_row& row) {
    row.entry.owner = owner;
    row.entry.irm = irm;
  });
  took_in_own_commit();
}

// A chunk with upto at INT64_MAX claims that nothing follows it, which a new child makes untrue.
// Searches under way lose nothing, since they go on from an ID and not from a place in a chunk.
void cached_directory_grew(int64_t directory) {
  entry_chunks& chunks = client_state().cache.chunks;
  for (uint32_t i = 0; i < chunks.chunks.size(); ++i) {
    if (chunks.chunks[i].live && chunks.chunks[i].directory == directory) forget_chunk(chunks, i);
  }
  took_in_own_commit();
}

void cached_primary_changed(uint16_t connection) {
  client_state().cache.primary = connection;
  took_in_own_commit();
}

// Finds the first child with an ID above after that passes the filters: 1 with row set, 0 at the
// end, -1 when the store failed. A caller steps on by passing the ID of the row it was given.
int next_cached_child(network_store& store, int64_t directory, int64_t after, uint8_t excluded,
                      std::string_view pattern, const chunk_row*& row) {
  entry_chunks& chunks = client_state().cache.chunks;
  const bool every_name = pattern == "*.*" || pattern == "*";
  for (;;) {
    entry_chunk* chunk = nullptr;
    for (entry_chunk& candidate : chunks.chunks) {
      if (candidate.live && candidate.directory == directory && candidate.after <= after &&
          after < candidate.upto) {
        chunk = &candidate;
        break;
      }
    }
    if (chunk == nullptr) {
      chunk = load_chunk(store, chunks, directory, after);
      if (chunk == nullptr) return -1;
    }
    chunk->used = ++chunks.clock;
    // The chunk may begin well before after, so the search skips the rows already passed.
    auto next = std::upper_bound(
        chunk->rows.begin(), chunk->rows.end(), after,
        [](int64_t id, const chunk_row& candidate) { return id < candidate.entry.id; });
    for (; next != chunk->rows.end(); ++next) {
      const entry_record& entry = next->entry;
      // One shared bit is enough to leave an entry out: attributes 0x12 with excluded 0x10 is
      // skipped.
      if ((entry.attributes & excluded) != 0) continue;
      if (!every_name && !dos_wildcard_match(pattern, entry.dos_name)) continue;
      row = &*next;
      return 1;
    }
    if (chunk->upto == INT64_MAX) return 0;
    // upto is the last ID the chunk holds, so nothing is skipped or repeated. It is above the old
    // after, so the loop moves on even when no row of the chunk matched.
    after = chunk->upto;  // on into the next chunk
  }
}
