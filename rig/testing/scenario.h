// The fixture of a test that boots an image. The program's options choose its core and its seed:
//
//   --arm64    run on the emulated core        --log    print the log as it comes
//   --seed=N   also from RIG_SEED              --gdb    with --arm64, wait for a debugger
//
// With RIG_LOG_FOLDER set, each test's boards leave their logs there, one file a test, so that two
// runs of one seed can be compared byte for byte.
//
// Each test records how long it ran: "virtual_us", the board's time at its end, and "wall_us", the
// machine's time from the fixture's making to its end, the board's teardown included. Nothing in
// the run reads the latter; the bench divides the two.
#pragma once

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rig/board/board.h"
#include "rig/cores/core.h"

namespace rig {

/// The board options that the command line asks for.
const Options& ScenarioOptions();

/// Runs `action`, which must fail the run, and answers the report; "" if it does not fail.
std::string FailureOf(base::FunctionRef<void()> action);

class Scenario : public testing::Test {
 protected:
  Scenario() = default;
  /// For a board that differs from the command line's in what `options` set, such as the
  /// counter's start.
  explicit Scenario(const Options& options) : board(options) {}

  bool emulated() const { return board.options().core_kind == CoreKind::kEmulated; }
  void TearDown() override {
    const auto virtual_time = std::chrono::duration_cast<std::chrono::microseconds>(board.now());
    RecordProperty("virtual_us", std::to_string(virtual_time.count()));
    if (!HasFailure()) board.RunEndChecks();
  }

  Board board{ScenarioOptions()};
};

}  // namespace rig
