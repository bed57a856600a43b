// DOS 8.3 names: validity, the DOS name an entry gets from its long name,
// and DOS wildcard matching. Pure functions on code page 437 bytes; case
// is that of ASCII letters only.
//
// The DOS name of a long name: a valid 8.3 name is its own DOS name in upper
// case. Otherwise the name is upper-cased, every character a DOS name cannot
// hold is dropped (blanks, dots other than the last, + , ; = [ ] and the
// like), the base is cut to 8 and the extension to 3 characters; when that
// name is taken in the directory (or the base came out empty) the end of the
// base becomes ~1, ~2, ... until the name is free.
//
// A DOS name never begins with a dot (DOS cannot hold one there): the
// leading dots of a long name are dropped first and the rule above applies
// to the rest, so ".profile" is PROFILE and ".config.old" CONFIG.OLD. Only
// "." and ".." begin with a dot in a search, and no entry has those names.
// Pure functions: no state, no failures but those their results say.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Characters a DOS name can hold besides letters, digits and bytes 0x80 and
// above.
bool is_dos_name_character(char c);

// A valid 8.3 name in any case: a base of 1 to 8 DOS name characters and
// optionally a dot and an extension of 1 to 3.
bool is_valid_dos_name(std::string_view name);

// A DOS name as a directory holds it: a valid 8.3 name in upper case.
bool is_stored_dos_name(std::string_view name);

// The DOS name for long_name in a directory where taken(name) says whether
// a DOS name is in use. first_suffix is the lowest ~N worth trying (a caller
// that knows ~1 .. ~K are taken for this base passes K + 1); used_suffix
// receives the N used, 0 when none was needed. Empty when no name is free.
std::string generate_dos_name(std::string_view long_name,
                              const std::function<bool(std::string_view)>& taken,
                              unsigned first_suffix = 1, unsigned* used_suffix = nullptr);

// The name generate_dos_name tries first (before any ~N), "" when the base
// comes out empty.
std::string dos_name_candidate(std::string_view long_name);

// The parts the ~N forms of a long name are made from (base and
// extension), as one text: two long names with the same key compete for the
// same ~N names. Callers key their first_suffix hints by it.
std::string dos_name_key(std::string_view long_name);

// DOS wildcard matching of a name against a pattern, case ignored. Base
// and extension are matched separately: '?' matches one character or none
// at the end of its part, '*' the rest of its part. "*.*" and "*" match
// every name, with or without an extension; a pattern without a dot matches
// only names without an extension.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

// Whether a pattern holds wildcards.
bool has_wildcards(std::string_view pattern);
