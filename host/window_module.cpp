// The window module's one entry: the host's main finds it by name once the
// module is loaded.
#include "host/window.h"

namespace platform {

namespace {

// Only a thread that is not SDL's hands the end over: SDL belongs to the main
// thread, which closes the window and ends the process.
bool hand_over_exit() {
  if (!presenter_sdl_active() || presenter_sdl_on_main_thread()) return false;
  presenter_sdl_request_exit();
  return true;
}

constexpr WindowModule kWindow = {
    presenter_sdl_open, presenter_sdl_run, speaker_play, {hand_over_exit, presenter_sdl_close}};

}  // namespace

}  // namespace platform

extern "C" __attribute__((visibility("default"))) const platform::WindowModule*
analyzer_window_module() {
  return &platform::kWindow;
}
