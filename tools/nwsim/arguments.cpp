// Option and positional word parsing of nwsim's commands.
#include "arguments.h"

// Null means the option was not given; one that takes no value yields a pointer to an empty
// string. The pointer goes into options, so it must not outlive the entry.
const std::string* parsed_arguments::value(std::string_view name) const {
  const auto found = options.find(name);
  return found == options.end() ? nullptr : &found->second;
}

// On false, error says why and parsed may hold the words read so far.
bool parse_arguments(const std::vector<std::string>& words, std::span<const option_spec> options,
                     size_t min_positional, size_t max_positional, parsed_arguments& parsed,
                     std::string& error) {
  parsed = {};
  bool options_over = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" or an empty word counts as positional, as does every word after the first "--".
    if (options_over || word.size() < 2 || word[0] != '-') {
      parsed.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      options_over = true;
      continue;
    }
    const option_spec* option = nullptr;
    for (const option_spec& candidate : options) {
      if (candidate.name == word) option = &candidate;
    }
    if (option == nullptr) {
      error = "unknown option " + word;
      return false;
    }
    if (parsed.has(word)) {
      error = "option " + word + " given twice";
      return false;
    }
    std::string value;
    if (option->takes_value) {
      if (i + 1 == words.size()) {
        error = "option " + word + " needs a value";
        return false;
      }
      // Taken whatever it looks like, even "--" or another option's name; the increment keeps the
      // loop from reading it again.
      value = words[++i];
    }
    parsed.options.emplace(word, std::move(value));
  }
  if (parsed.positional.size() < min_positional) {
    error = "missing argument";
    return false;
  }
  if (parsed.positional.size() > max_positional) {
    // With a maximum of 2, index 2 is the first surplus word.
    error = "unexpected argument \"" + parsed.positional[max_positional] + "\"";
    return false;
  }
  return true;
}
