// The local tone-mapping filter's command set: codes 0 to 4 of the algorithm-filter base and 6 to
// 22 of the filter (code 5 is refused), and the payload each carries after its code. Every payload
// begins with `bImmediate`: nonzero runs the command when the filter's task takes it, zero holds it
// until the next frame trigger. Queries answer in their own payload, so callers post them at once.
// Codes 0 to 4 carry the base's payloads (CAFilterBase.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/LTM/ltm_settings.h"

enum eCLTMCmd : uint32_t {
  kLTMReset = 0,
  kLTMUpdateSuspend = 1,
  kLTMUpdateResume = 2,
  kLTMPropertyWrite = 3,
  kLTMPropertyRead = 4,
  kLTMProcessFreqSet = 5,  ///< Not accepted by this filter.
  kLTMInitParamsSet = 6,
  kLTMModeSet = 7,
  kLTMParamsConfigure = 8,
  kLTMParamsReset = 9,
  kLTMDeInit = 10,
  kLTMFilterStrengthSet = 11,
  kLTMFilterStrengthGet = 12,
  kLTMMSControlEnable = 13,
  kLTMEnableRGBToneCurve = 14,
  kLTMStartRGBToneCurve = 15,
  kLTMStopRGBToneCurve = 16,
  kLTMEnableHLGGammaCurve = 17,
  kLTMUpdateSuspendLtm = 18,  ///< ltmUpdateSuspend.
  kLTMUpdateResumeLtm = 19,   ///< ltmUpdateResume.
  kLTMUpdateStart = 20,
  kLTMUpdateStop = 21,
  kLTMNShotUpdate = 22,
};
inline constexpr uint32_t kLTMLastCmd = kLTMNShotUpdate;
/// The codes the filter accepts: 0 to 22 except 5.
inline constexpr uint32_t kLTMAcceptedCmds = 0x7F'FFDF;
static_assert((kLTMAcceptedCmds >> kLTMProcessFreqSet & 1) == 0 &&
              kLTMAcceptedCmds >> (kLTMLastCmd + 1) == 0);

/// The filter's properties that are not the driver's.
namespace ltm_property {
/// Selects the active driver among the alternatives; read: the configurator's LTM-selection word.
inline constexpr uint32_t kDriverSelect = 0x202;
/// Written through to the driver; holds its caller until the next posted LTM buffer.
inline constexpr uint32_t kAcknowledgeOnPost = 0x203;
}  // namespace ltm_property

namespace ltm_args {

/// Codes 0, 1, 2, 10, 15, 16, 18, 19, 20 and 21.
struct None {
  uint8_t bImmediate;
};
/// Code 6.
struct InitParams {
  uint8_t bImmediate;
  uint16_t width;
  uint16_t height;
  eLTMMode mode;
};
static_assert(sizeof(InitParams) == 12 && offsetof(InitParams, width) == 2 &&
              offsetof(InitParams, height) == 4 && offsetof(InitParams, mode) == 8);
/// Code 7.
struct Mode {
  uint8_t bImmediate;
  eLTMMode mode;
};
static_assert(sizeof(Mode) == 8 && offsetof(Mode, mode) == 4);
/// Code 8.
struct Configure {
  uint8_t bImmediate;
  sLTMConfigureParams params;
};
static_assert(sizeof(Configure) == 3 && offsetof(Configure, params) == 1);
/// Code 9.
struct Size {
  uint8_t bImmediate;
  uint16_t width;
  uint16_t height;
};
static_assert(sizeof(Size) == 6 && offsetof(Size, width) == 2);
/// Codes 11 (the strength) and 12 (the answer).
struct Strength {
  uint8_t bImmediate;
  uint32_t strength;
};
static_assert(sizeof(Strength) == 8 && offsetof(Strength, strength) == 4);
/// Codes 13, 14 and 17.
struct Flag {
  uint8_t bImmediate;
  uint8_t flag;
};
/// Code 22.
struct Count {
  uint8_t bImmediate;
  uint16_t count;
};
static_assert(sizeof(Count) == 4 && offsetof(Count, count) == 2);

}  // namespace ltm_args
