// Steps that give the front channel a camera module with a status LED and a split phase-detection
// readout: no sensor of board 174 has either, so a simulated sensor that hands out an LED double
// and a split readout stands in for the channel's sensor, and the filter's own device discovery
// runs again to find it. The graph of this image binds no motion source either: a step of its own
// feeds the channel's motion pin.
//
//   qlmodule (ch, ratio)   the channel's classic filter (stopped) takes the LED sensor in place of
//                          its sensor, and, unless ratio is kNoColorCal, a colour-calibration
//                          section whose indicator ratio (bytes 9-10) is `ratio`; with its LED
//                          cleared the reset's discovery runs again. 1 when the filter's LED is
//                          then the double, 0 when not. Again: the same double, the new section.
//   qlled   (what)         what the double recorded (status_led_steps.h's fields; kNothingYet: no
//                          double).
//   qlput   (brightness)   the brightness the double answers a read with.
//   qlhw    (ch, word)     split-readout word `word` (0, 1) of the filter's hardware information,
//                          as the graph reads it (HwInfoGet).
//   qlspd   (ch, act, on)  the stand-in's split readout gets its region (active when act), its on
//                          flag `on`; the filter fills a record (every byte 0xA5 first) with its
//                          split block as at frame done. 0.
//   qlspb   (offset, w)    w bytes (1, 4, 8) of that block at `offset`.
//   qlsph   (offset, w)    w bytes (1, 2, 4) at `offset` of the host's split section, written
//                          from a record that carries only that block.
//   qlmotion (ch, code, n) n decoded motion records on the channel's pin 7 (bound to a pipe of
//                          this step the first time), time codes from `code` 6,000 apart, mode
//                          bytes 1, 2, ...; the records posted.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/host_metadata_fill.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/capture_stand_in_inputs.h"
#include "q6isp/tests/support/status_led_double.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace {

using classic_test::kBadArgument;
using status_led_test::ColorCalibration;
using status_led_test::LedDouble;

constexpr uint64_t kNothingYet = ~uint64_t{0};

/// The split readout's padded line width until it is given a region: no other field holds it.
constexpr uint32_t kSplitPaddedWidth = 704;

/// A simulated sensor whose module carries the LED double and a split readout.
class LedSensor final : public CImageSensorSimulated {
 public:
  explicit LedSensor(CStatusLED* led)
      : CImageSensorSimulated("FrontRGBLedSensor", nullptr, false, ModeTable(640, 480)), led_(led) {
    split_.capacity = capture_test::kSplitCapacity;
    split_.capable = 1;
    split_.paddedLumaWidth = kSplitPaddedWidth;
  }
  CStatusLED* StatusLEDGet() override { return led_; }
  const sSensorSplitPDConfig* GetSplitPDConfig() override { return &split_; }
  uint32_t SplitPDOnGet() override { return splitOn; }
  /// Gives the readout its region (capture_test::SplitRegionSet), active or not.
  void SplitRegion(bool active) {
    split_.active = active ? 1 : 0;
    capture_test::SplitRegionSet(split_);
  }
  uint32_t splitOn = 0;
  uint32_t StreamingStart() override { return 0; }
  uint32_t StreamingStop() override { return 0; }

 private:
  CStatusLED* led_;
  sSensorSplitPDConfig split_{};
};

constinit LedDouble* led = nullptr;
constinit LedSensor* sensor = nullptr;
constinit ColorCalibration colorCal{"FrontRGBColorCal"};

CImageCaptureQ3* ClassicOf(uint64_t ch) {
  CDSControllerBase* controller = classic_test::ChannelController();
  if (controller == nullptr || ch >= classic_test::kChannels) return nullptr;
  const sDSCChannelInfo* info = controller->ChannelInfoGet(ch);
  CICBase* capture = info != nullptr ? info->captureFilter : nullptr;
  if (capture == nullptr || capture->FilterObjectGet() == nullptr) return nullptr;
  const char* name = capture->FilterObjectGet()->NameGet();
  if (std::strcmp(name, classic_test::kFrontRgbName) != 0 &&
      std::strcmp(name, classic_test::kFrontIrName) != 0) {
    return nullptr;
  }
  // Every capture filter of this image is a classic one.
  return static_cast<CImageCaptureQ3*>(capture);
}

uint64_t Module(uint64_t ch, uint64_t ratio, uint64_t) {
  CImageCaptureQ3* filter = ClassicOf(ch);
  if (filter == nullptr) return kBadArgument;
  CCaptureFilterFace& face = *filter;
  if (led == nullptr) {
    led = new LedDouble("FrontRGBLED");
    sensor = new LedSensor(led);
  }
  led->FactorClear();
  sCaptureModule& module = face.ModuleGet();
  // A section of the last step's is the module's no more; one of the camera's own stays.
  if (module.colorCal == colorCal.Section()) module.colorCal = nullptr;
  if (CNVStorageColorCal* section = colorCal.Replace(ratio)) module.colorCal = section;
  face.AttachDevice(kDeviceImageSensor, sensor);
  module.led = nullptr;
  module.devicesInitialised = 0;
  filter->DevicesDiscover();
  return module.led == led ? 1 : 0;
}

uint64_t Record(uint64_t what, uint64_t, uint64_t) {
  if (led == nullptr) return kNothingYet;
  return led->Recorded(what).value_or(kBadArgument);
}

uint64_t Put(uint64_t brightness, uint64_t, uint64_t) {
  if (led == nullptr) return kNothingYet;
  led->AnswerSet(static_cast<uint16_t>(brightness));
  return 0;
}

uint64_t HardwareWord(uint64_t ch, uint64_t word, uint64_t) {
  CImageCaptureQ3* filter = ClassicOf(ch);
  if (filter == nullptr || word > 1) return kBadArgument;
  q6isp::sCICHwInfo info{};
  if (filter->HwInfoGet(ch, &info, false) != 0) return kBadArgument;
  return info.splitReadout[word];
}

q6isp::sMetaData splitRecord{};

/// The stand-in's readout given its region (active or not) and its on flag; the filter fills a
/// record's split block from it as at frame done.
uint64_t SplitFill(uint64_t ch, uint64_t active, uint64_t on) {
  CImageCaptureQ3* filter = ClassicOf(ch);
  if (filter == nullptr || sensor == nullptr) return kBadArgument;
  sensor->SplitRegion(active != 0);
  sensor->splitOn = static_cast<uint32_t>(on);
  std::memset(&splitRecord, 0xA5, sizeof(splitRecord));
  filter->SplitPDBlockFill(splitRecord);
  return 0;
}

/// Bytes of the split block as last filled (width 1, 4 or 8 at `offset`).
uint64_t SplitBytes(uint64_t offset, uint64_t width, uint64_t) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&splitRecord.splitPD);
  if (offset + width > sizeof(splitRecord.splitPD) || (width != 1 && width != 4 && width != 8)) {
    return kBadArgument;
  }
  uint64_t value = 0;
  std::memcpy(&value, bytes + offset, width);
  return value;
}

/// Bytes of the host's split section (width 1, 2 or 4 at `offset`) filled from the last block:
/// the directory holds the sections the filter always writes and this one.
uint64_t SplitHostBytes(uint64_t offset, uint64_t width, uint64_t) {
  constexpr unsigned kSection = q6isp::wire::kSectionSplitPD;
  q6isp::HostMetaDataLayout layout = q6isp::HostMetaDataLayout::Initial({});
  if (!layout.Enable(kSection, true)) return kBadArgument;
  if (offset + width > q6isp::wire::kHostMetaDataSectionSize[kSection] ||
      (width != 1 && width != 2 && width != 4)) {
    return kBadArgument;
  }
  static q6isp::sMetaData record;
  record = {};
  record.splitPD = splitRecord.splitPD;
  std::vector<std::byte> buffer(layout.BufferSize());
  q6isp::capture::HostMetaDataBufferInit(buffer, layout, true);
  q6isp::capture::HostMetaDataFill(buffer, layout, record, q6isp::capture::sHostFrameSource{});
  uint64_t value = 0;
  std::memcpy(&value, buffer.data() + layout.Offset(kSection) + offset, width);
  return value;
}

/// The motion source the graph of this image does not bind: a pipe on the channel's pin 7 and a
/// pool of motion records.
struct MotionSource {
  CPipe* pipe = nullptr;
  CBufferPool* records = nullptr;
};
MotionSource motionSource;

/// Posts `count` motion records on the channel's pin 7, the first with time code `code`, each
/// next 6,000 later; the records posted.
uint64_t Motion(uint64_t ch, uint64_t code, uint64_t count) {
  CImageCaptureQ3* filter = ClassicOf(ch);
  if (filter == nullptr) return kBadArgument;
  CICBase& capture = *filter;
  if (motionSource.pipe == nullptr) {
    CObject* parent = filter->FilterObjectGet();
    motionSource.pipe = new CPipe("FrontMotionIn", parent, 8);
    const vrn::PlaneFormat plane{.size = sizeof(sMotionDataMeta)};
    motionSource.records = new CBufferPoolStatic("FrontMotion", parent, 8, std::span(&plane, 1));
    if (capture.BindInput(ch, 0, 7, motionSource.pipe) != 0) return kBadArgument;
  }
  uint64_t posted = 0;
  for (uint64_t k = 0; k < count; ++k) {
    CBuffer* buffer = motionSource.records->Get(os::kNoWait);
    if (buffer == nullptr) break;
    const sMotionDataMeta record = capture_test::DecodedMotionRecord(code + 6'000 * k, k + 1);
    std::memcpy(buffer->DataGet().data(), &record, sizeof(record));
    CBuffer* const buffers[] = {buffer};
    if (motionSource.pipe->Post(vrnMsg::Buffers(0, buffers), os::kForever) != 0) {
      buffer->Release();
      break;
    }
    ++posted;
  }
  return posted;
}

constexpr DrvStep kSteps[] = {
    {"qlmodule", Module},      {"qlled", Record},    {"qlput", Put},
    {"qlhw", HardwareWord},    {"qlspd", SplitFill}, {"qlspb", SplitBytes},
    {"qlsph", SplitHostBytes}, {"qlmotion", Motion}};

}  // namespace

DRV_STEPS(ql, kSteps);
