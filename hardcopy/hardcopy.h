// Hard copy: the screen as printer bytes (Epson/IBM bit images, HP LaserJet
// raster rows) and as BMP pictures, the printer channel those bytes go
// through, and the raw LPT1 channel the help viewer prints its text on.
//
// Everything here reads the active page through the current viewport; the
// print commands set the viewport to the whole plot screen (0,0)-(639,347)
// first. Nothing here asks the user anything: the menus above decide.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hardcopy {

// --- print modes ---------------------------------------------------------------
// 0..12 Epson/IBM, 21/22 BMP files, 94..99 HP LaserJet.
inline constexpr int kStartUpPrintMode = 10;
inline constexpr int kLastEpsonMode = 12;
inline constexpr int kColourBitmapMode = 21;
inline constexpr int kBwBitmapMode = 22;
inline constexpr int kHpNormalMode = 94;
inline constexpr int kHpSidewaysMode = 95;
inline constexpr int kHpTinyMode = 96;
inline constexpr int kHpSmallMode = 97;
inline constexpr int kHpLargeMode = 98;
inline constexpr int kHpHinormMode = 99;

struct PrintSettings {
  std::uint16_t print_mode = kStartUpPrintMode;  // stored in the configuration
  std::uint8_t printer_number = 0;               // 0..2: LPT1..LPT3, from Setup, Ports, Printer
  // 75, 100, 150 or 300; 0 prints sideways (at 75). Not stored in the
  // configuration: a loaded configuration keeps whatever was chosen last.
  int hp_resolution_dpi = 100;
  // false sends every normal raster row twice (only hinorm does that).
  bool hp_single_row = true;
};
extern PrintSettings print_settings;
// The configuration's print mode, and the printer port 0..2 of Setup, Ports, Printer.
void set_print_mode(std::uint16_t mode);
void set_printer_number(int number);

// --- the printer channel ---------------------------------------------------------
// Bytes go to printer port 0..2 (LPT1..LPT3) one at a time; the channel stops
// at the first byte the printer does not take and answers the I/O result:
// 0, kOutOfPaper or kWriteFault.
inline constexpr int kOutOfPaper = 159;
inline constexpr int kWriteFault = 160;
int printer_send(int printer, std::span<const std::uint8_t> bytes);
int printer_send(int printer, std::string_view text);

// --- the black test ----------------------------------------------------------------
// Monochrome: any set pixel is black. Colour: slots 3, 4, 5, 6, 8, 10, 12, 14
// and 15 are black, the light ones (0, 1, 2, 7, 9, 11, 13) white.
bool prints_black(int slot);
// The current viewport's slots, copied once for a whole print.
struct PageCopy {
  int width = 0, height = 0;
  std::vector<std::uint8_t> slots;  // row by row
  int slot(int x, int y) const {
    return slots[std::size_t(y) * std::size_t(width) + std::size_t(x)];
  }
};
PageCopy copy_page();
// The pixel at (x, y) of the copied viewport passes the black test; pixels
// outside it never do.
bool black_dot(const PageCopy& page, int x, int y);

// --- printer dumps -------------------------------------------------------------------
// The Epson/IBM graphics command of a print mode (ESC "*" m, ESC "K", ...);
// empty for a mode outside 0..12, which prints nothing.
std::vector<std::uint8_t> epson_command(int mode);
// Bands of 8 dot rows, 640 columns each, then a form feed.
void epson_dump(int printer, std::span<const std::uint8_t> command);
// PCL raster rows at print_settings' resolution (sideways at resolution 0).
void hp_dump(int printer);

// --- BMP pictures ----------------------------------------------------------------------
// The whole file of the 640 by 348 screen: 16 colours with the palette as it
// shows, or black and white by the black test.
inline constexpr std::size_t kColourBmpBytes = 111478;
inline constexpr std::size_t kBwBmpBytes = 27902;
std::vector<std::uint8_t> bmp_image(bool colour);
// The BMP palette entry (blue, green, red, 0) of an EGA colour value rgbRGB.
std::uint32_t bmp_palette_entry(int ega_colour);

// --- Display, Printplot --------------------------------------------------------------
// "(printplot) Configure Go": the configuration submenus, Go to the printer or
// the BMP export, and F, which stamps the data as printed now.
void print_menu();

// --- the help viewer's printer -----------------------------------------------------------
// Start-up: LPT1 as a raw device for the help text (bytes pass untranslated).
void open_help_printer();
// Sends text on it; nothing when it was not opened. Errors are not reported.
void help_printer_send(std::string_view text);

}  // namespace hardcopy
