// Long-name paths of the data files and the 8.3 paths of the client.
//
// After "[L]EnableLongNameSupport" the collector writes every path it could
// convert in its long form (VOL:\Long directory\Long file name) and every
// other path (too long in its long form, or a long-name lookup failed) in
// its 8.3 form; a save started at the volume root writes those 8.3 paths
// with a backslash after the colon too. The client's operations take 8.3
// paths. A long_path_resolver finds, on the target server, the entry such a
// path designates and gives its 8.3 path, and never one it may not
// designate:
// - a path without a backslash right after the colon is an 8.3 path (the
//   long form always has one) and is taken as it is, without a resolver;
// - each component is matched without regard to case against the long
//   names of its directory and, when the path could be an 8.3 path (every
//   component in upper case, without blanks, of at most 12 characters),
//   against the 8.3 names too; an entry found by its long name is taken, and
//   one found by its 8.3 name only when no long name matches. So a long name
//   that no 8.3 name could be is never taken for another entry's 8.3 name,
//   and a component that is one entry's long name and another's 8.3 name is
//   ambiguous;
// - the last component is matched with the blanks its line ended with,
//   which the reader trimmed (the path as written), so "Trail" and
//   "Trail  " side by side are each found; when no long name matches it
//   whole, it is matched trimmed against the long names with their trailing
//   blanks trimmed too (a file whose blanks were lost), and taken when
//   exactly one entry matches;
// - two different entries that match at the same step make the path
//   ambiguous: it resolves to neither;
// - on a volume without the LONG name space the entries have 8.3 names only.
//
// The directory listings this needs (every entry: directories, hidden and
// system entries, names beginning with a dot) are kept within a bound in
// bytes, whatever the names' lengths, the directories that lead to the
// latest path first; the components of the latest path are remembered, so a
// restore in the order the collector walked lists each directory about
// once. A directory whose listing does not fit beside those that lead to it
// is not held: each name asked of it is searched for entry by entry from
// where the last search there stopped, which in the collector's order finds
// it a few entries on (a name that is not there, or one matched by its 8.3
// name, costs a pass over the directory). A listing or search that ends with
// a failure is never kept: the next path asks again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client.h"

// What the search for a long-name path came to.
enum class path_search {
  found,           // path names the entry
  missing,         // no such entry (parent_found says whether its directory is there)
  ambiguous,       // two entries could be meant: neither is taken
  listing_failed,  // a directory on the way could not be listed
};

struct short_path {
  path_search outcome = path_search::missing;
  bool parent_found = false;  // the directory that holds the entry exists
  std::string parent;         // 8.3 path of that directory, when parent_found
  std::string path;           // 8.3 path of the entry, when found
  std::string name;           // the entry's own name as the path gives it
  // missing: the completion code the search of the directory ended with
  // without finding the name; listing_failed: the code of the failure.
  nw_code code = nw_success;
  std::string listed_directory;  // listing_failed: 8.3 path of that directory
};

// True when path has the long form: a backslash right after its colon.
bool is_long_form(std::string_view path);

// The 8.3 path of the entry called name in the 8.3 directory path parent.
std::string join_path(std::string_view parent, std::string_view name);

class long_path_resolver {
 public:
  // The bytes the kept listings hold together at most (their names and
  // indices, as allocated).
  static constexpr std::size_t default_byte_budget = std::size_t{1} << 20;
  // The most listings kept at once, whatever their size.
  static constexpr std::size_t listing_limit = 256;
  // The most directories searched in place whose searches are kept (each
  // where it stands).
  static constexpr std::size_t search_limit = 64;

  explicit long_path_resolver(std::size_t byte_budget = default_byte_budget);
  ~long_path_resolver();
  long_path_resolver(const long_path_resolver&) = delete;
  long_path_resolver& operator=(const long_path_resolver&) = delete;

  // The 8.3 path of the entry that a long-form path (VOL:\A\B, its last name
  // with the blanks its line ended with) designates on the server of
  // connection; the directory searches go through the workstation's file
  // system on the primary connection, which is that server's. The volume
  // root (VOL:\) is found as "VOL:" with no parent.
  short_path find(nw_connection connection, std::string_view long_path);

  // Forgets what is known of the directory at parent (an 8.3 path), after an
  // entry was created in it.
  void forget_directory(std::string_view parent);

  // Listings begun so far (a directory found too large to hold counts once),
  // the bytes the kept listings hold now, and the entries looked at by the
  // searches in place: what the bound and the reuse of listings come to.
  std::size_t listings_made() const { return listings_made_; }
  std::size_t bytes_kept() const { return bytes_kept_; }
  std::size_t entries_searched() const { return entries_searched_; }

 private:
  struct step;
  struct listing;
  struct search;
  // The entry a component names in the 8.3 directory path directory (upper
  // case), from its listing or, when it is too large to hold, a search.
  step look_up(nw_connection connection, const std::string& directory, std::string_view component,
               bool last, bool short_names);
  // The listing of directory, made when it is not kept; null when the search
  // failed (code says how), or when the directory is too large to hold
  // (too_large: a search in place is started for it).
  const listing* listing_of(nw_connection connection, const std::string& directory, nw_code& code,
                            bool& too_large);
  // Lets go of listings that do not lead to directory until incoming more
  // bytes fit the bound; false when they do not.
  bool make_room(const std::string& directory, std::size_t incoming);
  search& start_search(const std::string& directory, bool long_names);
  step search_in_place(nw_connection connection, const std::string& directory, search& place,
                       std::string_view component, bool last, bool short_names);

  struct link {
    std::string component;  // as the path wrote it
    std::string path;       // the 8.3 path it led to
    bool by_short_name;     // matched as an 8.3 name: only for paths that may be 8.3 paths
    bool in_short_path;     // found in a path that may be an 8.3 path: checked against 8.3 names
  };
  // A directory on the way of the latest path that was not found.
  struct missing_link {
    bool known = false;
    std::size_t depth = 0;  // its place among the components
    std::string component;
    bool short_names = false;
    nw_code code = nw_success;  // how the search of its directory ended
  };

  std::size_t byte_budget_;
  std::unordered_map<std::string, std::unique_ptr<listing>> listings_;
  std::unordered_map<std::string, search> searches_;
  std::size_t bytes_kept_ = 0;
  std::size_t listings_made_ = 0;
  std::size_t entries_searched_ = 0;
  uint64_t clock_ = 0;
  // The directories of the latest path, as far as they were found.
  std::string chain_volume_;
  std::vector<link> chain_;
  missing_link missing_;
};
