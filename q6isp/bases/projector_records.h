// The records that cross between the projector and laser drivers and their callers (the capture
// filters, the depth filter, the host's projector commands): the strobe types a mode is built
// from, the parts of a projector module, the module's description, its temperatures and its
// error report. Their layouts are fixed; callers hand them to the driver by pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

/// Strobe kinds of a frame, as the exposure filters tag frames and the projector driver builds a
/// mode from them. The infrared exposure engine measures only on none and the flood.
enum eStrobeType : uint32_t {
  kStrobeNone = 0,          ///< No light; for the projector, flood timing without current.
  kStrobeDot = 1,           ///< Dot pattern on the primary dot output.
  kStrobeDotAlternate = 2,  ///< As kStrobeDot.
  kStrobeProjector = 3,     ///< Flood illuminator at its calibrated current.
  kStrobeDotBoth = 4,       ///< Dot pattern on both dot outputs.
  kStrobeDotPrimary = 5,    ///< Dot pattern on the primary dot output (the depth engine's class).
  kStrobeDotLow = 6,        ///< Dot pattern on the primary dot output at the lower current.
  kStrobeDotReduced = 7,    ///< Reduced dot pattern on both dot outputs.
  kStrobeOff = 8,           ///< Projector off.
};

/// The parts of a projector module whose data the driver hands out.
enum eProjectorComponent : uint32_t {
  kProjectorComponentProjector = 0,  ///< The projector chip's own NVM.
  kProjectorComponentMonitor = 1,    ///< The capacitance monitor and its module record.
};

/// The projector module's description, as the driver's GetProjectorSpec fills it. The first 68
/// bytes are what the capture filters read; the limit words are the driver's specification
/// limits 0-6 at their places.
struct ProjectorSpec {
  static constexpr size_t kChannels = 5;

  uint16_t kind;                          ///< Configuration id; printed beside the version.
  uint16_t version;                       ///< Hardware version; at least 0x102 may fire.
  uint32_t maxCurrent[kChannels];         ///< mA, channels 1 to 5 (the last two 0).
  uint32_t calibratedCurrent[kChannels];  ///< mA; only [2], the flood's, is filled.
  uint32_t pulseDuration;                 ///< µs (limit 0); converted to sensor units at start.
  uint32_t word12;
  uint32_t floodPulseWidth;        ///< µs, calibrated.
  uint32_t consecutiveFloodLimit;  ///< Limit 3: flood frames in a row that trip the check.
  uint32_t word15;                 ///< Limit 1.
  uint32_t floodGapLimit;          ///< Limit 2: µs between a flood pulse and the next latch.
  uint32_t limit6;
  uint32_t limit4;
  uint32_t limit5;
  uint16_t dotModuleBuild;  ///< The dot projector module's build, 0xFF unknown.
  uint16_t reserved82;
};
static_assert(sizeof(ProjectorSpec) == 84 && offsetof(ProjectorSpec, maxCurrent) == 4 &&
              offsetof(ProjectorSpec, calibratedCurrent) == 24 &&
              offsetof(ProjectorSpec, pulseDuration) == 44 &&
              offsetof(ProjectorSpec, floodPulseWidth) == 52 &&
              offsetof(ProjectorSpec, consecutiveFloodLimit) == 56 &&
              offsetof(ProjectorSpec, word15) == 60 &&
              offsetof(ProjectorSpec, floodGapLimit) == 64 &&
              offsetof(ProjectorSpec, limit6) == 68 && offsetof(ProjectorSpec, limit4) == 72 &&
              offsetof(ProjectorSpec, limit5) == 76 &&
              offsetof(ProjectorSpec, dotModuleBuild) == 80);

/// The module's temperatures, as the driver's ProjectorTemperatureReadGet fills them.
struct sProjectorTemperature {
  static constexpr size_t kReadings = 7;
  /// Indices of `reading`, °C; at or below -273 absent.
  enum Reading : size_t {
    kStandbyNtc,
    kIdleNtc,
    kActiveNtc,
    kStandbyDie,
    kIdleDie,
    kActiveDie,
    kTempChip,
  };
  /// Of `flags` (the overheat reasons) and `status`.
  static constexpr base::Bit kFlagA{1};    ///< NTC overheat; frame-error flag 0x200.
  static constexpr base::Bit kFlagB{2};    ///< Temperature-chip overheat; flag 0x400.
  static constexpr base::Bit kStatusA{1};  ///< NTC overheat or too cold; flag 0x800.
  static constexpr base::Bit kStatusB{2};  ///< Temperature-chip overheat.

  uint8_t request;  ///< Non-zero: use the cached temperatures, do not read the chip.
  uint8_t pad1[3];
  float reading[kReadings];
  uint16_t flags;       ///< Overheat reasons.
  uint8_t status;       ///< Status bits.
  uint8_t linkAllowed;  ///< Non-zero: also read the temperature chip (through the always-on link).
};
static_assert(sizeof(sProjectorTemperature) == 36 &&
              offsetof(sProjectorTemperature, reading) == 4 &&
              offsetof(sProjectorTemperature, flags) == 32 &&
              offsetof(sProjectorTemperature, status) == 34 &&
              offsetof(sProjectorTemperature, linkAllowed) == 35);

/// The driver's error report, as GetProjectorErrors fills it; all other bytes zero.
struct ProjectorError {
  uint8_t status[4];  ///< Latched fault status 0-3; error word 0 = status[0] << 24 | ... | [3].
  uint8_t fault;      ///< Latched fault status 4; the high byte of error word 1.
  uint8_t pad5[3];
  uint8_t
      detail[3];  ///< Continuity-check state and status, device state; error word 1's low bytes.
  uint8_t pad11[5];
  uint16_t capacitanceError;  ///< The capacitance monitor's status word.
  uint8_t pad18[2];
  uint32_t capacitance;        ///< The capacitance monitor's last reading.
  uint8_t temperatureChip[2];  ///< [0]: the temperature chip's status.
  uint8_t pad26[6];
  uint16_t throttle[2];  ///< Throttle states A and B; summed into the throttle word.
};
static_assert(sizeof(ProjectorError) == 36 && offsetof(ProjectorError, fault) == 4 &&
              offsetof(ProjectorError, detail) == 8 &&
              offsetof(ProjectorError, capacitanceError) == 16 &&
              offsetof(ProjectorError, capacitance) == 20 &&
              offsetof(ProjectorError, temperatureChip) == 24 &&
              offsetof(ProjectorError, throttle) == 32);
