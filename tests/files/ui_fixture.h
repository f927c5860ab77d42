// The file dialogs and commands driven by typed keys in a fresh scratch
// folder, with the event log read back for the notices, questions and files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "display/display.h"
#include "driver/driver.h"
#include "dsp/dsp.h"
#include "files/files.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "support/keyboard.h"
#include "support/temp_path.h"
#include "support/virtual_clock.h"

namespace files_test {

// A test types its keys first and then calls the dialog, which reads them as it runs. Both too few
// and too many keys fail the test: the first through the exception in the hook, the second through
// the check in TearDown.
class FileUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    screen::graphics_start();
    display::start_display();
  }

  void SetUp() override {
    platform::InputHooks hooks;
    // A dialog waiting for a key the test never typed would hang: fail instead.
    hooks.script_used_up = [] {
      throw std::runtime_error("the dialog waited for a key nobody typed");
    };
    platform::input_configure({}, true, false, hooks);
    // Taken before the change of folder, so that TearDown can go back.
    saved_dir_ = std::filesystem::current_path();
    dir_ = test_support::process_temp_path(
        std::string("files_ui_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    std::string error;
    // A fatal failure here skips the rest of SetUp and the test body.
    ASSERT_TRUE(platform::log_open((dir_ / "events.log").string(), error)) << error;

    // The program keeps its state in globals, so all that a dialog may read is put back to a known
    // start; otherwise the result would depend on the tests run before.
    settings = MeasurementSettings{};
    allocate_blocks();
    display::view.data_name = "noname";
    display::view.title.clear();
    display::view.db_per_division = 5;
    display::view.ohms_per_division = 10;
    display::set_frequency_edges(20, 20000);
    display::display_kind = display::DisplayKind::impulse;
    driver::driver_settings = driver::DriverSettings{};
    files::names = files::FileNames{};
    shell::waterfall = shell::WaterfallSetup{};
    files::data_stamp = {"  acquired: 12:00:00", false};
    shell::install_hooks();
    screen::mouse = screen::MouseFlags{};
    console::reset_path();
    console::playback_buffer.clear();
    console::auto_measure = console::AutoMeasure{};
    console::user_macros = console::UserMacros{};
    console::recording_slot = 0;
  }

  void TearDown() override {
    platform::log_close();
    // Must be asked before the input is configured anew below.
    EXPECT_FALSE(platform::key_waiting()) << "keys left over: a dialog ended early";
    platform::input_configure({}, true, false, {});
    // The scratch folder is left before it is removed, since some systems refuse to delete the
    // current folder.
    std::filesystem::current_path(saved_dir_);
    std::filesystem::remove_all(dir_);
  }

  static void type(const std::string& keys) { test_support::type_on_keyboard(keys); }

  // Returns what follows the kind on each matching line, or an empty string for a bare kind. The
  // log is closed so that its text is complete on disk, and later events go to events.log.more. As
  // each call reads events.log, drive the dialogs before the first call.
  std::vector<std::string> logged(const std::string& kind) const {
    platform::log_close();
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "events.log");
    for (std::string line; std::getline(in, line);)
      if (line == kind)
        lines.emplace_back();
      else if (line.rfind(kind + " ", 0) == 0)
        lines.push_back(line.substr(kind.size() + 1));
    std::string error;
    platform::log_open((dir_ / "events.log.more").string(), error);
    return lines;
  }

  // Binary mode keeps CR LF as two bytes; a file that cannot be opened gives an empty vector.
  static std::vector<std::uint8_t> bytes_of(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write_bytes(const std::string& name, const std::vector<std::uint8_t>& b) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  std::filesystem::path dir_;
  std::filesystem::path saved_dir_;

 private:
  // As a member it exists before SetUp and until after TearDown.
  test_support::VirtualClock clock_;
};

}  // namespace files_test
