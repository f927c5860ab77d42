// The text-mode title screen of start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Draws the title screen in 80-column text mode; the caller waits for the key.
void show_title_screen();

// The version line of this build, as the title screen shows it.
std::string_view title_version_line();

// The product word in large letters (screen-font box characters), one text per row.
std::vector<std::string> title_lettering();

}  // namespace shell
