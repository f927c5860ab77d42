// Build-time font generator: turns PSF console fonts into C++ tables of the
// 256 PC characters (code page 437) in 8x8 and 8x16, looked up through the
// fonts' Unicode tables, so the programs carry their fonts and read no font
// file at run time.
//
// Each size has a main font and an extra font of the same family: the main
// Uni2 fonts draw the double-line box characters with their single-line
// glyphs (and lack some symbols), so a character the main font does not have
// as itself comes from the extra font when that one has it.
//
// usage: fontgen MAIN8 EXTRA8 MAIN16 EXTRA16 OUT.cpp   (fonts: .psf.gz)
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Unicode code points of the code page 437 characters outside ASCII: the
// control range 0..31 (0 is the NUL cell, which shows blank on a PC), and
// 128..255. 32..126 are ASCII and 127 is the house.
constexpr std::array<char32_t, 32> cp437_low = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::array<char32_t, 128> cp437_high = {
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588,
    0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

// Look-alikes tried when a font lacks a character's own code point.
const std::map<char32_t, std::vector<char32_t>> alternates = {
    {0x0000, {0x0020}},         {0x00A0, {0x0020}},         {0x00DF, {0x03B2}},
    {0x00B5, {0x03BC}},         {0x03A9, {0x2126}},         {0x2219, {0x00B7, 0x2022}},
    {0x2022, {0x2219, 0x00B7}}, {0x03B5, {0x2208}},         {0x03C6, {0x00F8, 0x2205}},
    {0x2302, {0x25B3}},         {0x20A7, {0x0050}},         {0x2261, {0x003D}},
    {0x2229, {0x006E}},         {0x25AC, {0x2582, 0x2584}}, {0x21A8, {0x2195}},
    {0x221F, {0x2514}},         {0x25D8, {0x2588}},         {0x25D9, {0x25CB}},
    {0x25BA, {0x25B6}},         {0x25C4, {0x25C0}},         {0x263C, {0x2600}},
    {0x207F, {0x006E}},
};

// Characters drawn as the mirror image of another (the reversed not sign).
const std::map<char32_t, char32_t> mirrored = {{0x2310, 0x00AC}};

struct Font {
  int height = 0;
  std::vector<std::uint8_t> glyphs;            // height bytes per glyph
  std::map<char32_t, std::size_t> by_code;     // code point -> glyph index
  std::map<std::size_t, char32_t> first_code;  // glyph -> the character it is drawn for
};

bool read_gzip(const char* path, std::vector<std::uint8_t>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (!file) return false;
  std::uint8_t chunk[16384];
  int n = 0;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  bool ok = n == 0;
  gzclose(file);
  return ok;
}

std::uint32_t le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Decodes one UTF-8 sequence at bytes[i], advancing i; 0xFFFFFFFF when malformed.
char32_t utf8_next(const std::vector<std::uint8_t>& bytes, std::size_t& i, std::size_t end) {
  std::uint8_t b = bytes[i++];
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  if (extra < 0) return 0xFFFFFFFF;
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= end || (bytes[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (bytes[i++] & 0x3F);
  }
  return c;
}

// Reads a PSF1 or PSF2 font 8 pixels wide with a Unicode table.
bool parse_psf(const std::vector<std::uint8_t>& b, Font& font, std::string& error) {
  std::size_t count = 0, table = 0;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    count = (b[2] & 1) ? 512 : 256;
    if (!(b[2] & 2)) return error = "PSF1 font without a Unicode table", false;
    font.height = b[3];
    table = 4 + count * font.height;
  } else if (b.size() >= 32 && le32(&b[0]) == 0x864AB572) {
    psf2 = true;
    std::uint32_t header = le32(&b[8]), flags = le32(&b[12]);
    count = le32(&b[16]);
    std::uint32_t charsize = le32(&b[20]), height = le32(&b[24]), width = le32(&b[28]);
    if (!(flags & 1)) return error = "PSF2 font without a Unicode table", false;
    if (width != 8 || charsize != height) return error = "font is not 8 pixels wide", false;
    font.height = int(height);
    font.glyphs.assign(b.begin() + header, b.begin() + header + count * charsize);
    table = header + count * charsize;
  } else {
    return error = "not a PSF font", false;
  }
  if (table > b.size()) return error = "font file is truncated", false;
  if (!psf2) font.glyphs.assign(b.begin() + 4, b.begin() + table);

  std::size_t i = table;
  for (std::size_t glyph = 0; glyph < count && i < b.size(); ++glyph) {
    bool in_sequence = false;
    if (psf2) {
      while (i < b.size() && b[i] != 0xFF) {
        if (b[i] == 0xFE) {
          in_sequence = true;
          ++i;
          continue;
        }
        char32_t c = utf8_next(b, i, b.size());
        if (!in_sequence && c != 0xFFFFFFFF) {
          font.by_code.emplace(c, glyph);
          font.first_code.emplace(glyph, c);
        }
      }
      ++i;
    } else {
      while (i + 1 < b.size()) {
        char32_t c = b[i] | (b[i + 1] << 8);
        i += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE)
          in_sequence = true;
        else if (!in_sequence) {
          font.by_code.emplace(c, glyph);
          font.first_code.emplace(glyph, c);
        }
      }
    }
  }
  return true;
}

char32_t code_point(int code) {
  if (code < 0x20) return cp437_low[code];
  if (code < 0x7F) return char32_t(code);
  if (code == 0x7F) return 0x2302;
  return cp437_high[code - 0x80];
}

// A font's glyph for c: `exact` only when the glyph is drawn for c itself
// (listed first), not borrowed for it as a look-alike.
const std::uint8_t* glyph(const Font& font, char32_t c, bool exact) {
  auto hit = font.by_code.find(c);
  if (hit == font.by_code.end()) return nullptr;
  if (exact && font.first_code.at(hit->second) != c) return nullptr;
  return &font.glyphs[hit->second * font.height];
}

std::string hex_code(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(c));
  return text;
}

// The rows of one character, and a note when it is not the main font's own glyph.
std::vector<std::uint8_t> character_rows(const Font& main, const Font& extra, int code,
                                         std::string& note) {
  char32_t want = code_point(code);
  int height = main.height;
  auto rows_of = [&](const std::uint8_t* p) { return std::vector<std::uint8_t>(p, p + height); };
  if (auto p = glyph(main, want, true)) return rows_of(p);
  if (auto p = glyph(extra, want, true)) return note = "from the extra font", rows_of(p);
  if (auto alt = alternates.find(want); alt != alternates.end()) {
    for (char32_t c : alt->second) {
      const std::uint8_t* p = glyph(main, c, true);
      if (!p) p = glyph(extra, c, true);
      if (p) return note = want ? "drawn as " + hex_code(c) : "", rows_of(p);
    }
  }
  if (auto mirror = mirrored.find(want); mirror != mirrored.end()) {
    if (auto p = glyph(main, mirror->second, true)) {
      std::vector<std::uint8_t> rows = rows_of(p);
      for (auto& r : rows) {
        std::uint8_t m = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (r & (1 << bit)) m |= std::uint8_t(0x80 >> bit);
        r = m;
      }
      return note = "mirror image of " + hex_code(mirror->second), rows;
    }
  }
  const std::uint8_t* p = glyph(main, want, false);
  if (!p) p = glyph(extra, want, false);
  if (p) return note = "look-alike glyph of the font", rows_of(p);
  note = "not in the fonts, blank";
  return std::vector<std::uint8_t>(height, 0);
}

using Table = std::vector<std::vector<std::uint8_t>>;  // 256 characters of rows

// One size from its two fonts, with a note for each character that did not
// come from the main font as itself.
Table build_table(const Font& main, const Font& extra, std::vector<std::string>& notes) {
  Table table;
  notes.assign(256, "");
  for (int code = 0; code < 256; ++code)
    table.push_back(character_rows(main, extra, code, notes[code]));
  return table;
}

std::string list_notes(const char* name, const std::vector<std::string>& notes) {
  std::string list;
  for (int code = 0; code < 256; ++code)
    if (!notes[code].empty())
      list += std::string(name) + ": code " + std::to_string(code) + " (" +
              hex_code(code_point(code)) + ") " + notes[code] + "\n";
  return list;
}

// The 8-row console fonts carry wrong bitmaps for these characters (the
// Greek letters show box pieces and other symbols: the ohm sign is drawn as
// a corner), and lack the last three; they are made from the 16-row glyphs.
constexpr int reduced_codes[] = {224, 226, 227, 228, 229, 231, 232, 233,
                                 234, 235, 236, 237, 238, 239, 240};

// 16 rows to 8: the capital height (rows 2..11) becomes rows 0..6, sampled at
// the nearest row; the descender rows 12..14 make row 7.
std::vector<std::uint8_t> reduce_rows(const std::vector<std::uint8_t>& tall) {
  std::vector<std::uint8_t> rows(8, 0);
  for (int r = 0; r < 7; ++r) rows[r] = tall[2 + (3 * r + 1) / 2];
  rows[7] = tall[12] | tall[13] | tall[14];
  return rows;
}

void write_table(std::ofstream& out, const Table& table, const char* name) {
  out << "const std::uint8_t " << name << "[256][" << table[0].size() << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (std::size_t r = 0; r < table[code].size(); ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", table[code][r]);
      out << (r ? ", " : "") << hex;
    }
    out << "},  // " << code << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: fontgen MAIN8 EXTRA8 MAIN16 EXTRA16 OUT.cpp\n");
    return 2;
  }
  Font fonts[4];
  const int heights[4] = {8, 8, 16, 16};
  for (int f = 0; f < 4; ++f) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!read_gzip(argv[1 + f], bytes))
      error = "cannot read the file";
    else if (parse_psf(bytes, fonts[f], error) && fonts[f].height != heights[f])
      error = "glyphs are " + std::to_string(fonts[f].height) + " rows, not " +
              std::to_string(heights[f]);
    if (!error.empty()) {
      std::fprintf(stderr, "fontgen: %s: %s\n", argv[1 + f], error.c_str());
      return 1;
    }
  }
  std::string tmp = std::string(argv[5]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  out << "// Generated by tools/fontgen. Do not edit.\n"
      << "#include \"platform/private/gfx_font.h\"\n\nnamespace platform::gfx {\n\n";
  std::vector<std::string> small_notes, tall_notes;
  Table small = build_table(fonts[0], fonts[1], small_notes);
  Table tall = build_table(fonts[2], fonts[3], tall_notes);
  for (int code : reduced_codes) {
    small[code] = reduce_rows(tall[code]);
    small_notes[code] = "made from its 8x16 glyph";
  }
  std::string notes = list_notes("font_8x8", small_notes) + list_notes("font_8x16", tall_notes);
  write_table(out, small, "font_8x8");
  write_table(out, tall, "font_8x16");
  out << "const char32_t pc_code_points[256] = {";
  for (int code = 0; code < 256; ++code)
    out << (code % 12 ? " " : "\n    ") << "0x" << std::hex << unsigned(code_point(code))
        << std::dec << ",";
  out << "\n};\n\n";
  out << "}  // namespace platform::gfx\n";
  if (!notes.empty())
    out << "\n/* Characters not taken from the main fonts as themselves:\n" << notes << "*/\n";
  out.close();
  if (!out || std::rename(tmp.c_str(), argv[5]) != 0) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
