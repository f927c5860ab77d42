// The data files delivered with the program (the help texts). The DOS program
// found them in the current directory; here a user may start the program from
// anywhere, so after the current directory come the program's own folder and
// the folder the installation put them in.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/host_module.h"

#ifndef ANALYZER_DATA_DIRS
#define ANALYZER_DATA_DIRS ""
#endif
#ifndef ANALYZER_RELATIVE_DATA_DIR
#define ANALYZER_RELATIVE_DATA_DIR "../share/analyzer"
#endif

namespace platform {

namespace {

std::string program_folder() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  const std::size_t slash = exe.rfind('/');
  return slash == exe.npos ? std::string() : exe.substr(0, slash);
}

std::FILE* open_in(const std::string& folder, std::string_view name) {
  if (folder.empty()) return nullptr;
  const std::string path = folder + "/" + std::string(name);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) log_event("open", path);
  return file;
}

}  // namespace

std::FILE* open_data_file(std::string_view name) {
  if (std::FILE* here = open_file(name)) return here;
  const std::string folder = program_folder();
  if (std::FILE* beside = open_in(folder, name)) return beside;
  // An installation moved to another prefix keeps its data beside its bin folder.
  if (!folder.empty()) {
    if (std::FILE* moved = open_in(folder + "/" + ANALYZER_RELATIVE_DATA_DIR, name)) return moved;
  }
  for (const std::string& installed : split_folders(ANALYZER_DATA_DIRS)) {
    if (std::FILE* file = open_in(installed, name)) return file;
  }
  return nullptr;
}

}  // namespace platform
