#include "missing_names.h"

#include "names.h"
#include "rights.h"
#include "text.h"

std::string code_text(nw_code code) {
  if (code < 0) return format_text("%d", code);
  return format_text("0x%x", static_cast<unsigned>(code));
}

void missing_names::count(std::string_view name, nw_code code) {
  // "[Unknown]" (and "O=[Unknown]") stand for an object the collector could
  // not name: there is no such name to create or map on the target.
  if (equals_ignore_case(name, unknown_name) || is_unknown_nds_name(name)) return;
  const auto [at, added] = index_.try_emplace(to_upper_ascii(name), entries_.size());
  if (added) entries_.push_back({std::string(name), 0, code});
  ++entries_[at->second].records;
}

std::string missing_names::lines(int indent) const {
  if (entries_.empty()) return {};
  std::string text = " Names the target lacks:\n";
  for (const entry& name : entries_)
    text += format_text("%*s%s: %ld record%s, %s\n", indent, "", name.name.c_str(), name.records,
                        name.records == 1 ? "" : "s", code_text(name.code).c_str());
  return text;
}
