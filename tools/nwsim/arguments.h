// The options and positional words of one nwsim command. Options may stand
// anywhere among the positional words; "--" ends them. A word that begins
// with "-" and is longer than one character is an option ("-" alone is a
// positional word: the RIGHTS value for none).
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct option_spec {
  std::string_view name;  // "--attr", "-p"
  bool takes_value;       // the next word is its value
};

struct parsed_arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;  // flags hold ""

  bool has(std::string_view name) const { return options.find(name) != options.end(); }
  // The option's value, or null when it was not given.
  const std::string* value(std::string_view name) const;
};

// Splits words into options and positional words. False with a one-line
// error for an unknown option, an option given twice, a missing value, or a
// count of positional words outside min_positional..max_positional.
bool parse_arguments(const std::vector<std::string>& words, std::span<const option_spec> options,
                     size_t min_positional, size_t max_positional, parsed_arguments& parsed,
                     std::string& error);
