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
/// The command word: an alarm bit arms it; `kCalibrated` after calibration, `kLatch` (also to the
/// acknowledge) before reading the averages.
inline constexpr uint32_t kCalibrated = 9, kLatch = 8;
/// Trip points: alarms 6 and 7 default to 110 and 125 °C, alarms 8 to 11 take `kTripValue`.
inline constexpr uint32_t kTripFirst = 8, kTripCount = 4, kTripValue = 30120;
inline constexpr uint32_t kHotAlarm = 6, kHotterAlarm = 7, kHotDefault = 110, kHotterDefault = 125;
/// Set up with a fixed value each, and the sensor's mode.
inline constexpr uint64_t kSetupA = 0x1100, kSetupB = 0x1104, kMode = 0x1158;
inline constexpr base::Field kSetupAField{.shift = 6, .width = 4},
    kSetupBField{.shift = 10, .width = 5}, kModeField{.shift = 9, .width = 2};
inline constexpr uint32_t kSetupAValue = 1, kSetupBValue = 19;
inline constexpr uint64_t kTemperature = 0x4000, kCodes = 0x4004, kLevel = 0x4010;
inline constexpr base::Bit kValid{31};
inline constexpr base::Field kTemperatureValue{.shift = 0, .width = 15};  ///< 1/64 °C.
inline constexpr base::Field kLowestCode{.shift = 6, .width = 9},
    kHighestCode{.shift = 22, .width = 9};
inline constexpr base::Field kLevelValue{.shift = 12, .width = 3};

/// Words of the whole block, at the start of the window: two set-up fields, the high-state word
/// (1 when the GPU powers up at or above the configured state), and the calibration port, whose
/// slot select takes the sensor's number from bit 6.
inline constexpr uint64_t kBlockWord0 = 0x00, kBlockWord8 = 0x08, kHighState = 0x0C;
inline constexpr base::Field kBlockField{.shift = 0, .width = 16};
inline constexpr uint32_t kBlockWord0Value = 30000, kBlockWord8Value = 99;
inline constexpr uint64_t kCalibrationSelect = 0x48, kCalibrationData = 0x4C;
inline constexpr unsigned kCalibrationSlotShift = 6;
}  // namespace sensor_regs

/// Window 2.
namespace rearm_regs {
inline constexpr uint64_t kAlarmOutput = 0x1B0;
inline constexpr uint32_t kRearm = 0x40000000;
}  // namespace rearm_regs

/// Registers of the power-up sequence, by group. Where the hardware's description gives a value
/// but not its meaning, the name says the group or the option that writes it.
namespace power_up_regs {
inline constexpr const uint64_t (&kBankSelect)[3] = regs::kBankSelects;
inline constexpr uint64_t kBankFaultControl[3] = {0x11100, 0x11120, 0x11140};
inline constexpr base::Bit kFaultReport{33}, kSecondFaultReport{32};

/// Group 2: the arbitration modes, chosen by the configuration's option word. With its bit 0 the
/// firmware does not arbitrate; else bit 2 picks the reduced modes and bit 1 drops the extra one.
inline constexpr uint64_t kArbitrationControl = regs::kArbitrationModes;
namespace arbitration_option {
inline constexpr base::Bit kUnarbitrated{0}, kNoExtraMode{1}, kReducedModes{2};
}
inline constexpr uint64_t kModesUnarbitrated = 0x600, kModesReduced = 0x27F4,
                          kModesDefault = 0xAA7F4, kModesExtra = 0x200000;
inline constexpr uint64_t kGroup4Select = 0x11000, kGroup4Control = 0x110A0;
inline constexpr base::Bit kGroup4Enable{4};
/// Group 5, with option A: bits 10-13 become 4.
inline constexpr uint64_t kOptionAControl = 0x10020;
inline constexpr base::Field kOptionAField{.shift = 10, .width = 4};
inline constexpr uint32_t kOptionAValue = 4;
inline constexpr uint64_t kGroup6[4][2] = {
    {0x14D28, 0x8860}, {0x14870, 0xE7F00300}, {0x14868, 0x60020}, {0x14878, 0xF0D00000}};
inline constexpr uint64_t kBankA = 0x12000, kBankB = 0x13000;
inline constexpr uint64_t kBankAValues = 0x12100, kBankBValues = 0x13100;
inline constexpr uint64_t kGroup8Clear = 0x14C58;
/// The trace block shows the register selected in the low bits of `kTraceSelect`, with
/// `kTraceSelectMode` above them, in `kTraceValue`; group 8 sets bits in two of them.
inline constexpr uint64_t kTraceSelect = 0x1EC10, kTraceValue = 0x1EC18;
inline constexpr uint64_t kTraceSelectMode = uint64_t{0x1000} << 32;
inline constexpr uint64_t kTracedA = 0x1B020, kTracedABits = 0x70;  ///< With the trace setting.
inline constexpr uint64_t kTracedC = 0x13028, kTracedCBits = 0x2;   ///< With option C.
inline constexpr uint64_t kBankAControl = 0x12020;
inline constexpr base::Bit kOptionBBit{42};
inline constexpr uint64_t kGroup10Control = 0x10010, kGroup10A = 0x100B8, kGroup10B = 0x16420,
                          kGroup10C = 0x1A458, kGroup10D = 0x1A820, kPowerUpBase = 0x10218,
                          kGroup10F = 0x16858;
inline constexpr uint32_t kGroup10ControlValue = 0x88;
inline constexpr uint64_t kGroup10Value = 0x8860;  ///< Of `kGroup10A` and `kGroup10C`.
/// Option D goes to bit 24 of `kGroup10B`, option E to bits 4-7 of `kGroup10D`; both are written
/// shifted as they stand, wider values included.
inline constexpr base::Bit kOptionDBit{24};
inline constexpr base::Field kOptionEField{.shift = 4, .width = 4};
/// The root record's power-up base is a 40-bit GPU address.
inline constexpr base::Field kPowerUpBaseAddress{.shift = 0, .width = 40};
inline constexpr uint64_t kLanes = 0x17140;  ///< Nine registers, 0x17140 to 0x17180.
}  // namespace power_up_regs

/// The power estimator: the model's words for the state in force, its control, the host's
/// coefficients, the energy counters (each 64 bits in two 32-bit halves) and, in window 0, the
/// power controller's estimator word.
namespace estimator_regs {
inline constexpr uint64_t kDynamicWord = 0x10EC0, kLeakageWord = 0x10F70, kControl = 0x10EC8;
/// The control's enables, set by the fixed set-up, and its mode, 7 with the first coefficients.
inline constexpr base::Bit kSetupFirst{23}, kSetupSecond{22};
inline constexpr base::Field kMode{.shift = 0, .width = 5};
inline constexpr uint32_t kModeCoefficients = 7;
inline constexpr uint64_t kCounterEnable = 0x10EA0;
inline constexpr uint64_t kCounterEnableBits = 0x5;
inline constexpr uint64_t kEnergyCounters[2] = {0x10EB0, 0x10EB8};
inline constexpr uint64_t kCoefficientWords[] = {0x10F20, 0x10F28, 0x10F30, 0x10F38,
                                                 0x10F40, 0x10F48, 0x10F50};
/// Window 0.
inline constexpr uint64_t kHarrowEstimator = 0x4200;
inline constexpr base::Bit kHarrowCoefficients{16}, kHarrowSecondCoefficients{17};
/// Written to a counter group's control word.
inline constexpr uint32_t kGroupControl = 0x700;
}  // namespace estimator_regs

/// Window 10, the sleep block: u32 registers.
namespace sleep_regs {
inline constexpr uint64_t kControl70 = 0x70, kValue60 = 0x60, kTiming80 = 0x80, kTiming84 = 0x84,
                          kTiming78 = 0x78, kField2C = 0x2C, kField30 = 0x30;
inline constexpr uint32_t kControl70Bits = 0x5;
/// The power controller's sleep status: asleep when its bits in the mask read `kAsleep`.
inline constexpr uint64_t kSleepStatus = 0x90;
inline constexpr uint32_t kSleepStatusMask = 0xFFFC, kAsleep = 0x204;
}  // namespace sleep_regs

/// Window 0, the power controller, as the power-up sets it.
namespace power_controller_regs {
inline constexpr uint64_t kEnable = 0x8000, kBase = 0x8024, kDelayA = 0x8004, kDelayB = 0x8008;
inline constexpr uint64_t kCleared[] = {0x800C, 0x8010, 0x8014, 0x8018, 0x801C, 0x8020};
inline constexpr uint32_t kDelay = 228;
inline constexpr uint64_t kSavedWords = 0x14040;  ///< Seven u32.
inline constexpr uint32_t kEnabled = 0x1;         ///< Bit 0 of `kEnable`, once set up.
/// The power controller's base is given to it in 16 KiB pages.
inline constexpr unsigned kBaseShift = 14;
inline constexpr uint64_t kHarrowEnable = 0x50, kHarrowControl = 0x54, kHarrowMode = 0x14004;
/// Of the control, the status bits: the set-up clears bits 1-2, and bit 2 is set before a sleep
/// where the configuration asks for it.
inline constexpr base::Field kHarrowControlCleared{.shift = 1, .width = 2};
inline constexpr base::Bit kStatusBeforeSleep{2};
/// Bit 0 keeps the GPU's power domain from its lowest state.
inline constexpr uint64_t kMinimumPower = 0x58;
inline constexpr base::Bit kHoldMinimum{0};
/// 1 asks the power controller to sleep, until window 10's sleep status says it does.
inline constexpr uint64_t kSleepRequest = 0x4074;
inline constexpr base::Field kHarrowModeField{.shift = 0, .width = 2};
inline constexpr uint32_t kHarrowManaged = 1;      ///< Mode with power management on.
inline constexpr uint64_t kHarrowWords = 0x14080;  ///< Sixteen u32.
}  // namespace power_controller_regs

}  // namespace gpufw::wire
