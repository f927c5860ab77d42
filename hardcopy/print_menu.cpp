// Display, Printplot: the print menu, its configuration submenus, and Go,
// which puts the legend on the screen and hands it to a printer dump or to
// the BMP export. The print mode is the stored print configuration.
#include <array>
#include <string>

#include "console/console.h"
#include "display/display.h"
#include "files/files.h"
#include "hardcopy/hardcopy.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace hardcopy {

using console::read_command_key;
using console::set_menu;

namespace {

// Returned by reference, so the menus below assign through it straight into print_settings, which
// the next Go reads.
std::uint16_t& print_mode() {
  return print_settings.print_mode;
}

std::string printed_stamp() {
  std::string now;
  screen::make_stamp(now);
  return "  printed:" + now;
}

// The mode number alone picks the family: above 30 reads as hp, 20 to 30 as bmp, the rest as ibm
// with its number. Mode 21 gives "bmp,color", 22 "bmp,b&w" and 10 "ibm 10".
std::string configure_text() {
  const int mode = print_mode();
  if (mode > 30) return "(printplot,configure = hp) Ibm/epson Hp_jet toFile";
  if (mode >= 20) {
    return mode == kColourBitmapMode ? "(printplot,configure = bmp,color) Ibm/epson Hp_jet bmpFile"
                                     : "(printplot,configure = bmp,b&w) Ibm/epson Hp_jet bmpFile";
  }
  return "(printplot,configure = ibm " + screen::format_int(mode, 2) + ") Ibm/epson Hp_jet toFile";
}

const char* hp_size_word() {
  switch (print_mode()) {
    case kHpSidewaysMode:
      return "sideways";
    case kHpTinyMode:
      return "tiny";
    case kHpSmallMode:
      return "small";
    case kHpLargeMode:
      return "large";
    case kHpHinormMode:
      return "normal";
    default:
      return "ibm";
  }
}

struct HpSize {
  char key;
  std::uint16_t mode;
  int resolution_dpi;
};
// Normal and Hinorm share 100 dpi and differ only in mode, from which print_screen sets
// hp_single_row. Resolution 0 is what makes hp_dump print sideways.
constexpr std::array<HpSize, 6> kHpSizes = {{{'L', kHpLargeMode, 75},
                                             {'N', kHpNormalMode, 100},
                                             {'H', kHpHinormMode, 100},
                                             {'S', kHpSmallMode, 150},
                                             {'T', kHpTinyMode, 300},
                                             {'D', kHpSidewaysMode, 0}}};

void ask_epson_mode() {
  // Works on a copy, so a refused entry or one above 12 leaves the stored mode alone. Coming from
  // another family the question starts at the start-up mode: 97 offers 10, while 5 offers 5.
  std::uint16_t mode = print_mode() > kLastEpsonMode ? kStartUpPrintMode : print_mode();
  if (console::ask_word("IBM/Epson:what mode?", mode).accepted && mode <= kLastEpsonMode)
    print_mode() = mode;
  files::redraw_display();
}

void hp_size_menu() {
  set_menu(
      std::string("(hp_print_siz=") + hp_size_word() + ") Large Normal Hinorm Small Tiny siDeways",
      console::help_topic);
  const char key = read_command_key();
  // Mode and resolution change together; a key not in the table changes neither, and the display
  // is redrawn either way.
  for (const HpSize& size : kHpSizes) {
    if (size.key != key) continue;
    print_mode() = size.mode;
    print_settings.hp_resolution_dpi = size.resolution_dpi;
  }
  files::redraw_display();
}

void bitmap_menu() {
  const int mode = print_mode();
  // Each choice carries the closing bracket of the menu text, so a printer mode shows just
  // "(bitmap_file)".
  const char* current = mode == kColourBitmapMode ? "=color)"
                        : mode == kBwBitmapMode   ? "=b&w)"
                                                  : ")";
  set_menu(std::string("(bitmap_file") + current + ": Color B&w", console::help_topic);
  const char key = read_command_key();
  if (key == 'C') print_mode() = kColourBitmapMode;
  if (key == 'B') print_mode() = kBwBitmapMode;
}

void configure_print() {
  set_menu(configure_text(), console::help_topic);
  static constexpr console::MenuItem items[] = {
      {'I', ask_epson_mode}, {'H', hp_size_menu}, {'F', bitmap_menu}};
  console::run_menu_item(items, read_command_key());
}

void whole_plot_screen() {
  platform::set_viewport(0, 0, 639, 347);
}

// The legend a printout carries: the stamp of the data on the message line and
// the title on the title line.
void put_print_legend() {
  // Data without a stamp get one made for this printout only; stamp_printed is what stores one.
  const files::DataStamp& stamp = files::data_stamp;
  screen::show_message_line(stamp.missing ? printed_stamp() : stamp.text);
  if (display::kind_traits().is_overlay) {
    screen::cell_viewport(0, 3, 77, 3);
    screen::clear_region(0);
  } else {
    display::show_title_line();
  }
}

// A true answer from ask_save_name ends the save with nothing written. The viewport is set after
// the prompt and the hint because bmp_image copies the page through whichever viewport is current.
void save_bmp(bool colour) {
  if (files::ask_save_name("BMP", colour)) return;
  display::show_help_hint();
  whole_plot_screen();
  // Written whole through a temporary file: a full disk leaves the old picture.
  if (!platform::replace_file(files::names.full_name, bmp_image(colour)))
    console::show_notice(files::kWriteFailed);
}

void print_screen() {
  const int mode = print_mode();
  // Worked out anew at each Go, so it follows the mode however that was set: 99 sends rows twice,
  // 94 once.
  print_settings.hp_single_row = mode != kHpHinormMode;
  display::clear_busy();
  // Modes 20 to 93 go to a bitmap and get no legend; 13 to 19 match no branch below and send
  // nothing.
  const bool printer = mode > 93 || mode < 20;
  if (printer) put_print_legend();
  // Must follow the legend, which can leave the viewport on the title line; the dumps read only
  // what the viewport covers.
  whole_plot_screen();
  const int port = print_settings.printer_number;
  if (mode > 93) {
    hp_dump(port);
  } else if (mode <= kLastEpsonMode) {
    epson_dump(port, epson_command(mode));
  } else if (mode >= 20) {
    save_bmp(mode == kColourBitmapMode);
  }
}

// F (not shown in the menu): the data are stamped as printed now.
void stamp_printed() {
  files::set_data_stamp(printed_stamp());
}

}  // namespace

// Handles one key per call: Configure leaves its choice in print_settings, and a later Go acts on
// it.
void print_menu() {
  set_menu("(printplot) Configure Go", 19);
  static constexpr console::MenuItem items[] = {
      {'C', configure_print}, {'G', print_screen}, {'F', stamp_printed}};
  console::run_menu_item(items, read_command_key());
}

}  // namespace hardcopy
