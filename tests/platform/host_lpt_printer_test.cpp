#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host.h"
#include "platform/host_setup.h"

namespace platform {
namespace {

struct FakeDevice : PortDevice {
  std::vector<int> written;
  std::uint8_t status = 0x78;
  int reads = 0;
  void write_data(std::uint8_t value) override { written.push_back(value); }
  std::uint8_t read_status() override {
    ++reads;
    return status;
  }
};

TEST(HostLpt, SimulatedModuleAnswersOnLpt2) {
  auto device = std::make_unique<FakeDevice>();
  FakeDevice* fake = device.get();
  lpt_configure(ModuleKind::simulated, std::move(device));
  EXPECT_EQ(bios_lpt_address(1), 0x378);
  EXPECT_EQ(bios_lpt_address(2), 0x278);
  EXPECT_EQ(bios_lpt_address(3), 0);
  EXPECT_EQ(bios_lpt_address(0), 0);
  EXPECT_EQ(bios_lpt_address(4), 0);
  port_write(0x278, 0x83);
  port_write(0x378, 0x11);  // nothing there
  port_write(0x279, 0x22);  // status register: not written
  EXPECT_EQ(fake->written, std::vector<int>{0x83});
  EXPECT_EQ(port_read(0x279), 0x78);
  EXPECT_EQ(port_read(0x379), 0xFF);
  EXPECT_EQ(port_read(0x278), 0xFF);
  EXPECT_EQ(fake->reads, 1);
  EXPECT_EQ(module_device(), fake);
}

TEST(HostLpt, NothingConnectedReadsAllOnes) {
  lpt_configure(ModuleKind::none, std::make_unique<FakeDevice>());
  EXPECT_EQ(bios_lpt_address(2), 0x278);
  port_write(0x278, 0x83);
  EXPECT_EQ(port_read(0x279), 0xFF);
  EXPECT_EQ(module_device(), nullptr);
}

TEST(HostLpt, RealPortIsLpt1Only) {
  auto device = std::make_unique<FakeDevice>();
  FakeDevice* fake = device.get();
  lpt_configure(ModuleKind::parport, std::move(device));
  EXPECT_EQ(bios_lpt_address(1), 0x378);
  EXPECT_EQ(bios_lpt_address(2), 0);
  EXPECT_EQ(bios_lpt_address(3), 0);
  port_write(0x378, 0x83);
  port_write(0x278, 0x84);
  EXPECT_EQ(fake->written, std::vector<int>{0x83});
  EXPECT_EQ(port_read(0x379), 0x78);
  EXPECT_EQ(port_read(0x279), 0xFF);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class HostPrinter : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        std::filesystem::path(testing::TempDir()) / ("host_printer_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    printer_close_all();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(HostPrinter, BytesGoToTheirDestinations) {
  printer_configure("lpt1.out");
  EXPECT_EQ(printer_status(0), 0x90);
  EXPECT_FALSE(std::filesystem::exists("lpt1.out"));  // nothing opened before the first byte
  for (int b : {0x1B, 0x40, 0x00, 0x0D, 0x0A})
    EXPECT_EQ(printer_write(0, static_cast<std::uint8_t>(b)), 0x90);
  EXPECT_EQ(printer_write(1, 'B'), 0x90);
  EXPECT_EQ(printer_write(2, 'C'), 0x90);
  EXPECT_EQ(printer_write(3, 'D'), 0x09);
  EXPECT_EQ(slurp("lpt1.out"), std::string("\x1B\x40\x00\r\n", 5));  // flushed as written
  printer_close_all();
  EXPECT_EQ(slurp("LPT2.PRN"), "B");
  EXPECT_EQ(slurp("LPT3.PRN"), "C");
}

TEST_F(HostPrinter, CommandAndFailures) {
  printer_configure("|cat > piped.out");
  EXPECT_EQ(printer_write(0, 'x'), 0x90);
  EXPECT_EQ(printer_write(0, 'y'), 0x90);
  printer_close_all();  // waits for the command
  EXPECT_EQ(slurp("piped.out"), "xy");

  printer_configure("/no/such/dir/printer");
  EXPECT_EQ(printer_write(0, 'x') & 0x10, 0);  // not selected: the caller reports an error
  EXPECT_EQ(printer_status(0), 0x09);

  printer_configure("|true");  // a command that does not read: a broken pipe, not a crash
  std::uint8_t status = 0x90;
  for (int i = 0; i < 200000 && status == 0x90; ++i) status = printer_write(0, 'z');
  EXPECT_EQ(status, 0x09);
}

TEST(HostMemory, FreeMemoryIsARealFigure) {
  EXPECT_GT(free_memory_bytes(), 1L << 20);
}

}  // namespace
}  // namespace platform
