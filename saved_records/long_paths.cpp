#include "long_paths.h"

#include "long_path_parts.h"
#include "text.h"

using namespace long_path_detail;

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
                                                                  nw_code& code, bool& too_large) {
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
