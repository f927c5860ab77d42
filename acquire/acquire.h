// The measurement module and acquisition: the port protocol, impulse and MLS
// records, the Hadamard deconvolution, and the Collect and Repeat loops.
//
// The module is driven only through the data register of its LPT port and read
// only through the upper nibble and the busy bit of the status register. Every
// record is one module_exchange; impulse and MLS records differ in the control
// byte, the step waits and the time-out.
#pragma once

#include <cstdint>

#include "dsp/blocks.h"
#include "dsp/real.h"

namespace acquire {

inline constexpr int kSamplesPerRecord = 4095;
inline constexpr int kImpulseTimeoutS = 8;
inline constexpr int kMlsTimeoutS = 10;
inline constexpr int kOverloadCounts = 2020;  // |v| above this is an overload
inline constexpr std::uint8_t kIdleByte = 0x83;
inline constexpr std::uint16_t kLowestPresentLpt = 632;  // 278h: an LPT entry below is absent

// --- the port and the clock ----------------------------------------------------------
// The exchange talks to the module through the host's LPT registers
// (platform::port_write, port_read: whatever PortDevice the host plugged in)
// and times out on the host's time of day. Seconds of the day, in unsigned
// 16-bit arithmetic (wraps at 65536) as the DOS clock gives them:
std::uint16_t dos_seconds_of_day();  // hours * 3600 + minutes * 60 + seconds

// --- port choice ---------------------------------------------------------------------
// The module port lives in settings.module_port (data register); these are the
// LPT number it came from and its status register.
struct ModulePort {
  int lpt_number = 1;
  std::uint16_t status_port = 0x379;
};
extern ModulePort module;
// The configuration's LPT number of the module, its status register after the
// module port the configuration set.
void restore_module_lpt(int n);

// n = 1..3; false when n is out of range or that LPT is absent: LPT1 is then
// selected and the menu shows "INVALID LPT PORT ".
bool select_module_port(int n);
// Start-up: LPT1, then LPT2 and LPT3 when present (the last present one wins),
// then the idle byte 83h once to the module port.
void choose_start_up_port();

// --- the exchange --------------------------------------------------------------------
// Three status bytes, most significant nibble first, to a sample in -2048..2047.
int decode_sample(std::uint8_t s1, std::uint8_t s2, std::uint8_t s3);
inline bool is_overload(int counts) {
  return counts > kOverloadCounts || counts < -kOverloadCounts;
}

// rate selection * 64 + (input selection + 1) * 16 + 128, plus 4 with the MLS stimulus.
int control_base(bool mls_stimulus);

enum class ExchangeKind { impulse, impulse_repeat, mls };
// D of the step wait (D + 1 loop iterations) for this exchange in this build.
int step_wait_count(ExchangeKind kind);
// The settling wait of D + 1 iterations: real time on hardware, nothing otherwise.
void step_wait(int d);

// Polls the busy line (status bit 3) until it drops or limit_s seconds pass on
// seconds_of_day; true when it timed out.
bool wait_while_busy(int limit_s);

struct ExchangeResult {
  bool overload = false;     // some |v| > 2020
  bool no_response = false;  // the busy line stayed up past the limit
};
// Receives sample k = 1..4095 with its value in counts.
using SampleConsumer = void (*)(void* context, int k, int counts);
// The one exchange: start sequence, busy wait, read-out of 4095 samples (each
// handed to the consumer), the post-record pause of plain impulse records, and
// the closing bytes. The time-out is 10 s for MLS, 8 s otherwise.
ExchangeResult module_exchange(int base, ExchangeKind kind, SampleConsumer consumer, void* context);

// --- acquisition -----------------------------------------------------------------------
struct Acquisition {
  bool repeat_mode = false;
  bool triggered = false;  // the last impulse record saw its trigger
  int shortest_triggered_length = kSamplesPerRecord;
  bool no_response = false;  // set by the last exchange on time-out
};
extern Acquisition acquisition;

// One impulse record into the block (running mean over record_counter records);
// advances the counter unless the trigger is on and was not seen.
void acquire_impulse_record(TimeBlock& block, int& record_counter);
// One MLS period, deconvolved into the block; advances the counter.
void acquire_mls_record(TimeBlock& block, int& record_counter);

// --- MLS -------------------------------------------------------------------------------
struct MlsRegister {
  std::uint8_t cell[12] = {};
};
extern MlsRegister mls_register;
// The deconvolution's work arrays: the record's samples, the transform and the
// two permutations.
extern MlsWork mls_work;
void mls_reset();
int mls_step();
// Fills the input and output permutations of mls_work (once, at start-up).
void build_mls_tables();
// In-place integer Walsh-Hadamard transform of 4096 values.
void hadamard_transform(std::int32_t* a);
// mls_work.raw through the permutations and the transform into samples
// 1..4096 of the block (running mean over record_counter records).
void mls_deconvolve(TimeBlock& block, int record_counter);

// --- trigger and mode settings -----------------------------------------------------------
enum class TriggerChoice { off, rising, falling };
// false (nothing changed) while MLS mode is on: the menu shows
// "MLS must be off for Triggered operation".
bool set_trigger(TriggerChoice choice);
// The level as the prompt shows it: level * 50 / 2047.
wide trigger_level_percent();
// level = trunc(answer / 50 * 2047); false (no change) outside -50..50 or equal
// to the shown value.
bool set_trigger_level(wide answer);
// Switching MLS on switches the trigger off.
void toggle_mls();

// --- the Collect and Repeat commands -------------------------------------------------------
enum class CollectResult {
  done,
  aborted,      // Esc, "*" or "\": the menu goes to the top
  no_response,  // the menu shows "KAV MODULE DOESN'T RESPOND! " and goes to the top
};
CollectResult collect();
CollectResult repeat_live();

// What Collect and Repeat draw is the display's; it sets these (no-ops until then).
using ViewHook = void (*)();
// After each record that is shown, and at the end of a Collect or Repeat.
extern ViewHook redraw_time_view;
// Before a Collect: patches, marker strip, trigger band, status line.
extern ViewHook prepare_collect_screen;
extern ViewHook show_time_view;      // Repeat switches to the time view
extern ViewHook stamp_acquisition;   // "  acquired:" and the date and time
extern ViewHook status_changed;      // Repeat moved to the next input (F4)
extern ViewHook name_acquired_data;  // every record: the data in memory has the acquired name

// The time markers Acquire, Collect uses while a script measures the MIC input;
// the left one follows the left marker set in the impulse display.
struct ScriptMarkers {
  std::uint16_t left = 1;
  std::uint16_t right = 4095;
};
extern ScriptMarkers script_markers;
// The left marker the user set in the impulse display is the script's too.
void set_script_left_marker(std::uint16_t marker);

}  // namespace acquire
