// The focus filter's property ids (commands 3 and 4). Booleans are stored as value != 0. Ids 6 and
// 7 are write-only; reads outside 0x701-0x760 answer nothing.
#pragma once

#include <cstdint>

enum eCAFProperty : uint32_t {
  kAFPropSlaveMatrixFollow = 0x006,
  kAFPropSlaveOneShotFollow = 0x007,
  kAFPropContinuousFocus = 0x701,  ///< 0 off, 1 on, 2 on as single AF, 3 on as peak tracking.
  kAFPropSpeedMode = 0x702,
  kAFPropPDAFEnable = 0x703,  ///< Reads the per-frame state, which follows on the next frame.
  kAFPropPDAFProcessParam = 0x70D,
  kAFPropPDAFAbortThreshold = 0x70E,
  kAFPropBracketStart = 0x711,
  kAFPropBracketRelease = 0x712,
  kAFPropInfo = 0x714,
  kAFPropOneShotViaHint = 0x718,
  kAFPropKeepCafOnOneShot = 0x719,
  kAFProp727 = 0x727,
  kAFPropSlaveFocusPosition = 0x729,   ///< Read-only: 24.8 mm.
  kAFPropSlaveObjectDistance = 0x72A,  ///< Read-only: 24.8 cm.
  kAFPropMultiCamFocus = 0x72B,
  kAFPropMultiCamBehavior = 0x732,
  kAFPropAnyChannelBusyReport = 0x733,
  kAFPropFocusRoiOverlay = 0x734,
  kAFPropCafHold = 0x736,          ///< Write-only.
  kAFPropSingleAfStarted = 0x737,  ///< Read-only.
  kAFPropIndependentFocus = 0x738,
  kAFPropNewCBAFStats = 0x739,
  kAFPropPreFlashFocus = 0x740,
  kAFPropFocusNowHintEnable = 0x741,
  kAFPropFocusRangeRestriction = 0x742,
  kAFPropNewCBAFSearch0 = 0x743,  ///< 0x743 to 0x747: switches 0 to 4.
  kAFPropNewCBAFSearch4 = 0x747,
  kAFPropBlurMEnable = 0x748,
  kAFPropFocusHintOption = 0x749,
  kAFPropLongExposureCheck = 0x74A,
  kAFPropQuadraneEnable = 0x760,
};

inline constexpr uint32_t kAFPropReadFirst = 0x701, kAFPropReadLast = 0x760;
