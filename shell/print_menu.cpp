// Display, Printplot: the print menu, its configuration submenus, and Go,
// which puts the legend on the screen and hands it to a printer dump or to
// the BMP export. The print mode is the stored print configuration.
#include <array>
#include <string>

#include "display/display.h"
#include "files/files.h"
#include "hardcopy/hardcopy.h"
#include "help/help.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/entry.h"
#include "shell/menu_line.h"
#include "shell/menus.h"
#include "shell/ports.h"
#include "shell/title.h"

namespace shell {

namespace {

// Keeps one number, the print mode in printer_port, as the whole choice of output: the Configure
// submenus write it, and Go reads it to choose an HP dump, an Epson dump or a BMP file. For a
// printer, Go first puts the legend on the screen, then widens the viewport to the whole plot and
// dumps what is there. The display and the help key reach this code through hooks, so
// install_print_and_help must run before either is used.
std::uint16_t& print_mode() {
  return printer_port.configuration_code;
}

std::string printed_stamp() {
  std::string now;
  make_stamp(now);
  return "  printed:" + now;
}

std::string configure_text() {
  const int mode = print_mode();
  // The tests run from high to low: above 30 is HP, 20 to 30 is a bitmap, and what is left is an
  // IBM/Epson mode, shown with its number.
  if (mode > 30) return "(printplot,configure = hp) Ibm/epson Hp_jet toFile";
  if (mode >= 20) {
    return mode == hardcopy::kColourBitmapMode
               ? "(printplot,configure = bmp,color) Ibm/epson Hp_jet bmpFile"
               : "(printplot,configure = bmp,b&w) Ibm/epson Hp_jet bmpFile";
  }
  return "(printplot,configure = ibm " + screen::format_int(mode, 2) + ") Ibm/epson Hp_jet toFile";
}

const char* hp_size_word() {
  switch (print_mode()) {
    case hardcopy::kHpSidewaysMode:
      return "sideways";
    case hardcopy::kHpTinyMode:
      return "tiny";
    case hardcopy::kHpSmallMode:
      return "small";
    case hardcopy::kHpLargeMode:
      return "large";
    case hardcopy::kHpHinormMode:
      return "normal";
    default:
      return "ibm";
  }
}

// Ties a menu key to the print mode it stores and the resolution that goes with it. The sideways
// row carries 0 for its resolution.
struct HpSize {
  char key;
  std::uint16_t mode;
  int resolution_dpi;
};
constexpr std::array<HpSize, 6> kHpSizes = {{{'L', hardcopy::kHpLargeMode, 75},
                                             {'N', hardcopy::kHpNormalMode, 100},
                                             {'H', hardcopy::kHpHinormMode, 100},
                                             {'S', hardcopy::kHpSmallMode, 150},
                                             {'T', hardcopy::kHpTinyMode, 300},
                                             {'D', hardcopy::kHpSidewaysMode, 0}}};

void ask_epson_mode() {
  // When an HP or bitmap mode is current, the question offers the start-up mode, so a code outside
  // the Epson range is not put forward as an Epson default.
  std::uint16_t mode =
      print_mode() > hardcopy::kLastEpsonMode ? hardcopy::kStartUpPrintMode : print_mode();
  entry_mode = entry_number;
  ask_word("IBM/Epson:what mode?", mode);
  // A refused entry or a number above the last Epson mode leaves the old configuration in place;
  // the redraw follows in either case.
  if (accepted && mode <= hardcopy::kLastEpsonMode) print_mode() = mode;
  display::redraw_display();
}

void hp_size_menu() {
  set_menu(
      std::string("(hp_print_siz=") + hp_size_word() + ") Large Normal Hinorm Small Tiny siDeways",
      help_topic);
  const char key = read_command_key();
  // A matching key changes mode and resolution together. Without a match, both keep their values
  // and only the redraw happens.
  for (const HpSize& size : kHpSizes) {
    if (size.key != key) continue;
    print_mode() = size.mode;
    hardcopy::print_settings.hp_resolution_dpi = size.resolution_dpi;
  }
  display::redraw_display();
}

void bitmap_menu() {
  const int mode = print_mode();
  // When the current mode is a printer's, neither bitmap kind is marked as chosen and the bracket
  // simply closes.
  const char* current = mode == hardcopy::kColourBitmapMode ? "=color)"
                        : mode == hardcopy::kBwBitmapMode   ? "=b&w)"
                                                            : ")";
  set_menu(std::string("(bitmap_file") + current + ": Color B&w", help_topic);
  const char key = read_command_key();
  if (key == 'C') print_mode() = hardcopy::kColourBitmapMode;
  if (key == 'B') print_mode() = hardcopy::kBwBitmapMode;
}

void configure_print() {
  set_menu(configure_text(), help_topic);
  // F serves both wordings of the menu text, toFile and bmpFile.
  static constexpr MenuItem items[] = {
      {'I', ask_epson_mode}, {'H', hp_size_menu}, {'F', bitmap_menu}};
  run_menu_item(items, read_command_key());
}

void whole_plot_screen() {
  platform::set_viewport(0, 0, 639, 347);
}

// The legend a printout carries: the stamp of the data on the message line and
// the title on the title line.
void put_print_legend() {
  const files::DataStamp& stamp = files::data_stamp;
  // Data without a stamp of their own get the present time, read anew at each printout.
  screen::show_message_line(stamp.missing ? printed_stamp() : stamp.text);
  if (display::display_kind > 12) {
    // For these displays the title line is blanked instead of written. This leaves the viewport
    // one text row high, so print_screen has to call whole_plot_screen afterwards.
    screen::cell_viewport(0, 3, 77, 3);
    screen::clear_region(0);
  } else {
    display::show_title_line();
  }
}

void save_bmp(bool colour) {
  // The colour choice is recorded before the name is asked for, so it stays even when the user
  // gives up there.
  files::colour_bitmap_chosen = colour;
  // A true result ends the command without writing a file.
  if (files::ask_save_name("BMP")) return;
  display::show_help_hint();
  whole_plot_screen();
  // Written whole through a temporary file: a full disk leaves the old picture.
  if (!platform::replace_file(files::names.full_name, hardcopy::bmp_image(colour)))
    show_notice(files::kWriteFailed);
}

void print_screen() {
  const int mode = print_mode();
  // Hinorm is the one HP mode for which the single-row setting is off. It is set on each Go,
  // before the dump that follows.
  hardcopy::print_settings.hp_single_row = mode != hardcopy::kHpHinormMode;
  display::clear_busy();
  // Modes from 20 to 93 go to a file and get no print legend; a BMP shows the message and title
  // lines as they stand on the screen.
  const bool printer = mode > 93 || mode < 20;
  if (printer) put_print_legend();
  whole_plot_screen();
  const int port = printer_port.printer_number;
  if (mode > 93) {
    hardcopy::hp_dump(port);
  } else if (mode <= hardcopy::kLastEpsonMode) {
    hardcopy::epson_dump(port, hardcopy::epson_command(mode));
  } else if (mode >= 20) {
    save_bmp(mode == hardcopy::kColourBitmapMode);
  }
}

// F (not shown in the menu): the data are stamped as printed now.
void stamp_printed() {
  // The false marks the stamp as present, so later printouts repeat this time instead of reading
  // the clock again.
  files::data_stamp = {printed_stamp(), false};
}

void print_menu() {
  set_menu("(printplot) Configure Go", 19);
  static constexpr MenuItem items[] = {
      {'C', configure_print}, {'G', print_screen}, {'F', stamp_printed}};
  run_menu_item(items, read_command_key());
}

void open_help() {
  // The topic that help returns becomes the current one, so asking again reopens there until a
  // menu sets its own.
  help_topic = help::show_help(help_topic);
}

}  // namespace

void install_print_and_help() {
  display::command_hooks.print_menu = print_menu;
  show_help = open_help;
}

}  // namespace shell
