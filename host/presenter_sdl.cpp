// The window: SDL on the main thread (events, presenting, sound), the
// analyzer on a thread of its own, so the window stays responsive and redraws
// while the analyzer computes or waits.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "host/window.h"
#include "host/window_icon.h"
#include "platform/graphics.h"
#include "platform/host.h"

namespace platform {

namespace {

constexpr int kMouseWidth = 640, kMouseHeight = 350;  // the driver's coordinates
constexpr int kDefaultRefreshHz = 60;                 // when the display does not say

// Pointer pictures, 16 by 16: 'B' black, 'W' white, anything else transparent.
using Shape = std::array<const char*, 16>;
constexpr Shape kArrow = {
    "B               ", "BB              ", "BWB             ", "BWWB            ",
    "BWWWB           ", "BWWWWB          ", "BWWWWWB         ", "BWWWWWWB        ",
    "BWWWWWWWB       ", "BWWWWWWWWB      ", "BWWWWWBBBBB     ", "BWWBWWB         ",
    "BWB BWWB        ", "BB  BWWB        ", "B    BWWB       ", "     BBBB       ",
};
// The marker triangles: apex at column 7, row 0 (the hot spot), digit inside.
constexpr Shape kMarker1 = {
    "       W        ", "      WBW       ", "      WBW       ", "     WBBBW      ",
    "     WBBBW      ", "    WBBBBBW     ", "    WBBWBBW     ", "   WBBWWBBBW    ",
    "   WBBBWBBBW    ", "  WBBBBWBBBBW   ", "  WBBBBWBBBBW   ", " WBBBBWWWBBBBW  ",
    " WBBBBBBBBBBBW  ", "WWWWWWWWWWWWWWW ", "                ", "                ",
};
constexpr Shape kMarker2 = {
    "       W        ", "      WBW       ", "      WBW       ", "     WBBBW      ",
    "     WBBBW      ", "    WBBBBBW     ", "    WBWWBBW     ", "   WBBBBWBBW    ",
    "   WBBBWBBBW    ", "  WBBBWBBBBBW   ", "  WBBWBBBBBBW   ", " WBBBWWWWBBBBW  ",
    " WBBBBBBBBBBBW  ", "WWWWWWWWWWWWWWW ", "                ", "                ",
};
struct PointerShape {
  const Shape* rows;
  int hot_x, hot_y;
};
constexpr PointerShape kShapes[] = {{&kArrow, 0, 0}, {&kMarker1, 7, 0}, {&kMarker2, 7, 0}};

struct KeyName {
  SDL_Keycode sym;
  std::uint8_t ascii;  // 0: extended
  std::uint8_t plain, shift, ctrl, alt;
};
// Scan codes of the extended keys with no modifier, Shift, Ctrl, Alt (0: none).
constexpr KeyName kKeys[] = {
    {SDLK_RETURN, 13, 0, 0, 0, 0},
    {SDLK_KP_ENTER, 13, 0, 0, 0, 0},
    {SDLK_ESCAPE, 27, 0, 0, 0, 0},
    {SDLK_BACKSPACE, 8, 0, 0, 0, 0},
    {SDLK_TAB, 9, 0, 0x0F, 0, 0},
    {SDLK_UP, 0, 0x48, 0x48, 0x8D, 0},
    {SDLK_DOWN, 0, 0x50, 0x50, 0x91, 0},
    {SDLK_LEFT, 0, 0x4B, 0x4B, 0x73, 0},
    {SDLK_RIGHT, 0, 0x4D, 0x4D, 0x74, 0},
    {SDLK_HOME, 0, 0x47, 0x47, 0x77, 0},
    {SDLK_END, 0, 0x4F, 0x4F, 0x75, 0},
    {SDLK_PAGEUP, 0, 0x49, 0x49, 0x84, 0},
    {SDLK_PAGEDOWN, 0, 0x51, 0x51, 0x76, 0},
    {SDLK_INSERT, 0, 0x52, 0x52, 0, 0},
    {SDLK_DELETE, 0, 0x53, 0x53, 0, 0},
};
// Alt with a letter gives 0 and the letter key's scan code.
constexpr std::uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texture_w = 0, texture_h = 0;
  Uint32 exit_event = 0;
  Uint32 change_event = 0;  // the analyzer changed what the window shows
  int frame_interval_ms = 1000 / kDefaultRefreshHz;
  std::thread::id main_thread;
  std::atomic<bool> active{false};
  RgbFrame frame;
  std::vector<std::uint32_t> shown;
  int buttons = 0;  // the driver's buttons as the events left them
};
Window win;

// The scale asked for, or the largest that leaves room around the window;
// never more than fits the display.
int display_scale(const HostOptions& options) {
  SDL_Rect usable{};
  const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
  const int fit = known ? std::clamp(std::min(usable.w / 640, usable.h / 480), 1, 16) : 16;
  if (options.scale > 0) return std::min(options.scale, fit);
  return known ? std::max(1, fit - (fit > 2 ? 1 : 0)) : 1;
}

// The driver's buttons (bit 0 left, bit 1 right, bit 2 middle) from SDL's.
int driver_buttons(Uint32 sdl_mask) {
  return ((sdl_mask & SDL_BUTTON_LMASK) ? 1 : 0) | ((sdl_mask & SDL_BUTTON_RMASK) ? 2 : 0) |
         ((sdl_mask & SDL_BUTTON_MMASK) ? 4 : 0);
}

// Each event carries its own button state: a press and its release that come
// in one batch are two changes, not a glance at the buttons afterwards.
void push_mouse(int window_x, int window_y, int buttons) {
  int w = 0, h = 0;
  SDL_GetWindowSize(win.window, &w, &h);
  int x = 0, y = 0;
  window_to_screen(window_x, window_y, w, h, x, y);
  win.buttons = buttons;
  input_mouse_event(x, y, buttons);
}

void handle_event(const SDL_Event& e, bool& redraw) {
  switch (e.type) {
    case SDL_QUIT:
      exit_program(0);
    case SDL_KEYDOWN: {
      if (e.key.keysym.sym == SDLK_F12) {  // the picture key, never the analyzer's
        std::string error;
        if (e.key.repeat == 0 && !save_picture_key_shot(error))
          std::fprintf(stderr, "%s: F12: %s\n", program_name(), error.c_str());
        break;
      }
      std::uint8_t bytes[2];
      const int count = map_key(e.key.keysym.sym, e.key.keysym.mod, bytes);
      if (count > 0) input_push_keys(bytes, count);
      break;
    }
    case SDL_TEXTINPUT: {
      const SDL_Keymod mod = SDL_GetModState();
      if ((mod & KMOD_LALT) || ((mod & KMOD_CTRL) && !(mod & KMOD_RALT))) break;  // done as a key
      for (const char* c = e.text.text; *c != 0; ++c) {
        const auto byte = static_cast<std::uint8_t>(*c);
        if (byte >= 32 && byte < 127) input_push_keys(&byte, 1);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      push_mouse(e.motion.x, e.motion.y, driver_buttons(e.motion.state));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int bit = driver_buttons(SDL_BUTTON(e.button.button));
      push_mouse(e.button.x, e.button.y,
                 e.type == SDL_MOUSEBUTTONDOWN ? win.buttons | bit : win.buttons & ~bit);
      break;
    }
    case SDL_WINDOWEVENT:
      redraw = true;
      break;
    default:
      if (e.type == win.exit_event) exit_program(0);  // the code is already settled
      break;  // a change event only wakes the loop, which then looks
  }
}

void present() {
  render_visible(win.frame);
  const bool graphics = !in_text_mode();
  const PointerView pointer = input_pointer();
  const bool draw_pointer = graphics && pointer.shown && pointer.page == visual_page();
  compose_frame(win.frame, pointer, draw_pointer, win.shown);
  SDL_ShowCursor(draw_pointer ? SDL_DISABLE : SDL_ENABLE);
  if (win.texture == nullptr || win.texture_w != win.frame.width ||
      win.texture_h != win.frame.height) {
    if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
    win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888,
                                    SDL_TEXTUREACCESS_STREAMING, win.frame.width, win.frame.height);
    win.texture_w = win.frame.width;
    win.texture_h = win.frame.height;
  }
  if (win.texture == nullptr) return;
  SDL_UpdateTexture(win.texture, nullptr, win.shown.data(), win.frame.width * 4);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(win.renderer, &w, &h);
  const ScreenRect r = letterbox(w, h);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  SDL_RenderCopy(win.renderer, win.texture, nullptr, &dst);
  SDL_RenderPresent(win.renderer);
}

// What the window shows, to tell whether a new picture is due.
struct ShownState {
  std::uint64_t generation = ~std::uint64_t{0};
  PointerView pointer;
  bool text_mode = false;
  bool operator==(const ShownState& o) const {
    return generation == o.generation && text_mode == o.text_mode &&
           pointer.shown == o.pointer.shown && pointer.x == o.pointer.x &&
           pointer.y == o.pointer.y && pointer.shape == o.pointer.shape &&
           pointer.page == o.pointer.page;
  }
};

ShownState shown_now() {
  ShownState state;
  state.generation = screen_generation();
  state.pointer = input_pointer();
  state.text_mode = in_text_mode();
  return state;
}

// From any thread; SDL's event queue takes pushes from every thread.
void push_change_event() {
  SDL_Event e{};
  e.type = win.change_event;
  SDL_PushEvent(&e);
}

// Sleeps until an event arrives, or at most wait_ms when a picture is due
// (negative: no picture is due, so only an event ends the sleep).
void wait_for_events(int wait_ms, bool& redraw) {
  SDL_Event e;
  const int got = wait_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait_ms);
  if (got == 0) return;
  handle_event(e, redraw);
  while (SDL_PollEvent(&e) != 0) handle_event(e, redraw);
}

// A GL renderer that Mesa runs on the processor costs far more than SDL's
// own software renderer for one scaled picture.
bool gl_on_the_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = get_string != nullptr ? get_string(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const std::string_view gl(reinterpret_cast<const char*>(name));
  constexpr std::string_view kSoftware[] = {"llvmpipe", "softpipe", "swrast",
                                            "Software Rasterizer"};
  return std::any_of(std::begin(kSoftware), std::end(kSoftware),
                     [&](std::string_view s) { return gl.find(s) != std::string_view::npos; });
}

// Whether a GPU could run GL here: a DRI render node, or NVIDIA's device,
// that this user may open, and no request to draw GL in software. Without one
// GL would be Mesa's rasteriser on the processor, which maps tens of
// megabytes and starts a thread per core for what SDL's own software renderer
// does better; so the choice is made before any GL context exists.
bool gpu_available() {
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (software != nullptr && *software != 0 && std::string_view(software) != "0") return false;
  auto can_open = [](const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  };
  for (int node = 128; node < 136; ++node) {
    if (can_open("/dev/dri/renderD" + std::to_string(node))) return true;
  }
  return can_open("/dev/nvidiactl");
}

// SDL's software renderer, the window's own surface straight to the display
// (not through a GL texture, which would load GL after all).
SDL_Renderer* software_renderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

SDL_Renderer* create_renderer(SDL_Window* window) {
  // A renderer the user named (SDL_RENDER_DRIVER) is theirs to choose.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && !gpu_available())
    return software_renderer(window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer != nullptr) {
    if (!gl_on_the_processor(renderer)) return renderer;
    SDL_DestroyRenderer(renderer);
  }
  return software_renderer(window);
}

// One picture per refresh of the display at most.
int frame_interval_ms(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  const int hz =
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
          ? mode.refresh_rate
          : kDefaultRefreshHz;
  return std::max(1, 1000 / hz);
}

}  // namespace

ScreenRect letterbox(int window_w, int window_h) {
  ScreenRect r;
  if (window_w * 3 > window_h * 4) {
    r.h = window_h;
    r.w = window_h * 4 / 3;
  } else {
    r.w = window_w;
    r.h = window_w * 3 / 4;
  }
  r.x = (window_w - r.w) / 2;
  r.y = (window_h - r.h) / 2;
  return r;
}

bool window_to_screen(int window_x, int window_y, int window_w, int window_h, int& x, int& y) {
  const ScreenRect r = letterbox(window_w, window_h);
  if (r.w <= 0 || r.h <= 0) return false;
  const int sx = (window_x - r.x) * kMouseWidth / r.w;
  const int sy = (window_y - r.y) * kMouseHeight / r.h;
  x = std::clamp(sx, 0, kMouseWidth - 1);
  y = std::clamp(sy, 0, kMouseHeight - 3);  // the driver's range ends at 347
  return window_x >= r.x && window_x < r.x + r.w && window_y >= r.y && window_y < r.y + r.h;
}

void compose_frame(const RgbFrame& frame, const PointerView& pointer, bool draw_pointer,
                   std::vector<std::uint32_t>& out) {
  out = frame.pixels;
  if (!draw_pointer || frame.width <= 0 || frame.height <= 0) return;
  const PointerShape& shape = kShapes[std::clamp(pointer.shape, 0, 2)];
  const int px = pointer.x * frame.width / kMouseWidth - shape.hot_x;
  const int py = pointer.y * frame.height / kMouseHeight - shape.hot_y;
  for (int row = 0; row < 16; ++row) {
    const int y = py + row;
    if (y < 0 || y >= frame.height) continue;
    const char* bits = (*shape.rows)[row];
    for (int col = 0; col < 16; ++col) {
      const int x = px + col;
      if (x < 0 || x >= frame.width || (bits[col] != 'B' && bits[col] != 'W')) continue;
      out[static_cast<std::size_t>(y) * frame.width + x] = bits[col] == 'W' ? 0xFFFFFF : 0x000000;
    }
  }
}

int map_key(int sdl_keycode, int sdl_modifiers, std::uint8_t bytes[2]) {
  const bool shift = sdl_modifiers & KMOD_SHIFT;
  const bool ctrl = sdl_modifiers & KMOD_CTRL;
  const bool alt = sdl_modifiers & KMOD_LALT;
  auto extended = [&](std::uint8_t scan) {
    bytes[0] = 0;
    bytes[1] = scan;
    return scan == 0 ? 0 : 2;
  };
  if (sdl_keycode >= SDLK_F1 && sdl_keycode <= SDLK_F10) {
    const int n = sdl_keycode - SDLK_F1;
    const int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return extended(static_cast<std::uint8_t>(base + n));
  }
  for (const KeyName& key : kKeys) {
    if (key.sym != sdl_keycode) continue;
    if (key.ascii != 0 && !(shift && key.shift != 0)) {
      bytes[0] = key.ascii;
      return 1;
    }
    return extended(alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain);
  }
  if (sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z && (ctrl || alt) &&
      !(sdl_modifiers & KMOD_RALT)) {
    const int letter = sdl_keycode - SDLK_a;
    if (alt) return extended(kLetterScan[letter]);
    bytes[0] = static_cast<std::uint8_t>(letter + 1);  // Ctrl-A is 1, as the BIOS gives it
    return 1;
  }
  return 0;
}

namespace {

void set_window_icon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // a window without its icon still works
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

bool display_named() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != 0) || (wayland != nullptr && *wayland != 0);
}

// Only a window on a real display will do: SDL's offscreen and dummy drivers
// would show nothing and wait for keys nobody can type.
bool shows_a_window() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr &&
         (std::string_view(driver) == "x11" || std::string_view(driver) == "wayland");
}

bool presenter_sdl_open(const HostOptions& options, std::string& error) {
  // The window system that was named; SDL_VIDEODRIVER still has the last word.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // The class the desktop entry names, so the desktop groups the window under
  // its launcher and icon (unless the user chose another).
  ::setenv("SDL_VIDEO_X11_WMCLASS", ANALYZER_APP_ID, 0);
  ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", ANALYZER_APP_ID, 0);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (!shows_a_window()) {
    error = std::string("no window system (SDL video driver ") +
            (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") + ")";
    SDL_Quit();
    return false;
  }
  const int scale = display_scale(options);
  const std::string title = "Audio Analyzer (" + options.program_name + ")";
  win.window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                       480 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (win.window != nullptr) {
    set_window_icon(win.window);
    win.renderer = create_renderer(win.window);
  }
  if (win.renderer == nullptr) {
    error = SDL_GetError();
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win.window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  win.exit_event = SDL_RegisterEvents(2);
  win.change_event = win.exit_event + 1;
  win.frame_interval_ms = frame_interval_ms(win.window);
  win.main_thread = std::this_thread::get_id();
  SDL_StartTextInput();
  speaker_open();
  win.active = true;
  return true;
}

bool presenter_sdl_active() {
  return win.active;
}

bool presenter_sdl_on_main_thread() {
  return std::this_thread::get_id() == win.main_thread;
}

void presenter_sdl_request_exit() {
  SDL_Event e{};
  e.type = win.exit_event;
  SDL_PushEvent(&e);
}

void presenter_sdl_close() {
  if (!win.active.exchange(false)) return;
  screen_watch(nullptr);
  speaker_close();
  if (win.texture != nullptr) SDL_DestroyTexture(win.texture);
  SDL_DestroyRenderer(win.renderer);
  SDL_DestroyWindow(win.window);
  SDL_Quit();
}

void presenter_sdl_run(void (*analyzer)()) {
  screen_watch(push_change_event);
  std::thread([analyzer] {
    analyzer();
    exit_program(0);
  }).detach();
  ShownState shown;
  Uint32 last_present_ms = 0;
  int wait_ms = 0;  // the first picture at once
  for (;;) {
    bool redraw = false;
    wait_for_events(wait_ms, redraw);
    const ShownState now = shown_now();
    if (redraw || !(now == shown)) {
      const Uint32 since_ms = SDL_GetTicks() - last_present_ms;
      if (!redraw && since_ms < static_cast<Uint32>(win.frame_interval_ms)) {
        wait_ms = win.frame_interval_ms - static_cast<int>(since_ms);
        continue;
      }
      present();
      last_present_ms = SDL_GetTicks();
      shown = now;
    }
    // Armed only now that the picture is up to date; a change made before
    // the arming has no event of its own, so look once more.
    screen_watch_arm();
    wait_ms = shown_now() == shown ? -1 : 0;
  }
}

}  // namespace platform
