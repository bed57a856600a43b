#include "clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct time_case {
  int style;
  unsigned hours, minutes, seconds, hundredths;
  std::string expected;
};

TEST(ClockFormat, TimeStyles) {
  const std::vector<time_case> cases = {
      {0, 9, 5, 7, 3, "09:05:07.03"}, {0, 23, 59, 59, 99, "23:59:59.99"},
      {1, 0, 0, 0, 0, "00:00:00"},    {1, 14, 3, 9, 50, "14:03:09"},
      {2, 0, 5, 0, 0, "12:05 AM"},    {2, 12, 30, 0, 0, "12:30 PM"},
      {2, 23, 59, 0, 0, "11:59 PM"},  {2, 11, 59, 0, 0, "11:59 AM"},
      {2, 1, 0, 0, 0, "1:00 AM"},     {2, 13, 7, 0, 0, "1:07 PM"},
      {3, 0, 5, 0, 0, "12:05a"},      {3, 12, 30, 0, 0, "12:30p"},
      {3, 23, 59, 0, 0, "11:59p"},    {4, 0, 5, 0, 0, "12:05"},
      {4, 18, 45, 0, 0, "6:45"},      {5, 9, 5, 0, 0, "09:05"},
      {-1, 23, 59, 30, 0, "23:59"},   {99, 0, 0, 0, 0, "00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_time_text(c.style, c.hours, c.minutes, c.seconds, c.hundredths), c.expected)
        << "style " << c.style << " at " << c.hours << ":" << c.minutes;
}

TEST(ClockFormat, Dates) {
  const std::vector<std::tuple<int, int, int, std::string>> cases = {
      {5, 3, 2026, "05 Mar 2026"},  {1, 1, 1999, "01 Jan 1999"},  {31, 12, 2000, "31 Dec 2000"},
      {29, 2, 2024, "29 Feb 2024"}, {15, 5, 999, "15 May 0999"},  {10, 6, 2010, "10 Jun 2010"},
      {1, 7, 2001, "01 Jul 2001"},  {1, 8, 2001, "01 Aug 2001"},  {1, 9, 2001, "01 Sep 2001"},
      {1, 10, 2001, "01 Oct 2001"}, {1, 11, 2001, "01 Nov 2001"}, {1, 4, 2001, "01 Apr 2001"},
  };
  for (const auto& [day, month, year, expected] : cases)
    EXPECT_EQ(format_date_text(day, month, year), expected);
}

// Sets QUORVEL_CLOCK for one test and removes it afterwards.
class ClockSetting : public testing::Test {
 protected:
  void TearDown() override { unsetenv("QUORVEL_CLOCK"); }
};

TEST_F(ClockSetting, FixesTheTexts) {
  setenv("QUORVEL_CLOCK", "2024-02-29T00:05:09", 1);
  EXPECT_EQ(date_text(), "29 Feb 2024");
  EXPECT_EQ(time_text(0), "00:05:09.00");
  EXPECT_EQ(time_text(1), "00:05:09");
  EXPECT_EQ(time_text(2), "12:05 AM");
  EXPECT_EQ(time_text(7), "00:05");
  setenv("QUORVEL_CLOCK", "1999-12-31T23:59:59", 1);
  EXPECT_EQ(date_text(), "31 Dec 1999");
  EXPECT_EQ(time_text(1), "23:59:59");
}

TEST_F(ClockSetting, LeavesTheTicksRunning) {
  // Ticks that followed the fixed time of day would stand still, and every
  // wait of a test run with the setting would never end.
  setenv("QUORVEL_CLOCK", "2024-02-29T00:05:09", 1);
  const uint32_t start = clock_ticks();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (clock_ticks() == start && std::chrono::steady_clock::now() < give_up) {
  }
  EXPECT_NE(clock_ticks(), start);
}

std::string today(time_t at) {
  tm local{};
  localtime_r(&at, &local);
  return format_date_text(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

TEST_F(ClockSetting, MalformedValueLeavesTheRealClock) {
  // Each of these, if it were taken, would give a date that is not today.
  const std::vector<std::string> malformed = {
      "",
      "2024-02-30T10:11:12",  // no such day
      "2023-02-29T10:11:12",  // not a leap year
      "2024-13-01T10:11:12",  // no such month
      "2024-00-10T10:11:12",
      "2024-01-10T24:00:00",  // no such hour
      "2024-01-10T10:60:00",
      "2024-01-10T10:11:60",
      "2024-01-10 10:11:12",   // blank in place of T
      "2024-01-10T10:11:12Z",  // trailing text
      "2024-1-10T10:11:12",    // short field
      "2024-01-10",
      "20x4-01-10T10:11:12",
      "+024-01-10T10:11:12",
  };
  for (const auto& value : malformed) {
    setenv("QUORVEL_CLOCK", value.c_str(), 1);
    // Read the same clock the texts come from: time() may lag it by a
    // coarse tick, so its second could end just before the texts' own.
    const auto now = [] {
      timespec t{};
      clock_gettime(CLOCK_REALTIME, &t);
      return t.tv_sec;
    };
    time_t before = now();
    std::string date = date_text();
    std::string time_of_day = time_text(1);
    time_t after = now();
    EXPECT_TRUE(date == today(before) || date == today(after)) << value << " gave " << date;
    tm local{};
    localtime_r(&before, &local);
    std::string earliest = format_time_text(1, static_cast<unsigned>(local.tm_hour),
                                            static_cast<unsigned>(local.tm_min),
                                            static_cast<unsigned>(local.tm_sec), 0);
    localtime_r(&after, &local);
    std::string latest = format_time_text(1, static_cast<unsigned>(local.tm_hour),
                                          static_cast<unsigned>(local.tm_min),
                                          static_cast<unsigned>(local.tm_sec), 0);
    // Between the two readings; across midnight "latest" is the smaller.
    bool inside = earliest <= latest ? (earliest <= time_of_day && time_of_day <= latest)
                                     : (time_of_day >= earliest || time_of_day <= latest);
    EXPECT_TRUE(inside) << value << " gave " << time_of_day;
  }
}

}  // namespace
