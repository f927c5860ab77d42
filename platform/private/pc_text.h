// The analyzer's texts are in the PC character set; what the host writes for
// other programs to read (the event log, the results stream) is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The codes below 32 are drawn as their glyphs (the arrows of the buttons) and
// come out as them, except those that would end a line, which stay as they
// are. Code 127 is the house of the code page, but the analyzer draws it as
// its delta sign.
std::string utf8_of(std::string_view pc_text);

}  // namespace platform
