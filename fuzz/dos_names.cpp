// The DOS name generator: the input is the long names of new entries of one
// directory, one a line, made in that order. Every entry must get a DOS
// name that keeps the 8.3 rule and that no other entry of the directory
// has: once as a directory without hints, once keeping the ~N hints the
// network keeps (the next suffix worth trying per base). A long name that
// is already a free valid 8.3 name keeps it, in upper case.
#include "dos_names.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"

namespace {

// The 8.3 rule, checked apart from the generator's own test: a base of 1
// to 8 characters, optionally a dot and an extension of 1 to 3, no lower
// case ASCII letter, and none of the characters DOS cannot hold in a name.
bool keeps_8_3_rule(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  if (extension.find('.') != std::string_view::npos) return false;
  for (const char c : name.substr(0, dot)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (c >= 'a' && c <= 'z') || std::strchr(" \"*+,./:;<=>?[\\]|", c) != nullptr)
      return false;
  }
  for (const char c : extension) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (c >= 'a' && c <= 'z') || std::strchr(" \"*+,./:;<=>?[\\]|", c) != nullptr)
      return false;
  }
  return true;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void fill_directory(const std::vector<std::string>& long_names, bool hints) {
  std::set<std::string> taken;
  std::map<std::string, unsigned> next_suffix;
  const auto is_taken = [&](std::string_view name) { return taken.count(std::string(name)) != 0; };
  for (const std::string& long_name : long_names) {
    const std::string key = dos_name_key(long_name);
    const unsigned first = hints && next_suffix.count(key) != 0 ? next_suffix[key] : 1;
    unsigned used = 0;
    const std::string name = generate_dos_name(long_name, is_taken, first, &used);
    // A directory of a few hundred entries never runs out of ~N names.
    fuzz_require(!name.empty(), "a DOS name is found", long_name);
    fuzz_require(keeps_8_3_rule(name), "the 8.3 rule", name);
    fuzz_require(is_stored_dos_name(name), "a name as a directory holds it", name);
    fuzz_require(taken.count(name) == 0, "unique within the directory", name);
    fuzz_require(dos_wildcard_match("*.*", name), "*.* matches every name", name);
    fuzz_require(dos_wildcard_match(name, name), "a name matches itself", name);
    fuzz_require((used == 0) == (name == dos_name_candidate(long_name)),
                 "a suffix only when the first choice is not used", name);
    if (is_valid_dos_name(long_name) && taken.count(upper(long_name)) == 0)
      fuzz_require(name == upper(long_name), "a free 8.3 name is its own DOS name", long_name);
    taken.insert(name);
    if (used != 0) next_suffix[key] = used + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> long_names(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      long_names.emplace_back();
    else
      long_names.back() += static_cast<char>(data[i]);
  }
  fill_directory(long_names, false);
  fill_directory(long_names, true);
  return 0;
}
