// The way out, and the memory the analyzer reports as free.
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/host_setup.h"
#include "platform/private/stream.h"

namespace platform {

namespace {

constexpr int kShotFailed = 4;
constexpr int kStreamFailed = 5;

// A run that would have ended well (Quit, or the script used up) but left
// something undone: the picture, or a stream that stopped.
bool ended_well(int code) {
  return code == 0 || code == 3;
}

int with_stream_failures(int code) {
  return stream_failed() && ended_well(code) ? kStreamFailed : code;
}

struct Exit {
  std::mutex lock;
  bool finished = false;
  int code = 0;
  std::string shot;
  WindowExit window;
};
Exit way_out;

}  // namespace

void exit_configure(std::string shot, WindowExit window) {
  way_out.shot = std::move(shot);
  way_out.window = window;
}

// The heap's free memory: what the allocator holds that no block uses. Like
// the free heap of the PC the analyzer was written for, it is what is left
// after start-up allocated the data blocks, not the whole machine's memory.
long free_memory_bytes() {
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<long>(std::min<std::size_t>(heap.fordblks, LONG_MAX));
}

void exit_program(int code) {
  {
    std::lock_guard guard(way_out.lock);
    if (!way_out.finished) {
      way_out.finished = true;
      way_out.code = code;
      lpt_shut_down();
      // A picture that was asked for and not made is a failed run.
      if (!way_out.shot.empty() && !save_screenshot(way_out.shot.c_str())) {
        std::fprintf(stderr, "%s: --shot: cannot save %s\n", program_name(), way_out.shot.c_str());
        if (ended_well(way_out.code)) way_out.code = kShotFailed;
      }
      results_close();
      way_out.code = with_stream_failures(way_out.code);
      log_event("exit", std::to_string(way_out.code));
      printer_close_all();
      log_close();
      way_out.code = with_stream_failures(way_out.code);
    }
  }
  if (way_out.window.hand_over != nullptr && way_out.window.hand_over()) {
    for (;;) ::pause();
  }
  if (way_out.window.close != nullptr) way_out.window.close();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(way_out.code);
}

}  // namespace platform
