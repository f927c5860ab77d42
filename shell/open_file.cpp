// The file the program was started with (`analyzer87 FILE`): retrieved once
// start-up has brought everything up, as File, Retrieve of its kind would
// retrieve it, under the name the drive's listing shows for it. An FRD or ZMA
// is first turned into the analyzer's file beside it, as analyzer-convert
// makes it without options, never over a file that is there. A file that cannot be opened gets a
// notice, as a retrieve's does; the program goes on either way.
#include <string>
#include <string_view>

#include "console/console.h"
#include "convert/convert.h"
#include "display/display.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/menus.h"

namespace shell {

namespace {

using files::LoadResult;
using files::SpectrumKind;

LoadResult load_compact(std::string_view name) {
  return files::load_time_named(name, false);
}
LoadResult load_text(std::string_view name) {
  return files::load_time_named(name, true);
}
LoadResult load_frequency(std::string_view name) {
  return files::load_spectrum_named(name, SpectrumKind::frequency);
}
LoadResult load_impedance(std::string_view name) {
  return files::load_spectrum_named(name, SpectrumKind::impedance);
}
LoadResult load_calibration(std::string_view name) {
  return files::load_spectrum_named(name, SpectrumKind::calibration);
}

// What the Retrieve menu shows after each kind.
void show_time(LoadResult r) {
  if (r == LoadResult::done) display::choose_display(display::DisplayKind::impulse);
}
void show_frequency(LoadResult r) {
  if (r == LoadResult::done) display::choose_display(display::DisplayKind::response);
}
void show_impedance(LoadResult r) {
  if (r == LoadResult::missing) return;
  // The edges came with the file: the markers are fitted again.
  if (settings.impedance_data_present)
    display::choose_display(display::DisplayKind::impedance);
  else
    display::fit_markers();
}
void show_calibration(LoadResult r) {
  if (r == LoadResult::done) display::choose_display(display::DisplayKind::calibration);
}

struct OpenedKind {
  std::string_view extension;
  std::string_view converted_to;  // an FRD or ZMA becomes this file first
  LoadResult (*load)(std::string_view name);
  void (*show)(LoadResult r);
};
constexpr OpenedKind kKinds[] = {
    {"KA2", "", load_compact, show_time},
    {"KAV", "", load_text, show_time},
    {"FR2", "", load_frequency, show_frequency},
    {"ZF2", "", load_impedance, show_impedance},
    {"CAL", "", load_calibration, show_calibration},
    {"FRD", "FR2", load_frequency, show_frequency},
    {"ZMA", "ZF2", load_impedance, show_impedance},
};

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// The extension of a host path: after the last point of its last step.
std::string_view extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == path.npos || (slash != path.npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

const OpenedKind* kind_of(std::string_view path) {
  const std::string extension = upper_case(extension_of(path));
  for (const OpenedKind& kind : kKinds) {
    if (kind.extension == extension) return &kind;
  }
  return nullptr;
}

// The name a notice gives a host file: the listing's, or for a file that is
// not there its own name on drive C, as a retrieve would say it.
std::string shown_name(const std::string& path) {
  const std::string dos = platform::dos_name_of(path);
  if (!dos.empty()) return dos;
  const std::size_t slash = path.rfind('/');
  return "C:" + upper_case(std::string_view(path).substr(slash == path.npos ? 0 : slash + 1));
}

void notice(std::string text) {
  if (text.size() > screen::kShortText) text.resize(screen::kShortText);
  console::show_notice(text);
}

// The converted file beside the text: the text's name with the file's
// extension, in the case of the text's. For a name DOS cannot hold it is the
// short name the listing shows (the converter writes only names the analyzer
// takes whole).
std::string converted_path(const std::string& path, std::string_view to) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == path.npos ? std::string() : path.substr(0, slash + 1);
  std::string name = path.substr(folder.size());
  if (!platform::fits_8_3(name)) {
    const std::string dos = platform::dos_name_of(path);
    name = dos.substr(dos.find_last_of(":\\") + 1);
  }
  const std::string_view from = extension_of(path);
  std::string out = folder + name.substr(0, name.rfind('.') + 1);
  const bool lower = !from.empty() && from[0] >= 'a' && from[0] <= 'z';
  for (char c : to) out += lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return out;
}

// The FRD or ZMA as the analyzer's file beside it; false with a notice when
// there is none to retrieve.
bool convert_beside(const std::string& path, const std::string& out) {
  const std::string there = platform::dos_name_of(out);
  if (!there.empty()) {
    notice(there + " exists: " + shown_name(path) + " not converted");
    return false;
  }
  convert::Request request;
  request.in = path;
  request.out = out;
  std::string why = convert::convert_file(request).error;
  if (why.empty()) return true;
  if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
  notice("can't convert " + shown_name(path) + ": " + why);
  return false;
}

}  // namespace

void open_start_file() {
  const std::string& path = platform::start_file();
  if (path.empty()) return;
  const OpenedKind* kind = kind_of(path);
  if (kind == nullptr) {
    notice("can't open " + shown_name(path) + ": not a KA2, KAV, FR2, ZF2, CAL, FRD or ZMA file");
    display::redraw_display();
    return;
  }
  std::string file = path;
  if (!kind->converted_to.empty() && !platform::dos_name_of(path).empty()) {
    file = converted_path(path, kind->converted_to);
    if (!convert_beside(path, file)) {
      display::redraw_display();
      return;
    }
  }
  kind->show(kind->load(shown_name(file)));
  display::redraw_display();
}

}  // namespace shell
