/*
 * Checks the host clock in its virtual and real modes through the calls for time, date, delay and
 * beep. A test first calls clock_configure, which sets state that the later calls share. In
 * virtual mode a reading itself moves time on by 1 ms, so the expected values depend on the number
 * and order of readings.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {
namespace {

std::chrono::system_clock::time_point local(int year, int month, int day, int h, int m, int s) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  // -1 makes mktime work out whether daylight saving applies, so the hour given is the hour read
  // back.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST(HostClock, VirtualClockAdvancesAsItIsRead) {
  clock_configure(true, local(2024, 12, 31, 23, 59, 58));
  const TimeOfDay first = time_of_day();  // 1 ms later
  EXPECT_EQ(first.hours, 23);
  EXPECT_EQ(first.minutes, 59);
  EXPECT_EQ(first.seconds, 58);
  EXPECT_EQ(first.hundredths, 0);
  for (int i = 0; i < 9; ++i) time_of_day();
  EXPECT_EQ(time_of_day().hundredths, 1);  // 11 ms
  delay_ms(1989);                          // 2000 ms: past midnight
  const TimeOfDay later = time_of_day();
  EXPECT_EQ(later.hours, 0);
  EXPECT_EQ(later.minutes, 0);
  EXPECT_EQ(later.seconds, 0);
  const Date d = date();
  EXPECT_EQ(d.year, 2025);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  // A module that never answers: an 8 s time-out polled this way ends after 8000 readings.
  int polls = 0;
  const TimeOfDay start = time_of_day();
  // At 1 ms a reading, eight seconds take just under 8000 turns. The start lies in second 0, so
  // the plain difference reaches 8 before seconds wrap at 60.
  for (TimeOfDay t = start; t.seconds - start.seconds < 8; t = time_of_day()) ++polls;
  EXPECT_LE(polls, 8000);
  EXPECT_GE(polls, 7000);
}

TEST(HostClock, BeepTakesTwoHundredMillisecondsOfVirtualTime) {
  clock_configure(true, local(2024, 6, 1, 12, 0, 0));
  beep_tone();
  // 200 ms for the beep and 1 ms for this reading make 201 ms, hence 20 hundredths.
  const TimeOfDay t = time_of_day();
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 20);
}

TEST(HostClock, RealClockFollowsTheSystem) {
  clock_configure(false, {});
  EXPECT_FALSE(clock_is_virtual());
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  EXPECT_EQ(date().year, parts.tm_year + 1900);
  const auto before = std::chrono::steady_clock::now();
  delay_ms(30);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace platform
