// The words of the "pmp" endpoint, both ways. A word's type and subtype sit at the top of its 56
// bits; the kernel adds the endpoint number above them on the wire.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace k4417pmp::wire {

inline constexpr uint8_t kEndpoint = 6;

/// One word on the endpoint: type in bits 52-55, subtype in bits 48-51, the payload below.
using PmpMsg = uint64_t;

namespace message {
inline constexpr base::Field kPayload{.shift = 0, .width = 52};
inline constexpr base::Field kSubtype{.shift = 48, .width = 4};
inline constexpr base::Field kType{.shift = 52, .width = 4};
}  // namespace message

enum class Type : uint8_t {
  kSystem = 0,
  kEnergy = 1,
  kPerformance = 2,
  kPowerLimit = 3,
  kTelemetry = 4,
  kSampler = 5,
  kBattery = 6,
};

/// Subtypes of type 0.
enum class SystemSubtype : uint8_t {
  kHello = 0,
  kSetUp = 1,
  kSetUpDone = 2,
  kSetParameter = 3,
  kParameterSet = 4,
  kEcho = 5,
  kEchoed = 6,
};

/// Subtypes of type 1: each request is answered one above it.
enum class EnergySubtype : uint8_t { kEnable = 0, kDisable = 2, kAttach = 4, kDetach = 6 };

/// Subtypes of type 3.
enum class PowerLimitSubtype : uint8_t { kLimit = 0, kRawReading = 4 };

/// Subtypes of type 6.
enum class BatterySubtype : uint8_t { kSwitch = 0, kSwitched = 1, kSample = 2 };

/// A word of `type` whose payload is cut to the 48 bits below the subtype.
constexpr PmpMsg Word(Type type, uint8_t subtype, uint64_t payload = 0) {
  return message::kType.of(type) | message::kSubtype.of(subtype) |
         (payload & base::LowBits(message::kSubtype.shift));
}
template <typename Subtype>
constexpr PmpMsg Word(Type type, Subtype subtype, uint64_t payload = 0) {
  return Word(type, static_cast<uint8_t>(subtype), payload);
}
/// A word of `type` with all 52 payload bits, as types 2, 4 and 5 use them.
constexpr PmpMsg WideWord(Type type, uint64_t payload) {
  return message::kType.of(type) | message::kPayload.of(payload);
}
constexpr Type TypeOf(PmpMsg word) { return message::kType.as<Type>(word); }
constexpr uint8_t SubtypeOf(PmpMsg word) { return message::kSubtype.as<uint8_t>(word); }

/// The hello's feature bits.
namespace hello {
/// 0: no ADC is described; 1: one; 2: both.
inline constexpr base::Field kAdcs{.shift = 0, .width = 2};
inline constexpr base::Bit kSampler{6};
inline constexpr base::Bit kPeakLimiter{8};
inline constexpr base::Bit kSustainedLimiter{9};
inline constexpr base::Field kMonitorOptions{.shift = 11, .width = 8};
}  // namespace hello

/// Type 0 subtypes 3 and 4.
namespace parameter {
inline constexpr base::Field kIndex{.shift = 32, .width = 8};
inline constexpr base::Field kValue{.shift = 0, .width = 32};
inline constexpr uint32_t kNoValue = 0xFFFFFFFF;
}  // namespace parameter

/// Type 0 subtype 2: where the energy hub's page lies, in 4 KiB pages.
inline constexpr base::Field kHubPage{.shift = 0, .width = 26};

/// Type 1.
namespace energy {
inline constexpr base::Field kNodeMask{.shift = 0, .width = 48};
inline constexpr base::Field kNode{.shift = 42, .width = 6};
inline constexpr base::Field kRingPage{.shift = 16, .width = 26};
inline constexpr base::Field kRecordCount{.shift = 0, .width = 16};
inline constexpr base::Field kLastIndex{.shift = 0, .width = 16};
}  // namespace energy

/// Type 3.
namespace power_limit {
inline constexpr base::Field kLimit{.shift = 0, .width = 24};
inline constexpr base::Field kElapsed{.shift = 32, .width = 18};
inline constexpr base::Field kFirstReading{.shift = 16, .width = 16};
inline constexpr base::Field kSecondReading{.shift = 0, .width = 16};
}  // namespace power_limit

/// Type 4.
namespace telemetry {
inline constexpr base::Bit kSubscribe{51};
inline constexpr base::Field kAdc{.shift = 50, .width = 1};
inline constexpr base::Field kChannels{.shift = 8, .width = 42};
/// What an answer repeats of its request.
inline constexpr base::Field kEchoed{.shift = 50, .width = 2};
}  // namespace telemetry

/// Type 5.
namespace sampler {
inline constexpr base::Bit kStart{29};
inline constexpr base::Field kRow{.shift = 27, .width = 2};
inline constexpr base::Field kMode{.shift = 25, .width = 2};
inline constexpr base::Bit kMeasureLatency{24};
inline constexpr base::Field kPeriod{.shift = 0, .width = 24};
/// What an answer repeats of its request.
inline constexpr base::Field kEchoed{.shift = 27, .width = 3};
inline constexpr uint32_t kFailed = 0xFFFFFF;
}  // namespace sampler

/// Type 6.
namespace battery {
inline constexpr base::Bit kOn{32};
inline constexpr base::Field kArgument{.shift = 0, .width = 32};
}  // namespace battery

}  // namespace k4417pmp::wire
