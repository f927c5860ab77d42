// Placeholder until the shell lands.
#include "shell/shell.h"
namespace shell {
void run_analyzer() {}
}  // namespace shell
