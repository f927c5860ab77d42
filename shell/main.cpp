// The program: the host brings up the machine, then runs the analyzer on it.
#include "host/host.h"
#include "shell/shell.h"
#include "simulator/simulator.h"

int main(int argc, char** argv) {
  return platform::host_main(argc, argv, simulator::make_module_device, shell::run_analyzer);
}
