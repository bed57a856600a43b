// The long-name resolver's search in place of a directory too large to
// hold listed: each name asked of it is searched for entry by entry from
// where the last search there stopped.
#include "long_path_parts.h"
#include "text.h"

using namespace long_path_detail;

// Reached from listing_of, after look_up found no search for the directory. long_names carries
// over what the unfinished listing learned of the volume.
long_path_resolver::search& long_path_resolver::start_search(const std::string& directory,
                                                             bool long_names) {
  if (searches_.size() >= search_limit) {
    auto oldest = searches_.begin();
    for (auto at = searches_.begin(); at != searches_.end(); ++at)
      if (at->second.last_use < oldest->second.last_use) oldest = at;
    // A directory dropped here is no longer in searches_, so the next name asked of it makes
    // look_up try a listing again.
    searches_.erase(oldest);
  }
  search& made = searches_[directory];
  made = search{};
  made.long_names = long_names;
  return made;
}

// Expects wanted in upper case, as key is. A whole match ends the search at once; trimmed matches
// are only counted, since a whole one may still follow.
long_path_resolver::search::long_name_match long_path_resolver::search::match_long_names(
    nw_connection connection, const std::string& directory, const std::string& wanted, bool last,
    std::size_t& entries_searched) {
  long_name_match matched;
  auto failed = [&](nw_code code) {
    matched.failure = code;
    return matched;
  };
  const bool from_start = !started;
  const std::size_t start = started ? position : 0;
  bool restarted = false;
  // The entry the search stands at first: a directory found for a path is
  // asked for again by the paths below it.
  bool whole = started && key == wanted;
  std::string by_long_name;
  if (whole) by_long_name = record.name;
  std::size_t trimmed_count = 0;
  std::string by_trimmed_name;
  const std::string_view trimmed = without_trailing_blanks(wanted);
  while (!whole) {
    // Begun at position 3 of 5 entries, the search reads the 4th and 5th, restarts, and stops
    // after the 3rd, where it stood before.
    if (restarted && position == start) break;
    const int status =
        started ? find_next(record) : find_first(join_path(directory, "*.*"), every_entry, record);
    if (status == nw_no_files_found) {
      started = false;
      position = 0;
      // The end of the directory settles a miss only when this call began at the first entry or
      // has already gone round once.
      if (from_start || restarted) break;
      restarted = true;
      continue;
    }
    if (status != 0) return failed(status);
    started = true;
    ++position;
    ++entries_searched;
    std::string long_name;
    const nw_code named =
        nw_long_name(connection, 0, join_path(directory, record.name), 0, 4, long_name);
    if (named != nw_success) return failed(named);
    key = to_upper_ascii(long_name);
    if (key == wanted) {
      whole = true;
      by_long_name = record.name;
      break;
    }
    // "Dir  " with two blanks matches both "Dir" and "Dir " here: the count of 2 makes the caller
    // answer several.
    if (last && without_trailing_blanks(key) == trimmed) {
      if (trimmed_count++ == 0) by_trimmed_name = record.name;
    }
  }
  if (whole) {
    matched.count = 1;
    matched.short_name = std::move(by_long_name);
  } else if (last) {
    matched.count = trimmed_count;
    matched.short_name = std::move(by_trimmed_name);
  }
  return matched;
}

long_path_resolver::step long_path_resolver::search_in_place(nw_connection connection,
                                                             const std::string& directory,
                                                             search& place,
                                                             std::string_view component, bool last,
                                                             bool short_names) {
  place.last_use = ++clock_;
  const std::string wanted = to_upper_ascii(component);
  step found;
  // A failure may leave record on a new entry while key still holds the previous one's name.
  // Starting over keeps the next call from pairing the two.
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
    search::long_name_match matched =
        place.match_long_names(connection, directory, wanted, last, entries_searched_);
    if (matched.failure != nw_success) return failed(matched.failure);
    long_count = matched.count;
    by_long_name = std::move(matched.short_name);
    if (long_count > 1) {
      found.result = step::outcome::several;
      return found;
    }
  }
  // Without long names the 8.3 names are all there is, so short_names matters only where both
  // exist.
  if ((!place.long_names || short_names) && could_be_short_name(wanted)) {
    // The 8.3 name, as the client finds it.
    find_record entry;
    // A record of its own leaves place.record where the entry-by-entry search stands.
    const int status = find_first(join_path(directory, wanted), every_entry, entry);
    if (status == 0) {
      if (long_count == 0) {
        found.result = step::outcome::one_by_short_name;
        found.short_name = entry.name;
        return found;
      }
      // NOTES.TXT may be one entry's long name and the 8.3 name of "No tes.txt": differing 8.3
      // names show that two entries match.
      if (to_upper_ascii(entry.name) != to_upper_ascii(by_long_name)) {
        found.result = step::outcome::several;
        return found;
      }
    } else if (status != nw_no_files_found) {
      // Even with a long name matched, a failed 8.3 search leaves open whether a second entry
      // matches, so it is not taken as a miss.
      return failed(status);
    }
  }
  if (long_count == 0) return found;
  found.result = step::outcome::one;
  found.short_name = std::move(by_long_name);
  return found;
}
