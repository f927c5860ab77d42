// A record through the sound-card module keeps its large buffers from
// record to record: after the first record of a kind, the next ones take no
// new room of 64 KiB or more, at both rates, for impulse, MLS and the sweep
// (through the bench as a card, in the test's own thread). The global
// allocation functions are replaced here to count them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "soundcard/private/audio_module.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> large_allocations{0};
constexpr std::size_t kLarge = 64 * 1024;

void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed) && size >= kLarge) ++large_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

void take_record(platform::PortDevice& module, bool low_rate, bool mls) {
  acquire::build_mls_tables();
  acquire_test::PortSeam seam(module);
  settings.rate_selection = low_rate ? 1 : 0;
  int counter = 1;
  if (mls) {
    acquire::acquire_mls_record(time_block, counter);
  } else {
    acquire::acquire_impulse_record(time_block, counter);
  }
  settings = MeasurementSettings{};
}

TEST(SoundCardRecords, KeepTheirLargeBuffersFromRecordToRecord) {
  const struct {
    bool low_rate, mls, sweep;
  } kinds[] = {{false, false, false}, {true, false, false}, {false, true, false},
               {true, true, false},   {false, false, true}, {true, false, true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(std::string(k.low_rate ? "low" : "high") + (k.mls ? " MLS" : " impulse") +
                 (k.sweep ? " swept" : ""));
    platform::AudioModuleOptions options;
    options.device = "bench";
    options.mic = 3;
    options.loop = 2;
    if (k.sweep) options.excitation = platform::AudioModuleOptions::Excitation::sweep;
    auto module = simulator::make_module_engine(
        soundcard::make_sound_card_source(options, simulator::make_bench_card()));
    take_record(*module, k.low_rate, k.mls);
    ASSERT_FALSE(acquire::acquisition.no_response);
    large_allocations = 0;
    counting = true;
    take_record(*module, k.low_rate, k.mls);
    take_record(*module, k.low_rate, k.mls);
    counting = false;
    EXPECT_FALSE(acquire::acquisition.no_response);
    EXPECT_EQ(large_allocations.load(), 0);
  }
}

}  // namespace
