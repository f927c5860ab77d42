// Loading the window and the sound-card modules. Each is looked for only in
// folders that belong to the program, never in the current directory or a
// folder named in the environment, so what the program runs is what was
// installed with it.
#include "platform/host_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef ANALYZER_MODULE_DIRS
#define ANALYZER_MODULE_DIRS ""
#endif
#ifndef ANALYZER_RELATIVE_MODULE_DIR
// Joined to the program's folder, so /opt/a/bin leads to /opt/a/bin/../lib/analyzer.
#define ANALYZER_RELATIVE_MODULE_DIR "../lib/analyzer"
#endif

namespace platform {

namespace {

// An empty path means the link could not be read; the caller must then skip the places built from
// it.
std::filesystem::path program_folder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::vector<std::string> split_folders(std::string_view list) {
  std::vector<std::string> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    // With no colon left, substr takes the whole rest as the last folder; "/a::/b" gives "/a" and
    // "/b".
    if (colon != 0) folders.emplace_back(list.substr(0, colon));
    if (colon == list.npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

void* load_host_module(std::string_view file, const char* entry, std::string& error) {
  const std::filesystem::path folder = program_folder();
  std::vector<std::filesystem::path> places;
  // Joining a file to an empty folder would give a relative path, which searches the current
  // directory.
  if (!folder.empty()) {
    places.push_back(folder / file);
    places.push_back(folder / ANALYZER_RELATIVE_MODULE_DIR / file);
  }
  for (const std::string& installed : split_folders(ANALYZER_MODULE_DIRS))
    places.push_back(std::filesystem::path(installed) / file);
  for (const std::filesystem::path& place : places) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(place, ignored)) continue;
    // RTLD_NOW makes an unresolved function fail here, with a reason, rather than at its first
    // call.
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      error = why != nullptr ? why : "cannot load " + place.string();
      // The first file found decides: if it does not load, later folders are not tried.
      return nullptr;
    }
    void* address = ::dlsym(module, entry);
    if (address == nullptr) {
      error = place.string() + " has no " + entry;
      ::dlclose(module);
    }
    // Null here when the entry was not found. On success the handle is never closed, so the entry
    // stays valid.
    return address;
  }
  error = "the module " + std::string(file) + " is missing: looked for it in ";
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Three places read "A, B and C".
    if (i > 0) error += i + 1 == places.size() ? " and " : ", ";
    error += places[i].lexically_normal().parent_path().string();
  }
  if (places.empty()) error += "no folder (the program's own is unknown)";
  return nullptr;
}

}  // namespace platform
