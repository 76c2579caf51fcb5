// The records that the classifier's state machines and window stages hand each other. The output
// record is the shape of every machine's output and of the classifier's selected output; it is
// also bytes 8 to 111 of the activity record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tz {

/// Class codes and the bit groups that the decision logic tests.
namespace class_code {
inline constexpr uint32_t kVehicle = 0x7300, kVehicleWide = 0x7380, kOnFoot = 0x70,
                          kStaticLike = 0xB0, kStatic = 0x303;
inline constexpr uint32_t kDrivingArm = 0x71000, kDrivingStowed = 0x81000, kSemiStationary = 0xC;
}  // namespace class_code

/// The output of a machine, and the classifier's selected output.
struct TZMachineOutput {
  uint32_t code = 0;
  uint32_t kind = 0;
  uint32_t steady_tilt = 0;  ///< Motion-level output only.
  uint32_t grade = 0;        ///< Motion-level output only.
  std::byte reserved_16[4]{};
  uint8_t vehicle = 0;
  uint8_t moving = 0;
  uint8_t flags = 0;  ///< Selected output: the classifier's state flags.
  std::byte reserved_23[9]{};
  uint64_t timestamp = 0;  ///< µs.
  uint32_t other_code = 0;
  uint8_t first_vehicle = 0;
  std::byte reserved_45[3]{};
  uint32_t other_kind = 0;
  uint8_t context = 0;
  std::byte reserved_53[3]{};
  uint32_t vehicle_sub_kind = 0;
  float sums[2]{};
  uint32_t window_count = 0;
  std::byte reserved_72[24]{};
  uint32_t override_value = 0;
  std::byte reserved_100[4]{};
};
static_assert(
    sizeof(TZMachineOutput) == 104 && offsetof(TZMachineOutput, vehicle) == 20 &&
    offsetof(TZMachineOutput, timestamp) == 32 && offsetof(TZMachineOutput, other_code) == 40 &&
    offsetof(TZMachineOutput, first_vehicle) == 44 && offsetof(TZMachineOutput, other_kind) == 48 &&
    offsetof(TZMachineOutput, context) == 52 && offsetof(TZMachineOutput, vehicle_sub_kind) == 56 &&
    offsetof(TZMachineOutput, sums) == 60 && offsetof(TZMachineOutput, window_count) == 68 &&
    offsetof(TZMachineOutput, override_value) == 96);

/// What an activity machine's guards read: the classifier's facts of the window.
struct TZActivityInput {
  float step_delta = 0;            ///< Steps counted in the window.
  uint32_t kind = 2;               ///< Set to 1 or 3 by the machine's actions.
  uint64_t step_time = 0;          ///< µs: the last window with steps.
  uint64_t now = 0;                ///< µs.
  uint64_t speed_time = 0;         ///< µs: the last baseband speed report.
  uint64_t gps_time = 0;           ///< µs: the last stored GPS speed.
  std::array<uint8_t, 4> flags{};  ///< The four context flags, first to fourth.
  float on_foot_time = 0;          ///< Seconds: the last window with an on-foot code.
  uint32_t previous_code = 0;
};
static_assert(sizeof(TZActivityInput) == 56);

/// The step summary that the classifier publishes after every window.
struct TZStepSummary {
  uint64_t time = 0;            ///< µs, of the window's newest sample.
  int32_t count = 0;            ///< Steps since start.
  float rate = 0;               ///< Steps per second over the window.
  uint64_t start_time = 0;      ///< µs: the first window with steps.
  uint64_t end_time = 0;        ///< µs: the last window with steps.
  uint32_t interval_count = 0;  ///< Steps of this window.
  std::byte reserved[36]{};
};
static_assert(sizeof(TZStepSummary) == 72);

}  // namespace tz
