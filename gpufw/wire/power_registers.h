// Registers of the power and health side: the GPU's interrupt block, the thermal alarm path
// (interrupt controller, sensor block, re-arm), and the registers that lose their contents while
// the GPU is off and that every power-up writes again. Byte offsets; the main block unless a
// namespace names another window.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "gpufw/wire/registers.h"

namespace gpufw::wire {

/// The co-processor wrapper's external lines that the GPU drives.
namespace lines {
inline constexpr uint32_t kGpu = 0;    ///< The GPU's own interrupt.
inline constexpr uint32_t kAlarm = 4;  ///< The interrupt controller's thermal alarms.
inline constexpr uint32_t kUnused[] = {1, 2, 3};
}  // namespace lines

/// Windows of the power and health side, by configuration row.
inline constexpr Window kAlarmRearmWindow = Window::kOptional2;
inline constexpr Window kTemperatureWindow = static_cast<Window>(7);
inline constexpr Window kSensorWindow = static_cast<Window>(9);
inline constexpr Window kAlarmControllerWindow = Window::kOptional12;

namespace irq_regs {
inline constexpr uint64_t kEnable = 0x10A00, kStatus = 0x10A08, kAcknowledge = 0x10A10;
/// Per-event queue masks, in the order of status bits 17, 10, 11, 2, 3, 4, 5. Each is
/// acknowledged by writing the handled mask 8 bytes above it.
inline constexpr uint64_t kDetails[7] = {0x10AC8, 0x10A98, 0x10AA8, 0x10A38,
                                         0x10A48, 0x10A58, 0x10A68};
inline constexpr uint64_t kDetailAcknowledge = 8;
inline constexpr uint64_t kEnableMask = 0xA00020C3C, kEnableMaskSecondKind = 0xE00020C3C;
inline constexpr base::Bit kFault{35}, kSecondFault{34}, kBit33{33};
/// Data-master completions (bits 3 to 5) and control-list events (bits 2, 10, 11, 17).
inline constexpr uint64_t kDataMasterEvents = 0x38, kListEvents = 0x20C04;
}  // namespace irq_regs

/// The interrupt controller that carries the alarms (window 12).
namespace alarm_controller_regs {
inline constexpr uint64_t kEvent = 4;
inline constexpr base::Field kEventNumber{.shift = 0, .width = 9};
inline constexpr uint32_t kAlarmEvent = 0x19E;
}  // namespace alarm_controller_regs

/// The thermal sensor block (window 9): sensor t at t x 512.
namespace sensor_regs {
inline constexpr uint64_t kStride = 512;
constexpr uint64_t Sensor(uint32_t t, uint64_t offset) { return t * kStride + offset; }
inline constexpr uint64_t kCommand = 0x1000, kAlarmAcknowledge = 0x1004, kAlarmStatus = 0x1008;
inline constexpr uint32_t kAlarmBits = 0x3F000000;  ///< Alarms 0 to 5 in bits 24 to 29.
inline constexpr uint32_t kAlarmShift = 24;
inline constexpr uint64_t kAccumulated = 0x100C, kSamples = 0x1010;
constexpr uint64_t Threshold(uint32_t alarm) { return 0x1014 + 4 * alarm; }
inline constexpr uint64_t kTemperature = 0x4000, kCodes = 0x4004, kLevel = 0x4010;
inline constexpr base::Bit kValid{31};
inline constexpr base::Field kTemperatureValue{.shift = 0, .width = 15};  ///< 1/64 °C.
inline constexpr base::Field kLowestCode{.shift = 6, .width = 9},
    kHighestCode{.shift = 22, .width = 9};
inline constexpr base::Field kLevelValue{.shift = 12, .width = 3};
}  // namespace sensor_regs

/// Window 2.
namespace rearm_regs {
inline constexpr uint64_t kAlarmOutput = 0x1B0;
inline constexpr uint32_t kRearm = 0x40000000;
}  // namespace rearm_regs

/// Registers of the power-up sequence, by group.
namespace power_up_regs {
inline constexpr const uint64_t (&kBankSelect)[3] = regs::kBankSelects;
inline constexpr uint64_t kBankFaultControl[3] = {0x11100, 0x11120, 0x11140};
inline constexpr base::Bit kFaultReport{33}, kSecondFaultReport{32};

inline constexpr uint64_t kArbitrationControl = regs::kArbitrationModes;
inline constexpr uint64_t kComputeEnable = regs::kArbitrationApply;
inline constexpr uint64_t kGroup4Select = 0x11000, kGroup4Control = 0x110A0;
inline constexpr uint64_t kOptionAControl = 0x10020;
inline constexpr uint64_t kGroup6[4][2] = {
    {0x14D28, 0x8860}, {0x14870, 0xE7F00300}, {0x14868, 0x60020}, {0x14878, 0xF0D00000}};
inline constexpr uint64_t kBankA = 0x12000, kBankB = 0x13000;
inline constexpr uint64_t kBankAValues = 0x12100, kBankBValues = 0x13100;
inline constexpr uint64_t kGroup8Clear = 0x14C58;
inline constexpr uint64_t kTraceSelect = 0x1EC10, kTraceValue = 0x1EC18;
inline constexpr uint64_t kBankAControl = 0x12020;
inline constexpr uint64_t kGroup10Control = 0x10010, kGroup10A = 0x100B8, kGroup10B = 0x16420,
                          kGroup10C = 0x1A458, kGroup10D = 0x1A820, kPowerUpBase = 0x10218,
                          kGroup10F = 0x16858;
inline constexpr uint64_t kLanes = 0x17140;  ///< Nine registers, 0x17140 to 0x17180.
}  // namespace power_up_regs

/// Window 10, the sleep block: u32 registers.
namespace sleep_regs {
inline constexpr uint64_t kControl70 = 0x70, kValue60 = 0x60, kTiming80 = 0x80, kTiming84 = 0x84,
                          kTiming78 = 0x78, kField2C = 0x2C, kField30 = 0x30;
}

/// Window 0, the power controller, as the power-up sets it.
namespace power_controller_regs {
inline constexpr uint64_t kEnable = 0x8000, kBase = 0x8024, kDelayA = 0x8004, kDelayB = 0x8008;
inline constexpr uint64_t kCleared[] = {0x800C, 0x8010, 0x8014, 0x8018, 0x801C, 0x8020};
inline constexpr uint32_t kDelay = 228;
inline constexpr uint64_t kSavedWords = 0x14040;  ///< Seven u32.
inline constexpr uint64_t kHarrowEnable = 0x50, kHarrowControl = 0x54, kHarrowMode = 0x14004;
inline constexpr uint64_t kHarrowWords = 0x14080;  ///< Sixteen u32.
}  // namespace power_controller_regs

}  // namespace gpufw::wire
