// The chunks of directories' children that searches, entry information
// and trustee scans are served from, and how the client's own changes are
// brought into them. See client_state.h.
#include <algorithm>
#include <climits>

#include "client_state.h"
#include "dos_names.h"

// ---- entry chunks ------------------------------------------------------------------

size_t entry_chunks::child_key_hash::operator()(const child_key& key) const {
  // Multiplying by an odd constant spreads small directory IDs over the high bits, so the same
  // name in different directories tends to hash differently.
  return std::hash<std::string>()(key.dos_name) ^
         (std::hash<int64_t>()(key.directory) * 0x9E3779B97F4A7C15ull);
}

// The clock and the chunks' used marks stay as they are: load_chunk takes a chunk that is not live
// before it compares any marks.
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
    // When two chunks hold the same entry, the index refers to the one loaded last. Without the
    // comparison, forgetting the older chunk would also remove the reference to the row that is
    // still live in the newer one.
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
  // The left join gives an entry without trustees one row with nulls, and an entry with three
  // trustees three rows. The order keeps an entry's rows together, which the grouping below needs,
  // and leaves the chunk sorted by ID for the binary searches.
  static constexpr sql_text sql =
      "SELECT e.id, e.dos_name, e.long_name, e.attributes, e.owner, e.irm, e.in_use, e.size, "
      "e.time, e.date, e.volume, t.ordinal, t.object, t.rights "
      "FROM entry e LEFT JOIN trustee t ON t.entry = e.id "
      "WHERE e.parent = ? AND e.id > ? ORDER BY e.id, t.ordinal";
  // The first chunk that is not live wins; if all are live, the one with the smallest used mark is
  // replaced.
  uint32_t number = 0;
  for (uint32_t i = 0; i < chunks.chunks.size(); ++i) {
    if (!chunks.chunks[i].live) {
      number = i;
      break;
    }
    if (chunks.chunks[i].used < chunks.chunks[number].used) number = i;
  }
  // Its index references must go before the rows are overwritten, or they would lead to rows of
  // another directory. From here until the load is complete the chunk is not live and no index
  // refers to it, so a failure return leaves nothing half loaded in use.
  if (chunks.chunks[number].live) forget_chunk(chunks, number);
  entry_chunk& chunk = chunks.chunks[number];
  chunk.directory = directory;
  chunk.after = after;
  chunk.trustees_known = true;

  statement_use use(store_statement(store, sql));
  if (!use) return nullptr;
  use.bind_int(1, directory);
  use.bind_int(2, after);
  int row;
  bool full = false;
  while ((row = use.step()) == 1) {
    const int64_t id = column_int(use.statement, 0);
    if (chunk.rows.empty() || chunk.rows.back().entry.id != id) {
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
    if (column_is_null(use.statement, 11) || !chunk.trustees_known) continue;
    // The rows already read lose their trustees too, though their counts and offsets remain. They
    // mean nothing from then on, which is why chunk_row_trustees tests trustees_known before it
    // uses them.
    if (chunk.trustees.size() == entry_chunks::trustees_per_chunk) {
      // Too many to keep: the scans of these rows read the file.
      chunk.trustees_known = false;
      chunk.trustees.clear();
      continue;
    }
    chunk.trustees.push_back({static_cast<uint32_t>(column_int(use.statement, 11)),
                              static_cast<uint32_t>(column_int(use.statement, 12)),
                              static_cast<uint16_t>(column_int(use.statement, 13))});
    ++chunk.rows.back().trustee_count;
  }
  if (row < 0) {
    chunk.rows.clear();
    chunk.trustees.clear();
    return nullptr;
  }
  // The chunk answers for IDs above after and up to upto. If it had room for two rows and the
  // children were 5, 8 and 9, upto would be 8 and the next load would ask for IDs above 8. When
  // the rows ran out first, even with none at all, the range extends to the end of the directory.
  chunk.upto = full ? chunk.rows.back().entry.id : INT64_MAX;
  chunk.live = true;
  chunk.used = ++chunks.clock;
  for (uint32_t i = 0; i < chunk.rows.size(); ++i) {
    const entry_record& entry = chunk.rows[i].entry;
    // Assigning, not just inserting, makes the newest chunk the indexed one where ranges overlap.
    chunks.by_id.insert_or_assign(entry.id, entry_chunks::row_ref{number, i});
    chunks.by_name.insert_or_assign({directory, entry.dos_name}, entry_chunks::row_ref{number, i});
  }
  return &chunk;
}

// Every row of the entry in a chunk (a row can be in two chunks of one
// directory when their ranges overlap).
template <typename Visit>
void for_each_row(entry_chunks& chunks, int64_t entry, Visit&& visit) {
  // The index knows one row per entry, so a change made through it alone would leave an old copy
  // in an overlapping chunk.
  for (entry_chunk& chunk : chunks.chunks) {
    if (!chunk.live) continue;
    auto row = std::lower_bound(
        chunk.rows.begin(), chunk.rows.end(), entry,
        [](const chunk_row& candidate, int64_t id) { return candidate.entry.id < id; });
    if (row != chunk.rows.end() && row->entry.id == entry) visit(*row);
  }
}

// Marks the cache as matching the store's present commit count. Callers do this after correcting
// the rows; done earlier, it would vouch for rows that are still old.
void took_in_own_commit() {
  client_process_state& state = client_state();
  if (state.store) state.cache.commit_count = state.store->commit_count();
}

// Counts as a use of the chunk, so lookups by ID or name also protect it from replacement. The
// pointer is good until the chunk is reloaded or forgotten.
const chunk_row* row_of(entry_chunks& chunks, const entry_chunks::row_ref& ref) {
  entry_chunk& chunk = chunks.chunks[ref.chunk];
  chunk.used = ++chunks.clock;
  return &chunk.rows[ref.row];
}

}  // namespace

// Null means that no chunk holds the entry, not that the entry does not exist; the caller then has
// to ask the store.
const chunk_row* chunk_row_by_id(int64_t entry) {
  entry_chunks& chunks = client_state().cache.chunks;
  auto found = chunks.by_id.find(entry);
  return found == chunks.by_id.end() ? nullptr : row_of(chunks, found->second);
}

// The name is compared exactly, so callers pass it in the case in which the store keeps DOS names.
const chunk_row* chunk_row_by_name(int64_t directory, std::string_view dos_name) {
  entry_chunks& chunks = client_state().cache.chunks;
  auto found = chunks.by_name.find({directory, std::string(dos_name)});
  return found == chunks.by_name.end() ? nullptr : row_of(chunks, found->second);
}

// False means the trustees have to be read from the store, and leaves first and count untouched.
// True with a count of 0 means the entry is known to have none.
bool chunk_row_trustees(const chunk_row& row, const chunk_trustee*& first, uint32_t& count) {
  const entry_chunk& chunk = client_state().cache.chunks.chunks[row.chunk];
  if (!chunk.trustees_known || !row.trustees_known) return false;
  first = chunk.trustees.data() + row.first_trustee;
  count = row.trustee_count;
  return true;
}

// The row is marked instead of its list being edited, since inserting or removing a trustee would
// shift the offsets of the rows after it.
void cached_trustees_changed(int64_t entry) {
  for_each_row(client_state().cache.chunks, entry,
               [](chunk_row& row) { row.trustees_known = false; });
  took_in_own_commit();
}

void cached_entry_info_changed(int64_t entry, uint32_t owner, uint16_t irm) {
  for_each_row(client_state().cache.chunks, entry, [&](chunk_row& row) {
    row.entry.owner = owner;
    row.entry.irm = irm;
  });
  took_in_own_commit();
}

// A chunk that covers the new child's ID would go on reporting it as absent, so every live chunk
// of the directory is dropped and read again on demand. Row pointers into those chunks end here.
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

// Finds the first child above after that passes both filters, loading chunks as it goes. The row
// points into a chunk, so use it before another load can replace that chunk.
lookup next_cached_child(network_store& store, int64_t directory, int64_t after, uint8_t excluded,
                         std::string_view pattern, const chunk_row*& row) {
  entry_chunks& chunks = client_state().cache.chunks;
  const bool every_name = pattern == "*.*" || pattern == "*";
  for (;;) {
    entry_chunk* chunk = nullptr;
    for (entry_chunk& candidate : chunks.chunks) {
      // The lower bound is included and the upper one is not: a chunk with after 0 and upto 8
      // serves a search resuming at 7, but one resuming at 8 needs the next chunk.
      if (candidate.live && candidate.directory == directory && candidate.after <= after &&
          after < candidate.upto) {
        chunk = &candidate;
        break;
      }
    }
    if (chunk == nullptr) {
      chunk = load_chunk(store, chunks, directory, after);
      if (chunk == nullptr) return lookup::failed;
    }
    chunk->used = ++chunks.clock;
    auto next = std::upper_bound(
        chunk->rows.begin(), chunk->rows.end(), after,
        [](int64_t id, const chunk_row& candidate) { return id < candidate.entry.id; });
    for (; next != chunk->rows.end(); ++next) {
      const entry_record& entry = next->entry;
      if ((entry.attributes & excluded) != 0) continue;
      if (!every_name && !dos_wildcard_match(pattern, entry.dos_name)) continue;
      row = &*next;
      return lookup::found;
    }
    if (chunk->upto == INT64_MAX) return lookup::missing;
    // Reached when the filters rejected all the remaining rows, so one call may pass through
    // several chunks before it finds a match.
    after = chunk->upto;  // on into the next chunk
  }
}
