// The mouse driver wrapper. Without a driver every operation does nothing and
// no press is ever reported.
#include "platform/host.h"
#include "screen/screen.h"

namespace screen {

MouseFlags mouse;

namespace {

constexpr int kLastX = 639;
constexpr int kLastY = 347;

}  // namespace

void detect_mouse() {
  mouse = MouseFlags{};
  mouse.installed = platform::mouse_driver_present();
  if (!mouse.installed) return;
  pointer_reset();
  mouse.enabled = true;
}

void set_mouse_enabled(bool on) {
  mouse.enabled = on && mouse.installed;
}

void pointer_reset() {
  if (!mouse.installed) return;
  // On Hercules the driver finds its page through the BIOS video mode, so the
  // page goes in before the reset.
  if (hercules_adapter) platform::mouse_set_page(mouse.page);
  platform::mouse_reset();
  mouse.shown = false;  // a reset leaves the pointer hidden
  platform::mouse_set_range(0, kLastX, 0, kLastY);
  pointer_shape(0);
}

void pointer_show() {
  // A pointer on screen while a macro is recorded would invite clicks that the
  // recording cannot replay.
  if (!mouse.installed || !mouse.enabled || mouse.shown || recording_macro != 0) return;
  platform::mouse_show();
  mouse.shown = true;
}

void pointer_hide() {
  if (!mouse.installed || !mouse.shown) return;
  platform::mouse_hide();
  mouse.shown = false;
}

bool button_pressed() {
  if (!mouse.installed || !mouse.enabled) return false;
  const platform::MouseState state = platform::mouse_state();
  const bool new_press = state.buttons != 0 && state.buttons != mouse.last_buttons;
  if (state.buttons != 0) {
    mouse.x = state.x;
    mouse.y = state.y;
  }
  if (new_press) mouse.buttons = state.buttons;
  mouse.last_buttons = state.buttons;
  return new_press;
}

void pointer_page(int page) {
  pointer_hide();
  mouse.page = page;
  if (mouse.installed) platform::mouse_set_page(page);
}

void pointer_shape(int shape) {
  if (mouse.installed) platform::mouse_set_shape(shape);
}

}  // namespace screen
