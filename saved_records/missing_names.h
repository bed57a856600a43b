// The names a restore could not resolve on the target, each once: the
// summaries of QVLOAD and QVCHECK list them together with the number of
// records that need each, so an administrator creates or maps them all in
// one go instead of reading every record's failure:
//
//   BARNEY: 3 records, -601
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codes.h"

// A completion code as NetWare writes it in a line of text: negative
// (Directory Services) codes in decimal (-601), others as 0x%x (0x89fc).
std::string code_text(nw_code code);

class missing_names {
 public:
  struct entry {
    std::string name;  // as the first record that needed it gave it
    long records = 0;
    nw_code code = nw_success;  // what the first failed lookup returned
  };

  // One more record needs name (compared without regard to case), whose
  // lookup returned code. The collector's stand-ins for an object it could
  // not name ("[Unknown]", "O=[Unknown]") are not counted: they name
  // nothing to create or map.
  void count(std::string_view name, nw_code code);

  bool empty() const { return entries_.empty(); }
  // In the order the names were first met.
  const std::vector<entry>& entries() const { return entries_; }

  // " Names the target lacks:" and one line per name, "NAME: N records,
  // CODE" after indent blanks, each ending with "\n"; empty when there are
  // none.
  std::string lines(int indent) const;

 private:
  std::vector<entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // by the name in upper case
};
