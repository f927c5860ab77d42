// The presenters: the SDL window, and the pieces of it that need no window
// (frame composition, coordinate mapping, key mapping), kept apart so that
// tests and the benchmark can use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/private/host_options.h"
#include "platform/private/host_runtime.h"
#include "platform/render.h"

namespace platform {

// The picture keeps the 4:3 shape of the PC monitor in any window.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};
ScreenRect letterbox(int window_w, int window_h);
// A window pixel to the mouse driver's screen (0..639, 0..347); false outside the picture.
bool window_to_screen(int window_x, int window_y, int window_w, int window_h, int& x, int& y);

// The frame as shown: the rendered page with the mouse pointer drawn over it
// (the pointer never enters the screen memory or the screenshots).
void compose_frame(const RgbFrame& frame, const PointerView& pointer, bool draw_pointer,
                   std::vector<std::uint32_t>& out);

// An SDL key press to the bytes the BIOS would give (0 then the scan code for
// extended keys). Returns how many bytes; 0 when the text input delivers it.
int map_key(int sdl_keycode, int sdl_modifiers, std::uint8_t bytes[2]);

// The window. A display is named when DISPLAY or WAYLAND_DISPLAY is set;
// open is false, with the reason, when no window can be shown on it.
bool display_named();
bool presenter_sdl_open(const HostOptions& options, std::string& error);
[[noreturn]] void presenter_sdl_run(void (*analyzer)());
bool presenter_sdl_active();
bool presenter_sdl_on_main_thread();
void presenter_sdl_request_exit();  // from the analyzer's thread
void presenter_sdl_close();

// Headless: the analyzer runs on this thread; the screen lives in memory.
[[noreturn]] void presenter_headless_run(void (*analyzer)());

}  // namespace platform
