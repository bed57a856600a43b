// Generated trees for benchmarks. See generate.h.
#include "generate.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "admin_internal.h"
#include "dos_names.h"
#include "generate_internal.h"
#include "text.h"

namespace {

// A fixed pseudo-random sequence (splitmix64): the same seed gives the same
// numbers on every machine and with every standard library.
class splitmix64 {
 public:
  explicit splitmix64(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    // The state moves on by a fixed step and only the copy z is mixed. The arithmetic relies on
    // uint64_t wrapping at 2^64.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number below n (n > 0).
  uint64_t below(uint64_t n) { return next() % n; }

 private:
  uint64_t state_;
};

constexpr const char* directory_words[] = {"Projects", "Reports", "Archive", "Customers",
                                           "Invoices", "Drafts",  "Team",    "Budget"};
constexpr const char* file_words[] = {"Report",  "Letter", "Notes",  "Budget", "Minutes",
                                      "Invoice", "Photo",  "Readme", "Data",   "Summary"};
constexpr const char* extensions[] = {"txt", "doc", "xls", "pdf", "jpg", "dat"};
// R F; R W C E F; R W C E M F; every right; R; none.
constexpr uint16_t trustee_rights[] = {0x0041, 0x005B, 0x00DB, 0x01FB, 0x0001, 0x0000};
// R F; R W C E F; S only; nothing; everything but A.
constexpr uint16_t masks[] = {0x0041, 0x005B, 0x0100, 0x0000, 0x01DB};
template <typename T, size_t n>
constexpr uint64_t count_of(const T (&)[n]) {
  // The length comes from the array type, so a table can grow without other edits, but a longer
  // table changes the trees that existing seeds give.
  return n;
}

// b + b^2 + ... + b^depth, or limit when that is larger.
uint64_t capacity(uint64_t branching, uint32_t depth, uint64_t limit) {
  uint64_t total = 0;
  uint64_t level = 1;
  for (uint32_t i = 0; i < depth; ++i) {
    // Tested by division before multiplying, so level never exceeds limit and can't overflow. With
    // branching 3, depth 2 and limit 10 the levels are 3 and 9, and their sum 12 is returned as
    // 10.
    if (level > limit / branching) return limit;
    level *= branching;
    total += level;
    if (total >= limit) return limit;
  }
  return total;
}

// The fewest subdirectories per directory that hold all of them in depth levels.
uint64_t branching_for(uint64_t directories, uint32_t depth) {
  // Binary search, which works because capacity never falls as branching grows. For 10 directories
  // in 2 levels, 5 and 3 are enough and 2 holds only 6, so the result is 3. Both arguments must be
  // at least 1, which check_options ensures; then high = directories is enough from the start.
  uint64_t low = 1;
  uint64_t high = directories;
  while (low < high) {
    const uint64_t middle = low + (high - low) / 2;
    if (capacity(middle, depth, directories) >= directories) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The DOS names given out in one directory, and per first candidate the
// lowest ~N still worth trying.
struct directory_names {
  std::unordered_set<std::string> taken;
  // A stored 0 means that no ~N has been given out for this candidate yet.
  std::unordered_map<std::string, unsigned> next_suffix;
};

struct pending_directory {
  // The level is 0 for the volume's root and one more for each step down; directories at the depth
  // limit get no subdirectories.
  int64_t id;
  uint32_t level;
};

// Creates the tree breadth first, drawing every choice from one random sequence. The order of the
// draws is part of the result: adding, dropping or moving one changes what follows it for the same
// seed. The builder keeps references, so its arguments must outlive it.
class tree_builder {
 public:
  tree_builder(network_store& store, const server_record& server, const volume_record& volume,
               const generate_options& options, const object_pool& pool, generate_summary& summary)
      : store_(store),
        server_(server),
        volume_(volume),
        options_(options),
        pool_(pool),
        summary_(summary),
        random_(options.seed) {}

  admin_result build() {
    const uint64_t branching = branching_for(options_.directories, options_.depth);
    std::vector<pending_directory> queue = {{volume_.root, 0}};
    uint64_t remaining = options_.directories;
    // Walks by index because the loop appends to the queue while reading it; an iterator could be
    // left dangling by push_back.
    for (size_t at = 0; at < queue.size(); ++at) {
      // A copy, since the push_back below may move the queue's elements.
      const pending_directory directory = queue[at];
      const bool root = at == 0;
      directory_names names;
      // Directories are filled in queue order until none remain. With 10 directories and a
      // branching of 3, the root takes 3, its first two children take 3 each and the third takes
      // the last 1.
      const uint64_t subdirectories =
          directory.level < options_.depth ? std::min(branching, remaining) : 0;
      remaining -= subdirectories;
      for (uint64_t i = 1; i <= subdirectories; ++i) {
        int64_t id = 0;
        if (!make(directory.id, root, names, directory_name(i), true, id)) return result_;
        queue.push_back({id, directory.level + 1});
        ++summary_.directories;
      }
      // The root gets no files, so the files number directories * files, as the limit in
      // check_options counts them.
      if (root) continue;
      for (uint64_t i = 1; i <= options_.files; ++i) {
        int64_t id = 0;
        if (!make(directory.id, false, names, file_name(i), false, id)) return result_;
        ++summary_.files;
      }
    }
    return admin_result::success();
  }

 private:
  std::string directory_name(uint64_t number) {
    // Drawn even if the volume has no long names and the word goes unused, so both kinds of volume
    // use up the same draws here.
    const uint64_t word = random_.below(count_of(directory_words));
    if (volume_.long_names)
      return std::string(directory_words[word]) + " " + std::to_string(number);
    // Three letters and five digits fill the eight characters of a DOS name; from 100000 on, one
    // letter leaves room for seven digits.
    return number <= 99999 ? numbered("DIR", number, 5) : numbered("D", number, 7);
  }

  std::string file_name(uint64_t number) {
    // All three draws happen before the choice of form, so the sequence advances equally for
    // either. On a volume with long names, style 0 gives about a quarter of the files a short
    // upper-case name.
    const uint64_t style = random_.below(4);
    const uint64_t word = random_.below(count_of(file_words));
    const char* extension = extensions[random_.below(count_of(extensions))];
    if (!volume_.long_names || style == 0) {
      return (number <= 9999 ? numbered("FILE", number, 4) : numbered("F", number, 7)) + "." +
             to_upper_ascii(extension);
    }
    return std::string(file_words[word]) + " " + std::to_string(number) + "." + extension;
  }

  // The DOS name for long_name in the directory; below the root the
  // directory is new, so the names given out in it are all there is.
  bool dos_name_for(int64_t parent, bool check_store, directory_names& names,
                    const std::string& long_name, std::string& dos_name) {
    bool failed = false;
    // A failed lookup counts as taken, so that the name isn't given out, and sets failed, which is
    // the only way to tell it from a real clash afterwards.
    const auto taken = [&](std::string_view name) {
      if (names.taken.count(std::string(name)) != 0) return true;
      // In a directory made by this run the set in memory answers alone, which saves a store
      // lookup per name.
      if (!check_store) return false;
      entry_record entry;
      const lookup found = find_child_by_dos_name(store_, parent, name, entry);
      if (found == lookup::failed) failed = true;
      return found != lookup::missing;
    };
    const std::string candidate = dos_name_candidate(long_name);
    if (!candidate.empty() && !taken(candidate)) {
      dos_name = candidate;
    } else {
      // Names with the same first candidate share their ~N forms, so the
      // lowest ~N still free only grows (an empty candidate says nothing).
      unsigned none = 0;
      // The subscript adds a 0 for a candidate not met before. An empty candidate uses the
      // throwaway local instead, so unrelated names don't share a counter.
      unsigned& next = candidate.empty() ? none : names.next_suffix[candidate];
      unsigned used = 0;
      // Starts at the remembered suffix instead of trying all the earlier ones again: when used
      // comes back as 3, the next name with this candidate starts at 4. A used of 0 leaves the
      // counter alone.
      dos_name = generate_dos_name(long_name, taken, next == 0 ? 1 : next, &used);
      if (used != 0) next = used + 1;
    }
    // Tested before the empty name, so that a store error isn't reported as a lack of free names.
    if (failed) {
      result_ = store_failed(store_);
      return false;
    }
    if (dos_name.empty()) {
      result_ = admin_result::failure("no DOS name is free for \"" + long_name + "\"");
      return false;
    }
    names.taken.insert(dos_name);
    return true;
  }

  bool make(int64_t parent, bool in_root, directory_names& names, const std::string& long_name,
            bool directory, int64_t& id) {
    // Only the root can hold entries from before this run. Below it the names differ by their
    // numbers and, for files, by their extension, so no lookup is needed.
    if (in_root) {
      entry_record existing;
      const lookup found = find_child_by_long_name(store_, parent, long_name, existing);
      if (found != lookup::missing) {
        result_ = found == lookup::failed
                      ? store_failed(store_)
                      : admin_result::failure(volume_.name + ":\\" + existing.long_name +
                                              " already exists on " + server_.name);
        return false;
      }
    }
    std::string dos_name;
    if (!dos_name_for(parent, in_root, names, long_name, dos_name)) return false;

    uint8_t attributes = directory ? attribute_directory : 0;
    uint32_t size = 0;
    if (directory) {
      if (random_.below(64) == 0) attributes |= attribute_hidden;
    } else {
      if (random_.below(4) != 0) attributes |= attribute_archive;
      if (random_.below(16) == 0) attributes |= attribute_read_only;
      if (random_.below(64) == 0) attributes |= attribute_hidden;
      if (random_.below(256) == 0) attributes |= attribute_system;
      // Draws the number of bits first, 0 to 20, then a size within them: 0 bits give size 0, 10
      // bits at most 1023, 20 bits at most 1048575. Small files are thus far more common than an
      // even draw would make them.
      const uint64_t bits = random_.below(21);
      size = static_cast<uint32_t>(random_.next() & ((uint64_t{1} << bits) - 1));
    }
    const uint64_t owner_draw = random_.below(16);
    // One entry in 16 on average has no owner, stored as 0. The others need a user to pick from,
    // so the pool's users must not be empty.
    const uint32_t owner = owner_draw == 0 ? 0 : pool_.users[random_.below(pool_.users.size())];
    // About seven in eight entries keep 0x01FB, the mask with every lettered right.
    const uint16_t irm =
        random_.below(8) == 0 ? masks[random_.below(count_of(masks))] : uint16_t{0x01FB};
    uint32_t chosen[3] = {};
    size_t trustees = 0;
    // The share is in millionths: 250000 gives trustees to about one entry in four, 1000000 to
    // every entry and 0 to none.
    if (random_.below(1000000) < options_.trustee_share) {
      // One to three trustees, which is why chosen has three places. The cap at the pool's size
      // lets the loop below end, since it draws again on a repeat and could never find a third
      // object among two.
      const size_t wanted = std::min<size_t>(1 + random_.below(3), pool_.everyone.size());
      while (trustees < wanted) {
        const uint32_t object = pool_.everyone[random_.below(pool_.everyone.size())];
        bool repeated = false;
        for (size_t i = 0; i < trustees; ++i) repeated = repeated || chosen[i] == object;
        if (!repeated) chosen[trustees++] = object;
      }
    }

    static constexpr sql_text entry_sql =
        "INSERT INTO entry (volume, parent, dos_name, long_name, attributes, owner, irm, size, "
        "time, date, last_ordinal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    {
      statement_use use(store_statement(store_, entry_sql));
      if (!use) return fail();
      use.bind_int(1, volume_.id);
      use.bind_int(2, parent);
      use.bind_text(3, dos_name);
      use.bind_text(4, long_name);
      use.bind_int(5, attributes);
      use.bind_int(6, owner);
      use.bind_int(7, irm);
      use.bind_int(8, size);
      use.bind_int(9, default_entry_time);
      use.bind_int(10, default_entry_date);
      // The trustees get the ordinals 1 to n below, so their count is also the last ordinal used.
      use.bind_int(11, static_cast<int64_t>(trustees));
      if (use.step() != 0) return fail();
      // Read before the trustee rows go in, because those inserts would replace the last insert
      // ID.
      id = store_.last_insert_id();
    }
    static constexpr sql_text trustee_sql =
        "INSERT INTO trustee (entry, ordinal, object, rights) VALUES (?, ?, ?, ?)";
    for (size_t i = 0; i < trustees; ++i) {
      const uint16_t rights = trustee_rights[random_.below(count_of(trustee_rights))];
      statement_use use(store_statement(store_, trustee_sql));
      if (!use) return fail();
      use.bind_int(1, id);
      use.bind_int(2, static_cast<int64_t>(i + 1));
      use.bind_int(3, chosen[i]);
      use.bind_int(4, rights);
      if (use.step() != 0) return fail();
    }
    // Counted only once all the rows are in, so an entry whose insert failed adds nothing to the
    // trustee totals.
    summary_.trustees += trustees;
    if (trustees > 0) ++summary_.entries_with_trustees;
    return true;
  }

  bool fail() {
    result_ = store_failed(store_);
    return false;
  }

  network_store& store_;
  const server_record& server_;
  const volume_record& volume_;
  const generate_options& options_;
  const object_pool& pool_;
  generate_summary& summary_;
  splitmix64 random_;
  // Says why make or dos_name_for returned false; both see to it that this is set first, and build
  // hands it to the caller.
  admin_result result_;
};

admin_result check_options(const generate_options& options) {
  // The zero checks here and for the depth guard branching_for, whose search needs at least one
  // directory and one level.
  if (options.directories == 0) return admin_result::failure("--dirs must be at least 1");
  if (options.directories > generate_max_directories) {
    return admin_result::failure("--dirs can be at most " +
                                 std::to_string(generate_max_directories));
  }
  if (options.files > generate_max_files) {
    return admin_result::failure("--files can be at most " + std::to_string(generate_max_files));
  }
  // Each directory counts together with its files: 100 directories of 9 files are 1000 entries.
  // Both factors have passed their own limits by now, so the product is bounded by those limits
  // and not by the caller's numbers.
  if (options.directories * (options.files + 1) > generate_max_entries) {
    return admin_result::failure("at most " + std::to_string(generate_max_entries) +
                                 " entries can be generated at once");
  }
  if (options.depth == 0 || options.depth > generate_max_depth) {
    return admin_result::failure("--depth must be 1 to " + std::to_string(generate_max_depth));
  }
  if (options.trustee_share > 1000000) {
    return admin_result::failure("--trustees must be a share from 0 to 1");
  }
  return admin_result::success();
}

}  // namespace

admin_result admin_generate(network_store& network, std::string_view server_name,
                            std::string_view volume_name, const generate_options& options,
                            generate_summary& summary) {
  summary = {};
  // Bad options are refused before the transaction begins, so they cost no access to the store.
  const admin_result checked = check_options(options);
  if (!checked.ok()) return checked;
  std::string volume_text = to_upper_ascii(volume_name);
  // Accepts the volume with or without its colon: "sys:" and "SYS" both become "SYS". Only one
  // colon is removed.
  if (!volume_text.empty() && volume_text.back() == ':') volume_text.pop_back();
  return in_transaction(network, [&]() -> admin_result {
    server_record server;
    admin_result result;
    if (!admin_find_server(network, server_name, server, result)) return result;
    volume_record volume;
    const lookup found = find_volume(network, server.id, volume_text, volume);
    if (found == lookup::failed) return store_failed(network);
    if (found == lookup::missing)
      return admin_result::failure("no volume " + volume_text + " on " + server.name);
    object_pool pool;
    // Must come before the build, which draws owners and trustees from the pool.
    if (!prepare_objects(network, server, pool, summary, result)) return result;
    // The builder refers to these locals, which is fine because it is used up within the same
    // lambda.
    tree_builder builder(network, server, volume, options, pool, summary);
    return builder.build();
  });
}
