// What a check found and what it comes to: the findings counted by word,
// the names the target lacks (once each, with the number of records that
// name them and the lookup's code), the verdict and the exit code.
// summary_text gives the lines QVCHECK ends with, the verdict last:
//
//    Summary of the check:
//     missing  2
//     ...
//    Map rules, with the records each changed:          (-m)
//     line 1: name FRED = CN=Frederick.OU=IT.O=Acme  (2 records)
//    Map rules that changed no record (a typo?):
//     line 2: name WILMA = CN=Wilma.OU=IT.O=Acme
//    Names the target lacks:
//     BARNEY: 2 records, -601
//   A restore would add 2, replace 1, create 0 and could not place 2.
//
// or, when the target holds the save, "The target holds every assignment,
// owner and IRM of the save." naming only what was compared.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "findings.h"
#include "migration_map.h"
#include "missing_names.h"

// What the check compared, for the verdict's words.
struct compared_kinds {
  bool assignments = false;  // the trustee pass ran
  bool owners = false;       // -o, and the file has owner lines
  bool irms = false;         // -i, and the file has IRM lines
};

class check_tally {
 public:
  // One finding of word.
  void count(finding_word word) { ++counts_[static_cast<std::size_t>(word)]; }
  long count_of(finding_word word) const { return counts_[static_cast<std::size_t>(word)]; }
  // A differs finding that is a target that could not be read.
  void count_unreadable() { ++unreadable_; }
  // A trustee assignment a restore would add: missing, or on a directory it
  // would create.
  void count_assignment_added() { ++added_; }
  // A directory a restore would create.
  void count_directory_created() { ++directories_created_; }
  // A record whose name the target lacks: its lookup returned code.
  void count_missing_name(std::string_view name, nw_code code) { missing_.count(name, code); }

  // True when anything differs: a restore would change something, or a
  // record would fail or be refused (skipped records never count; extras
  // count only when with_extras).
  bool differs(bool with_extras) const;
  // 0 the target holds the save, 1 anything differs, 2 nothing was
  // compared.
  int exit_code(const compared_kinds& compared, bool with_extras) const;

  // The summary lines; "extra" is counted only with_extras; map, when not
  // null, gives the lines about its rules.
  std::string summary_text(const compared_kinds& compared, bool with_extras,
                           const migration_map* map = nullptr) const;
  std::string verdict(const compared_kinds& compared, bool with_extras) const;

  // The names the target lacks with their records' counts, in the order met.
  const missing_names& lacking() const { return missing_; }

 private:
  std::array<long, finding_word_count> counts_{};
  long unreadable_ = 0;
  long added_ = 0;
  long directories_created_ = 0;
  missing_names missing_;
};
