// A console with nothing typed yet: the keyboard alone (a wait for a key
// nobody typed fails the test), no mouse, no script, macro or recording, an
// empty command path; and the extended keys as the BIOS gives them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "platform/host_setup.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "support/keyboard.h"
#include "support/virtual_clock.h"

namespace test_support {

class ConsoleFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen::graphics_start(); }
  void SetUp() override {
    platform::InputHooks hooks;
    hooks.script_used_up = [] { throw std::runtime_error("waited for a key nobody typed"); };
    platform::input_configure({}, true, false, hooks);
    screen::mouse.enabled = false;
    console::recording_slot = 0;
    console::user_macros = {};
    console::auto_measure = {};
    console::playback_buffer.clear();
    console::reset_path();
    console::command_path.saved = false;
  }
  void TearDown() override {
    EXPECT_FALSE(platform::key_waiting()) << "keys left over";
    console::recording_slot = 0;
    console::playback_buffer.clear();
    console::auto_measure = {};
    platform::input_configure({}, true, false, {});
  }

 private:
  test_support::VirtualClock clock_;
};

}  // namespace test_support
