// The host's zoom commands on "IO": one channel's zoom (or the rear pair's), and the multi-camera
// zoom that gives each of up to six channels its three factors. Factors are u16 with 10 fractional
// bits (1024 is 1.0x).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_ZOOM_FACTOR_SET. The channel word's master bit zooms the rear pair (channels 0
/// and 1) together.
struct sCIspCmdChZoomFactorSet {
  sCIspControllerCmdHdrCh header;
  Le<uint16_t> zoomFactor;
};
static_assert(sizeof(sCIspCmdChZoomFactorSet) == 14 &&
              offsetof(sCIspCmdChZoomFactorSet, zoomFactor) == 12);

/// One channel's entry of a multi-camera zoom.
struct sCIspMultiCamZoomEntry {
  Le<uint16_t> channel;
  Le<uint16_t> zoomMain;
  Le<uint16_t> zoomAux;
  Le<uint16_t> zoomYcc;
};
static_assert(sizeof(sCIspMultiCamZoomEntry) == 8);

/// CISP_CMD_MULTICAM_ZOOM.
struct sCIspCmdMultiCamZoom {
  static constexpr size_t kMaxEntries = 6;
  CommandHeader header;
  Le<uint16_t> count;
  sCIspMultiCamZoomEntry entries[kMaxEntries];
};
static_assert(sizeof(sCIspCmdMultiCamZoom) == 58 && offsetof(sCIspCmdMultiCamZoom, entries) == 10);

}  // namespace q6isp::wire
