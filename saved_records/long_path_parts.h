// The pieces of the long-name resolver (long_paths.h) that its two ways of
// looking a name up share: the listing of a directory held in memory
// (long_path_listing.cpp) and the search in place of one too large to hold
// (long_path_search.cpp), with the small path helpers both use. Only the
// resolver's own sources include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client.h"
#include "long_paths.h"

namespace long_path_detail {

// Directories, hidden and system entries: every entry of a directory.
constexpr uint16_t every_entry = 0x16;

// The components after the volume, as written: a long name may begin or end
// with blanks, so nothing is trimmed. Empty components (a doubled or a final
// backslash) name nothing and are passed over.
std::vector<std::string_view> components_of(std::string_view rest);

std::string_view without_trailing_blanks(std::string_view text);

// True when a name could be an 8.3 name as the collector writes one: upper
// case, without blanks or wildcards, of at most 12 characters.
bool could_be_short_name(std::string_view component);

// True when the components could be the 8.3 path the collector writes where
// it has no long form. A path with any other component is a long-form path,
// and its names are never taken for 8.3 names of other entries.
bool could_be_short_path(const std::vector<std::string_view>& components);

// True when ancestor (an upper-case 8.3 directory path) leads to directory.
bool leads_to(std::string_view ancestor, std::string_view directory);

}  // namespace long_path_detail

// What looking a component up in one directory came to.
struct long_path_resolver::step {
  enum class outcome { one, one_by_short_name, none, several, failed };
  outcome result = outcome::none;
  std::string short_name;            // one, one_by_short_name: the entry's 8.3 name
  nw_code code = nw_no_files_found;  // none: how the search ended; failed: the failure
};

struct long_path_resolver::listing {
  // Each entry's long name in upper case (empty without LONG) and its 8.3
  // name, one after the other in names: a directory of many entries costs
  // little more than its names.
  struct entry {
    uint32_t at;
    uint16_t long_size;
    uint8_t short_size;
  };
  // What a listing costs beyond its names, per entry: the entry and a place
  // in each of the three indices.
  static constexpr std::size_t entry_bytes = sizeof(entry) + 3 * sizeof(uint32_t);

  std::string names;
  std::vector<entry> entries;
  // Indices of entries in the order of their keys.
  std::vector<uint32_t> by_long;
  std::vector<uint32_t> by_short;
  // Only the entries whose long names end in blanks, by the trimmed name.
  std::vector<uint32_t> by_trimmed;
  bool long_names = true;  // false: the volume has no LONG name space
  uint64_t last_use = 0;

  // The memory the listing holds, as allocated (while it is built its
  // indices are counted before they exist).
  std::size_t bytes() const {
    return sizeof(listing) + names.capacity() + entries.capacity() * entry_bytes;
  }

  std::string_view long_key(uint32_t i) const {
    return {names.data() + entries[i].at, entries[i].long_size};
  }
  std::string_view short_name(uint32_t i) const {
    return {names.data() + entries[i].at + entries[i].long_size, entries[i].short_size};
  }
  std::string_view trimmed_key(uint32_t i) const {
    return long_path_detail::without_trailing_blanks(long_key(i));
  }

  void add(std::string_view long_name, std::string_view dos_name);
  // Builds the three indices once every entry is added.
  void index();

  // The entries of one index whose key is wanted.
  using index_range =
      std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator>;
  index_range matching(const std::vector<uint32_t>& order, std::string_view wanted,
                       std::string_view (listing::*key)(uint32_t) const) const;

  // The entry a component designates (see long_paths.h); last: the
  // component ends the path, as written with the blanks the reader trimmed
  // (so a long name that ends in blanks is matched whole first);
  // short_names: the path may be an 8.3 path, so its component is also
  // matched against the 8.3 names, and one entry's long name with another's
  // 8.3 name makes it ambiguous.
  step find(std::string_view component, bool last, bool short_names) const;
};

// A directory too large to hold listed: each name asked of it is searched
// for entry by entry, from the entry where the last search stopped, so
// names asked in the directory's order (the collector's walk) are each found
// a few entries on, and a name that is not there costs one pass.
struct long_path_resolver::search {
  find_record record;        // the search, at the entry looked at last
  std::string key;           // that entry's long name in upper case
  bool started = false;      // record holds a search under way
  std::size_t position = 0;  // that entry's place in the directory, from 1
  bool long_names = true;    // false: the volume has no LONG name space
  uint64_t last_use = 0;

  // What a pass over the long names came to.
  struct long_name_match {
    std::size_t count = 0;         // entries matched: 0, 1 or, trimmed, more
    std::string short_name;        // the 8.3 name of the first one matched
    nw_code failure = nw_success;  // not 0: the search or a long-name lookup failed
  };
  // Looks for wanted (upper case) among the long names of directory, every
  // entry once at most, from the one after where the search stands, to the
  // end of the directory and again from its start. The server keeps long
  // names unique in a directory without regard to case, so the first entry
  // of the wanted long name is the only one; for the last component of a
  // path (last) the trimmed matches count when there is none. Each entry
  // looked at is counted in entries_searched. After a failure the caller
  // starts the search afresh.
  long_name_match match_long_names(nw_connection connection, const std::string& directory,
                                   const std::string& wanted, bool last,
                                   std::size_t& entries_searched);
};
