// Writes the seed corpus of the fuzz targets: good files of every reader,
// made by the program's own encoders, one folder per reader.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/files.h"
#include "fuzz/pipeline.h"
#include "fuzz/readers.h"

namespace {

namespace fs = std::filesystem;

// Makes the folder first, so callers need not prepare it, and replaces a file of the same name.
// Binary mode keeps each byte as given, which matters for the CR LF in the text seeds.
void write(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Copies the characters to bytes and hands them to the overload above, so both kinds of seed are
// written the same way.
void write(const fs::path& dir, const std::string& name, const std::string& text) {
  write(dir, name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

files::TimeFile time_file(int n) {
  files::TimeFile t;
  t.point_count = n;
  t.valid_length = n;
  t.sample_rate_hz = n > 256 ? 61440 : 1920;
  // A decaying ring within the converter's range, as a measurement has it.
  for (int i = 0; i < n; ++i) t.samples.push_back(real(std::sin(i * 0.1) * std::exp(-i * 0.01)));
  t.title = "seed";
  t.stamp = "12-24-2026 14:00";
  t.marker2_sample = n / 2;
  return t;
}

files::SpectrumFile spectrum(bool impedance, int n) {
  files::SpectrumFile s;
  s.impedance_layout = impedance;
  s.point_count = n;
  s.rate_hz = 61440;
  // Bin n/2 is included, so 512 points give 257 bins. The real part falls as 1, 1/2, 1/3 and the
  // imaginary part stays at 0.5.
  for (int i = 0; i <= n / 2; ++i) s.bins.push_back({real(1.0 / (1 + i)), real(0.5)});
  s.title = "seed";
  s.stamp = "12-24-2026 14:00";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER [HELP_FOLDER]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The largest record size too: past half of 4096 bins a cache index or a
  // gate's first bin runs off the blocks, where 512 points stay inside them.
  for (int n : {256, 1024, 4096}) {
    const std::string seed = "seed" + std::to_string(n);
    write(root / "time_compact", seed + ".ka2", files::encode_time_compact(time_file(n)).bytes);
    write(root / "time_text", seed + ".kav", files::encode_time_text(time_file(n)));
  }
  for (int n : {512, 4096})
    write(root / "spectrum", "seed" + std::to_string(n) + ".fr2",
          files::encode_spectrum(spectrum(false, n)).bytes);
  for (int n : {256, 4096})
    write(root / "spectrum", "seed" + std::to_string(n) + ".zf2",
          files::encode_spectrum(spectrum(true, n)).bytes);
  write(root / "config", "seed.kcf", files::encode_config(files::ConfigRecords{}).bytes);
  write(root / "mic_file", "seed.dat",
        std::string("\"bench microphone, Sensitivity 12.6 mV/Pa\"\r\n20 0.5 0\r\n1000 0 0\r\n20000 "
                    "-1.5 -10\r\n"));
  write(root / "curve_text", "seed.frd",
        std::string("* Freq(Hz) SPL(dB) Phase(degrees)\r\n10 70 170\r\n100 85.5 -175\r\n"
                    "1000,86,-20\r\n20000\t80\t-90\r\n"));
  write(root / "curve_text", "seed.zma",
        std::string(
            "\"Freq\" \"Ohm\" \"Phase\"\n0 6 0\n20 12 40\n45 46 0\n200 8 -30\n20000 40 80\n"));
  // The help readers start from the help files the build delivers, given
  // as the second argument (the folder that holds HELP.TXT).
  if (argc > 2) {
    const fs::path help_dir = argv[2];
    const std::pair<const char*, const char*> help_seeds[] = {
        {"HELP.TXT", "help_text"}, {"HELP.IDX", "help_table"}, {"INDEX.TXT", "help_index"}};
    for (const auto& [file, reader] : help_seeds) {
      std::ifstream in(help_dir / file, std::ios::binary);
      write(root / reader, file, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
  }
  // The whole way of a file: its kind, the waterfall's options, the file.
  auto pipeline_seed = [&](fuzz::FileKind kind, std::uint8_t options, const std::string& name,
                           const std::vector<std::uint8_t>& file) {
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(kind), options};
    b.insert(b.end(), file.begin(), file.end());
    write(root / "pipeline", name, b);
  };
  auto text_bytes = [](const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
  };
  using fuzz::FileKind;
  pipeline_seed(FileKind::time_compact, 2, "time256",
                files::encode_time_compact(time_file(256)).bytes);
  pipeline_seed(FileKind::time_compact, 0, "time4096",
                files::encode_time_compact(time_file(4096)).bytes);
  pipeline_seed(FileKind::time_text, 1, "text1024",
                text_bytes(files::encode_time_text(time_file(1024))));
  pipeline_seed(FileKind::frequency, 0, "freq512",
                files::encode_spectrum(spectrum(false, 512)).bytes);
  pipeline_seed(FileKind::impedance, 0, "z256", files::encode_spectrum(spectrum(true, 256)).bytes);
  pipeline_seed(FileKind::calibration, 16, "cal512",
                files::encode_spectrum(spectrum(false, 512)).bytes);
  pipeline_seed(FileKind::configuration, 0, "config",
                files::encode_config(files::ConfigRecords{}).bytes);
  // At 4096 points: every kind, and the shortest valid length and gate.
  pipeline_seed(FileKind::time_text, 32, "text4096",
                text_bytes(files::encode_time_text(time_file(4096))));
  files::TimeFile one_sample = time_file(4096);
  one_sample.valid_length = 1;
  pipeline_seed(FileKind::time_compact, 32, "time4096-valid1",
                files::encode_time_compact(one_sample).bytes);
  pipeline_seed(FileKind::frequency, 32, "freq4096",
                files::encode_spectrum(spectrum(false, 4096)).bytes);
  files::SpectrumFile short_gate = spectrum(false, 4096);
  short_gate.frequency.gate_length_samples = 2;
  pipeline_seed(FileKind::frequency, 0, "freq4096-gate2", files::encode_spectrum(short_gate).bytes);
  pipeline_seed(FileKind::impedance, 0, "z4096",
                files::encode_spectrum(spectrum(true, 4096)).bytes);
  pipeline_seed(FileKind::calibration, 16, "cal4096",
                files::encode_spectrum(spectrum(false, 4096)).bytes);
  pipeline_seed(FileKind::microphone, 0, "mic",
                text_bytes("20 0.5 0\r\n1000 0 0\r\n20000 -1.5 -10\r\n"));

  // The longest input each target tries.
  std::ofstream limits(root / "limits");
  for (const fuzz::Reader& r : fuzz::readers()) {
    fs::create_directories(root / std::string(r.name));
    limits << r.name << ' ' << r.longest << '\n';
  }
  return 0;
}
