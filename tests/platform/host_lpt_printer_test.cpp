#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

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

// The command is not waited for at exit: the file it makes is looked for.
bool appears(const std::string& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(path);
}

TEST_F(HostPrinter, CommandAndFailures) {
  printer_configure("|cat > piped.tmp && mv piped.tmp piped.out");
  EXPECT_EQ(printer_write(0, 'x'), 0x90);
  EXPECT_EQ(printer_write(0, 'y'), 0x90);
  printer_close_all();
  ASSERT_TRUE(appears("piped.out"));
  EXPECT_EQ(slurp("piped.out"), "xy");

  printer_configure("/no/such/dir/printer");
  EXPECT_EQ(printer_write(0, 'x') & 0x10, 0);  // not selected: the caller reports an error
  EXPECT_EQ(printer_status(0), 0x09);

  printer_configure("|true");  // a command that does not read: a broken pipe, not a crash
  std::uint8_t status = 0x90;
  for (int i = 0; i < 200000 && status == 0x90; ++i) status = printer_write(0, 'z');
  EXPECT_EQ(status, 0x09);
}

constexpr std::chrono::milliseconds kPatience{50};

// Writes until the printer stops taking bytes; returns how many it took.
int fill(int port) {
  int taken = 0;
  while (taken < (1 << 22) && printer_write(port, 'z') == 0x90) ++taken;
  return taken;
}

TEST_F(HostPrinter, ACommandThatNeverReadsDoesNotAnswer) {
  printer_configure("|echo $$ > reader.pid; exec sleep 600 >/dev/null 2>&1", kPatience);
  const int taken = fill(0);
  EXPECT_GE(taken, 4096) << "the pipe's buffer takes bytes";
  EXPECT_LT(taken, 1 << 22);
  EXPECT_EQ(printer_status(0), 0x09);
  // Once it has not answered, its bytes are refused without another wait.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(printer_write(0, 'z'), 0x09);
  printer_close_all();  // the command is not waited for
  ASSERT_TRUE(appears("reader.pid"));
  ::kill(std::stoi(slurp("reader.pid")), SIGTERM);
}

TEST_F(HostPrinter, ADeviceThatStallsAnswersAgainWhenItTakesBytes) {
  ASSERT_EQ(::mkfifo("device", 0600), 0);
  printer_configure("device");
  EXPECT_EQ(printer_write(0, 'x'), 0x09)
      << "a named pipe nobody reads is refused, never waited for";
  printer_configure("device", kPatience);
  const int reader = ::open("device", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_GE(fill(0), 4096);
  EXPECT_EQ(printer_write(0, 'z'), 0x09);
  char drained[8192];
  EXPECT_GT(::read(reader, drained, sizeof drained), 0);
  EXPECT_EQ(printer_write(0, 'z'), 0x90) << "it takes bytes again";
  EXPECT_EQ(printer_status(0), 0x90);
  ::close(reader);  // the reader goes: a printer error, not the end of the program
  EXPECT_EQ(printer_write(0, 'z'), 0x09);
  EXPECT_EQ(printer_status(0), 0x09);
  printer_close_all();
}

// A print is never capped as a whole: a printer that keeps taking bytes,
// however slowly, takes all of a run many times longer than the patience;
// one that stops takes part of it and says how much.
TEST_F(HostPrinter, ARunEndsOnlyAfterThePatienceWithoutAByte) {
  ASSERT_EQ(::mkfifo("device", 0600), 0);
  const int reader = ::open("device", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  printer_configure("device", kPatience);
  std::atomic<bool> reading = true;
  std::thread slow([&] {
    std::vector<char> buffer(8192);
    while (reading) {
      [[maybe_unused]] const ssize_t n = ::read(reader, buffer.data(), buffer.size());
      std::this_thread::sleep_for(kPatience / 2);
    }
  });
  const std::vector<std::uint8_t> run(1 << 18, 'z');
  const auto start = std::chrono::steady_clock::now();
  const PrinterWritten all = printer_write_span(0, run);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(all.status, 0x90);
  EXPECT_EQ(all.taken, run.size());
  EXPECT_GT(took, 4 * kPatience) << "the reader is slower than one patience";

  reading = false;
  slow.join();
  char rest[8192];
  while (::read(reader, rest, sizeof rest) > 0) {
  }
  const PrinterWritten part = printer_write_span(0, run);
  EXPECT_EQ(part.status, 0x09) << "nobody reads: no answer";
  EXPECT_GT(part.taken, 0u) << "what the pipe holds was taken";
  EXPECT_LT(part.taken, run.size());
  EXPECT_EQ(printer_write_span(3, run).taken, 0u) << "no fourth port";
  ::close(reader);
  printer_close_all();
}

// The free heap grows by what the program gives back to it.
TEST(HostMemory, FreeMemoryFollowsTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks aside and reports no free heap";
#endif
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 256; ++i) blocks.push_back(std::make_unique<char[]>(1024));
  // A block above them keeps the freed ones in the heap rather than handed back.
  const auto fence = std::make_unique<char[]>(1024);
  const long in_use = free_memory_bytes();
  blocks.clear();
  EXPECT_GE(free_memory_bytes() - in_use, 200L * 1024);
  EXPECT_GT(in_use, 0);
}

}  // namespace
}  // namespace platform
