// The application shell: start-up, the command loop, the menu line, notices
// and questions, number and text entry, the menus.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Brings the analyzer up and runs its command loop until Quit.
void run_analyzer();

// The notice that waits for any key, and the yes/no question.
void show_notice(std::string_view text);
bool ask_sure(std::string_view text);

inline constexpr char kNeutralCode = 1;  // selects nothing in any menu

}  // namespace shell
