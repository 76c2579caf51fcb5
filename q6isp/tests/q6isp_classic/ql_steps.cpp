// Steps that give the front channel a camera module with a status LED and a split phase-detection
// readout: no sensor of board 174 has either, so a simulated sensor that hands out an LED double
// and a split readout stands in for the channel's sensor, and the filter's own device discovery
// runs again to find it. The graph of this image binds no motion source either: a step of its own
// feeds the channel's motion pin.
//
//   qlmodule (ch, ratio)   the channel's classic filter (stopped) takes the LED sensor in place of
//                          its sensor, and, unless ratio is 0xFFFFFFFF, a colour-calibration
//                          section whose indicator ratio (bytes 9-10) is `ratio`; with its LED
//                          cleared the reset's discovery runs again. 1 when the filter's LED is
//                          then the double, 0 when not. Again: the same double, the new section.
//   qlled   (what)         the double's record: 0 brightness, 1 debug mode, 2 and 3 the debug
//                          values, 4 correction factor, 5 brightness sets (kNothingYet: no double).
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

#include "q6isp/bases/CStatusLED.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/host_metadata_fill.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"

namespace {

using classic_test::kBadArgument;

constexpr uint64_t kNothingYet = ~uint64_t{0};
/// A correction factor no calibration gives: nothing set it.
constexpr uint16_t kNoFactor = 0xFFFF;
/// qlmodule's ratio for a module without colour calibration.
constexpr uint64_t kNoColorCal = 0xFFFF'FFFF;

class LedDouble final : public CStatusLED {
 public:
  LedDouble() : CStatusLED("FrontRGBLED", nullptr, 0ul) {}
  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void BrightnessManSet(uint16_t value) override {
    brightness = value;
    ++sets;
  }
  void BrightnessManGet(uint16_t* value) override { *value = answer; }
  void DebugSet(uint8_t m, uint16_t a, uint16_t b) override {
    mode = m;
    first = a;
    second = b;
  }
  void CorrectionFactorSet(uint16_t value) override { factor = value; }

  uint16_t brightness = 0;
  uint16_t answer = 0;
  uint8_t mode = 0;
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t factor = kNoFactor;
  uint32_t sets = 0;
};

/// The double's split readout: a capacity and a padded line width no other field holds.
constexpr uint32_t kSplitCapacity = 0x0012'3450;
constexpr uint32_t kSplitPaddedWidth = 704;

/// A simulated sensor whose module carries the LED double and a split readout.
class LedSensor final : public CImageSensorSimulated {
 public:
  explicit LedSensor(CStatusLED* led)
      : CImageSensorSimulated("FrontRGBLedSensor", nullptr, false, ModeTable(640, 480)), led_(led) {
    split_.capacity = kSplitCapacity;
    split_.capable = 1;
    split_.paddedLumaWidth = kSplitPaddedWidth;
  }
  CStatusLED* StatusLEDGet() override { return led_; }
  const sSensorSplitPDConfig* GetSplitPDConfig() override { return &split_; }
  uint32_t SplitPDOnGet() override { return splitOn; }
  /// Gives the readout a region and the words a sensor derives from it, active or not: 512 x 416
  /// at 10 bits a value, one value for 8 columns (code 2), so 64 values (80 bytes, padded to
  /// 128) on each of 208 lines a side; 53,248 bytes in 384-byte packets, the last one of 256
  /// bytes padded to 272, make 53,264. The second code, 3, only differs from the first so that
  /// the two cannot be taken for each other.
  void SplitRegion(bool active) {
    split_.active = active ? 1 : 0;
    split_.pixelFormat = 1;
    split_.xStart = 64;
    split_.yStart = 32;
    split_.xEnd = 575;
    split_.yEnd = 447;
    split_.secondScaling = 3;
    split_.hScaling = 2;
    split_.paddedLineWidth = 128;
    split_.frameSize = 53'264;
    split_.lumaWidth = 80;
    split_.paddedLumaWidth = 128;
    split_.lumaSamples = 64;
    split_.lumaLines = 208;
    split_.packetSize = 384;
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
constinit CNVStorageColorCal* colorCal = nullptr;
std::array<uint8_t, CNVStorageColorCal::kSize> colorCalBytes{};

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
    led = new LedDouble();
    sensor = new LedSensor(led);
  }
  led->factor = kNoFactor;
  sCaptureModule& module = face.ModuleGet();
  if (module.colorCal == colorCal) module.colorCal = nullptr;
  delete colorCal;
  colorCal = nullptr;
  if (ratio != kNoColorCal) {
    colorCalBytes[9] = static_cast<uint8_t>(ratio);
    colorCalBytes[10] = static_cast<uint8_t>(ratio >> 8);
    colorCal = new CNVStorageColorCal("FrontRGBColorCal", nullptr, colorCalBytes.data(),
                                      CNVStorageColorCal::kSize, 4);
    module.colorCal = colorCal;
  }
  face.AttachDevice(kDeviceImageSensor, sensor);
  module.led = nullptr;
  module.devicesInitialised = 0;
  filter->DevicesDiscover();
  return module.led == led ? 1 : 0;
}

uint64_t Record(uint64_t what, uint64_t, uint64_t) {
  if (led == nullptr) return kNothingYet;
  switch (what) {
    case 0:
      return led->brightness;
    case 1:
      return led->mode;
    case 2:
      return led->first;
    case 3:
      return led->second;
    case 4:
      return led->factor;
    case 5:
      return led->sets;
    default:
      return kBadArgument;
  }
}

uint64_t Put(uint64_t brightness, uint64_t, uint64_t) {
  if (led == nullptr) return kNothingYet;
  led->answer = static_cast<uint16_t>(brightness);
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

/// One decoded motion record (ISP time code `code`, mode byte `mode`): attitude w 0.5, x -0.25,
/// gravity {1.0, -2.5, 0}, rotation z 0.125, bias 0.75, acceleration flagged valid.
sMotionDataMeta MotionRecord(uint64_t code, uint64_t mode) {
  sMotionDataMeta record{};
  record.ispTimeCode = code;
  record.aopTimeStamp = code / 6 + 1'000;
  record.packType = kMotionPackDecoded;
  record.reserved20 = 0x5A5A;
  record.motionMode = static_cast<uint16_t>(mode);
  record.attitude = {.w = 0.5, .x = -0.25, .y = 0, .z = 0};
  record.gravity[0] = 1.0F;
  record.gravity[1] = -2.5F;
  record.rotation[2] = 0.125F;
  record.bias = 0.75F;
  record.accelerationFlags = 1;
  return record;
}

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
    const sMotionDataMeta record = MotionRecord(code + 6'000 * k, k + 1);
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
