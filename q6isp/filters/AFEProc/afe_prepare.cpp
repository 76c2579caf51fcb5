// Preparing a frame for the AFE-processing unit: whether it gets phase-detection output (sensor,
// binning, frame kind, about 30 frames a second), the block's settings generated from the sensor
// description and the frame's state, the unit programmed on the frame's bank, and the outcome
// written into the record's AFE section.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/filters/AFEProc/CAFEProc.h"
#include "q6isp/filters/AFEProc/afe_gain.h"
#include "q6isp/filters/AFEProc/afe_gravity.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"

namespace {

/// The rate limit: 32 ticks of 1/960 s between accepted frames.
constexpr uint64_t kTicksPerSecond = 960, kTickScale = 30;
constexpr uint64_t kMicroseconds = 1'000'000;
// Indexed in the order b, c, a in which FillInput reads the sensor's noise model; each entry
// stands in for a word that is 0.
constexpr uint32_t kDefaultNoise[3] = {0x40000, 0x20000, 0x2000};
constexpr uint16_t kUnitGain = 0x100, kUnitColourGain = 0x1000;
/// Geometry words of the settings' header: width bits 0-13, height bits 16-28.
constexpr base::Field kHeight{.shift = 16, .width = 13};
constexpr base::Field kWidth{.shift = 0, .width = 14};

uint16_t OrUnit(uint16_t value, uint16_t unit) { return value != 0 ? value : unit; }

/// Microseconds of a time code, exact for 64-bit stamps: (stamp / f) × 1e6 + (stamp % f) × 1e6 / f.
uint64_t Microseconds(uint64_t stamp, uint64_t frequency) {
  // A frequency of 0 gives time 0, which RateLimitRefuses accepts without comparing it.
  if (frequency == 0) return 0;
  // Multiplying the whole stamp first would overflow 64 bits beyond about 1.8e13 ticks, so only
  // the remainder is scaled before its division. Stamp 7 at frequency 3 gives 2 × 1000000 + 1 ×
  // 1000000 / 3 = 2333333.
  return stamp / frequency * kMicroseconds + stamp % frequency * kMicroseconds / frequency;
}

/// The exposure gains that the inputs take from the record's exposure result.
struct AEGains {
  uint16_t exposureWord;  ///< Element 1 of the host exposure group: the analogue gain.
  uint16_t first;
  uint16_t second;
  uint16_t third;
  uint32_t factor;  ///< 8.8: the frame's gain factor.
};

// The analogue gain is taken twice because FillInput treats the copies differently: exposureWord
// is passed on as it is, while first has a 0 replaced by unity.
AEGains GainsOf(const q6isp::sMetaData& record) {
  const q6isp::sAEMetaData ae = q6isp::AERecordOf(record.exposure);
  return {.exposureWord = ae.analogGain,
          .first = ae.analogGain,
          .second = ae.digitalGain,
          .third = ae.intermediateGain,
          .factor = record.ltm.exposureGainF};
}

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative shift.
int16_t Clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

// Has a side effect: an accepted frame becomes the new reference time. Refused frames leave it
// alone, so the distance is measured from the last accepted frame and a 60 Hz stream passes every
// second frame.
bool CAFEProc::RateLimitRefuses(const q6isp::sMetaData& record) {
  const uint64_t t = Microseconds(record.head.timestamp, IspTimestampFrequency());
  // The distance is rounded to whole ticks, which leaves room for jitter: 33000 µs is 31.68 ticks,
  // rounds to 32 and passes, while 16667 µs gives 16 and is refused. A stored time of 0 means that
  // there is no reference yet.
  if (lastAcceptedTime != 0 && t >= lastAcceptedTime &&
      ((t - lastAcceptedTime) * kTicksPerSecond + kMicroseconds / 2) / kMicroseconds * kTickScale <
          kTicksPerSecond) {
    return true;
  }
  // A time that went backwards becomes the new reference.
  lastAcceptedTime = t;
  return false;
}

// The AFE section is cleared first, so a frame that gets no output still leaves defined values.
// The state machine reads two of them afterwards: prepared tells it to wait for the unit's
// interrupts, and setUp tells FSMProcDone that a DMA completion is due as well.
void CAFEProc::Prepare(sAFEProcTask& task) {
  q6isp::sMetaData* record = task.record;
  if (record == nullptr) return;
  q6isp::sMetaDataAFE& afe = record->afe;
  // 1.
  afe = {};
  // Values above 1 are taken as bank 1, which keeps both this index and 1 - bank below within the
  // pair of drivers.
  const uint32_t bank = std::min<uint32_t>(task.info.bank, 1);
  CAFEProcDrvQ8* driver = drivers[bank];
  bool setUp = false;
  // 2-3.
  const uint8_t kind = task.info.frameKind;
  // RateLimitRefuses must stay last: it moves the reference time, and the short circuit keeps
  // frames that are ineligible for another reason from using up the interval.
  const bool eligible = sensor.descr != nullptr && sensor.binX == 1 && sensor.binY == 1 &&
                        kind != q6isp::wire::kFrameKindBypass &&
                        kind != q6isp::wire::kFrameKindNoAFEOutput && !RateLimitRefuses(*record);
  // 4.
  CBufferPool* pool = BufferPoolGet(kOutputPool);
  // The pool is not waited for; without a buffer the frame simply stays unprepared.
  if (eligible && pool != nullptr) task.output = pool->Get(os::kNoWait);
  if (eligible && task.output != nullptr) {
    // 5.
    SetParams(task.info, *record, true);
    if (record->visionInput.sifrOn != 0) {
      // Halves the height field of both geometry words in place and keeps their other bits, so
      // 3001 becomes 1500. This has to come before the Bypass call, which reads the height back
      // from the first of them.
      for (uint32_t& word : {std::ref(settings->header[1]), std::ref(settings->header[2])}) {
        const uint32_t height = static_cast<uint32_t>(kHeight.in(word)) >> 1;
        word = static_cast<uint32_t>((word & ~kHeight.mask()) | kHeight.of(height));
      }
      if (CAFEProcDrvQ8* other = drivers[1 - bank]) {
        const uint32_t word0 = settings->header[0];
        other->Bypass(word0 & 0x3, (word0 >> 4 & 1) != 0,
                      static_cast<uint32_t>(kWidth.in(settings->header[1])),
                      static_cast<uint32_t>(kHeight.in(settings->header[1])));
      }
    }
    // Without a driver for the bank setUp stays false, and the buffer is given back at the end.
    if (driver != nullptr) driver->Setup(*settings, task.output, setUp, false);
    // 6.
    const int32_t x = sensor.x + sensor.binX * static_cast<int32_t>(record->head.imageRegion.x);
    const int32_t y = sensor.y + sensor.binY * static_cast<int32_t>(record->head.imageRegion.y);
    const auto& list = settings->afe.areaList;
    if (setUp) {
      // The area list is relative to the frame's image region, while the record holds sensor
      // coordinates. With sensor.x 8, a region starting at 100 and x0 at 40, the window starts at
      // 148. Elements 2 and 3 are sizes, not end points.
      afe.afeWindow[0] = static_cast<uint32_t>(x + list.x0);
      afe.afeWindow[1] = static_cast<uint32_t>(y + list.y0);
      afe.afeWindow[2] = static_cast<uint32_t>(list.x1 - list.x0);
      afe.afeWindow[3] = static_cast<uint32_t>(list.y1 - list.y0);
      afe.outputWord = settings->afe.dataSize;
      const auto& geometry = settings->afe.geometry;
      afe.outputDescription[0] = geometry.x;
      afe.outputDescription[1] = geometry.y;
      afe.outputDescription[2] = geometry.width;
      afe.outputDescription[3] = geometry.height;
      afe.afeFlag = (settings->afe.control >> 6) & 1;
    }
    // Written even when the setup did not succeed, unlike the window and output description above.
    afe.cropWindow[0] = static_cast<uint32_t>(x + list.fullX0);
    afe.cropWindow[1] = static_cast<uint32_t>(y + list.fullY0);
    afe.cropWindow[2] = static_cast<uint32_t>(list.fullX1 - list.fullX0);
    afe.cropWindow[3] = static_cast<uint32_t>(list.fullY1 - list.fullY0);
    afe.setUp = setUp ? 1 : 0;
    afe.prepared = 1;
  }
  // 7.
  afe.destination = unit == 0 ? kDestinationUnit0 : kDestinationUnit1;
  // No DMA completion will come for this buffer, so FSMAFEDma cannot hand it on; it goes back
  // here, and the pointer is cleared so that ReleaseTask does not release it a second time.
  if (!setUp && task.output != nullptr) {
    task.output->Release();
    task.output = nullptr;
  }
}

// Works in two passes over the shared settings: defaults that need only the frame, then the values
// generated from the sensor description. Without a description the defaults stand.
void CAFEProc::SetParams(const q6isp::wire::sFrameExtraInfo& info, const q6isp::sMetaData& record,
                         bool flag) {
  // 1.
  const uint8_t firstPixel =
      static_cast<uint8_t>(q6isp::stream_word::kFirstPixel.in(record.head.streamWord));
  const uint16_t digitalGain = afe_gain::DigitalGainOf(record.history.rangeExpansionGain);
  settings->GenDefault(firstPixel, info.width, info.height, 0, 0, record.head.imageRegion.width,
                       record.head.imageRegion.height, record.head.blackLevel, digitalGain);
  // 2.
  if (sensor.descr == nullptr) return;
  PDAF::ISP::AFEProc::Input input{};
  FillInput(info, record, flag, input);
  // FillInput leaves this field alone; both passes get the same digital gain.
  input.digitalGain = digitalGain;
  settings->Gen(sensor, input);
}

// Validity is reported apart from the angle because 0 is a real tilt, facing down. A z component
// of 0.5 gives 60 degrees.
void CAFEProc::GravityAngle(int32_t& angle, bool& valid) const {
  angle = 0;
  valid = false;
  CMotionService* motion = CMotionService::instance;
  float gravity[3] = {};
  if (motion == nullptr || motion->GetGravityByTs(0, gravity, true) != 0) return;
  angle = afe_gravity::AngleOf(gravity[2]);
  valid = true;
}

// Needs a sensor description, which SetParams has checked before the inputs are filled. Each value
// that cannot be found stays 0.
void CAFEProc::LensInputs(const q6isp::sMetaData& record, int32_t angle, bool gravityValid,
                          PDAF::ISP::AFEProc::Input& input) const {
  CLensService* lens = CLensService::instance;
  const uint32_t ch = record.focusFrame.channel;
  input.oisShiftX = input.oisShiftY = input.focusDistance = 0;
  if (lens == nullptr || ch >= 6) return;
  uint64_t lower = 0, upper = 0;
  bool latest = true;
  // The largest possible time asks for the newest position; only the lower index is used.
  if (lens->GetLenXYIndexByTs(ch, UINT64_MAX, lower, upper, latest) == 0) {
    _sLenPositionXY xy{};
    if (lens->GetLenXYByIndex(ch, lower, xy) == 0) {
      float coordinates[2] = {};
      std::memcpy(coordinates, reinterpret_cast<const std::byte*>(&xy) + 56, sizeof coordinates);
      // The net scale is 128: a coordinate of 1.5 becomes 384 and then 192. Saturating before the
      // shift and clamping after it keep large coordinates from changing sign.
      input.oisShiftX = Clamp16(base::SaturateCast<int32_t>(coordinates[0] * 256) >> 1);
      input.oisShiftY = Clamp16(base::SaturateCast<int32_t>(coordinates[1] * 256) >> 1);
    }
  }
  // The position in the record is the fallback; a newer one from the lens service replaces it when
  // both lookups succeed.
  int16_t position = static_cast<int16_t>(record.focusFrame.lensPosition.get());
  latest = true;
  if (lens->GetLenZIndexByTs(UINT64_MAX, lower, upper, latest, ch) == 0) {
    _sLenPositionZ z{};
    if (lens->GetLenZByIndex(lower, z, ch) == 0) position = static_cast<int16_t>(z.startPosition);
  }
  if (!gravityValid) return;
  const uint32_t mode = lens->GetApsRunMode(ch);
  // In these modes no distance is computed and focusDistance keeps its 0. Of the rest, 6 and 7 use
  // model 2, mode 1 uses model 1 and the others model 0.
  if (mode == 3 || mode == 5 || mode == 8) return;
  const size_t model = mode == 6 || mode == 7 ? 2 : mode == 1 ? 1 : 0;
  input.focusDistance =
      sensor.descr->distanceModel[model].PositionToDistance(static_cast<int16_t>(angle), position);
}

// Expects a zeroed input, since fields not assigned here keep their initial value. The flag
// switches both the fpc and the afe part.
void CAFEProc::FillInput(const q6isp::wire::sFrameExtraInfo& info, const q6isp::sMetaData& record,
                         bool flag, PDAF::ISP::AFEProc::Input& input) const {
  // 3-4.
  int32_t angle = 0;
  bool gravityValid = false;
  GravityAngle(angle, gravityValid);
  uint32_t noise[3] = {kDefaultNoise[0], kDefaultNoise[1], kDefaultNoise[2]};
  if (CNoiseModel* model = CNoiseModel::instance) {
    if (const auto* sensorNoise = model->SensorNoiseModelGet(record.focusFrame.channel)) {
      const uint32_t words[3] = {sensorNoise->b, sensorNoise->c, sensorNoise->a};
      // Each word falls back on its own, so a model with a single 0 keeps its other two values.
      for (int i = 0; i < 3; ++i) noise[i] = words[i] != 0 ? words[i] : kDefaultNoise[i];
    }
  }
  // 6.
  const auto& region = record.head.imageRegion;
  input.valueA = info.width;
  input.valueB = info.height;
  // Region coordinates count binned pixels, so they are scaled by the binning before the sensor's
  // offset is added: offset 8, binning 2 and region.x 100 give 208.
  input.x = sensor.x + sensor.binX * static_cast<int32_t>(region.x);
  input.y = sensor.y + sensor.binY * static_cast<int32_t>(region.y);
  input.width = sensor.binX * static_cast<int32_t>(region.width);
  input.height = sensor.binY * static_cast<int32_t>(region.height);
  input.binX = sensor.binX;
  input.binY = sensor.binY;
  input.weightMode = 0;
  input.cfaPhase = static_cast<uint8_t>(q6isp::stream_word::kFirstPixel.in(record.head.streamWord));
  const AEGains gains = GainsOf(record);
  input.gain = gains.exposureWord;
  input.noiseFloorA = noise[0];
  input.noiseFloorB = noise[1];
  input.noiseScale = noise[2];
  input.gainFactor1 = OrUnit(gains.first, kUnitGain);
  input.gainFactor2 = OrUnit(gains.second, kUnitGain);
  input.gainFactor3 = afe_gain::ThirdGainOf(gains.third, gains.factor);
  input.blackLevel = record.head.blackLevel;
  LensInputs(record, angle, gravityValid, input);
  const auto& wb = record.head.colourGains;
  input.wbGainR = OrUnit(wb.r, kUnitColourGain);
  // The two greens are averaged, and unity replaces the average, not each gain: 0x1000 and 0x1100
  // give 0x1080. The sum is formed as int and cannot overflow 16 bits.
  input.wbGainG = OrUnit(static_cast<uint16_t>((wb.gr + wb.gb) >> 1), kUnitColourGain);
  input.wbGainB = OrUnit(wb.b, kUnitColourGain);
  input.pdp = {.bypass = 1, .forceBinned = 0, .distanceCorrection = 1, .oisCorrection = 1};
  input.fpx = {.enable = 1, .rebuildTables = 1};
  input.fpc.enable = flag;
  input.afe.enable = flag;
  static_assert(sizeof(afeConfig) >= 18);
  // The copy runs from areaList into the members that follow it, bounded by the end of input.afe;
  // the assertion above covers the source. After FSMStandby has cleared afeConfig, zeros are
  // copied until it is filled again.
  std::memcpy(&input.afe.areaList, afeConfig.bytes.data(),
              std::min<size_t>(18, sizeof input.afe - offsetof(decltype(input.afe), areaList)));
}
