// Placeholder until the host lands.
#include "platform/host_main.h"
namespace platform {
int host_main(int, char**, const ModuleFactory&, void (*analyzer)()) {
  analyzer();
  return 0;
}
}  // namespace platform
