// The program's own name, as it was started: the first word of every
// message the host writes on stderr, so a script that runs both programs
// can tell which one spoke.
#include <string>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {
std::string name = "analyzer";
}  // namespace

void set_program_name(std::string_view started_as) {
  const std::string_view base = started_as.substr(started_as.find_last_of('/') + 1);
  if (!base.empty()) name = std::string(base);
}

const char* program_name() {
  return name.c_str();
}

}  // namespace platform
