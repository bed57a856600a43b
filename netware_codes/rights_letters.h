// The eight rights of a trustee assignment or an inherited rights mask, with
// the letter each is written as, in the order S R W C E M F A in which they
// are always written. The one table of them: the data files (trustdata/),
// the admin face's option texts and its exports all read it. Constants only.
#pragma once

#include <array>
#include <cstdint>

struct lettered_right {
  char letter;
  uint16_t bit;
};

inline constexpr std::array<lettered_right, 8> lettered_rights = {{
    {'S', 0x0100},
    {'R', 0x0001},
    {'W', 0x0002},
    {'C', 0x0008},
    {'E', 0x0010},
    {'M', 0x0080},
    {'F', 0x0040},
    {'A', 0x0020},
}};
