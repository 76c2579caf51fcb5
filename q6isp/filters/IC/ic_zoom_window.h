// The staged window settings of the capture filter: zoom and processing-window commands write
// them, the next frame start applies the first stage, and the next stream start moves a waiting
// second stage into the first. One stage has the layout of the zoom command's record:
//
//   item 0 window A   `sensorCrop`          the sensor input window
//   item 1 window B   `frontEndCrop`        the pre-ISP crop
//   item 2 window C   `fsclCrop`, size C `fsclOutputWidth`/`fsclOutputHeight`
//   item 3 D1-D3      `besCrop`, with H1-H3 `outputWindow`
//   item 4 F1, F2     `yccCrop`, `extraCrop`
//   item 5 window G   `fdCrop`, size G `fdScale`
//   item 6 sizes D1-D3 `cascadeSize`; item 7 rectangles E1-E3 `cascadeWindow` (no flag of their
//   own) item 8 the scale words `achievedZoom` (1024 = 1.0) and the zoom word `zoomUpdateSeq`; its
//   flag
//          is the byte `cascadeMode`
//
// The command's stage byte is `configApply`, its zoom-mode byte `zoomFlagB`.
#pragma once

#include <cstdint>

#include "q6isp/filters/IC/CICCommand.h"

namespace q6isp {

/// The processing windows of the window-size command (`eProcWindow`).
enum class eProcWindowItem : uint32_t {
  kFullSizeScaler = 0,  ///< Window C.
  kBackEnd1 = 1,        ///< D1, with E1 and H1 from its size.
  kBackEnd2 = 2,
  kBackEnd3 = 3,
  kFaceDetection = 4,  ///< Window G.
  kYcc = 5,            ///< F1.
  kExtra = 6,          ///< F2.
};

class CZoomStaging {
 public:
  static constexpr uint16_t kUnityScale = 1024;

  /// The filter's defaults: nothing staged, unity scale words, the replay window kept.
  void Reset();

  /// The zoom command: into the second stage whole when its stage byte is set, else item by item
  /// into the first.
  void Stage(const sZoomParam& zoom);
  /// The window-size command: one window's rectangle and size into the first stage, flags kept.
  /// A null pointer skips its part; windows from 7 on change nothing.
  void SetProcWindow(uint32_t window, const wire::sBTRect* rect, const wire::sRectSize* size);
  /// A capture reset's windows for a frame of `width` × `height` behind the sensor-interface crop.
  void Init(uint16_t width, uint16_t height, const wire::sBTRect& sifCrop);
  /// The stream start: a waiting second stage becomes the first.
  void TakeSecondStage();

  sZoomParam& First() { return first_; }
  [[nodiscard]] const sZoomParam& First() const { return first_; }
  [[nodiscard]] const sZoomParam& Second() const { return second_; }
  [[nodiscard]] bool SecondPending() const { return secondPending_ != 0; }
  [[nodiscard]] uint8_t ZoomMode() const { return zoomMode_; }
  [[nodiscard]] bool ReplayWindow() const { return replayWindow_ != 0; }
  /// Capture stop forgets a staged second stage.
  void DropSecondStage() { secondPending_ = 0; }

 private:
  sZoomParam first_{};
  sZoomParam second_{};
  uint8_t secondPending_ = 0;
  uint8_t replayWindow_ = 1;  ///< A replay keeps the frame's full input region.
  uint8_t zoomMode_ = 0;
};

}  // namespace q6isp
