// What QVCHECK's end-to-end tests share: its runs on a network of the
// restorer's tests (support/restorer.h), the texts it always prints,
// and the summary written from its documented form.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/restorer.h"

namespace checker_e2e {

using restorer_e2e::network;
using restorer_e2e::workspace;
using testsupport::run_result;

inline run_result qvcheck(const network& net, const workspace& work,
                          const std::vector<std::string>& arguments, const std::string& keys = "",
                          const std::map<std::string, std::string>& environment = {}) {
  return restorer_e2e::run_in("QVCHECK", net, work, arguments, keys, environment);
}

inline const std::string banner =
    "\nQVCHECK Version 1.00\n"
    "(Compare a save with the live server: nothing on it is changed)\n";

inline const std::string trustee_title = " Trustee assignments of [TRUSTEE.DAT]:\n";
inline const std::string owner_title = " Owners and IRMs of [OWNER.IRM]:\n";

// The counts of a summary, by word.
struct counts {
  long missing = 0, differs = 0, owner = 0, irm = 0, no_path = 0, create = 0, no_name = 0,
       refused = 0, same = 0, skipped = 0;
  long extra = -1;  // -1: not counted (no -x); shown after refused
};

// A name the target lacks: the records that need it and the code of its
// lookup as the findings write it (-601, 0x89fc).
struct lacking_name {
  std::string name;
  long records;
  std::string code;
};

// The lines about a map's rules: "  line N: KIND OLD = NEW  (N records)" for
// those that changed records, then the ones that changed none.
inline std::string map_rules(const std::vector<std::string>& changed,
                             const std::vector<std::string>& unused = {}) {
  std::string text;
  if (!changed.empty()) text += " Map rules, with the records each changed:\n";
  for (const std::string& line : changed) text += "  " + line + "\n";
  if (!unused.empty()) text += " Map rules that changed no record (a typo?):\n";
  for (const std::string& line : unused) text += "  " + line + "\n";
  return text;
}

// The summary: the count of each word in its order ("  %-8s %ld"), with a
// map the lines about its rules, the names the target lacks with their
// records ("  NAME: N records, CODE"), and the verdict last.
inline std::string summary(const counts& c, const std::string& verdict,
                           const std::vector<lacking_name>& lacking = {},
                           const std::string& rules = "") {
  const std::pair<const char*, long> rows[] = {
      {"missing", c.missing}, {"differs", c.differs}, {"owner", c.owner},
      {"irm", c.irm},         {"no-path", c.no_path}, {"create", c.create},
      {"no-name", c.no_name}, {"refused", c.refused}, {"extra", c.extra},
      {"same", c.same},       {"skipped", c.skipped},
  };
  std::string text = "\n Summary of the check:\n";
  for (const auto& [word, count] : rows) {
    if (count < 0) continue;
    std::string padded = word;
    padded.resize(8, ' ');
    text += "  " + padded + " " + std::to_string(count) + "\n";
  }
  text += rules;
  if (!lacking.empty()) {
    text += " Names the target lacks:\n";
    for (const auto& [name, records, code] : lacking)
      text += "  " + name + ": " + std::to_string(records) +
              (records == 1 ? " record, " : " records, ") + code + "\n";
  }
  return text + verdict + "\n";
}

inline const std::string holds_all =
    "The target holds every assignment, owner and IRM of the save.";
inline const std::string holds_assignments = "The target holds every assignment of the save.";

// "A restore would add A, replace R, create C and could not place P."
inline std::string would(long add, long replace, long create, long not_placed) {
  return "A restore would add " + std::to_string(add) + ", replace " + std::to_string(replace) +
         ", create " + std::to_string(create) + " and could not place " +
         std::to_string(not_placed) + ".";
}

// The last line of a text (without its line end).
inline std::string last_line(const std::string& text) {
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  const std::size_t at = body.rfind('\n');
  return at == std::string::npos ? body : body.substr(at + 1);
}

}  // namespace checker_e2e
