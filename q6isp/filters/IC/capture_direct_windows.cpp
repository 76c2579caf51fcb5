// Direct commands of the black level and the staged windows: the dynamic black level's enable,
// averaging and read-out, the sensor's black level on the 16-bit scale; the 1x front-end crop,
// the zoom update, the full-size crop and one processing window. The black level and the staged
// windows are the filter's (ic_black_level.h, ic_zoom_window.h); these rows set them.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/direct_commands.h"

namespace {
/// The averaging window's length, samples.
constexpr uint32_t kShortestWindow = 1;
constexpr uint32_t kLongestWindow = 64;
}  // namespace

struct CImageCaptureQ3::WindowCommands {
  using Call = DirectCall;

  // 72: an empty window with the rings cleared; the sensor's own clamp is off while it runs.
  static void DynamicEnable(CImageCaptureQ3& f, Call& call) {
    const uint8_t enable = call.Arg<uint8_t>(68);
    f.blackLevel_.ClearHistory();
    f.blackLevel_.SetFullDynamic(enable);
    if (f.sensor_ != nullptr) (void)f.sensor_->BlackLevelClampEnable(enable == 0);
  }

  // 73.
  static void DynamicConfig(CImageCaptureQ3& f, Call& call) {
    f.blackLevel_.SetUniform(call.Arg<uint8_t>(68));
    f.blackLevel_.SetWindowLength(
        std::clamp<uint32_t>(call.Arg<uint8_t>(69), kShortestWindow, kLongestWindow));
  }

  // 74.
  static void ReadEnable(CImageCaptureQ3& f, Call& call) {
    f.blackLevel_.SetPerChannelDynamic(call.Arg<uint8_t>(68));
    f.blackLevel_.ClearHistory();
  }

  // 182: the level, and on the 16-bit scale of the current configuration's samples.
  static void SensorBlackLevel(CImageCaptureQ3& f, Call& call) {
    const uint16_t level = call.Arg<uint16_t>(68);
    f.sensorBlackLevel_ = level;
    // The linearisation curves stand on this level in place of the sensor's own from now on.
    f.blackLevel_.SetOverride(level);
    uint32_t bits = 16;
    if (f.sensor_ != nullptr) {
      const sCImageSensorConfig* mode =
          f.sensor_->ConfigGet(static_cast<unsigned long>(f.sensor_->CurrentConfigGet()));
      if (mode != nullptr) bits = std::min<uint32_t>(RawPixelCountGet(mode->pixelFormat), 16);
    }
    f.blackLevel_.SetStaticBlack16(uint32_t{level} << (16 - bits));
  }

  // 94.
  static void FesCrop(CImageCaptureQ3& f, Call& call) {
    std::memcpy(&f.zoom1xFesCrop_, call.At(68), sizeof(f.zoom1xFesCrop_));
  }

  // 95.
  static void Zoom(CImageCaptureQ3& f, Call& call) {
    if (const auto* zoom = call.Pointer<const q6isp::sZoomParam>(68)) f.ProcessZoomUpdate(zoom);
  }

  // 97: the full-size crop, and the first stage's window C with its size.
  static void FsclSize(CImageCaptureQ3& f, Call& call) {
    q6isp::wire::sBTRect crop;
    std::memcpy(&crop, call.At(68), sizeof(crop));
    f.capture_.fsclCrop = crop;
    q6isp::sZoomParam& first = f.zoomStaging_.First();
    first.fsclCrop = crop;
    first.fsclOutputWidth = call.Arg<uint16_t>(84);
    first.fsclOutputHeight = call.Arg<uint16_t>(86);
  }

  // 98.
  static void ProcWindow(CImageCaptureQ3& f, Call& call) {
    f.zoomStaging_.SetProcWindow(call.Arg<uint32_t>(68),
                                 call.Pointer<const q6isp::wire::sBTRect>(76),
                                 call.Pointer<const q6isp::wire::sRectSize>(84));
  }

  static constexpr DirectRow kRows[] = {
      {72, &DynamicEnable}, {73, &DynamicConfig}, {74, &ReadEnable}, {94, &FesCrop},
      {95, &Zoom},          {97, &FsclSize},      {98, &ProcWindow}, {182, &SensorBlackLevel},
  };
};

std::span<const CImageCaptureQ3::DirectRow> CImageCaptureQ3::WindowRows() {
  return WindowCommands::kRows;
}
