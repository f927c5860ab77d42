// DOS file names on the host. The analyzer builds names the DOS way (drive
// letters, backslashes, upper case); here they become paths below the folder
// that stands for the drive. A name never leaves that folder: ".." stops at
// the drive's root as it does on DOS, and a NUL inside a name matches nothing.
// Every name is an 8.3 name, cut as DOS cuts it: a longer name means the file
// of its first eight characters, for the search, the check before an
// overwrite, the write and the read alike, so the file asked about is always
// the file replaced. A host file whose own name DOS cannot hold is seen under
// a short name, as DOS shows a long name ("MEASUR~1.FR2"), and that name
// stands for it in every operation.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {

namespace {

std::map<char, std::string> drive_table;

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> directory_entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// A name's base (before the first '.') and extension (up to a second '.').
struct NameParts {
  std::string_view base, ext;
};
NameParts name_parts(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == name.npos) return {name, {}};
  const std::string_view rest = name.substr(dot + 1);
  return {name.substr(0, dot), rest.substr(0, rest.find('.'))};
}

// One path component as DOS keeps it: base cut to 8, extension to 3.
std::string dos_8_3(std::string_view component) {
  const NameParts parts = name_parts(component);
  std::string out(parts.base.substr(0, 8));
  if (!parts.ext.empty()) out += "." + std::string(parts.ext.substr(0, 3));
  return out;
}

// The path components of a DOS name after its drive, with "." dropped and
// ".." taking one step back but never past the root.
std::vector<std::string> components(std::string_view rest) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= rest.size()) {
    const std::size_t end = std::min(rest.find_first_of("\\/", i), rest.size());
    const std::string part(rest.substr(i, end - i));
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (std::string cut = dos_8_3(part); !cut.empty()) parts.push_back(cut);
    }
    i = end + 1;
  }
  return parts;
}

// An 8.3 name as the eleven characters of a directory entry, '*' spread into '?'.
std::string fcb_form(std::string_view name) {
  std::string out(11, ' ');
  const auto [base, ext] = name_parts(name);
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + at + i, out.begin() + at + width, '?');
        return;
      }
      out[at + i] = upper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

std::string upper_case(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

// The characters a DOS name may hold besides letters and digits.
constexpr std::string_view kDosSymbols = "!#$%&'()-@^_`{}~";

std::string dos_characters(std::string_view text) {
  std::string out;
  for (char c : text) {
    const char u = upper(c);
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || kDosSymbols.find(u) != kDosSymbols.npos)
      out += u;
  }
  return out;
}

struct Listed {
  std::string dos;    // upper case, as a directory search reports it
  std::string entry;  // the host name
};

// A folder's entries under the names DOS shows: an entry whose name fits 8.3
// as itself; a longer one as the first letters of its name before the last
// point, "~" and a number, then the first three after that point, in the
// characters a DOS name may hold. The numbers go by the sorted order of the
// entries, past every name the folder shows already. A hidden entry
// (".name", the saves' temporaries among them) has none, nor one with nothing
// to make a name of.
std::vector<Listed> dos_listing(const std::string& dir) {
  const std::vector<std::string> entries = directory_entries(dir);
  std::vector<Listed> listed;
  std::set<std::string> shown;
  for (const std::string& e : entries) {
    if (fits_8_3(e) && shown.insert(upper_case(e)).second) listed.push_back({upper_case(e), e});
  }
  for (const std::string& e : entries) {
    if (fits_8_3(e) || e.starts_with('.')) continue;
    const std::size_t dot = e.rfind('.');
    const std::string base = dos_characters(std::string_view(e).substr(0, dot));
    if (base.empty()) continue;
    std::string ext = dot == e.npos ? std::string() : dos_characters(e.substr(dot + 1));
    ext = ext.substr(0, 3);
    for (int n = 1;; ++n) {
      const std::string tail = "~" + std::to_string(n);
      std::string name = base.substr(0, 8 - tail.size()) + tail;
      if (!ext.empty()) name += "." + ext;
      if (shown.insert(name).second) {
        listed.push_back({name, e});
        break;
      }
    }
  }
  return listed;
}

// The entry a DOS name stands for in the folder, or "" when none does.
std::string entry_named(const std::string& dir, std::string_view dos_name) {
  const std::vector<std::string> entries = directory_entries(dir);
  const auto match = std::find_if(entries.begin(), entries.end(),
                                  [&](const std::string& e) { return same_name(e, dos_name); });
  if (match != entries.end()) return *match;
  for (const Listed& l : dos_listing(dir)) {
    if (same_name(l.dos, dos_name)) return l.entry;
  }
  return std::string();
}

// A replaced file keeps its permissions; a new one gets what fopen would give.
mode_t new_file_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool fits_8_3(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = std::min(dot, name.size());
  if (base == 0 || base > 8) return false;
  if (dot == name.npos) return true;
  return name.find('.', dot + 1) == name.npos && name.size() - dot - 1 <= 3;
}

std::string map_dos_name(std::string_view dos_name, const std::map<char, std::string>& drives) {
  if (dos_name.find('\0') != dos_name.npos) return std::string();
  std::string path;
  std::string_view rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':' && upper(rest[0]) >= 'A' && upper(rest[0]) <= 'Z') {
    const auto drive = drives.find(upper(rest[0]));
    if (drive != drives.end()) path = drive->second;
    rest.remove_prefix(2);
  }
  // Below the first component that does not exist everything keeps its given case.
  bool searching = true;
  const std::vector<std::string> parts = components(rest);
  for (const std::string& part : parts) {
    std::string found = part;
    if (searching && !exists(join(path, part))) {
      found = entry_named(path, part);
      if (found.empty()) {
        found = part;
        searching = false;
      }
    }
    path = join(path, found);
  }
  if (parts.empty()) return path.empty() ? "." : path;
  return path;
}

bool dos_name_matches(std::string_view pattern, std::string_view name) {
  if (!fits_8_3(name)) return false;
  const std::string want = fcb_form(pattern);
  const std::string have = fcb_form(name);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

namespace {

// A save writes a temporary file beside its target and renames it over the
// target when complete. The temporary's name carries the writer's process id,
// so a file left by a writer that was killed can be told from one another
// running analyzer is still writing, and removed.
constexpr std::string_view kTempPrefix = ".replace-";

std::string temp_template(const std::string& dir) {
  return join(dir, std::string(kTempPrefix) + std::to_string(::getpid()) + "-XXXXXX");
}

bool writer_gone(std::string_view name) {
  if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
  const std::string_view rest = name.substr(kTempPrefix.size());
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == rest.npos) return false;
  long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 1L << 30) return false;
    pid = pid * 10 + (c - '0');
  }
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Once per folder and run: a writer that is gone leaves nothing new behind
// it, so looking again at every save would only read the folder again.
void remove_stale_temporaries(const std::string& dir) {
  static std::set<std::string> swept;
  if (!swept.insert(dir).second) return;
  for (const std::string& name : directory_entries(dir))
    if (writer_gone(name)) ::unlink(join(dir, name).c_str());
}

}  // namespace

void files_configure(std::map<char, std::string> drives) {
  drive_table = std::move(drives);
  remove_stale_temporaries("");
  for (const auto& [letter, dir] : drive_table) remove_stale_temporaries(dir);
}

std::string host_path(std::string_view dos_name) {
  return map_dos_name(dos_name, drive_table);
}

std::vector<std::string> find_files(std::string_view dos_pattern) {
  std::vector<std::string> names;
  if (dos_pattern.find('\0') != dos_pattern.npos) return names;
  const std::size_t cut = dos_pattern.find_last_of("\\/:");
  const std::string_view folder = cut == dos_pattern.npos ? "" : dos_pattern.substr(0, cut + 1);
  const std::string_view pattern =
      cut == dos_pattern.npos ? dos_pattern : dos_pattern.substr(cut + 1);
  const std::string dir = folder.empty() ? std::string() : host_path(folder);
  for (const Listed& l : dos_listing(dir)) {
    if (!dos_name_matches(pattern.empty() ? "*.*" : pattern, l.dos)) continue;
    if (!is_regular(join(dir, l.entry))) continue;
    names.push_back(l.dos);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool file_exists(std::string_view dos_name) {
  const std::string path = host_path(dos_name);
  return !path.empty() && is_regular(path);
}

namespace {

// A regular file whose mode has no write bit is read-only, as DOS would keep it.
bool read_only_mode(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool read_only_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && read_only_mode(st);
}

// What a save may not write over: a folder, or a read-only file.
bool unwritable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || read_only_mode(st));
}

}  // namespace

namespace {

// What DOS refuses in a name (with the control codes and a leading blank):
// a save under such a name fails as it did there, and creates nothing.
constexpr std::string_view kRefusedInNames = "\"*+,;<=>?[]|";

bool dos_would_create(std::string_view dos_name) {
  std::string_view rest = dos_name;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  bool starts_component = true;
  for (const char c : rest) {
    if (c == '\\' || c == '/') {
      starts_component = true;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20 || kRefusedInNames.find(c) != rest.npos) return false;
    if (starts_component && c == ' ') return false;
    starts_component = false;
  }
  return true;
}

std::string real_path(const std::string& path) {
  char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// The folders the drive letters stand for: those given, and the current
// directory for every letter not given.
bool inside_a_drive(const std::string& resolved) {
  std::vector<std::string> folders;
  for (const auto& [letter, dir] : drive_table) folders.push_back(real_path(dir));
  if (drive_table.size() < 26) folders.push_back(real_path("."));
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
    if (folder.empty()) return false;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    return resolved.starts_with(prefix);
  });
}

// Where a save writes: the file itself, or the file its link names when that
// lies inside a drive's folder, so the link stays a link. A link to anywhere
// else, or to nothing, is no file a save may write (empty).
std::string save_target(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  const std::string resolved = real_path(path);
  return !resolved.empty() && inside_a_drive(resolved) ? resolved : std::string();
}

}  // namespace

bool file_read_only(std::string_view dos_name) {
  const std::string path = host_path(dos_name);
  return !path.empty() && read_only_path(path);
}

bool change_directory_exists(std::string_view dos_dir) {
  const std::string path = host_path(dos_dir);
  return !path.empty() && is_directory(path);
}

std::FILE* open_file(std::string_view dos_name) {
  const std::string path = host_path(dos_name);
  if (path.empty() || !is_regular(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) log_event("open", path);
  return file;
}

std::FILE* create_file(std::string_view dos_name) {
  const std::string path = host_path(dos_name);
  if (path.empty() || !dos_would_create(dos_name)) return nullptr;
  const std::string target = save_target(path);
  if (target.empty() || unwritable(target)) return nullptr;
  std::FILE* file = std::fopen(target.c_str(), "wb");
  if (file != nullptr) log_event("create", path);
  return file;
}

int write_replacing(const std::string& path, std::string temp,
                    std::span<const std::uint8_t> bytes) {
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return errno;
  int failed = 0;
  for (std::size_t done = 0; failed == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (failed == 0 && (::fchmod(fd, new_file_mode(path)) != 0 || ::fsync(fd) != 0)) failed = errno;
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && ::rename(temp.c_str(), path.c_str()) != 0) failed = errno;
  if (failed != 0) {
    ::unlink(temp.c_str());
    return failed;
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == path.npos ? std::string(".") : path.substr(0, slash);
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

bool replace_file(std::string_view dos_name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = host_path(dos_name);
  if (path.empty() || !dos_would_create(dos_name)) return false;
  const std::string target = save_target(path);
  // The rename would replace it whatever its mode, even for root.
  if (target.empty() || unwritable(target)) return false;
  const std::size_t slash = target.rfind('/');
  const std::string folder =
      slash == target.npos ? std::string() : target.substr(0, std::max<std::size_t>(slash, 1));
  remove_stale_temporaries(folder);
  if (write_replacing(target, temp_template(folder), bytes) != 0) return false;
  log_event("create", path);
  return true;
}

namespace {

std::string start_file_path;

// The DOS path of `path` below the drive folder `root` (both absolute and
// normal): the listing's name of every step, "" when a step has none.
std::string dos_path_below(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::filesystem::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return std::string();
  std::string dos;
  std::filesystem::path folder = root;
  for (const std::filesystem::path& step : relative) {
    std::string shown;
    for (const Listed& l : dos_listing(folder.string())) {
      if (l.entry == step.string()) shown = l.dos;
    }
    if (shown.empty()) return std::string();
    dos += (dos.empty() ? "" : "\\") + shown;
    folder /= step;
  }
  return dos;
}

}  // namespace

std::string dos_name_of(std::string_view host_path) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(host_path, error).lexically_normal();
  if (error) return std::string();
  // Drive C first, then the others the table names, then any letter: those
  // stand for the current directory.
  std::vector<std::pair<char, std::string>> drives;
  if (const auto c = drive_table.find('C'); c != drive_table.end()) drives.push_back(*c);
  for (const auto& drive : drive_table) {
    if (drive.first != 'C') drives.push_back(drive);
  }
  if (drive_table.count('C') == 0) drives.push_back({'C', "."});
  for (const auto& [letter, folder] : drives) {
    const std::filesystem::path root =
        std::filesystem::absolute(folder.empty() ? "." : folder, error).lexically_normal();
    if (error) continue;
    const std::string dos = dos_path_below(root, path);
    if (!dos.empty()) return std::string(1, letter) + ":" + dos;
  }
  return std::string();
}

void start_file_configure(std::string host_path) {
  start_file_path = std::move(host_path);
}

const std::string& start_file() {
  return start_file_path;
}

}  // namespace platform
