// What the PDAF filter and its channels ask of the camera services, in the terms they use it:
// the lens record of a frame, the sensor noise model, gravity, the board and the multi-camera
// group. A service that is absent, or has nothing for the request, answers false or 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct _sROIInfoNode;

namespace PDAF::services {

/// The lens position record of the lens service for a frame.
struct LensRecord {
  uint64_t timestampUs;  ///< Of the record.
  uint64_t lookedUpUs;   ///< The time asked for.
  uint16_t focusPos;
  int16_t goalPos;
  uint8_t lensFlag;
  uint8_t focusMapRequest;
  uint8_t flashFocus;
  int32_t method;  ///< 1 to 5.
  uint8_t valid;
};

/// Looks the channel's lens record up for `timestamp` (ISP time code); false when there is none.
bool LensRecordAt(size_t channel, uint64_t timestamp, LensRecord& record);
/// The newest neural face-and-body node of the camera's ROI ring; false when there is none.
bool LatestObjects(size_t camera, _sROIInfoNode& node);
/// Words 1 to 3 of the channel's sensor noise model (16.16); false when there is none.
bool NoiseModelWords(size_t channel, uint32_t words[3]);
/// The latest gravity vector; false when there is no sample.
bool Gravity(float gravity[3]);
uint32_t BoardId();
uint32_t MultiCamChannelMask();
/// Now, in milliseconds of the ISP time code.
uint64_t NowMs();
/// A time code in milliseconds.
uint64_t TimeCodeToMs(uint64_t timeCode);

}  // namespace PDAF::services
