// export and diff: the name-based listing of a tree (its grammar is in
// export.h and `nwsim help`) and the comparison of two of them.
#include <cstdio>

#include "export.h"
#include "handlers.h"
#include "text.h"
#include "words.h"

namespace {

// SERVER[:PATH]: the server's name ends at the first colon (server names
// hold none); without a path, or with an empty one, the whole server.
void split_side(const std::string& word, std::string& server, std::string& path) {
  const size_t colon = word.find(':');
  server = word.substr(0, colon);
  path = colon == std::string::npos ? std::string() : word.substr(colon + 1);
}

}  // namespace

command_result run_export(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 1, 2, parsed, result)) return result;
  const std::string path = parsed.positional.size() == 2 ? parsed.positional[1] : std::string();
  if (parsed.positional.size() == 2 && path.empty()) {
    return call_usage_error(call, "PATH is empty (leave it out to export every volume)");
  }
  std::vector<export_key> lines;
  const admin_result answer = admin_export(store_of(call), parsed.positional[0], path, lines);
  if (!answer.ok()) return from_admin(answer);
  for (const export_key& line : lines) write_cp437_line(call.out, export_line_text(line));
  return succeeded();
}

command_result run_diff(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 2, 2, parsed, result)) return result;
  std::vector<export_key> sides[2];
  std::string servers[2];
  bool whole[2];
  for (int i = 0; i < 2; ++i) {
    std::string path;
    split_side(parsed.positional[i], servers[i], path);
    if (servers[i].empty()) {
      return call_usage_error(call, "\"" + parsed.positional[i] + "\" names no server");
    }
    whole[i] = path.empty();
    const admin_result answer = admin_export(store_of(call), servers[i], path, sides[i]);
    if (!answer.ok()) return from_admin(answer);
  }
  const std::vector<std::string> differences = export_differences(sides[0], sides[1]);
  for (const std::string& line : differences) write_cp437_line(call.out, line);
  result = differences.empty() ? succeeded() : failed("the two trees differ");
  result.quiet = !differences.empty();
  // A whole server's lines name each volume ("SYS:\PUBLIC"), a path's are
  // relative to it ("PUBLIC"): such sides can never agree.
  if (whole[0] != whole[1]) {
    const int all = whole[0] ? 0 : 1;
    result.warning = cp437_text(to_upper_ascii(servers[all]) + " is compared whole and " +
                                to_upper_ascii(servers[1 - all]) +
                                " at one path, so their lines never match (give SERVER:PATH on "
                                "both sides, or SERVER alone on both)");
  }
  return result;
}
