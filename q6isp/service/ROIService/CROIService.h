// The region-of-interest service "ROI": per detection kind and camera channel a short history of
// time-stamped detection nodes that the face detectors and the AI camera add and that the 3A,
// statistics, depth and vision filters look up by time stamp; and the debug overlays (one node a
// display and channel, one saliency node a channel) that it draws, with the newest detections,
// into output frames when the host has switched them on.
//
// One lock guards the histories and the overlay nodes; readers copy whole nodes under it and draw
// outside it. The overlay configuration words are written directly by the channel controller and
// the AI camera, without the lock. All storage is taken at construction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/service/CHistoryRing.h"
#include "q6isp/service/ROIService/roi_records.h"
#include "vrn/core/CObject.h"
#include "vrn/os/owned.h"

class CBuffer;

class CROIService : public CObject {
 public:
  static constexpr uint32_t kChannels = 6;
  static constexpr uint32_t kDefaultCapacity = 35;
  static constexpr uint32_t kDefaultGuard = 5;

  /// Takes the lock and the 18 histories and sets `instance`. A capacity or guard of 0 keeps the
  /// default.
  CROIService(const char* name, CObject* parent, uint32_t capacity = 0, uint32_t guard = 0);
  ~CROIService() override;

  // Histories.

  /// Appends a copy to history [kind][node's history channel]; -1, and nothing stored, when the
  /// history is not empty and the node is not newer than its newest node.
  int AddROI(_eROIIndex kind, const _sROIInfoNode& node);
  /// Empties the channel's three histories.
  void ResetROIByChannel(uint32_t channel);
  /// A copy of record `index` of history [kind][channel]: 0 while it is readable (and, when
  /// `checkChannel`, the node's channel is `channel`), -1 otherwise.
  int GetByIndex(_eROIIndex kind, uint64_t index, _sROIInfoNode& node, uint32_t channel,
                 bool checkChannel);
  /// The records around `timestamp` (0: the newest) of history [kind][channel]: 0 when found.
  /// `flag` in allows the newest record older than the time stamp, and says so on the way out,
  /// with `upper` 0.
  int GetIndexByTs(_eROIIndex kind, uint64_t timestamp, uint64_t& lower, uint64_t& upper,
                   bool& flag, uint32_t channel);

  // Overlays.

  /// Copies an overlay node into the slot of that display and channel.
  void DisplaySetNode(uint32_t channel, eDisplayID display, const sROIDisplayNode& node);
  /// Sets or clears bit 8 + display of `overlayMask`.
  void DisplayEnable(eDisplayID display, bool enable);
  void SaliencySetNode(uint32_t channel, const sROISaliencyNode& node);
  void SaliencyGetNode(uint32_t channel, sROISaliencyNode& node);

  /// Draws the newest node of history [kind][channel] into the frame.
  void DrawLatestRect(_eROIIndex kind, CBuffer* buffer, int32_t width, int32_t height,
                      uint32_t channel, uint32_t stream, uint32_t xOffset, uint32_t yOffset,
                      uint32_t tag);
  /// Draws one display's overlay of the channel into the frame.
  void Display(eDisplayID display, uint32_t channel, CBuffer* buffer, int32_t width, int32_t height,
               uint32_t stream, uint32_t xOffset, uint32_t yOffset, uint32_t tag);
  /// Display() for displays 0 to 4 in order, then SaliencyDisplay().
  void DisplayAll(uint32_t channel, CBuffer* buffer, int32_t width, int32_t height, uint32_t stream,
                  uint32_t xOffset, uint32_t yOffset, uint32_t tag);
  /// Draws the channel's saliency rectangles and its map as an inset (semi-planar frames only).
  void SaliencyDisplay(uint32_t channel, CBuffer* buffer, int32_t width, int32_t height,
                       uint32_t stream, uint32_t xOffset, uint32_t yOffset);

  // The overlays' configuration, which the channel controller and the AI-camera filter write
  // directly.

  /// Bit k (0 to 7) lets DrawLatestRect draw kind k; bit 8 + d lets Display draw display d.
  uint32_t overlayMask = 0;
  uint8_t overlaySecondary = 0;  ///< Also draw faces' second rectangles and the objects.
  /// Bit 0 the saliency overlay; bits 4-7 half its cell size (0: cells of 6 pixels); 8-19 its
  /// margin in pixels; 24-31 the signed aspect gate. `saliencyCorner` (low 4 bits) follows it as
  /// bits 32-39 of one 40-bit setting.
  uint32_t saliencyConfig = 0;
  uint8_t saliencyCorner = 0;
  uint32_t overlayStream = 0;  ///< A drawing call's stream must be 0 or this.
  uint32_t overlayTag = 0;     ///< A drawing call's tag must be this.
  /// Frames still to be written to the host with their overlays; the frame output decreases it.
  uint32_t dumpCounter = 0;

  static inline CROIService* instance = nullptr;

 private:
  using History = CHistoryRing<_sROIInfoNode>;

  bool StreamAndTagMatch(uint32_t stream, uint32_t tag) const;
  /// The newest node of the history, copied under the lock if it is still readable.
  bool CopyNewest(_eROIIndex kind, uint32_t channel, _sROIInfoNode& node);
  /// Whether an overlay node stamped `stamp` is recent enough to draw now.
  static bool OverlayCurrent(uint64_t stamp);

  History* rings[kROIIndexCount][kChannels] = {};
  sROIDisplayNode displayNodes[kDisplayCount][kChannels] = {};
  sROISaliencyNode saliencyNodes[kChannels] = {};
  os::Mutex lock = 0;
  // What a drawing call copies its node into, off the caller's stack; one call draws at a time.
  os::Mutex drawLock = 0;
  _sROIInfoNode drawNode = {};
  sROIDisplayNode drawDisplayNode = {};
  sROISaliencyNode drawSaliencyNode = {};
};
