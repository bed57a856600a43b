// The finding lines of QVCHECK: one line per finding, stable and greppable.
// A word padded to seven characters and a blank, the kind letter (D or F),
// the path as the data file holds it and a name, both in double quotes with
// an inner '"' doubled, rights in the data files' bracketed form, codes as
// NetWare writes them (Directory Services codes, which are negative, in
// decimal: -601; completion codes in hexadecimal: 0x899c):
//
//   missing D "SYS:\PUBLIC" "CN=Helpdesk.OU=IT.O=Acme" [ RWCE F ]
//   differs F "SYS:\APPS\TOOL.EXE" "CN=Staff.OU=IT.O=Acme" [ R    F ] target [ RW   F ]
//   owner   D "SYS:\HOME\JSMITH" "CN=JSmith.OU=IT.O=Acme" target "CN=Admin.OU=IT.O=Acme"
//   irm     D "SYS:\APPS" [ R    F ] target [SRWCEMFA]
//   name    "WILMA" -> "CN=Wilma.OU=HQ.O=Corp"
//   name    "FRED" mapped "CN=Frederick.OU=IT.O=Acme" -> "CN=Frederick.OU=IT.O=Acme"
//
// finding_line builds one such line part by part, so a new kind of finding
// or a new part is one more call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codes.h"
#include "missing_names.h"
#include "rights.h"

// The words, in the order the summary counts them.
enum class finding_word {
  missing,  // the target lacks the saved trustee assignment
  differs,  // the trustee's rights differ, or the target could not be read
  owner,    // the entry's owner differs
  irm,      // the entry's inherited rights mask differs
  no_path,  // the entry is not on the target (or its path test failed)
  create,   // a missing directory a restore would create ("[K]Create_Directory")
  no_name,  // the name was not found on the target
  refused,  // a record a restore refuses or fails without asking the server
  extra,    // a trustee of a saved entry that the save does not hold (-x)
  same,     // the target holds what the save holds (-v)
  skipped,  // what a restore never applies by rule (shown with -v)
  name,     // what a name resolved to (-v)
};
constexpr int finding_word_count = 12;

// The word as the line shows it ("no-path"), without padding.
std::string_view word_text(finding_word word);

// A text in double quotes, every '"' inside doubled.
std::string quoted(std::string_view text);

// A mask in the data files' bracketed form ("[ R    F ]"); bits without a
// letter, which no data file can hold, follow as "+0x%04x".
std::string rights_form(rights_mask mask);

// The kind letter a finding shows for a record: D or F, or '?' for a
// damaged record refused before its kind was read (or with another letter).
char finding_kind(char record_kind);

class finding_line {
 public:
  // The word padded to seven characters and a blank.
  explicit finding_line(finding_word word);
  // A finding about an entry: the word, the kind letter and the quoted path.
  finding_line(finding_word word, char kind, std::string_view path);

  finding_line& name(std::string_view text);         // " \"NAME\""
  finding_line& rights(rights_mask mask);            // " [RIGHTS]"
  finding_line& target_rights(rights_mask mask);     // " target [RIGHTS]"
  finding_line& target_name(std::string_view text);  // " target \"NAME\""
  finding_line& target_unreadable(nw_code code);     // " target unreadable CODE"
  finding_line& code(nw_code code);                  // " CODE"
  finding_line& text(std::string_view words);        // " words" (a reason)
  finding_line& mapped_to(std::string_view name);    // " mapped \"NAME\""
  finding_line& resolved_to(std::string_view name);  // " -> \"NAME\""
  finding_line& resolved_to_none();                  // " -> (none)"

  // The line with its line end.
  std::string str() const { return text_ + "\n"; }
  finding_word word() const { return word_; }

 private:
  finding_word word_;
  std::string text_;
};
