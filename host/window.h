// The window: an SDL module of its own (analyzer-window.so), loaded by the
// host's main only when a window is opened, so that a headless run never maps
// SDL and its libraries. Its pieces that need no window (frame composition,
// coordinate mapping, key mapping) are declared here too, for the window's
// tests and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_options.h"
#include "platform/host_setup.h"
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

// The window. Open is false, with the reason, when no window can be shown on
// the display that was named.
bool presenter_sdl_open(const HostOptions& options, std::string& error);
[[noreturn]] void presenter_sdl_run(void (*analyzer)());
bool presenter_sdl_active();
bool presenter_sdl_on_main_thread();
void presenter_sdl_request_exit();  // from the analyzer's thread
void presenter_sdl_close();

// The beep's tone on the window's sound device; no device is not an error.
void speaker_open();  // needs SDL initialised
void speaker_close();
void speaker_play(int frequency_hz, int duration_ms);

// What the module hands the host's main: the window's operations, and its
// parts of the beep and of the way out.
struct WindowModule {
  bool (*open)(const HostOptions& options, std::string& error);
  void (*run)(void (*analyzer)());  // never returns: the window ends the process
  void (*play_tone)(int frequency_hz, int duration_ms);
  WindowExit exit;
};
inline constexpr const char* kWindowModuleFile = "analyzer-window.so";
inline constexpr const char* kWindowModuleEntry = "analyzer_window_module";
using WindowModuleEntry = const WindowModule* (*)();

}  // namespace platform
