// Headless: no window; the analyzer runs on the main thread and the screen
// lives only in memory (screenshots and the log show what it drew).
#include "platform/host.h"
#include "platform/private/host_presenter.h"

namespace platform {

void presenter_headless_run(void (*analyzer)()) {
  analyzer();
  exit_program(0);
}

}  // namespace platform
