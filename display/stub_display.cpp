// Placeholder until the layout lands.
#include "display/display.h"
#include "platform/host.h"
namespace display {
int display_kind = 1;
void show_busy(std::string_view word) { platform::log_event("busy", word); }
void clear_busy() {}
void advance_busy_spinner() {}
void beep() { platform::beep_tone(); }
}  // namespace display
