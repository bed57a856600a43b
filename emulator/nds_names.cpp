// NDS name parsing, typing and comparison. See nds_names.h.
#include "nds_names.h"

#include "text.h"

namespace {

// Kept in upper case, because known_type raises the caller's text to upper case before comparing.
constexpr std::string_view known_types[] = {"CN", "OU", "O", "C", "L", "S"};

// Splits at dots that are not escaped by a backslash; escapes are kept in
// the pieces. False on a backslash with nothing after it.
bool split_at_dots(std::string_view name, std::vector<std::string>& pieces) {
  // Starting with one empty piece means there is always at least one, and dots at the ends show up
  // as empty pieces: ".A" gives "" and "A", "A." gives "A" and "".
  pieces.assign(1, std::string());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '\\') {
      if (i + 1 == name.size()) return false;
      pieces.back() += c;
      // Copies the escaped character and steps over it, so the dot in "A\.B" does not split.
      pieces.back() += name[++i];
    } else if (c == '.') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return true;
}

// The position of the first '=' not escaped, or npos.
size_t find_equals(std::string_view piece) {
  for (size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\\') {
      ++i;
    } else if (piece[i] == '=') {
      return i;
    }
  }
  return std::string_view::npos;
}

// Writes the upper-case form even when the type is unknown. parse_component passes the component's
// own field, which is how "cn" is stored as CN.
bool known_type(std::string_view type, std::string& upper) {
  upper = to_upper_ascii(type);
  for (std::string_view known : known_types) {
    if (upper == known) return true;
  }
  return false;
}

// A piece without '=' gets an empty type for canonicalize to fill in. "CN=" fails for its empty
// value and "=X" for its empty type, while "CN=a=b" has the value "a=b". Escapes stay in the
// value, so join can write it back unchanged.
bool parse_component(std::string_view piece, nds_component& component) {
  if (piece.empty()) return false;
  for (char c : piece) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  const size_t equals = find_equals(piece);
  if (equals == std::string_view::npos) {
    component.type.clear();
    component.value = std::string(piece);
    return true;
  }
  if (!known_type(piece.substr(0, equals), component.type)) return false;
  component.value = std::string(piece.substr(equals + 1));
  return !component.value.empty();
}

// "[Root]" or "[Public]" in any case, with or without one leading dot.
bool special_name(std::string_view name, std::string& canonical) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  for (std::string_view special : {nds_root_name, nds_public_name}) {
    if (equals_ignore_case(name, special)) {
      canonical = std::string(special);
      return true;
    }
  }
  return false;
}

// Writes the '=' for each component, so the types must have been filled in before.
std::string join(const std::vector<nds_component>& components) {
  std::string out;
  for (const auto& component : components) {
    if (!out.empty()) out += '.';
    out += component.type;
    out += '=';
    out += component.value;
  }
  return out;
}

}  // namespace

// The special names succeed with no components, which is why a [Root] context adds nothing to a
// name. Otherwise each component needs a type. After a false result the list may hold the
// components read so far.
bool nds_split(std::string_view canonical, std::vector<nds_component>& components) {
  components.clear();
  std::string special;
  if (special_name(canonical, special)) return true;
  std::vector<std::string> pieces;
  if (canonical.empty() || !split_at_dots(canonical, pieces)) return false;
  for (const auto& piece : pieces) {
    nds_component component;
    if (!parse_component(piece, component) || component.type.empty()) return false;
    components.push_back(std::move(component));
  }
  return true;
}

namespace {

// In the context OU=IT.O=Acme, "Admin" becomes CN=Admin.OU=IT.O=Acme, and "Admin." drops one
// context level and becomes CN=Admin.O=Acme. A leading dot ignores the context. The output is
// written only on success.
nw_code canonicalize(std::string_view name, std::string_view context, bool container,
                     std::string& canonical) {
  if (name.empty() || name.size() > nds_max_name) return nds_invalid_name;
  if (special_name(name, canonical)) return nw_success;

  std::vector<std::string> pieces;
  if (!split_at_dots(name, pieces)) return nds_invalid_name;
  bool from_root = false;
  if (pieces.size() > 1 && pieces.front().empty()) {
    from_root = true;
    pieces.erase(pieces.begin());
  }
  size_t trailing_dots = 0;
  // The size test keeps one piece, so a name of dots alone ends as an empty piece that
  // parse_component refuses.
  while (pieces.size() > 1 && pieces.back().empty()) {
    pieces.pop_back();
    ++trailing_dots;
  }
  if (from_root && trailing_dots > 0) return nds_invalid_name;

  std::vector<nds_component> components;
  for (const auto& piece : pieces) {
    nds_component component;
    if (!parse_component(piece, component)) return nds_invalid_name;
    components.push_back(std::move(component));
  }

  if (!from_root) {
    std::vector<nds_component> context_components;
    if (!nds_split(context, context_components)) return nds_invalid_name;
    // Keeps the iterator arithmetic below within the list; as many dots as components leaves
    // nothing of the context.
    if (trailing_dots > context_components.size()) return nds_invalid_name;
    components.insert(components.end(), context_components.begin() + trailing_dots,
                      context_components.end());
  }

  const size_t count = components.size();
  // Types go by position in the whole name, context included, so this has to follow the insertion.
  // The last becomes O, the first CN unless a container is wanted, the rest OU; types given
  // explicitly stay.
  for (size_t i = 0; i < count; ++i) {
    if (!components[i].type.empty()) continue;
    if (count == 1 || i == count - 1) {
      components[i].type = "O";
    } else if (i == 0 && !container) {
      components[i].type = "CN";
    } else {
      components[i].type = "OU";
    }
  }
  std::string result = join(components);
  // Checked again because the context and the added types make the name longer than the input.
  if (result.size() > nds_max_name) return nds_invalid_name;
  canonical = std::move(result);
  return nw_success;
}

}  // namespace

nw_code nds_canonicalize(std::string_view name, std::string_view context, std::string& canonical) {
  return canonicalize(name, context, false, canonical);
}

// Resolved against [Root], "IT.Acme" becomes OU=IT.O=Acme, and a trailing dot fails because there
// is no level to drop. The local result leaves the caller's string alone when [Public] is refused.
nw_code nds_canonicalize_context(std::string_view context, std::string& canonical) {
  std::string result;
  const nw_code code = canonicalize(context, nds_root_name, true, result);
  if (code != nw_success) return code;
  if (result == nds_public_name) return nds_invalid_name;
  canonical = std::move(result);
  return nw_success;
}

bool nds_names_equal(std::string_view a, std::string_view b) {
  return equals_ignore_case(a, b);
}

std::string nds_leftmost_type(std::string_view canonical) {
  std::vector<nds_component> components;
  if (!nds_split(canonical, components) || components.empty()) return {};
  return components.front().type;
}

std::string nds_leftmost_value(std::string_view canonical) {
  std::vector<nds_component> components;
  if (!nds_split(canonical, components) || components.empty()) return {};
  return components.front().value;
}

// A name of one component gives an empty string, not [Root], just as a special or malformed name
// does.
std::string nds_container(std::string_view canonical) {
  std::vector<nds_component> components;
  if (!nds_split(canonical, components) || components.size() < 2) return {};
  components.erase(components.begin());
  return join(components);
}
