#include "long_paths.h"

#include <algorithm>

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

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

// True when a name could be an 8.3 name as the collector writes one: upper
// case, without blanks or wildcards, of at most 12 characters.
bool could_be_short_name(std::string_view component) {
  if (component.size() > 12) return false;
  for (char c : component)
    if (is_whitespace(c) || c == '*' || c == '?' || (c >= 'a' && c <= 'z')) return false;
  return true;
}

// True when the components could be the 8.3 path the collector writes where
// it has no long form. A path with any other component is a long-form path,
// and its names are never taken for 8.3 names of other entries.
bool could_be_short_path(const std::vector<std::string_view>& components) {
  return std::all_of(components.begin(), components.end(), could_be_short_name);
}

// True when ancestor (an upper-case 8.3 directory path) leads to directory.
bool leads_to(std::string_view ancestor, std::string_view directory) {
  if (directory.size() <= ancestor.size() || !directory.starts_with(ancestor)) return false;
  return ancestor.back() == ':' || directory[ancestor.size()] == '\\';
}

}  // namespace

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
  std::string_view trimmed_key(uint32_t i) const { return without_trailing_blanks(long_key(i)); }

  void add(std::string_view long_name, std::string_view dos_name) {
    entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint16_t>(long_name.size()),
                       static_cast<uint8_t>(dos_name.size())});
    names += to_upper_ascii(long_name);
    names += to_upper_ascii(dos_name);
  }

  void index() {
    names.shrink_to_fit();
    entries.shrink_to_fit();
    by_long.reserve(entries.size());
    by_short.reserve(entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
      by_long.push_back(i);
      by_short.push_back(i);
      const std::string_view key = long_key(i);
      if (!key.empty() && is_whitespace(key.back())) by_trimmed.push_back(i);
    }
    by_trimmed.shrink_to_fit();
    auto order_by = [this](std::string_view (listing::*key)(uint32_t) const) {
      return [this, key](uint32_t a, uint32_t b) { return (this->*key)(a) < (this->*key)(b); };
    };
    std::sort(by_long.begin(), by_long.end(), order_by(&listing::long_key));
    std::sort(by_short.begin(), by_short.end(), order_by(&listing::short_name));
    std::sort(by_trimmed.begin(), by_trimmed.end(), order_by(&listing::trimmed_key));
  }

  // The entries of one index whose key is wanted.
  std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator> matching(
      const std::vector<uint32_t>& order, std::string_view wanted,
      std::string_view (listing::*key)(uint32_t) const) const {
    auto low = std::partition_point(order.begin(), order.end(),
                                    [&](uint32_t i) { return (this->*key)(i) < wanted; });
    auto high = std::partition_point(low, order.end(),
                                     [&](uint32_t i) { return (this->*key)(i) == wanted; });
    return {low, high};
  }

  // The entry a component designates (see long_paths.h); last: the
  // component ends the path, as written with the blanks the reader trimmed
  // (so a long name that ends in blanks is matched whole first);
  // short_names: the path may be an 8.3 path, so its component is also
  // matched against the 8.3 names, and one entry's long name with another's
  // 8.3 name makes it ambiguous.
  step find(std::string_view component, bool last, bool short_names) const {
    const std::string wanted = to_upper_ascii(component);
    step found;
    std::size_t long_count = 0;
    uint32_t by_long_name = 0;
    if (long_names) {
      auto [low, high] = matching(by_long, wanted, &listing::long_key);
      long_count = static_cast<std::size_t>(high - low);
      if (long_count > 0) by_long_name = *low;
      if (long_count == 0 && last) {
        // The name as trimmed: entries of that long name, and entries whose
        // long names end in blanks and trim to it.
        const std::string_view trimmed = without_trailing_blanks(wanted);
        if (trimmed.size() < wanted.size()) {
          auto [plain_low, plain_high] = matching(by_long, trimmed, &listing::long_key);
          if (plain_high != plain_low) by_long_name = *plain_low;
          long_count += static_cast<std::size_t>(plain_high - plain_low);
        }
        auto [trimmed_low, trimmed_high] = matching(by_trimmed, trimmed, &listing::trimmed_key);
        if (trimmed_high != trimmed_low) by_long_name = *trimmed_low;
        long_count += static_cast<std::size_t>(trimmed_high - trimmed_low);
      }
      if (long_count > 1) {
        found.result = step::outcome::several;
        return found;
      }
    }
    if (!long_names || short_names) {
      auto [low, high] = matching(by_short, wanted, &listing::short_name);
      if (high - low > 1) {
        found.result = step::outcome::several;
        return found;
      }
      if (high != low) {
        if (long_count == 0) {
          found.result = step::outcome::one_by_short_name;
          found.short_name = std::string(short_name(*low));
          return found;
        }
        if (*low != by_long_name) {
          found.result = step::outcome::several;
          return found;
        }
      }
    }
    if (long_count == 0) return found;
    found.result = step::outcome::one;
    found.short_name = std::string(short_name(by_long_name));
    return found;
  }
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
};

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

long_path_resolver::long_path_resolver(std::size_t byte_budget) : byte_budget_(byte_budget) {}

long_path_resolver::~long_path_resolver() = default;

void long_path_resolver::forget_directory(std::string_view parent) {
  const std::string directory = to_upper_ascii(parent);
  missing_.known = false;
  if (const auto known = listings_.find(directory); known != listings_.end()) {
    bytes_kept_ -= known->second->bytes();
    listings_.erase(known);
  }
  if (const auto searched = searches_.find(directory); searched != searches_.end())
    searched->second.started = false;
}

bool long_path_resolver::make_room(const std::string& directory, std::size_t incoming) {
  while (!listings_.empty() &&
         (bytes_kept_ + incoming > byte_budget_ || listings_.size() >= listing_limit)) {
    // The least recently used listing that does not lead to the directory
    // being listed: in walk order those are needed again for its siblings.
    auto oldest = listings_.end();
    for (auto at = listings_.begin(); at != listings_.end(); ++at) {
      if (leads_to(at->first, directory)) continue;
      if (oldest == listings_.end() || at->second->last_use < oldest->second->last_use) oldest = at;
    }
    if (oldest == listings_.end()) break;
    bytes_kept_ -= oldest->second->bytes();
    listings_.erase(oldest);
  }
  return bytes_kept_ + incoming <= byte_budget_;
}

const long_path_resolver::listing* long_path_resolver::listing_of(nw_connection connection,
                                                                  const std::string& directory,
                                                                  nw_code& code,
                                                                  bool& too_large) {
  too_large = false;
  const auto known = listings_.find(directory);
  if (known != listings_.end()) {
    known->second->last_use = ++clock_;
    return known->second.get();
  }

  ++listings_made_;
  auto made = std::make_unique<listing>();
  find_record record;
  bool first = true;
  int status = find_first(join_path(directory, "*.*"), every_entry, record);
  for (; status == 0; status = find_next(record)) {
    std::string long_name;
    if (made->long_names) {
      const nw_code named =
          nw_long_name(connection, 0, join_path(directory, record.name), 0, 4, long_name);
      if (named == nw_invalid_name_space && first) {
        made->long_names = false;
      } else if (named != nw_success) {
        // An entry whose long name is not known could be the one a long name
        // designates; matching the others could take the wrong one.
        code = named;
        return nullptr;
      }
    }
    first = false;
    // Beyond what a listing holds (never from a NetWare server).
    if (long_name.size() > UINT16_MAX || record.name.size() > UINT8_MAX) {
      code = nw_name_too_long;
      return nullptr;
    }
    made->add(long_name, record.name);
    // Within the bound, beside the listings that lead to this directory:
    // else the directory is searched in place.
    if (bytes_kept_ + made->bytes() > byte_budget_ && !make_room(directory, made->bytes())) {
      start_search(directory, made->long_names);
      too_large = true;
      return nullptr;
    }
  }
  if (status != nw_no_files_found) {
    code = status;
    return nullptr;
  }
  made->index();
  make_room(directory, made->bytes());
  made->last_use = ++clock_;
  bytes_kept_ += made->bytes();
  return listings_.emplace(directory, std::move(made)).first->second.get();
}

long_path_resolver::search& long_path_resolver::start_search(const std::string& directory,
                                                             bool long_names) {
  if (searches_.size() >= search_limit) {
    auto oldest = searches_.begin();
    for (auto at = searches_.begin(); at != searches_.end(); ++at)
      if (at->second.last_use < oldest->second.last_use) oldest = at;
    searches_.erase(oldest);
  }
  search& made = searches_[directory];
  made = search{};
  made.long_names = long_names;
  return made;
}

long_path_resolver::step long_path_resolver::search_in_place(nw_connection connection,
                                                             const std::string& directory,
                                                             search& place,
                                                             std::string_view component,
                                                             bool last, bool short_names) {
  place.last_use = ++clock_;
  const std::string wanted = to_upper_ascii(component);
  step found;
  auto failed = [&](nw_code code) {
    place.started = false;
    place.position = 0;
    found.result = step::outcome::failed;
    found.code = code;
    return found;
  };

  std::size_t long_count = 0;
  std::string by_long_name;
  if (place.long_names) {
    // Every entry once at most, from the one after where the search stands,
    // to the end of the directory and again from its start. The server keeps
    // long names unique in a directory without regard to case, so the first
    // entry of the wanted long name is the only one; the trimmed matches
    // count only when there is none.
    const bool from_start = !place.started;
    const std::size_t start = place.started ? place.position : 0;
    bool restarted = false;
    // The entry the search stands at first: a directory found for a path is
    // asked for again by the paths below it.
    bool whole = place.started && place.key == wanted;
    if (whole) by_long_name = place.record.name;
    std::size_t trimmed_count = 0;
    std::string by_trimmed_name;
    const std::string_view trimmed = without_trailing_blanks(wanted);
    while (!whole) {
      if (restarted && place.position == start) break;
      const int status = place.started ? find_next(place.record)
                                       : find_first(join_path(directory, "*.*"), every_entry,
                                                    place.record);
      if (status == nw_no_files_found) {
        place.started = false;
        place.position = 0;
        if (from_start || restarted) break;
        restarted = true;
        continue;
      }
      if (status != 0) return failed(status);
      place.started = true;
      ++place.position;
      ++entries_searched_;
      std::string long_name;
      const nw_code named =
          nw_long_name(connection, 0, join_path(directory, place.record.name), 0, 4, long_name);
      if (named != nw_success) return failed(named);
      place.key = to_upper_ascii(long_name);
      const std::string& key = place.key;
      if (key == wanted) {
        whole = true;
        by_long_name = place.record.name;
        break;
      }
      if (last && without_trailing_blanks(key) == trimmed) {
        if (trimmed_count++ == 0) by_trimmed_name = place.record.name;
      }
    }
    if (whole) {
      long_count = 1;
    } else if (last) {
      long_count = trimmed_count;
      by_long_name = std::move(by_trimmed_name);
    }
    if (long_count > 1) {
      found.result = step::outcome::several;
      return found;
    }
  }
  if ((!place.long_names || short_names) && could_be_short_name(wanted)) {
    // The 8.3 name, as the client finds it.
    find_record entry;
    const int status = find_first(join_path(directory, wanted), every_entry, entry);
    if (status == 0) {
      if (long_count == 0) {
        found.result = step::outcome::one_by_short_name;
        found.short_name = entry.name;
        return found;
      }
      if (to_upper_ascii(entry.name) != to_upper_ascii(by_long_name)) {
        found.result = step::outcome::several;
        return found;
      }
    } else if (status != nw_no_files_found) {
      return failed(status);
    }
  }
  if (long_count == 0) return found;
  found.result = step::outcome::one;
  found.short_name = std::move(by_long_name);
  return found;
}

long_path_resolver::step long_path_resolver::look_up(nw_connection connection,
                                                     const std::string& directory,
                                                     std::string_view component, bool last,
                                                     bool short_names) {
  if (const auto searched = searches_.find(directory); searched != searches_.end())
    return search_in_place(connection, directory, searched->second, component, last, short_names);
  nw_code code = nw_success;
  bool too_large = false;
  const listing* entries = listing_of(connection, directory, code, too_large);
  if (too_large)
    return search_in_place(connection, directory, searches_.at(directory), component, last,
                           short_names);
  if (!entries) {
    step failed;
    failed.result = step::outcome::failed;
    failed.code = code;
    return failed;
  }
  return entries->find(component, last, short_names);
}

short_path long_path_resolver::find(nw_connection connection, std::string_view long_path) {
  short_path result;
  const std::size_t colon = long_path.find(':');
  if (colon == std::string_view::npos) return result;
  const std::string volume = to_upper_ascii(long_path.substr(0, colon + 1));
  const std::vector<std::string_view> components = components_of(long_path.substr(colon + 1));
  if (components.empty()) {
    result.outcome = path_search::found;
    result.path = volume;
    return result;
  }

  // The directories this path shares with the latest one are known.
  if (volume != chain_volume_) {
    chain_.clear();
    missing_.known = false;
    chain_volume_ = volume;
  }
  std::size_t reused = 0;
  const bool short_names = could_be_short_path(components);
  // A link found in an 8.3-form path was also matched against 8.3 names; one
  // found by an 8.3 name serves only such paths, and one found in a long-form
  // path was never checked against them.
  while (reused < chain_.size() && reused + 1 < components.size() &&
         chain_[reused].component == components[reused] &&
         (short_names ? chain_[reused].in_short_path : !chain_[reused].by_short_name))
    ++reused;
  chain_.resize(reused);
  if (reused < missing_.depth) missing_.known = false;
  // A directory on the way that the latest search did not find is not there
  // for this path either: a large directory is not searched through again.
  if (missing_.known && missing_.depth == reused && reused + 1 < components.size() &&
      missing_.component == components[reused] && missing_.short_names == short_names) {
    result.code = missing_.code;
    return result;
  }
  std::string current = reused > 0 ? chain_.back().path : volume;

  for (std::size_t i = reused; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    if (last) {
      result.parent_found = true;
      result.parent = current;
      result.name = std::string(components[i]);
    }
    const step found = look_up(connection, current, components[i], last, short_names);
    switch (found.result) {
      case step::outcome::failed:
        result = short_path{};
        result.outcome = path_search::listing_failed;
        result.code = found.code;
        result.listed_directory = current;
        return result;
      case step::outcome::several:
        result = short_path{};
        result.outcome = path_search::ambiguous;
        return result;
      case step::outcome::none:
        result.code = found.code;
        if (!last) missing_ = {true, i, std::string(components[i]), short_names, found.code};
        return result;
      case step::outcome::one:
      case step::outcome::one_by_short_name:
        break;
    }
    std::string next = join_path(current, found.short_name);
    if (!last)
      chain_.push_back({std::string(components[i]), next,
                        found.result == step::outcome::one_by_short_name, short_names});
    current = std::move(next);
  }
  result.outcome = path_search::found;
  result.path = std::move(current);
  return result;
}
