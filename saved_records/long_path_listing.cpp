// A directory's names held in memory for the long-name resolver: each
// entry's long name and 8.3 name, indexed three ways, and the lookup of a
// path component in them.
#include <algorithm>

#include "long_path_parts.h"
#include "text.h"

namespace long_path_detail {

// The views returned point into rest, so the text behind it must outlive them.
std::vector<std::string_view> components_of(std::string_view rest) {
  std::vector<std::string_view> components;
  std::size_t at = 0;
  while (at <= rest.size()) {
    std::size_t end = rest.find('\\', at);
    if (end == std::string_view::npos) end = rest.size();
    // Two separators in a row, or one at the end, leave end equal to at: "DIR\\SUB\" gives DIR and
    // SUB only.
    if (end > at) components.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  return components;
}

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

bool could_be_short_name(std::string_view component) {
  // Eight characters, a dot and three more make 12. This tests the shape loosely: A.B.C passes
  // too.
  if (component.size() > 12) return false;
  for (char c : component)
    if (is_whitespace(c) || c == '*' || c == '?' || (c >= 'a' && c <= 'z')) return false;
  return true;
}

bool could_be_short_path(const std::vector<std::string_view>& components) {
  // An empty list counts as a possible short path, since all_of is true of nothing.
  return std::all_of(components.begin(), components.end(), could_be_short_name);
}

bool leads_to(std::string_view ancestor, std::string_view directory) {
  if (directory.size() <= ancestor.size() || !directory.starts_with(ancestor)) return false;
  // The next character must be a separator, so SYS:A leads to SYS:A\B but not to SYS:AB. After a
  // bare volume the colon already separates. The ancestor must not be empty, because its last
  // character is read.
  return ancestor.back() == ':' || directory[ancestor.size()] == '\\';
}

}  // namespace long_path_detail

using namespace long_path_detail;

void long_path_resolver::listing::add(std::string_view long_name, std::string_view dos_name) {
  // Pushed before names grows, so its size is still the offset where this entry starts. With a
  // 7-character long name and a 6-character 8.3 name, the first entry starts at 0 and the second
  // at 13.
  entries.push_back({static_cast<uint32_t>(names.size()), static_cast<uint16_t>(long_name.size()),
                     static_cast<uint8_t>(dos_name.size())});
  names += to_upper_ascii(long_name);
  names += to_upper_ascii(dos_name);
}

// Call it once, after the last add: a second call would append every entry number to the indices
// again.
void long_path_resolver::listing::index() {
  names.shrink_to_fit();
  entries.shrink_to_fit();
  by_long.reserve(entries.size());
  by_short.reserve(entries.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    by_long.push_back(i);
    by_short.push_back(i);
    const std::string_view key = long_key(i);
    if (!key.empty() && is_whitespace(key.back())) by_trimmed.push_back(i);
  }
  by_trimmed.shrink_to_fit();
  auto order_by = [this](std::string_view (listing::*key)(uint32_t) const) {
    return [this, key](uint32_t a, uint32_t b) { return (this->*key)(a) < (this->*key)(b); };
  };
  // The binary searches in matching rely on these orders, each sorted by the key it is later
  // searched with.
  std::sort(by_long.begin(), by_long.end(), order_by(&listing::long_key));
  std::sort(by_short.begin(), by_short.end(), order_by(&listing::short_name));
  std::sort(by_trimmed.begin(), by_trimmed.end(), order_by(&listing::trimmed_key));
}

long_path_resolver::listing::index_range long_path_resolver::listing::matching(
    const std::vector<uint32_t>& order, std::string_view wanted,
    std::string_view (listing::*key)(uint32_t) const) const {
  auto low = std::partition_point(order.begin(), order.end(),
                                  [&](uint32_t i) { return (this->*key)(i) < wanted; });
  // From low on no key is below wanted, so the equal ones come first and the search can start
  // there. A missing name gives an empty range.
  auto high =
      std::partition_point(low, order.end(), [&](uint32_t i) { return (this->*key)(i) == wanted; });
  return {low, high};
}

long_path_resolver::step long_path_resolver::listing::find(std::string_view component, bool last,
                                                           bool short_names) const {
  const std::string wanted = to_upper_ascii(component);
  step found;
  std::size_t long_count = 0;
  uint32_t by_long_name = 0;
  if (long_names) {
    auto [low, high] = matching(by_long, wanted, &listing::long_key);
    long_count = static_cast<std::size_t>(high - low);
    if (long_count > 0) by_long_name = *low;
    // Blanks are ignored only when the exact name is absent and the component is the last one.
    if (long_count == 0 && last) {
      // The name as trimmed: entries of that long name, and entries whose
      // long names end in blanks and trim to it.
      const std::string_view trimmed = without_trailing_blanks(wanted);
      // When nothing was trimmed, the exact lookup above has already found no such name.
      if (trimmed.size() < wanted.size()) {
        auto [plain_low, plain_high] = matching(by_long, trimmed, &listing::long_key);
        if (plain_high != plain_low) by_long_name = *plain_low;
        long_count += static_cast<std::size_t>(plain_high - plain_low);
      }
      // An entry found here ends in blanks and one found above does not, so none is counted twice.
      // Asked for "NOTES ", entries "NOTES" and "NOTES  " add up to 2, which is ambiguous.
      auto [trimmed_low, trimmed_high] = matching(by_trimmed, trimmed, &listing::trimmed_key);
      if (trimmed_high != trimmed_low) by_long_name = *trimmed_low;
      long_count += static_cast<std::size_t>(trimmed_high - trimmed_low);
    }
    if (long_count > 1) {
      found.result = step::outcome::several;
      return found;
    }
  }
  // On a volume without long names the 8.3 names are all there is to match, whatever short_names
  // says.
  if (!long_names || short_names) {
    auto [low, high] = matching(by_short, wanted, &listing::short_name);
    if (high - low > 1) {
      found.result = step::outcome::several;
      return found;
    }
    if (high != low) {
      if (long_count == 0) {
        found.result = step::outcome::one_by_short_name;
        found.short_name = std::string(short_name(*low));
        return found;
      }
      // One entry may match by both its names and is still a single answer. If entry 3 has the
      // long name REPORT~1 and entry 5 the 8.3 name REPORT~1, the component is ambiguous.
      if (*low != by_long_name) {
        found.result = step::outcome::several;
        return found;
      }
    }
  }
  // Nothing matched: found still holds its defaults, outcome none with nw_no_files_found.
  if (long_count == 0) return found;
  found.result = step::outcome::one;
  found.short_name = std::string(short_name(by_long_name));
  return found;
}
