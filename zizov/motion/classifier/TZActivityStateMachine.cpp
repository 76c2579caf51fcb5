/*
 * Runs a table of state, event, next state, guard and action, with the object itself as the
 * machine's owner. Guards read the stored input, the likelihood sums and two counters; actions
 * change the counters or overwrite the input's kind. The output record is built from the resulting
 * state and that same input, so setInput has to come before post, and output after it.
 */
#include "zizov/motion/classifier/TZActivityStateMachine.h"

#include <cmath>
#include <iterator>

namespace tz {
namespace {

constexpr uint64_t kSecond = 1'000'000;
constexpr uint64_t kLongDriveSpan = 235'520'000;  ///< 92 windows, µs.
constexpr uint32_t kLongDriveEpochs = 46;
constexpr uint64_t kDriveEndSpan = 120 * kSecond;

// The five vehicle states share 0x1000, so the code alone cannot tell 6 from 7; output adds a
// sub-kind for that. State 0 takes the default, 0x2.
uint32_t CodeOfState(uint8_t state) {
  switch (state) {
    case 1:
      return 0x4;
    case 2:
      return 0x10;
    case 3:
      return 0x40;
    case 4:
      return 0x80;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return 0x1000;
    default:
      return 0x2;
  }
}

}  // namespace

using S = TZActivityStateMachine;

// Rows are tried in order; the first whose guard holds is taken.
constexpr TZStateMachine::Row S::kRows[] = {
    {0, 4, 0},
    {0, 1, 1},
    {0, 7, 6, Always, Ec},
    {0, 11, 8, Always, Ec},
    {0, 12, 9, Always, Ec},
    {0, 8, 7, Always, EcO3},
    {0, 10, 1},
    {0, 2, 1},
    {0, 3, 1},
    {0, 5, 1},
    {0, 6, 1},

    {1, 4, 0},
    {1, 10, 2, Steps, Wc},
    {1, 10, 2, Always, WcO1},
    {1, 5, 5, VehicleLikely},
    {1, 2, 2, Always, Wc},
    {1, 3, 3},
    {1, 6, 4},
    {1, 7, 6, Always, Ec},
    {1, 11, 8, Always, Ec},
    {1, 12, 9, Always, Ec},
    {1, 8, 7, Always, EcO3},

    {2, 10, 2, Steps},
    {2, 10, 2, Always, O1},
    {2, 3, 3},
    {2, 4, 1, WindowsDone},
    {2, 4, 2, Always, Wi},
    {2, 1, 1, WindowsDone},
    {2, 1, 2, Always, Wi},
    {2, 6, 1},
    {2, 5, 1},
    {2, 7, 6, Always, Ec},
    {2, 11, 8, Always, Ec},
    {2, 12, 9, Always, Ec},
    {2, 8, 7, Always, EcO3},

    {3, 10, 2, Always, WcO1},
    {3, 2, 2, Always, Wc},
    {3, 4, 1},
    {3, 1, 1},
    {3, 6, 1},
    {3, 5, 1},
    {3, 7, 6, Always, Ec},
    {3, 11, 8, Always, Ec},
    {3, 12, 9, Always, Ec},
    {3, 8, 7, Always, EcO3},

    {4, 4, 1},
    {4, 1, 1},
    {4, 2, 1},
    {4, 3, 1},
    {4, 5, 1},
    {4, 7, 6, Always, Ec},
    {4, 11, 8, Always, Ec},
    {4, 12, 9, Always, Ec},
    {4, 8, 7, Always, EcO3},

    {5, 4, 1, LongDrive},
    {5, 1, 1, Steps},
    {5, 8, 7, Always, EcO3},
    {5, 2, 1},
    {5, 3, 1},
    {5, 6, 1, Steps},
    {5, 6, 5},
    {5, 7, 6, Always, Ec},
    {5, 11, 8, Always, Ec},
    {5, 12, 9, Always, Ec},
    {5, 10, 1, Steps},
    {5, 10, 5, Always, O1},
    {5, 13, 1},

    {6, 7, 6, FirstFlagClear, Ec},
    {6, 2, 5, FirstFlagClear, O1},
    {6, 3, 5, FirstFlagClear, O1},
    {6, 6, 5, Steps, O1},
    {6, 8, 7, Always, EcO3},
    {6, 4, 1, FirstClearLongDrive},
    {6, 10, 5, StepsFirstClear, O1},
    {6, 10, 5, FirstFlagClear},
    {6, 13, 5},

    {8, 11, 8, Always, Ec},
    {8, 7, 6, Always, Ec},
    {8, 2, 5, Always, O1},
    {8, 3, 5, Always, O1},
    {8, 6, 8, Always, O1},
    {8, 8, 7, Always, EcO3},
    {8, 4, 1, FirstClearLongDrive},
    {8, 10, 5, StepsFirstClear, O1},
    {8, 10, 5},
    {8, 13, 5},

    {9, 11, 8, Always, Ec},
    {9, 7, 6, Always, Ec},
    {9, 2, 5, Always, O1},
    {9, 3, 5, Always, O1},
    {9, 6, 9, Always, O1},
    {9, 8, 7, Always, EcO3},
    {9, 4, 1, FirstClearLongDrive},
    {9, 10, 5, StepsFirstClear, O1},
    {9, 10, 5},
    {9, 13, 5},

    {7, 9, 1, DriveEnded, EcO1},
    {7, 9, 5, Always, O1},
    {7, 8, 7, Always, O3},
};

TZActivityStateMachine::TZActivityStateMachine() : machine_(kRows, 0, kId, this) {}

// The limits are stored before event 4 is posted because the guards on that event in state 2 and
// in the vehicle states compare against them. Neither counter is cleared here.
void TZActivityStateMachine::start(uint32_t windows, uint32_t epochs) {
  window_limit_ = windows;
  epoch_limit_ = epochs;
  post(4);
}

void TZActivityStateMachine::accumulate(const float (&added)[3], const float* leaving) {
  for (int i = 0; i < 3; ++i) {
    float sum = sums_[i] + added[i];
    if (leaving != nullptr) sum -= leaving[i];
    // Rounding in the add and subtract can leave a sum just below zero, and a NaN or infinity
    // would stay in it for good; either case restarts the sum at 0.
    sums_[i] = (std::isfinite(sum) && sum >= 0) ? sum : 0;
  }
}

TZMachineOutput TZActivityStateMachine::output() const {
  TZMachineOutput out;
  out.code = CodeOfState(state());
  // O1 and O3 write 1 or 3 into the stored input during post, and that value stays until the next
  // setInput.
  out.kind = input_.kind;
  out.vehicle = vehicle();
  out.moving = out.code != 0 && (out.code & class_code::kStatic) == 0;
  out.timestamp = input_.step_time;
  out.sums[0] = sums_[1];
  out.sums[1] = sums_[2];
  // Gives 4 in state 7, 2 in state 6, 1 in states 5, 8 and 9, and 0 outside a vehicle.
  out.vehicle_sub_kind = state() == 7 ? 4 : state() == 6 ? 2 : out.vehicle;
  out.window_count = windows_;
  return out;
}

// Guards.

bool S::VehicleLikely(M& m, const void*) {
  // The sums must differ by more than 0.0288 (24 * 0.0012) for the driving-arm likelihood, or
  // 0.0192 for the stowed one. The divisor stays 24 even while fewer windows are held.
  const S& s = Of(m);
  return (s.sums_[1] - s.sums_[0]) / kSumWindows > 0.0012f ||
         (s.sums_[2] - s.sums_[0]) / kSumWindows > 0.0008f;
}

// With a limit of 20, counts 0 to 19 keep state 2 and Wi advances them; at 20 the next event 1 or
// 4 moves to state 1. Only entering from state 1 or 3 clears the count.
bool S::WindowsDone(M& m, const void*) { return Of(m).windows_ + 1 > Of(m).window_limit_; }

bool S::LongDrive(M& m, const void*) {
  const S& s = Of(m);
  // The first test keeps the unsigned subtraction from wrapping when the clock is still below the
  // span.
  const bool recent =
      s.input_.now < kLongDriveSpan || s.input_.now - kLongDriveSpan < s.input_.step_time;
  // Either 46 epochs with a recent step time, or the epoch limit alone: with 117, the guard holds
  // from epoch 117 on, however old the step is.
  return (s.epochs_ >= kLongDriveEpochs && recent) || s.epochs_ + 1 > s.epoch_limit_;
}

// When this refuses, the next row takes event 9 from state 7 to 5 instead of 1. State 7 has rows
// for events 8 and 9 only, so a static window does not end it.
bool S::DriveEnded(M& m, const void* a) {
  const S& s = Of(m);
  const bool recent =
      s.input_.now < kDriveEndSpan || s.input_.now - kDriveEndSpan < s.input_.speed_time;
  return recent && FirstFlagClear(m, a);
}

// Actions.

int S::Ec(M& m, const void*) {
  Of(m).epochs_ = 0;
  return 0;
}
int S::O1(M& m, const void*) {
  Of(m).input_.kind = 1;
  return 0;
}
int S::O3(M& m, const void*) {
  Of(m).input_.kind = 3;
  return 0;
}
int S::EcO1(M& m, const void* a) { return Ec(m, a), O1(m, a); }
int S::EcO3(M& m, const void* a) { return Ec(m, a), O3(m, a); }
int S::Wc(M& m, const void*) {
  Of(m).windows_ = 0;
  return 0;
}
int S::WcO1(M& m, const void* a) { return Wc(m, a), O1(m, a); }
int S::Wi(M& m, const void*) {
  ++Of(m).windows_;
  return 0;
}

}  // namespace tz
