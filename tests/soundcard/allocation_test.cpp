// A record through the sound-card module keeps its large buffers from
// record to record: after the first record of a kind, the next ones take no
// new room of 64 KiB or more, at both rates, for impulse, MLS and the sweep
// (through the bench as a card, in the test's own thread), but for one
// buffer libsoxr makes for each conversion at the low rate: a filter stage
// of its own that needs 64 KiB, built anew with every resampler, and also
// by soxr_clear, which frees and remakes all that a resampler holds. Every
// allocation is seen, libsoxr's and the C library's too: the C allocator is
// wrapped here (operator new ends in it), or, under AddressSanitizer, whose
// allocator stands in for it, watched through the sanitizer's own hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "acquire/acquire.h"
#include "acquire/fake_port.h"
#include "soundcard/fake_audio.h"
#include "soundcard/private/audio_module.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANALYZER_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ANALYZER_TEST_ASAN 1
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<int> large_allocations{0};
std::atomic<std::size_t> large_bytes{0};
constexpr std::size_t kLarge = 64 * 1024;

void seen(std::size_t size) {
  if (size >= kLarge && counting.load(std::memory_order_relaxed)) {
    large_allocations.fetch_add(1, std::memory_order_relaxed);
    large_bytes.fetch_add(size, std::memory_order_relaxed);
  }
}

}  // namespace

#ifdef ANALYZER_TEST_ASAN
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
// The sanitizer takes the pair, or neither.
const bool hooked = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, std::size_t size) { seen(size); }, [](const volatile void*) {});
}  // namespace
#else
// glibc's own entry points, which a program that replaces malloc may call.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  seen(size);
  return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  seen(n * size);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  seen(size);
  return __libc_realloc(p, size);
}
void free(void* p) noexcept {
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  seen(size);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  seen(size);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, std::size_t alignment, std::size_t size) noexcept {
  seen(size);
  *p = __libc_memalign(alignment, size);
  return *p != nullptr || size == 0 ? 0 : ENOMEM;
}
}
namespace {
const bool hooked = true;
}  // namespace
#endif

namespace {

using audio_test::take_record;

TEST(SoundCardRecords, KeepTheirLargeBuffersFromRecordToRecord) {
  ASSERT_TRUE(hooked);
  // Two conversions a record: the loop's and the input's.
  constexpr std::size_t kLibraryKibPerRecord = 2 * 64;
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
    large_bytes = 0;
    counting = true;
    take_record(*module, k.low_rate, k.mls);
    take_record(*module, k.low_rate, k.mls);
    counting = false;
    EXPECT_FALSE(acquire::acquisition.no_response);
    if (k.low_rate) {
      EXPECT_LE(large_bytes.load(), 2 * kLibraryKibPerRecord * 1024)
          << "in two records, " << large_allocations.load() << " allocations";
    } else {
      EXPECT_EQ(large_allocations.load(), 0)
          << "in two records, " << large_bytes.load() / 1024 << " KiB in all";
    }
  }
}

}  // namespace
