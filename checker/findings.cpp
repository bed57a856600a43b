/*
 * Builds the text of a finding line piece by piece. A constructor writes the word, padded to a
 * fixed column, and for a record its kind and quoted path; the chained methods then append names,
 * rights or codes. Pieces appear in call order and nothing here checks that order, so the caller
 * has to follow the line grammar.
 */
#include "findings.h"

#include <array>

#include "dos_file.h"
#include "text.h"

namespace {

// Indexed by the enumerator's value, so the order must match finding_word; a swapped pair would
// print the wrong word for both.
constexpr std::array<std::string_view, finding_word_count> words = {
    "missing", "differs", "owner", "irm",  "no-path", "create",
    "no-name", "refused", "extra", "same", "skipped", "name",
};

constexpr std::size_t word_width = 7;

}  // namespace

std::string_view word_text(finding_word word) {
  return words[static_cast<std::size_t>(word)];
}

// Doubles a quote inside the text so that it can be told from the closing one: A"B becomes "A""B".
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string rights_form(rights_mask mask) {
  std::string form = "[" + format_rights(mask) + "]";
  // Bits outside all_rights are added in hex, so a leftover of 0x0200 ends the form in +0x0200.
  const rights_mask unlettered = mask & static_cast<rights_mask>(~all_rights);
  if (unlettered != 0) form += format_text("+0x%04x", static_cast<unsigned>(unlettered));
  return form;
}

char finding_kind(char record_kind) {
  return record_kind == directory_kind || record_kind == file_kind ? record_kind : '?';
}

finding_line::finding_line(finding_word word) : word_(word) {
  const std::string_view shown = word_text(word);
  text_.reserve(96);
  text_ += shown;
  // The size is tested first because the unsigned subtraction would wrap for a longer word; irm
  // gets four spaces, missing none.
  text_.append(shown.size() < word_width ? word_width - shown.size() : 0, ' ');
}

finding_line::finding_line(finding_word word, char kind, std::string_view path)
    : finding_line(word) {
  text_ += ' ';
  text_ += kind;
  text_ += ' ';
  text_ += quoted(path);
}

finding_line& finding_line::name(std::string_view text) {
  text_ += ' ';
  text_ += quoted(text);
  return *this;
}

finding_line& finding_line::rights(rights_mask mask) {
  text_ += ' ';
  text_ += rights_form(mask);
  return *this;
}

finding_line& finding_line::target_rights(rights_mask mask) {
  text_ += " target ";
  text_ += rights_form(mask);
  return *this;
}

finding_line& finding_line::target_name(std::string_view text) {
  text_ += " target ";
  text_ += quoted(text);
  return *this;
}

finding_line& finding_line::target_unreadable(nw_code code) {
  text_ += " target unreadable ";
  text_ += code_text(code);
  return *this;
}

finding_line& finding_line::code(nw_code code) {
  text_ += ' ';
  text_ += code_text(code);
  return *this;
}

finding_line& finding_line::text(std::string_view words_text) {
  text_ += ' ';
  text_ += words_text;
  return *this;
}

// Called before resolved_to, this gives "OLD" mapped "NEW" -> "NAME".
finding_line& finding_line::mapped_to(std::string_view name_text) {
  text_ += " mapped ";
  text_ += quoted(name_text);
  return *this;
}

finding_line& finding_line::resolved_to(std::string_view name_text) {
  text_ += " -> ";
  text_ += quoted(name_text);
  return *this;
}

finding_line& finding_line::resolved_to_none() {
  text_ += " -> (none)";
  return *this;
}
