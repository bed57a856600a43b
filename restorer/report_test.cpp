#include "report.h"

#include <gtest/gtest.h>

namespace {

// The plural only above 1: a negative difference takes the singular too.
TEST(ErrorCountText, PluralOnlyAboveOne) {
  const struct {
    int32_t errors;
    const char* text;
  } cases[] = {
      {-2, "         *** -2 error"}, {-1, "         *** -1 error"},
      {0, "         *** 0 error"},   {1, "         *** 1 error"},
      {2, "         *** 2 errors"},  {45000, "         *** 45000 errors"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_count_text(c.errors), c.text) << c.errors;
}

}  // namespace
