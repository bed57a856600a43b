// NDS names as the client reads them, without any server: parsing, typing,
// canonicalising and comparing. Pure functions on code page 437 bytes.
//
// A name is components separated by dots, leftmost the object itself
// ("CN=Admin.OU=IT.O=Acme"). A component is TYPE=value with a known type
// (CN, OU, O, C, L, S, case ignored) or a bare value, typed by the default
// rule once the full name is known: a single component is an Organization
// (O); otherwise the leftmost is CN, the rightmost O and the others OU. A
// leading dot makes a name complete from the root; any other name is
// relative to a context, whose components are appended (each trailing dot
// first drops one of them from the left). A backslash takes the next
// character literally ("CN=Smith\.J" is one component). "[Root]" and
// "[Public]" are special names that stay as they are.
// Pure functions: no state; a malformed name gives nds_invalid_name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codes.h"

// The longest name the client handles (its buffers hold 256 characters).
constexpr size_t nds_max_name = 256;

constexpr std::string_view nds_root_name = "[Root]";
constexpr std::string_view nds_public_name = "[Public]";
constexpr std::string_view nds_supervisor_name = "[Supervisor]";

struct nds_component {
  std::string type;   // "CN", "OU", "O", "C", "L" or "S"; empty while untyped
  std::string value;  // as written, escapes kept
};

// The typed, dotted name from the root of name read under context (a typed
// name from the root, or "[Root]"). nds_invalid_name (-610) for a malformed
// name: empty, longer than nds_max_name (given or result), an empty
// component or value, an unknown type such as XX=, a control character, or
// more trailing dots than the context has components.
nw_code nds_canonicalize(std::string_view name, std::string_view context, std::string& canonical);

// A name context in its typed form: always read from the root (a leading
// dot is allowed), and since a context names a container its typeless
// components are typed as containers: the rightmost (or only) O, the others
// OU ("IT.Acme" becomes "OU=IT.O=Acme"). "[Root]" stays. -610 as above, and
// for "[Public]", which is no container.
nw_code nds_canonicalize_context(std::string_view context, std::string& canonical);

// The components of a canonical name, leftmost first (empty for the special
// names). False when the text is not a canonical typed name.
bool nds_split(std::string_view canonical, std::vector<nds_component>& components);

// Whole-name comparison without regard to the case of ASCII letters.
bool nds_names_equal(std::string_view a, std::string_view b);

// For a canonical name: the leftmost component's type and value, and the
// name of its container ("" for a top-level object).
std::string nds_leftmost_type(std::string_view canonical);
std::string nds_leftmost_value(std::string_view canonical);
std::string nds_container(std::string_view canonical);
