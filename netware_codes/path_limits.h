// The longest path the client operations take, which the client face and
// the emulator behind it share. A constant only.
#pragma once

#include <cstddef>

// In bytes (a search path with its pattern included); longer paths give
// 0x8984 (nw_name_too_long).
constexpr std::size_t nw_path_limit = 255;
