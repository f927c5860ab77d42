// The program: the host brings up the machine, then runs the analyzer on it.
#include "platform/host_main.h"
#include "shell/shell.h"
#include "simulator/simulator.h"

int main(int argc, char** argv) {
  return platform::host_main(argc, argv, simulator::make_module_device, shell::run_analyzer);
}
