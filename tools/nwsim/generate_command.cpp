// generate: a large deterministic tree on a volume (see generate.h), with
// a one-line summary of what it made.
#include <cstdio>

#include "generate.h"
#include "handlers.h"
#include "text.h"
#include "words.h"

namespace {

// A whole decimal number from 0 to limit.
bool parse_whole(std::string_view text, uint64_t limit, uint64_t& value) {
  // Twenty digits is the length of the largest 64-bit number, 18446744073709551615.
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, since the product itself could overflow. With the largest 64-bit
    // limit and value at 1844674407370955161, a next digit 5 still fits and a 6 is refused. value
    // is built in place, so after a false return it may hold part of the number.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// A share from 0 to 1 as a decimal number (0.3, .25, 1) with at most six
// decimals, in millionths.
bool parse_share(std::string_view text, uint32_t& millionths) {
  // Without a dot, find gives npos and substr takes the whole text, so "1" is all whole part and
  // has no decimals.
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view decimals =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if ((whole.empty() && decimals.empty()) || decimals.size() > 6 || whole.size() > 1) return false;
  // A dot must be followed by a digit: "1." is refused, though ".25" with no whole part is
  // accepted.
  if (dot != std::string_view::npos && decimals.empty()) return false;
  uint64_t value = 0;
  if (!whole.empty() && !parse_whole(whole, 1, value)) return false;
  uint64_t fraction = 0;
  if (!decimals.empty() && !parse_whole(decimals, 999999, fraction)) return false;
  // Pads the decimals to six places: ".25" is read as 25 and multiplied by ten four times, giving
  // 250000 millionths.
  for (size_t i = decimals.size(); i < 6; ++i) fraction *= 10;
  const uint64_t total = value * 1000000 + fraction;
  // The whole part and decimals can each pass and still exceed 1 together: "1.0" gives 1000000 and
  // is accepted, "1.000001" gives 1000001 and is not.
  if (total > 1000000) return false;
  millionths = static_cast<uint32_t>(total);
  return true;
}

}  // namespace

command_result run_generate(command_call& call) {
  static constexpr option_spec options[] = {{"--dirs", true},
                                            {"--files", true},
                                            {"--depth", true},
                                            {"--trustees", true},
                                            {"--seed", true}};
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, options, 2, 2, parsed, result)) return result;

  generate_options generate;
  // Each row points at the field of generate it fills, so the loop parses straight into the
  // options, and an option not given keeps its default.
  const struct {
    const char* name;
    uint64_t low;
    uint64_t high;
    uint64_t* value;
  } counts[] = {
      {"--dirs", 1, generate_max_directories, &generate.directories},
      {"--files", 0, generate_max_files, &generate.files},
      {"--seed", 0, UINT64_MAX, &generate.seed},
  };
  for (const auto& count : counts) {
    const std::string* text = parsed.value(count.name);
    if (text == nullptr) continue;
    // parse_whole knows only an upper limit, so the lower one is tested afterwards: 0 is refused
    // for --dirs but accepted for --files and --seed.
    if (!parse_whole(*text, count.high, *count.value) || *count.value < count.low) {
      return call_usage_error(call, std::string("bad ") + count.name + " \"" + *text +
                                        "\" (a whole number from " + std::to_string(count.low) +
                                        " to " + std::to_string(count.high) + ")");
    }
  }
  // Kept out of the table because its rows point at 64-bit fields, while depth is stored in 32
  // bits and goes through a local.
  if (const std::string* text = parsed.value("--depth")) {
    uint64_t depth = 0;
    if (!parse_whole(*text, generate_max_depth, depth) || depth == 0) {
      return call_usage_error(call, "bad --depth \"" + *text + "\" (a whole number from 1 to " +
                                        std::to_string(generate_max_depth) + ")");
    }
    generate.depth = static_cast<uint32_t>(depth);
  }
  if (const std::string* text = parsed.value("--trustees")) {
    if (!parse_share(*text, generate.trustee_share)) {
      return call_usage_error(call, "bad --trustees \"" + *text +
                                        "\" (a share from 0 to 1 such as 0.3, at most six "
                                        "decimals)");
    }
  }

  const std::string& server = parsed.positional[0];
  const std::string& volume = parsed.positional[1];
  // Used for the summary line only, so that SYS and SYS: print alike; admin_generate gets the word
  // as typed.
  const std::string volume_name = volume_name_of(volume);
  generate_summary summary;
  const admin_result answer = admin_generate(store_of(call), server, volume, generate, summary);
  if (!answer.ok()) return from_admin(answer);
  const std::string line =
      "generated on " + to_upper_ascii(server) + " " + volume_name + ": " +
      std::to_string(summary.directories) + " directories, " + std::to_string(summary.files) +
      " files, " + std::to_string(summary.trustees) + " trustees on " +
      std::to_string(summary.entries_with_trustees) + " entries; users " +
      std::to_string(summary.users) + " (" + std::to_string(summary.users_made) +
      " made), groups " + std::to_string(summary.groups) + " (" +
      std::to_string(summary.groups_made) + " made)";
  write_cp437_line(call.out, line);
  return succeeded();
}
