// The configuration, interface and window commands of the core capture filter: the sensor
// configuration in use, the output size and crop, the streaming mode, the sensor interface's
// pixel format and bandwidth, the test pattern, the plain settings, the zoom and the processing
// windows. The queued handlers run through the common processor; the zoom and window commands
// are direct.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "vrn/core/CLogger.h"

using q6isp::core_cmd::CommonRow;
using q6isp::core_cmd::Payload;
namespace core_cmd = q6isp::core_cmd;
namespace mode = q6isp::core_cmd::capture_mode;

namespace {
constexpr char kLogSource[] = "q6isp/filters/IC/CImageCaptureCoreCmd";
}  // namespace

// Nested in the filter's class so that the handlers can reach its fields, while each stays a
// static function of the one signature the command table holds. The filter arrives as an untyped
// pointer and the arguments of each handler that has them start at byte 16 of the payload.
struct CImageCaptureCore::SettingsHandlers {
  using F = CImageCaptureCore;

  static F& Self(void* filter) { return *static_cast<F*>(filter); }
  // The cast drops const only because Payload is built from a mutable pointer; the handlers here
  // do nothing but read through it.
  static Payload Of(size_t size, const void* payload) {
    return Payload(const_cast<void*>(payload), size);
  }

  static void CmdReset(void* filter, int, size_t, const void*) {
    (void)Self(filter).ProcessReset();
  }

  // Steps run from the stored index to values derived from it. With no sensor only the index is
  // kept; with no configuration for the index, the sensor has been updated but sizes, windows and
  // frame rate keep their earlier values.
  static void CmdConfigurationSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const auto index = Of(size, payload).Get<uint32_t>(16);
    // Step 1.
    f.configIndex_ = index;
    if (f.sensor_ == nullptr) return;
    f.sensor_->ConfigUpdate(index);
    // Step 2.
    const sCImageSensorConfig* config = f.sensor_->ConfigGet(index);
    if (config == nullptr) return;
    // A reference, so the sensor's answer lands in the filter's own field and the later steps read
    // it from there.
    q6isp::wire::sBTRect& region = f.imageDataRegion_;
    f.sensor_->ImageDataRegionGet(index, &region);
    // Step 3.
    f.start_.sensorWidth = config->width;
    f.start_.sensorHeight = config->height;
    f.start_.pixelFormat = static_cast<uint32_t>(config->pixelFormat);
    // Steps 4 to 6.
    const uint32_t height =
        f.sensor_->IsSifrOnGet(index) == 0 ? config->height : region.height.get();
    // The height chosen above is the configuration's when IsSifrOnGet returns 0, otherwise the
    // image region's. With a configuration of 4000 lines and a region of 2000, the rectangle and
    // the processing windows get 2000, while start_.sensorHeight stays 4000.
    f.sensorFrameRect_ = {0, 0, config->width, height};
    // Only the region's size is taken; its offset stays in imageDataRegion_.
    f.imageDataRect_ = {0, 0, region.width.get(), region.height.get()};
    f.InitProcWindow(config->width, height);
    // Step 7.
    const uint64_t divisor = uint64_t{f.sensor_->TotalVSizeGet()} * config->lineLength;
    f.manual_.configurationFrameRate =
        static_cast<uint32_t>(base::DivideOrZero(uint64_t{config->pixelClock} * 256, divisor));
    // Step 8.
    f.ComputeCameraCalData();
  }

  static void CmdCaptureConfig(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const Payload p = Of(size, payload);
    core_cmd::sOutputSizeRecord& out = f.outputSize_;
    out.size = p.Get<uint32_t>(16);
    out.crop = p.Get<q6isp::wire::sBTRect>(20);
    out.extra = p.Get<uint32_t>(36);
    out.configured = 1;
    // The size word packs the width in its low half and the height in its high half: 0x0BD00FC0
    // gives 4032 by 3024.
    f.start_.requestedWidth = static_cast<uint16_t>(out.size);
    f.start_.requestedHeight = static_cast<uint16_t>(out.size >> 16);
  }

  static void CmdStreamingModeSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    // A busy source is only logged; the mode is still changed and the command still acknowledged.
    if (f.CheckBusySource()) {
      VRN_LOG_AT(f.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, "SIF for %s still busy!",
                 f.NameGet());
    }
    // Keeps the low byte alone, so the field and the capture mode word receive the same value.
    const auto streaming = static_cast<uint8_t>(Of(size, payload).Get<uint32_t>(16));
    f.streamingMode_ = streaming;
    f.captureModeWord_ = mode::kStreamingMode.with(f.captureModeWord_, streaming);
    f.QueuedCommandAcknowledge(payload);
  }

  static void CmdTestPatternConfig(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    if (f.sensor_ == nullptr) return;
    const Payload p = Of(size, payload);
    const auto enable = p.Get<uint16_t>(16);
    const auto pattern = p.Get<uint16_t>(18);
    // -1 stands for off, because 0 is itself a pattern number; the signed 32-bit field holds every
    // 16-bit number without clashing with it.
    f.start_.testPattern = enable != 0 ? int32_t{pattern} : -1;
    if (f.sensor_->NumTestPatternsGet() != 0) f.sensor_->TestPatternSet(pattern, enable != 0);
  }

  static void CmdWarmStartupSet(void* filter, int, size_t size, const void* payload) {
    Self(filter).plain_.warmStartup = Of(size, payload).Get<uint8_t>(16);
  }

  // The mode word is updated before any check, so the format settings persist even when no
  // bandwidth can be set. The bandwidth uses start_.sensorWidth, which CmdConfigurationSet fills,
  // so a configuration has to be set first for it to match the sensor's width.
  static void CmdSifConfig(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const Payload p = Of(size, payload);
    const auto format = p.Get<uint32_t>(16);
    const auto pack = p.Get<uint32_t>(20);
    // Step 1.
    f.captureModeWord_ = core_cmd::SifSettingsWord(f.captureModeWord_, format, pack,
                                                   p.Get<uint32_t>(24), p.Get<uint8_t>(28));
    // Step 2.
    CSystemConfigurator* configurator = CSystemConfigurator::instance;
    if (f.sensor_ == nullptr || configurator == nullptr) return;
    const sChannelConnectivity* link = configurator->ConnectivitiesGet(f.channel_);
    // Must come before the cast below, which would turn -1 into interface 4294967295.
    if (link == nullptr || link->sif == -1) return;
    // Steps 3 and 4.
    configurator->InterfaceBandwidthSet(
        static_cast<uint32_t>(f.channel_), static_cast<uint32_t>(link->sif), f.start_.sensorWidth,
        core_cmd::SifTransferBits(format & 0xFF, pack), f.sensor_->LineTimeGet());
  }

  static void CmdSetfileInfoSet(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    const Payload p = Of(size, payload);
    // The channel indexes both version arrays, so one beyond the position count is dropped before
    // either write.
    if (f.channel_ >= q6isp::core::kPositionCount) return;
    setfileMainVersion[f.channel_] = p.Get<uint32_t>(16);
    setfileSubVersion[f.channel_] = p.Get<uint32_t>(20);
  }

  static void CmdLSCTableSourceSet(void* filter, int, size_t size, const void* payload) {
    Self(filter).plain_.lscTableSource = Of(size, payload).Get<uint8_t>(16);
  }
  static void CmdSetImageOrientation(void* filter, int, size_t size, const void* payload) {
    Self(filter).plain_.imageOrientation = Of(size, payload).Get<uint32_t>(16);
  }
  static void CmdPreviewStreamSet(void* filter, int, size_t size, const void* payload) {
    Self(filter).plain_.previewStream = Of(size, payload).Get<uint32_t>(16);
  }
  static void CmdQudraFullResCaptureEnable(void* filter, int, size_t size, const void* payload) {
    Self(filter).plain_.quadraFullResMode = Of(size, payload).Get<uint32_t>(16);
  }
  static void CmdStatsUseSlinForBLC(void* filter, int, size_t size, const void* payload) {
    F& f = Self(filter);
    f.plain_.statsUseSlinForBLC = Of(size, payload).Get<uint8_t>(16);
    // The value lives in two fields; change them together.
    f.slinForBlc_ = f.plain_.statsUseSlinForBLC;
  }
  // Changes no setting itself; the acknowledgement is the whole effect.
  static void CmdCapturePrepare(void* filter, int, size_t, const void* payload) {
    Self(filter).QueuedCommandAcknowledge(payload);
  }
  static void CmdMultiCamFOVDeltaSet(void* filter, int, size_t size, const void* payload) {
    const Payload p = Of(size, payload);
    core_cmd::FovDeltaSet(Self(filter).plain_.fovDelta, p.Get<uint16_t>(16), p.Get<uint16_t>(18));
  }

  // A handler is reached by its command number through this table, so a new one needs a row here
  // as well.
  static constexpr CommonRow kRows[] = {
      {1, &CmdReset},
      {4, &CmdConfigurationSet},
      {6, &CmdCaptureConfig},
      {16, &CmdStreamingModeSet},
      {25, &CmdTestPatternConfig},
      {30, &CmdWarmStartupSet},
      {42, &CmdSifConfig},
      {45, &CmdSetfileInfoSet},
      {62, &CmdLSCTableSourceSet},
      {133, &CmdSetImageOrientation},
      {152, &CmdPreviewStreamSet},
      {153, &CmdQudraFullResCaptureEnable},
      {163, &CmdStatsUseSlinForBLC},
      {166, &CmdCapturePrepare},
      {196, &CmdMultiCamFOVDeltaSet},
  };
};

// The span views a static constant table, so it stays valid for the life of the program.
std::span<const CommonRow> CImageCaptureCore::SettingsRows() { return SettingsHandlers::kRows; }

// Only stages values in windows_. Each of six items has a pending flag that is set here and never
// cleared here, so an item the record doesn't apply keeps its earlier value and flag.
void CImageCaptureCore::ProcessZoomUpdate(const q6isp::sZoomParam& zoom) {
  core_cmd::sWindowBlock& w = windows_;
  // Step 1: a record for the SIF path waits whole.
  if (zoom.configApply != 0) {
    // One slot: a second such record replaces the first if that is still waiting.
    w.pendingSifZoom = zoom;
    w.sifZoomPending = 1;
  } else {
    // Step 2, item by item.
    if (zoom.applySensorCrop != 0) {
      w.cropA = zoom.sensorCrop;
      w.itemPending[0] = 1;
    }
    if (zoom.applyFrontEndCrop != 0) {
      w.cropB = zoom.frontEndCrop;
      w.itemPending[1] = 1;
    }
    if (zoom.applyFSCL != 0) {
      w.window0 = zoom.fsclCrop;
      w.window0Size = {zoom.fsclOutputWidth.get(), zoom.fsclOutputHeight.get()};
      w.itemPending[2] = 1;
    }
    if (zoom.applyBackEnd != 0) {
      // Crops and output windows of windows 1 to 3 travel together under the single flag 3.
      for (size_t k = 0; k < 3; ++k) {
        w.window123[k] = zoom.besCrop[k];
        w.output2[k] = zoom.outputWindow[k];
      }
      w.itemPending[3] = 1;
    }
    if (zoom.applyYCC != 0) {
      w.window56[0] = zoom.yccCrop;
      w.window56[1] = zoom.extraCrop;
      w.itemPending[4] = 1;
    }
    if (zoom.applyFaceDetection != 0) {
      w.window4 = zoom.fdCrop;
      w.window4Size = {zoom.fdScale[0].get(), zoom.fdScale[1].get()};
      w.itemPending[5] = 1;
    }
    // Unlike the items above, the cascade sizes and windows raise no pending flag.
    if (zoom.applyCascadeSizes != 0) {
      for (size_t k = 0; k < 3; ++k) w.window123Size[k] = zoom.cascadeSize[k];
    }
    if (zoom.applyCascadeWindows != 0) {
      for (size_t k = 0; k < 3; ++k) w.output1[k] = zoom.cascadeWindow[k];
    }
    // Copies as many bytes as zoomTail holds, starting at achievedZoom, so the record's layout
    // from that field on and the size of zoomTail must be changed together.
    std::memcpy(w.zoomTail, &zoom.achievedZoom, sizeof(w.zoomTail));
    w.zoomValue = zoom.zoomUpdateSeq.get();
    w.zoomMode = zoom.cascadeMode.get() & 0xFF;
  }
  // Step 3.
  w.zoomByte = zoom.zoomFlagB;
}

// A null rect or size leaves that part of the window as it was. No pending flag is raised, unlike
// in ProcessZoomUpdate.
void CImageCaptureCore::ProcWindowSizeSet(uint32_t window, const q6isp::wire::sBTRect* rect,
                                          const q6isp::wire::sRectSize* size) {
  core_cmd::sWindowBlock& w = windows_;
  switch (window) {
    case 0:
      if (rect != nullptr) w.window0 = *rect;
      if (size != nullptr) w.window0Size = *size;
      return;
    case 1:
    case 2:
    case 3: {
      const size_t k = window - 1;
      if (rect != nullptr) w.window123[k] = *rect;
      if (size != nullptr) {
        w.window123Size[k] = *size;
        // A new size resets both output windows to the full area, discarding any that a zoom
        // record had set: 1920 by 1080 gives {0, 0, 1920, 1080}.
        const q6isp::wire::sBTRect whole{0, 0, size->width.get(), size->height.get()};
        w.output1[k] = whole;
        w.output2[k] = whole;
      }
      return;
    }
    case 4:
      if (rect != nullptr) w.window4 = *rect;
      if (size != nullptr) w.window4Size = *size;
      return;
    // These two windows have no size here, so a given size is ignored; window 6 maps to entry 1.
    case 5:
    case 6:
      if (rect != nullptr) w.window56[window - 5] = *rect;
      return;
    default:
      return;
  }
}
