/*
 * Gives out two separate kinds of time: monotonic readings for measuring intervals, and formatted
 * texts of the local date and time of day. Interval readings pass through monotonic_ns, which
 * answers from two plain globals while the test override is on. The text functions take a new
 * broken-down reading on each call, from the environment variable if it parses and from the
 * real-time clock if not, and pass it to the pure formatting functions. The two paths share no
 * state, so fixing the texts leaves intervals running.
 */
#include "clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// One broken-down moment of the local clock.
struct clock_reading {
  int year;
  int month;  // 1..12
  int day;
  unsigned hours;
  unsigned minutes;
  unsigned seconds;
  unsigned hundredths;
};

bool leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so it must be 1..12; the caller has to test it first.
int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// Reads `count` decimal digits at `at`; false when any is not a digit.
bool read_number(std::string_view text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// QUORVEL_CLOCK=YYYY-MM-DDTHH:MM:SS, taken only when it is exactly that form
// and names a real date and time; anything else leaves the real clock.
bool clock_setting(clock_reading& reading) {
  const char* setting = std::getenv("QUORVEL_CLOCK");
  if (setting == nullptr) return false;
  std::string_view text = setting;
  // The length is tested first, so the fixed indexes here and the offsets given to read_number
  // below all lie inside the text.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':')
    return false;
  int year, month, day, hours, minutes, seconds;
  if (!read_number(text, 0, 4, year) || !read_number(text, 5, 2, month) ||
      !read_number(text, 8, 2, day) || !read_number(text, 11, 2, hours) ||
      !read_number(text, 14, 2, minutes) || !read_number(text, 17, 2, seconds))
    return false;
  // The month test must stand before days_in_month, which would otherwise read outside its table.
  // 2023-02-29 fails here because 29 is more than 28. Negative values need no test, as read_number
  // takes digits only.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hours > 23 ||
      minutes > 59 || seconds > 59)
    return false;
  reading = {year,
             month,
             day,
             static_cast<unsigned>(hours),
             static_cast<unsigned>(minutes),
             static_cast<unsigned>(seconds),
             0};
  return true;
}

clock_reading read_clock() {
  clock_reading reading{};
  if (clock_setting(reading)) return reading;
  timespec now{};
  // One call supplies both the seconds and the hundredths, so they belong to the same moment.
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hours = static_cast<unsigned>(local.tm_hour);
  reading.minutes = static_cast<unsigned>(local.tm_min);
  // A leap second reads as the last second of its minute.
  reading.seconds = static_cast<unsigned>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // A hundredth is 10,000,000 ns and the rest is cut off, not rounded: 987,654,321 ns gives 98,
  // and the result stays within 0..99.
  reading.hundredths = static_cast<unsigned>(now.tv_nsec / 10000000);
  return reading;
}

}  // namespace

namespace clock_internal {
bool test_clock_set = false;
int64_t test_clock_ns = 0;
}  // namespace clock_internal

using clock_internal::test_clock_ns;
using clock_internal::test_clock_set;

int64_t monotonic_ns() {
  if (test_clock_set) return test_clock_ns;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void set_test_clock(int64_t start_ns) {
  test_clock_set = true;
  test_clock_ns = start_ns;
}

void advance_test_clock(int64_t ns) {
  test_clock_ns += ns;
}

void release_test_clock() {
  test_clock_set = false;
}

uint32_t clock_ticks() {
  const auto milliseconds = static_cast<uint64_t>(monotonic_ns() / 1'000'000);
  // Multiplying before dividing keeps the fraction of 18.2: 1000 ms gives 18 ticks and 10,000 ms
  // gives 182. The cast keeps the low 32 bits, so the count wraps after about seven years; an
  // interval taken as an unsigned 32-bit difference stays right across the wrap.
  return static_cast<uint32_t>(milliseconds * 182 / 10000);
}

std::string format_time_text(int style, unsigned hours, unsigned minutes, unsigned seconds,
                             unsigned hundredths) {
  // The half of the day is taken from the 24-hour value, not from this one: 0 gives 12 with A, 12
  // stays 12 with P, and 13 gives 1 with P.
  unsigned twelve_hour = hours == 0 ? 12 : (hours > 12 ? hours - 12 : hours);
  bool afternoon = hours >= 12;
  char text[64];
  switch (style) {
    case 0:
      std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hours, minutes, seconds, hundredths);
      break;
    case 1:
      std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
      break;
    case 2:
      std::snprintf(text, sizeof text, "%u:%02u %cM", twelve_hour, minutes, afternoon ? 'P' : 'A');
      break;
    case 3:
      std::snprintf(text, sizeof text, "%u:%02u%c", twelve_hour, minutes, afternoon ? 'p' : 'a');
      break;
    case 4:
      std::snprintf(text, sizeof text, "%u:%02u", twelve_hour, minutes);
      break;
    default:
      std::snprintf(text, sizeof text, "%02u:%02u", hours, minutes);
      break;
  }
  return text;
}

std::string format_date_text(int day, int month, int year) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1..12 shows as question marks instead of indexing past the table.
  const char* name = month >= 1 && month <= 12 ? months[month - 1] : "???";
  char text[64];
  std::snprintf(text, sizeof text, "%02d %s %04d", day, name, year);
  return text;
}

std::string time_text(int style) {
  clock_reading now = read_clock();
  return format_time_text(style, now.hours, now.minutes, now.seconds, now.hundredths);
}

std::string date_text() {
  clock_reading now = read_clock();
  return format_date_text(now.day, now.month, now.year);
}
