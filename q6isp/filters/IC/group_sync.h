// What a camera-group wrapper reads and sets of each of its capture filters while the group runs
// synchronised: the statistics and exposure roles, the sync tag of the frames, the focus
// frame-skipping period and phase, the matched frame length, and the camera's entry of the
// multi-camera session status. A capture filter keeps one; a filter outside a group keeps both
// roles and a period of 1.
#pragma once

#include <cstdint>

#include "q6isp/wire/multicam_session_status.h"

namespace q6isp::ic {

/// What a dual wrapper reads and sets of a camera filter while the pair is synchronised.
struct sGroupSyncFields {
  uint8_t statsMaster = 1;  ///< Leads statistics.
  uint8_t aeMaster = 1;     ///< Leads auto-exposure.
  uint8_t syncActive = 0;   ///< SyncCaptureActiveGet, as the last frame start recorded it.
  uint32_t syncTag = 0;
  uint16_t afSkipPeriod = 1;
  uint16_t afSkipConfiguredPeriod = 0;
  uint16_t afSkipPhase = 0;
  uint16_t afSkipPreviousPhase = 0;
  uint32_t syncFrameLength = 0;  ///< Lines.
  wire::sMultiCamSessionEntry session{};
};

}  // namespace q6isp::ic
