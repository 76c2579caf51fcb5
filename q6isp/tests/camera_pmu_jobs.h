// What the camera PMU test image and its scenario agree on.
#pragma once

#include <cstdint>

namespace pmu_test {

/// Boot argument kJobArgument selects the job.
enum class Job : uint32_t {
  kTransactions = 1,
  kLateAnswer,
  kAbsentSlave,
  kInterruptLines,
  kIspPins,
  kStrayLine,
  kPmuStart,
  kPmuOperations,
  kBridges,
  kOversizedRead,
};
/// An interrupt line that is no SPMI bus's.
inline constexpr int kStrayLine = 40;
inline constexpr unsigned kJobArgument = 19;

/// The scenario lets the image go on to step n by writing n into this scratch register.
inline constexpr unsigned kStepRegister = 2;

/// The camera PMU's SPMI slave id, and one that nobody answers.
inline constexpr uint8_t kPmuSlave = 9;
inline constexpr uint8_t kAbsentSlave = 7;
/// The slave line that the interrupt-line job binds, and the value the canary starts with.
inline constexpr unsigned kTestLine = 196;
inline constexpr uint8_t kCanary = 0xA5;

}  // namespace pmu_test
