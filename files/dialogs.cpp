/*
 * Asks for file names and shows which files there are, leaving the complete name in
 * names.full_name for the load or save that follows. A retrieve lists the directory, completes the
 * typed name with path and extension and checks that the file exists; a save completes it the same
 * way, asks before overwriting and tests that the file could be made. The listing also fills a
 * grid of names that the highlight and the hit test read back, so all three depend on the same
 * cell geometry.
 */
#include "files/dialogs.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "files/codec.h"
#include "files/commands.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace files {

FileNames names;

void set_stored_names(std::string mic_entered, std::string calibration, std::string mic_in_use) {
  names.mic_entered = std::move(mic_entered);
  names.calibration = std::move(calibration);
  names.mic_in_use = mic_in_use.empty() ? "NONE" : std::move(mic_in_use);
}
ListedNames listed_names;

namespace {

// Limits the path and the name before its extension; the extension is added after the cut, so a
// three-letter one can bring the full name to 82 characters.
constexpr std::size_t kLongestName = 78;

// The listing's frame: a viewport under the menu rows, names in cells of
// 72 by 10 pixels from (20, 22) within it.
constexpr int kListLeft = 7, kListTop = 40;
constexpr int kCellX = 72, kCellY = 10;
constexpr int kFirstX = 20, kFirstRow = 2;

int name_x(int column) {
  return kCellX * column + kFirstX;
}
int name_y(int row) {
  // Row 0 is at 10 * (0 + 2) + 2 = 22 and row 1 at 32, measured within the listing's viewport.
  return kCellY * (row + kFirstRow) + 2;
}

// The highlight the arrow keys walk in the file-name entry.
struct Highlight {
  int column = 0, row = 0;
  bool shown = false;
};
Highlight highlight;

void draw_listed(int column, int row, int slot) {
  const platform::ViewPort saved = platform::get_view_settings();
  platform::set_viewport(kListLeft, kListTop, 639, 347);
  screen::set_draw_colour(slot);
  platform::out_text_xy(name_x(column), name_y(row), " " + listed_names.name[row][column]);
  platform::set_viewport(saved.x1, saved.y1, saved.x2, saved.y2, saved.clip);
}

// The base name of a listed file: up to its first point.
std::string base_of(std::string_view file) {
  return std::string(file.substr(0, file.find('.')));
}

struct SaveTitle {
  std::string_view extension;
  const char* title;
};
constexpr SaveTitle kSaveTitles[] = {
    {"KCF", "SAVE KAV_CONFIG FILE: "},      {"CAL", "SAVE (FREQ DOMAIN) CAL: "},
    {"FR2", "SAVE FULL FREQ_DATA FILE: "},  {"ZF2", "SAVE FULL IMPEDANCE FILE: "},
    {"KA2", "COMPACT SAVE TIME FILE: "},    {"KAV", "SAVE TIME RESPONSE FILE: "},
    {"FRD", "WRITE FREQ. RESPONSE FILE: "}, {"ZMA", "WRITE IMPEDANCE FILE: "},
};

std::string save_title(std::string_view extension, bool colour_bitmap) {
  if (extension == "BMP")
    return colour_bitmap ? "SAVE COLOR BITMAP FILE: " : "SAVE B&W BITMAP FILE: ";
  for (const SaveTitle& t : kSaveTitles)
    if (t.extension == extension) return t.title;
  return "WRITE IMPED./FREQ.RESP. FILE: ";
}

// A save writes its file whole at the end, so the dialog only makes sure the
// file could be made as DOS would make it: its folder exists, it has a name
// before its extension (a lone drive or "\\" names none), it is not a folder
// and not a read-only file.
bool can_create(const std::string& dos_name) {
  const std::size_t cut = dos_name.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? "." : dos_name.substr(0, cut + 1);
  if (!platform::change_directory_exists(folder)) return false;
  const std::string file = cut == std::string::npos ? dos_name : dos_name.substr(cut + 1);
  // An empty base leaves only the extension, as in .FR2, which the leading point gives away.
  return !file.empty() && file.front() != '.' && !platform::change_directory_exists(dos_name) &&
         !platform::file_read_only(dos_name);
}

}  // namespace

std::string move_listing_highlight(int columns, int rows) {
  const int column = std::clamp(highlight.column + columns, 0, kListColumns - 1);
  const int row = std::clamp(highlight.row + rows, 0, kListRows - 1);
  const std::string& name = listed_names.name[row][column];
  // A step onto an empty cell is refused before anything changes, so the highlight stays on the
  // last name.
  if (name.empty()) return {};
  // The old cell has to be repainted while `highlight` still holds its position.
  if (highlight.shown) draw_listed(highlight.column, highlight.row, display::kTextSlot);
  highlight = {column, row, true};
  draw_listed(column, row, display::kHighlightSlot);
  return name;
}

// Takes screen coordinates: the first cell starts at (27, 62), so (100, 75) gives column 73 / 72 =
// 1 and row 13 / 10 = 1. A point outside the grid gives nullopt, a cell without a name an empty
// string.
std::optional<std::string> pick_listed_name(int x, int y) {
  const int left = kListLeft + kFirstX, top = kListTop + name_y(0);
  // Needed before the division, which rounds toward zero: x = 20 would give -7 / 72 = 0 and pass
  // for the first column.
  if (x < left || y < top) return std::nullopt;
  const int column = (x - left) / kCellX, row = (y - top) / kCellY;
  if (column >= kListColumns || row >= kListRows) return std::nullopt;
  return listed_names.name[row][column];
}

void forget_listing_highlight() {
  highlight = {};
}

void list_directory(std::string_view extension, bool wait) {
  listed_names = ListedNames{};
  forget_listing_highlight();
  screen::remove_marker_flags();
  platform::set_viewport(0, kListTop, 639, 347);
  platform::clear_viewport();
  platform::set_viewport(kListLeft, kListTop, 639, 347);
  screen::set_draw_colour(display::kTextSlot);
  platform::rectangle(0, 0, 626, 280);

  const std::string pattern = names.data_path + "*." + std::string(extension);
  const std::vector<std::string> found = platform::find_files(pattern);
  const char* hint =
      wait ? "      ** hit any key to continue **" : "     ** type name without suffix **";
  platform::out_text_xy(24, 2, screen::short_text("     DIRECTORY OF:   " + pattern + hint));

  bool full = false;
  int column = 0, row = 0;
  for (const std::string& file : found) {
    // Tested before a name is stored, so the grid is not overrun; files that fill it exactly leave
    // `full` false.
    if (row == kListRows) {
      full = true;
      break;
    }
    listed_names.name[row][column] = base_of(file);
    platform::out_text_xy(name_x(column), name_y(row), " " + listed_names.name[row][column]);
    if (++column == kListColumns) {
      column = 0;
      ++row;
    }
  }
  if (wait && !full) {
    console::next_input_key();
    redraw_display();
  }
}

std::string full_name(std::string_view base) {
  const bool has_drive = base.size() >= 2 && base[1] == ':';
  std::string name = has_drive ? std::string(base) : names.data_path + std::string(base);
  if (name.size() > kLongestName) name.resize(kLongestName);
  names.full_name = name;
  return name;
}

// The name typed names the data once the file can be written, unless it is a
// configuration or a calibration.
bool ask_save_name(std::string_view extension, bool colour_bitmap) {
  // The result is true when the save must not go on: the prompt was cancelled, overwriting was
  // refused or the file cannot be made. False tells the caller to write names.full_name.
  std::string current = display::view.data_name;
  const std::string ext(extension);
  if (!console::ask_text(save_title(ext, colour_bitmap) + "name? (" + names.data_path + "??." +
                             ext + " assumed) ",
                         current)
           .accepted)
    return true;

  const bool config = ext == "KCF";
  names.full_name = full_name(current) + "." + ext;
  if (config) {
    names.configuration = current;
    // The STANDARD configuration goes without the data path, under the name that start-up reads.
    if (current == "STANDARD") names.full_name = "STANDARD.KCF";
  }
  const bool bitmap = ext == "BMP";
  if (!bitmap) display::show_busy("  DISK I/O");

  const std::vector<std::string> existing = platform::find_files(names.full_name);
  if (!existing.empty()) {
    console::beep();
    if (!console::ask_sure(existing.front() + " exists: OVERWRITE? ")) {
      screen::show_prompt_line("");
      return true;
    }
  }
  if (!bitmap) display::show_busy("WRITING");
  if (!can_create(names.full_name)) {
    console::show_notice(kWriteFailed);
    return true;
  }
  screen::show_prompt_line("");
  if (!config && ext != "CAL") display::set_data_name(current);
  return false;
}

void edit_title_for_save() {
  display::show_busy("[ for file save ]");
  display::edit_title();
  display::show_busy("WRITING");
}

void change_data_path() {
  std::string& path = names.data_path;
  console::ask_text("Enter DOS path for data files ", path);
  const char last = path.empty() ? '\0' : path.back();
  if (last != ' ' && last != '/' && last != ':' && last != '\\') path += '\\';
  if (path == "\\") path.clear();
  if (path.size() > kLongestName) path.resize(kLongestName);
}

// `listing` lets the directory show another extension than the one opened; when empty, both are
// the same. names.full_name is set even if the file turns out to be missing.
Retrieve retrieve_prompt(std::string_view question, std::string_view extension, std::string& base,
                         std::string_view listing) {
  const std::string ext(extension);
  list_directory(listing.empty() ? extension : listing, false);
  if (!console::ask_text(std::string(question) + names.data_path + "?." + ext + " assumed): ", base)
           .accepted)
    return Retrieve::cancelled;
  const std::string name = full_name(base) + "." + ext;
  names.full_name = name;
  display::show_busy("READING");
  if (!platform::file_exists(name)) {
    console::show_notice("can't find " + name);
    return Retrieve::missing;
  }
  return Retrieve::found;
}

// While this object lives, names without a drive get no path in front. Its destructor puts the
// saved path back however the scope is left, over a change made meanwhile.
DataPathAside::DataPathAside() : saved_(names.data_path) {
  names.data_path.clear();
}
DataPathAside::~DataPathAside() {
  names.data_path = saved_;
}

}  // namespace files
