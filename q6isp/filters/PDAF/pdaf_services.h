// What the PDAF filter and its channels ask of the camera services, in the terms they use it:
// the lens record of a frame, the sensor noise model, gravity, the ROI nodes and saliency of a
// camera, the processing windows and their domains, the overlay displays, the board and the
// multi-camera group. A service that is absent, or has nothing for the request, answers false
// (or 0) and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/wire/pdaf_properties.h"

struct _sROIInfoNode;
struct sROISaliencyNode;
struct sROIDisplayNode;

namespace PDAF::services {

/// The lens record of the lens service's move history for a frame.
struct LensRecord {
  uint64_t timestampUs;  ///< Of the record.
  uint64_t lookedUpUs;   ///< The time asked for.
  uint16_t focusPos;     ///< Where the lens was at the time asked for.
  int16_t goalPos;       ///< Where the move ends.
  uint8_t lensFlag;
  uint8_t focusMapRequest;
  uint8_t flashFocus;
  int32_t method;  ///< 1 to 5.
  uint8_t valid;
};

/// Looks the channel's lens record up for `timestamp` (ISP time code); false when there is none.
bool LensRecordAt(size_t channel, uint64_t timestamp, LensRecord& record);
/// The newest neural face-and-body node of the camera's ROI ring and its ring index; false when
/// there is none.
bool LatestObjects(size_t camera, _sROIInfoNode& node, uint64_t& index);
/// The camera's saliency node; false without the ROI service.
bool Saliency(size_t camera, sROISaliencyNode& node);
/// Stores an overlay node for one display of the channel.
void DisplayNodeSet(size_t channel, uint32_t display, const sROIDisplayNode& node);
/// Words 1 to 3 of the channel's sensor noise model (16.16); false when there is none.
bool NoiseModelWords(size_t channel, uint32_t words[3]);
/// The latest gravity vector; false when there is no sample.
bool Gravity(float gravity[3]);

/// The size of processing-window output `kind` for the channel's frame (0: the current one).
struct WindowSize {
  uint32_t width;
  uint32_t height;
};
bool WindowSizeGet(size_t channel, uint32_t kind, uint32_t frame, WindowSize& size);
/// A rectangle mapped between two of the channel's processing-window domains.
bool MapRect(size_t channel, uint32_t from, uint32_t to, const Rect& rect, Rect& mapped,
             uint32_t frame);
/// A raw-domain rectangle divided by the raw window, on the 0..1000 scale.
bool NormalizeRaw(size_t channel, const Rect& rect, q6isp::wire::sCIspRectNormalized& normalized,
                  uint32_t frame);
/// A normalised rectangle of another camera brought into this one's field of view by `scale`.
bool MapToFieldOfView(float scale, q6isp::wire::sCIspRectNormalized& rect);

uint32_t BoardId();
uint32_t MultiCamChannelMask();
/// The channel's current time stamp (ISP time code).
uint64_t ChannelTimeStamp(size_t channel);
/// Now, in milliseconds of the ISP time code.
uint64_t NowMs();
/// A time code in milliseconds.
uint64_t TimeCodeToMs(uint64_t timeCode);
/// A time code in microseconds.
uint64_t TimeCodeToUs(uint64_t timeCode);

}  // namespace PDAF::services
