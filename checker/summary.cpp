/*
 * Turns the counts of a finished check into its exit code, its one-sentence verdict and the
 * summary printed above it. The exit code and the verdict both ask differs() first, so they cannot
 * disagree on whether the target matches the save. Extra trustees count as a difference only when
 * the caller asks for them. Nothing here changes the tally.
 */
#include "summary.h"

#include <vector>

#include "dos_file.h"
#include "text.h"

namespace {

// The words a summary counts, in their order; name lines are not findings.
constexpr finding_word counted[] = {
    finding_word::missing, finding_word::differs, finding_word::owner,   finding_word::irm,
    finding_word::no_path, finding_word::create,  finding_word::no_name, finding_word::refused,
    finding_word::extra,   finding_word::same,    finding_word::skipped,
};

// "assignment", "assignment and owner", "assignment, owner and IRM".
std::string kinds_text(const compared_kinds& compared) {
  std::vector<std::string_view> kinds;
  if (compared.assignments) kinds.push_back("assignment");
  if (compared.owners) kinds.push_back("owner");
  if (compared.irms) kinds.push_back("IRM");
  std::string text;
  // The separator depends on the position: with three kinds the second gets ", " and the last "
  // and "; with two, the second is already the last. No kinds give an empty text, which verdict
  // avoids by testing nothing_compared first.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) text += i + 1 == kinds.size() ? " and " : ", ";
    text += kinds[i];
  }
  return text;
}

bool nothing_compared(const compared_kinds& compared) {
  return !compared.assignments && !compared.owners && !compared.irms;
}

}  // namespace

// Matching and skipped records are left out, so they alone never make the check fail.
bool check_tally::differs(bool with_extras) const {
  for (finding_word word :
       {finding_word::missing, finding_word::differs, finding_word::owner, finding_word::irm,
        finding_word::no_path, finding_word::create, finding_word::no_name, finding_word::refused})
    if (count_of(word) > 0) return true;
  return with_extras && count_of(finding_word::extra) > 0;
}

int check_tally::exit_code(const compared_kinds& compared, bool with_extras) const {
  // A difference wins over an empty comparison: a refused record gives 1 even when no kind was
  // compared.
  if (differs(with_extras)) return 1;
  return nothing_compared(compared) ? 2 : 0;
}

std::string check_tally::verdict(const compared_kinds& compared, bool with_extras) const {
  if (!differs(with_extras)) {
    if (nothing_compared(compared)) return "Nothing of the save was compared.";
    return "The target holds every " + kinds_text(compared) + " of the save.";
  }
  // Entries that could not be read are recorded as differs too, so they are taken out here and
  // reported in their own sentence. With 5 differs, 2 of them unreadable, 1 owner and 1 irm, the
  // result is 5 - 2 + 1 + 1 = 5. This holds only while every count_unreadable() goes with one
  // differs finding.
  const long replaced = count_of(finding_word::differs) - unreadable_ +
                        count_of(finding_word::owner) + count_of(finding_word::irm);
  const long not_placed = count_of(finding_word::no_path) + count_of(finding_word::no_name) +
                          count_of(finding_word::refused);
  std::string text = format_text(
      "A restore would add %ld, replace %ld, create %ld and could not "
      "place %ld.",
      added_, replaced, directories_created_, not_placed);
  if (unreadable_ > 0) text += format_text(" %ld could not be compared.", unreadable_);
  const long extras = count_of(finding_word::extra);
  // Extras alone also lead here, after a first sentence whose numbers are all zero.
  if (with_extras && extras > 0)
    text += format_text(
        " The target holds %ld trustee assignment%s the save does not; a restore "
        "keeps %s.",
        extras, extras == 1 ? "" : "s", extras == 1 ? "it" : "them");
  return text;
}

std::string check_tally::summary_text(const compared_kinds& compared, bool with_extras,
                                      const migration_map* map) const {
  std::string text = "\n Summary of the check:\n";
  for (finding_word word : counted) {
    // Other words are listed even when their count is zero.
    if (word == finding_word::extra && !with_extras) continue;
    // The view carries its own length, so the format below passes it as the precision and does not
    // rely on a terminating null.
    const std::string_view shown = word_text(word);
    text +=
        format_text("  %-8.*s %ld\n", static_cast<int>(shown.size()), shown.data(), count_of(word));
  }
  // The map is null when the run has no map file; each heading appears only when it has lines to
  // introduce.
  if (map) {
    const migration_map::rule_lines lines = map->summary_lines(2);
    if (!lines.changed.empty()) text += " Map rules, with the records each changed:\n";
    for (const std::string& line : lines.changed) text += line;
    if (!lines.unused.empty()) text += " Map rules that changed no record (a typo?):\n";
    for (const std::string& line : lines.unused) text += line;
  }
  text += missing_.lines(2);
  // The verdict goes last, so that it ends the output.
  return text + verdict(compared, with_extras) + "\n";
}
