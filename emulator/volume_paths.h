// VOLUME:DIR\...\NAME paths: splitting and checking them, and finding the
// entry a path names. A path never leaves its volume: "." and ".."
// components are refused, as are empty components in the middle and
// over-long names, before anything is looked up.
// Failures are completion codes (codes.h); the lookups read the caller's
// store, from one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codes.h"
#include "model.h"
#include "path_limits.h"

constexpr size_t max_volume_name = 15;
constexpr size_t max_dos_component = 12;
constexpr size_t max_long_component = 255;

struct split_path {
  std::string volume;                   // upper case
  std::vector<std::string> components;  // empty for the volume's root
};

// A client path of DOS names ('\' or '/', a backslash after the colon and
// one at the end are optional); components come out upper-cased.
// nw_invalid_path (0x899C, invalid path) without a volume or for an empty
// component in the middle; nw_access_denied for "." or ".."; nw_name_too_long
// for a path over 255 bytes or a component over 12.
nw_code split_client_path(std::string_view path, split_path& out);
// The same checks for a path relative to a directory handle (no volume).
nw_code split_client_components(std::string_view path, std::vector<std::string>& components);

// An admin path of long names (same form; components keep their case).
// False with one line in error when it is malformed.
bool split_admin_path(std::string_view path, split_path& out, std::string& error);

// Whether a name can be a long name: 1 to 255 bytes, no control characters,
// none of \ / : * ? " < > |, not "." or "..", not only dots and blanks.
bool valid_long_name(std::string_view name, std::string& why);

// The entry that DOS components name below the entry start. 0 and the entry;
// nw_invalid_path (0x899C) when a component does not exist or a file
// stands where a directory must; nw_store_failure when the store failed.
nw_code walk_dos_components(network_store& store, int64_t start,
                            const std::vector<std::string>& components, entry_record& entry);

// The entry a client path names on the server: 0x8998 for a volume the
// server does not have, otherwise as walk_dos_components.
nw_code resolve_client_path(network_store& store, int64_t server, const split_path& path,
                            volume_record& volume, entry_record& entry);

// The path in the form faults are matched against: VOLUME:DIR\NAME, upper
// case, '\' for '/', no backslash after the colon or at the end.
std::string normalized_path(std::string_view path);
