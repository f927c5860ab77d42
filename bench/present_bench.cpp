// Presenting one frame as the window does: render the visible page, draw the
// pointer over it, upload it and scale it into a 4:3 picture. The scaling runs
// on SDL's software renderer into memory, so no window or display is needed.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "host/window.h"
#include "platform/graphics.h"
#include "platform/render.h"

namespace {

// The library may call a benchmark function several times while it settles on an iteration count,
// and both benchmarks here start with this call. The static flag makes the set-up and drawing
// happen once per process, so they all render the same picture.
void open_screen_with_a_picture() {
  static bool opened = false;
  if (opened) return;
  opened = true;
  platform::init_graph(platform::Adapter::ega);
  for (int i = 0; i < 16; ++i) {
    platform::set_color(i);
    // The ends move in opposite directions, so the lines cross: i = 0 runs from y 0 to 347, i = 15
    // from y 300 to 47.
    platform::line(0, i * 20, 639, 347 - i * 20);
    platform::out_text_xy(8, 8 + i * 20, "Display File Transform Acquire Setup auto_Measure Quit");
  }
}

void BM_render_visible(benchmark::State& state) {
  open_screen_with_a_picture();
  platform::RgbFrame frame;
  for (auto _ : state) {
    platform::render_visible(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_render_visible);

void BM_present_frame(benchmark::State& state) {
  open_screen_with_a_picture();
  const int scale = static_cast<int>(state.range(0));
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, 640 * scale, 480 * scale, 32, SDL_PIXELFORMAT_RGB888);
  // Each object needs the one before it, and a failure passes down as null, so the single test of
  // the texture covers all three.
  SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, 640, 350)
                                  : nullptr;
  if (texture == nullptr) {
    state.SkipWithError("SDL software renderer unavailable");
    return;
  }
  platform::RgbFrame frame;
  std::vector<std::uint32_t> shown;
  platform::PointerView pointer;
  pointer.x = 320;
  pointer.y = 175;
  // The target keeps its size, so the picture's place is worked out once, outside the timed loop.
  const platform::ScreenRect r = platform::letterbox(target->w, target->h);
  const SDL_Rect dst{r.x, r.y, r.w, r.h};
  for (auto _ : state) {
    platform::render_visible(frame);
    platform::compose_frame(frame, pointer, true, shown);
    // The pitch is in bytes, four to a pixel: 2560 for a row of 640.
    SDL_UpdateTexture(texture, nullptr, shown.data(), frame.width * 4);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    // SDL may only queue the copy; presenting carries it out, which keeps the scaling inside the
    // timed pass.
    SDL_RenderPresent(renderer);
    benchmark::DoNotOptimize(target->pixels);
  }
  // Released in reverse order of creation: destroying the renderer would free its textures too,
  // and the renderer draws into the surface's memory.
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_present_frame)->Arg(1)->Arg(2);

}  // namespace
