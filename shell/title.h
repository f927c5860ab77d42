// The text-mode title screen of start-up, and the time and date stamp carried
// by every acquisition and printout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace shell {

// Draws the title screen in 80-column text mode; the caller waits for the key.
void show_title_screen();

// The version line of this build, as the title screen shows it.
std::string_view title_version_line();

// The product word in large letters (screen-font box characters), one text per row.
std::vector<std::string> title_lettering();

// n in decimal, with a "0" in front when it has one digit.
std::string two_digits(int n);

// Six blanks, hh:mm:ss, three blanks, the month in two columns, /dd/yyyy.
std::string make_stamp(const platform::TimeOfDay& time, const platform::Date& date);
// The stamp of the present moment, from the system clock.
void make_stamp(std::string& stamp);

}  // namespace shell
