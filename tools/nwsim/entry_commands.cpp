// Handlers of directories, files, trustees and entry information.
#include "handlers.h"
#include "values.h"

namespace {

// The bool says whether a value follows the option: -p is a bare flag, asked for with has(), while
// the others are read with value().
constexpr option_spec directory_options[] = {
    {"-p", false}, {"--attr", true}, {"--owner", true}, {"--irm", true}};
constexpr option_spec file_options[] = {
    {"--attr", true}, {"--owner", true}, {"--irm", true}, {"--size", true}};

// --size N: a file's size in bytes, 0 to 4294967295.
bool parse_size(std::string_view text, uint32_t& size) {
  // Ten digits, the length of 4294967295, keep the sum far below what 64 bits hold, so the loop
  // can't overflow. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // 4294967296 also has ten digits and gets this far. size is written only after this test, so a
  // refused text leaves it as it was.
  if (value > UINT32_MAX) return false;
  size = static_cast<uint32_t>(value);
  return true;
}

// --attr, --owner and --irm of mkdir and mkfile.
bool read_entry_options(const command_call& call, const parsed_arguments& parsed,
                        entry_options& options, command_result& result) {
  // An option that is absent leaves its field of options at the default. The first bad value sets
  // result and ends the reading, perhaps with earlier fields already filled, so on false the
  // caller must return result and not use options.
  std::string error;
  if (const std::string* list = parsed.value("--attr")) {
    if (!parse_attributes_value(*list, options.attributes, error)) {
      result = call_usage_error(call, error);
      return false;
    }
  }
  if (const std::string* owner = parsed.value("--owner")) {
    if (owner->empty()) {
      result = call_usage_error(call, "--owner needs a name");
      return false;
    }
    options.owner = *owner;
  }
  if (const std::string* irm = parsed.value("--irm")) {
    uint16_t mask = 0;
    if (!parse_rights_value(*irm, mask, error)) {
      result = call_usage_error(call, error);
      return false;
    }
    options.irm = mask;
  }
  return true;
}

// The object a trustee or owner command names: a NAME word, or --id.
struct object_choice {
  // Tells which of the two fields below counts: id when true, name when false. The other one keeps
  // its default.
  bool by_id = false;
  uint32_t id = 0;
  std::string name;
};

// Reads SERVER PATH NAME EXTRA... where --id 0xHHHHHHHH may stand for NAME.
// extra_words: positional words after NAME (RIGHTS for grant).
bool parse_object_call(const command_call& call, bool id_allowed, size_t extra_words,
                       parsed_arguments& parsed, object_choice& object, command_result& result) {
  static constexpr option_spec id_options[] = {{"--id", true}};
  const std::span<const option_spec> options =
      id_allowed ? std::span<const option_spec>(id_options) : std::span<const option_spec>();
  // This range admits both forms, as whether --id was given is known only after parsing; the exact
  // count is checked next. For grant, with one extra word, it lets 3 or 4 words through.
  if (!parse_call(call, options, 2 + extra_words, 3 + extra_words, parsed, result)) return false;
  const std::string* id_text = parsed.value("--id");
  const size_t expected = id_text ? 2 + extra_words : 3 + extra_words;
  // Within the range just checked, a mismatch can only be one word too many with --id or one too
  // few without it, hence the two messages. For owner, SERVER PATH NAME with --id has 3 words
  // where 2 are expected, and SERVER PATH alone has 2 where 3 are.
  if (parsed.positional.size() != expected) {
    result =
        call_usage_error(call, id_text ? "give either NAME or --id, not both" : "missing argument");
    return false;
  }
  if (id_text) {
    std::string error;
    if (!parse_id_value(*id_text, object.id, error)) {
      result = call_usage_error(call, error);
      return false;
    }
    object.by_id = true;
  } else {
    object.name = parsed.positional[2];
  }
  return true;
}

}  // namespace

// Like the other handlers here, it reads and checks all its words before it calls on the store, so
// a usage error leaves the network unchanged. A helper that returns false has already put the
// error in result.
command_result run_mkdir(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, directory_options, 2, 2, parsed, result)) return result;
  entry_options options;
  if (!read_entry_options(call, parsed, options, result)) return result;
  return from_admin(admin_make_directory(store_of(call), parsed.positional[0], parsed.positional[1],
                                         parsed.has("-p"), options));
}

command_result run_mkfile(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, file_options, 2, 2, parsed, result)) return result;
  entry_options options;
  if (!read_entry_options(call, parsed, options, result)) return result;
  // Read here and not in read_entry_options, which mkdir shares and which knows no size. Without
  // --size the default of options.size stands.
  if (const std::string* size = parsed.value("--size")) {
    if (!parse_size(*size, options.size)) {
      return call_usage_error(
          call, "bad size \"" + *size + "\" (a whole number of bytes, at most " + "4294967295)");
    }
  }
  return from_admin(
      admin_make_file(store_of(call), parsed.positional[0], parsed.positional[1], options));
}

command_result run_grant(command_call& call) {
  parsed_arguments parsed;
  object_choice object;
  command_result result;
  if (!parse_object_call(call, true, 1, parsed, object, result)) return result;
  uint16_t rights = 0;
  std::string error;
  // RIGHTS is the last word in both forms, at index 3 after a NAME but at index 2 with --id, so
  // back() finds it where a fixed index would not.
  if (!parse_rights_value(parsed.positional.back(), rights, error)) {
    return call_usage_error(call, error);
  }
  const std::string& server = parsed.positional[0];
  const std::string& path = parsed.positional[1];
  // With --id object.name is empty, so the two forms need separate calls.
  if (object.by_id)
    return from_admin(admin_grant_id(store_of(call), server, path, object.id, rights));
  return from_admin(admin_grant(store_of(call), server, path, object.name, rights));
}

command_result run_revoke(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  // Unlike grant and owner, revoke takes no --id: the trustee is always the third word.
  if (!parse_call(call, {}, 3, 3, parsed, result)) return result;
  return from_admin(admin_revoke(store_of(call), parsed.positional[0], parsed.positional[1],
                                 parsed.positional[2]));
}

command_result run_owner(command_call& call) {
  parsed_arguments parsed;
  object_choice object;
  command_result result;
  // No extra words: the call is SERVER PATH NAME, or SERVER PATH with --id.
  if (!parse_object_call(call, true, 0, parsed, object, result)) return result;
  const std::string& server = parsed.positional[0];
  const std::string& path = parsed.positional[1];
  if (object.by_id) return from_admin(admin_set_owner_id(store_of(call), server, path, object.id));
  return from_admin(admin_set_owner(store_of(call), server, path, object.name));
}

command_result run_irm(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 3, 3, parsed, result)) return result;
  uint16_t mask = 0;
  std::string error;
  // The same parser reads --irm of mkdir and mkfile, so a mask is written alike in all three
  // commands.
  if (!parse_rights_value(parsed.positional[2], mask, error)) return call_usage_error(call, error);
  return from_admin(
      admin_set_irm(store_of(call), parsed.positional[0], parsed.positional[1], mask));
}

command_result run_busy(command_call& call) {
  parsed_arguments parsed;
  command_result result;
  if (!parse_call(call, {}, 3, 3, parsed, result)) return result;
  bool busy = false;
  std::string error;
  if (!parse_on_off(parsed.positional[2], busy, error)) return call_usage_error(call, error);
  return from_admin(
      admin_set_busy(store_of(call), parsed.positional[0], parsed.positional[1], busy));
}
