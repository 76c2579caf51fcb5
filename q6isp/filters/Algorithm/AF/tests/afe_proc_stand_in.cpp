/*
 * Runs one phase-detection frame at a time through AFE processing unit 0 and hands the result to
 * the phase-detection input. After ConfigSensorSet, each frame goes through Prepare, AwaitFrameEnd
 * and Complete, in that order. Prepare takes a buffer from the pool, builds the unit's settings
 * from the metadata, the sensor and the camera services, and starts the driver. The interrupt
 * handlers only signal two semaphores, on which AwaitFrameEnd waits. `output_` ties the steps
 * together: it is set while a frame is under way, and without it the later steps return false.
 */
#include "q6isp/filters/Algorithm/AF/tests/afe_proc_stand_in.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/Q8/CAFEProcDrvQ8.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/heap.h"

namespace focus_test {

namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
/// The rate limit counts ticks of 1/960 s; 32 of them between AFE frames.
constexpr uint64_t kTicksPerSecond = 960, kTicksBetweenFrames = 32;
constexpr uint16_t kUnityGain = 0x100, kUnityDigitalGain = 0x1000, kUnityWbGain = 0x1000;
/// Noise words used where the model has none: its fourth, third and second word.
constexpr uint32_t kDefaultNoise[3] = {0x40000, 0x20000, 0x2000};
constexpr int kPipeDepth = 4;
// Upper bound for the channel number from the metadata before it is passed to the lens service.
constexpr size_t kChannels = 6;

// The settings' header words 3-6 (crop window x0, x1, y0, y1) and the AFE part's control bit.
constexpr int kCropX0 = 3, kCropX1 = 4, kCropY0 = 5, kCropY1 = 6;
constexpr base::Field kCoordinate{.shift = 0, .width = 13};
constexpr base::Bit kVerticalMode{6};
constexpr base::Field kFirstPixel{.shift = 24, .width = 8};
// Unit 0's interrupts: its pipe's DMA done (status bit 9) and its processing done (bit 0).
constexpr auto kPipeSource = static_cast<eQeltInterruptSource>(59);
constexpr auto kProcSource = static_cast<eQeltInterruptSource>(60);
constexpr base::Bit kPipeDone{9}, kProcDone{0};

// The corners are relative to (x, y), with right and bottom exclusive: x = 100, left = 8, right =
// 72 gives x 108 and width 64. The results are unsigned, so right must not be below left, nor
// bottom above top.
q6isp::wire::sBTRect Window(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                            int32_t bottom) {
  return {.x = static_cast<uint32_t>(x + left),
          .y = static_cast<uint32_t>(y + top),
          .width = static_cast<uint32_t>(right - left),
          .height = static_cast<uint32_t>(bottom - top)};
}

// Zero counts as "not reported". The test is made on all 32 bits before the cut to 16, so a value
// has to fit in 16 bits.
uint16_t OrDefault(uint32_t value, uint16_t fallback) {
  return value != 0 ? static_cast<uint16_t>(value) : fallback;
}

}  // namespace

AfeProcStandIn::AfeProcStandIn(CObject* parent)
    : driver_(new CAFEProcDrvQ8("AFEProc0Drv", parent, kUnit, kBank)),
      pool_(nullptr),
      config_(new CPipe("PDAF2AFEProc", parent, kPipeDepth)),
      settings_(static_cast<PDAF::ISP::AFEProc*>(_vrnCalloc(1, sizeof(PDAF::ISP::AFEProc)))) {
  const vrn::PlaneFormat format{.size = kOutputBytes, .alignment = 64};
  pool_ = new CBufferPoolStatic("AFEProcOut", parent, kOutputBuffers, std::span(&format, 1));
  // This object reads the pipe itself in ReceiveConfig and is no filter, so an anonymous consumer
  // is attached in place of one.
  config_->AttachFilter(CPipe::AnonymousConsumer());
  // The semaphores must exist and both handlers must be registered before the sources are
  // unmasked, because an interrupt may arrive at once and its handler signals straight away.
  pipeIrqSem_ = os::AcquireSemaphore();
  procIrqSem_ = os::AcquireSemaphore();
  CConfigDrvQ8* interrupts = CConfigDrvQ8::Instance();
  static_cast<void>(interrupts->InterruptRegister(kPipeSource, &ISRAfePipeIRQ, this));
  static_cast<void>(interrupts->InterruptRegister(kProcSource, &ISRAfeProcIRQ, this));
  interrupts->Unmask(kPipeSource);
  interrupts->Unmask(kProcSource);
}

// Interrupt context: only signals.
int AfeProcStandIn::ISRAfePipeIRQ(void* context, unsigned int status, eQeltInterruptSource) {
  // `context` is the `this` pointer given at registration. A status without the done bit wakes
  // nobody.
  if (kPipeDone.in(status))
    os::SignalFromInterrupt(static_cast<AfeProcStandIn*>(context)->pipeIrqSem_);
  return 1;
}

int AfeProcStandIn::ISRAfeProcIRQ(void* context, unsigned int status, eQeltInterruptSource) {
  if (kProcDone.in(status))
    os::SignalFromInterrupt(static_cast<AfeProcStandIn*>(context)->procIrqSem_);
  return 1;
}

bool AfeProcStandIn::AwaitFrameEnd(int timeoutMs) {
  if (output_ == nullptr) return false;
  // Both waits run before the results are combined. Joining the calls with && would skip the
  // second after a timeout and could leave its signal to end the next frame's wait too early. The
  // call can therefore take twice `timeoutMs`.
  const bool dma = os::Wait(pipeIrqSem_, timeoutMs);
  const bool done = os::Wait(procIrqSem_, timeoutMs);
  return dma && done;
}

void AfeProcStandIn::ConfigSensorSet(const PDAF::Sensor& sensor) { sensor_ = sensor; }

void AfeProcStandIn::ReceiveConfig() {
  vrnMsg message{};
  // Empties the pipe without waiting, so the newest configuration wins. If none has arrived, the
  // previous one stays in force.
  while (config_->Pend(&message, os::kNoWait) == 0) {
    std::memcpy(afeConfig_, message.data, kConfigBytes);
  }
}

bool AfeProcStandIn::RateLimitRefuses(uint64_t timeCode) {
  // Converts the time code to microseconds; a timestamp frequency of 0 gives 0 instead of a
  // division fault.
  const uint64_t t =
      base::DivideOrZero(timeCode * kMicrosecondsPerSecond, uint64_t{IspTimestampFrequency()});
  // A last time of 0 means that no frame was accepted yet. A time that runs backwards is accepted
  // too and becomes the new base, which also keeps the unsigned difference from wrapping.
  if (lastAcceptedTime_ != 0 && t >= lastAcceptedTime_) {
    // Rounded to the nearest tick, so the limit is 31.5 ticks, about 32.8 ms: frames 33.3 ms apart
    // give 32 and pass, frames 16.7 ms apart give 16 and are refused.
    const uint64_t ticks =
        ((t - lastAcceptedTime_) * kTicksPerSecond + kMicrosecondsPerSecond / 2) /
        kMicrosecondsPerSecond;
    if (ticks < kTicksBetweenFrames) return true;
  }
  // Only accepted frames move the base. Were refused ones to move it, a steady fast stream would
  // never get another frame through.
  lastAcceptedTime_ = t;
  return false;
}

// Returns true only when the unit was set up and `output_` holds its buffer. Complete has to take
// that buffer before the next call, which overwrites the pointer.
bool AfeProcStandIn::Prepare(q6isp::sMetaData& meta, uint32_t width, uint32_t height) {
  ReceiveConfig();
  q6isp::sMetaDataPDAFFrame& pd = meta.pdafFrame;
  // Cleared before any check, so that a refused frame does not carry windows from earlier use of
  // the metadata.
  std::ranges::fill(pd.afeWindow, q6isp::wire::sBTRect{});
  std::ranges::fill(pd.regionWindow, q6isp::wire::sBTRect{});
  pd.afeVerticalMode = 0;
  // The rate limit comes last because it records the time: a frame refused for its sensor or
  // binning must not use up the slot of a later one.
  const bool passes = sensor_.descr != nullptr && sensor_.binX == 1 && sensor_.binY == 1 &&
                      !RateLimitRefuses(meta.head.timestamp);
  if (!passes) return false;
  output_ = pool_->Get(os::kNoWait);
  if (output_ == nullptr) return false;
  SetParams(meta, width, height, true);
  bool setUp = false;
  driver_->Setup(*settings_, output_, setUp, false);
  WriteWindows(meta, setUp);
  ++prepared_;
  // The unit did not start, so no interrupt will come. Giving the buffer back and clearing the
  // pointer makes AwaitFrameEnd return at once rather than time out.
  if (!setUp) {
    output_->Release();
    output_ = nullptr;
  }
  return setUp;
}

void AfeProcStandIn::WriteWindows(q6isp::sMetaData& meta, bool setUp) const {
  q6isp::sMetaDataPDAFFrame& pd = meta.pdafFrame;
  // The settings hold coordinates relative to the readout window. Its origin, scaled by the
  // binning and added to the sensor offset, turns them into sensor coordinates.
  const int32_t x = sensor_.x + sensor_.binX * static_cast<int32_t>(pd.readoutWindow.x.get());
  const int32_t y = sensor_.y + sensor_.binY * static_cast<int32_t>(pd.readoutWindow.y.get());
  if (setUp) {
    const PDAF::ISP::AFE::AreaList& area = settings_->afe.areaList;
    pd.afeWindow[0] = Window(x, y, area.x0, area.y0, area.x1, area.y1);
    pd.afeVerticalMode = kVerticalMode.in(settings_->afe.control) ? 1 : 0;
  }
  const uint32_t* header = settings_->header;
  const auto corner = [header](int word) {
    return static_cast<int32_t>(kCoordinate.in(header[word]));
  };
  // Written even when the set-up failed, unlike the AFE window, because the crop comes from the
  // settings' header alone.
  pd.regionWindow[0] =
      Window(x, y, corner(kCropX0), corner(kCropY0), corner(kCropX1), corner(kCropY1));
}

namespace {

/// What the camera services say of the frame, or their defaults where a service is missing.
struct ServiceFacts {
  uint32_t noise[3];  ///< The noise model's fourth, third and second words.
  int16_t focusPosition;
  int16_t focusDistance;
};

/// Degrees between gravity and the optical axis, when the motion service has a sample.
bool GravityAngle(int& angle) {
  // Only the z part is used, as the cosine of the angle: 0 gives 90 degrees and 1 gives 0.
  float gravity[3] = {};
  if (CMotionService::instance == nullptr ||
      CMotionService::instance->GetGravityByTs(0, gravity, true) != 0) {
    return false;
  }
  // The divisor is the filter's own, not pi.
  angle = static_cast<int>(static_cast<float>(std::acos(gravity[2]) * 180 / 3.14159) + 0.5F);
  return true;
}

ServiceFacts ServiceFactsOf(const PDAF::Sensor& sensor, const q6isp::sMetaData& meta) {
  const uint32_t channel = meta.focusFrame.channel;
  const sSensorNoiseModel* model = CNoiseModel::instance != nullptr
                                       ? CNoiseModel::instance->SensorNoiseModelGet(channel)
                                       : nullptr;
  // A word of 0 in the model is treated like a missing model, and each word falls back separately.
  const auto word = [model](uint32_t sSensorNoiseModel::* field, uint32_t fallback) {
    return model != nullptr && model->*field != 0 ? model->*field : fallback;
  };
  // These are the answers if the function returns early: the lens position from the metadata, and
  // distance 0. `sensor.descr` must not be null, as it is dereferenced below; SetParams checks it
  // first.
  ServiceFacts facts{.noise = {word(&sSensorNoiseModel::b, kDefaultNoise[0]),
                               word(&sSensorNoiseModel::c, kDefaultNoise[1]),
                               word(&sSensorNoiseModel::a, kDefaultNoise[2])},
                     .focusPosition = static_cast<int16_t>(meta.focusFrame.lensPosition.get()),
                     .focusDistance = 0};
  CLensService* lens = CLensService::instance;
  if (lens == nullptr || channel >= kChannels) return facts;
  uint64_t lower = 0, upper = 0;
  bool latest = true;
  _sLenPositionZ z{};
  // The largest possible timestamp is looked up. The target position replaces the metadata's only
  // if both calls succeed.
  if (lens->GetLenZIndexByTs(~uint64_t{0}, lower, upper, latest, channel) == 0 &&
      lens->GetLenZByIndex(lower, z, channel) == 0) {
    facts.focusPosition = static_cast<int16_t>(z.targetPosition);
  }
  int angle = 0;
  if (!GravityAngle(angle)) return facts;
  const uint32_t mode = lens->GetApsRunMode(channel);
  // These run modes get no distance model, so the distance stays 0 while the lens position found
  // above is kept. Of the others, 6 and 7 use model 2, 1 uses model 1, and the rest use model 0.
  if (mode == 3 || mode == 5 || mode == 8) return facts;
  const int distanceModel = mode == 6 || mode == 7 ? 2 : mode == 1 ? 1 : 0;
  facts.focusDistance = sensor.descr->distanceModel[distanceModel].PositionToDistance(
      static_cast<int16_t>(angle), facts.focusPosition);
  return facts;
}

}  // namespace

void AfeProcStandIn::SetParams(const q6isp::sMetaData& meta, uint32_t width, uint32_t height,
                               bool flag) {
  const q6isp::sMetaDataPDAFFrame& pd = meta.pdafFrame;
  const auto firstPixel = static_cast<uint8_t>(kFirstPixel.in(meta.head.pipelineWord.get()));
  const auto blackLevel = static_cast<int16_t>(meta.head.blackLevel.get());
  // Clears what the previous frame left, then lays down defaults. Without a sensor description
  // those defaults are the final settings; otherwise Gen works on top of them.
  std::memset(settings_, 0, sizeof *settings_);
  settings_->GenDefault(firstPixel, width, height, 0, 0, pd.readoutWindow.width,
                        pd.readoutWindow.height, blackLevel, kUnityDigitalGain);
  if (sensor_.descr == nullptr) return;
  const ServiceFacts facts = ServiceFactsOf(sensor_, meta);

  PDAF::ISP::AFEProc::Input in{};
  in.valueA = width;
  in.valueB = height;
  in.x = sensor_.x + sensor_.binX * static_cast<int32_t>(pd.readoutWindow.x.get());
  in.y = sensor_.y + sensor_.binY * static_cast<int32_t>(pd.readoutWindow.y.get());
  in.width = sensor_.binX * static_cast<int32_t>(pd.readoutWindow.width.get());
  in.height = sensor_.binY * static_cast<int32_t>(pd.readoutWindow.height.get());
  in.binX = sensor_.binX;
  in.binY = sensor_.binY;
  in.weightMode = 0;
  in.cfaPhase = firstPixel;
  in.gain = 0;  // The frame's exposure word: the exposure filter's host group is not on this image.
  in.noiseFloorA = facts.noise[0];
  in.noiseFloorB = facts.noise[1];
  in.noiseScale = facts.noise[2];
  in.gainFactor1 = OrDefault(pd.sensorGain[0], kUnityGain);
  in.gainFactor2 = OrDefault(pd.sensorGain[1], kUnityGain);
  const uint32_t third = pd.ispGain16, factor = pd.ispGain32;
  // Both gains carry 8 fraction bits, and the shift removes the extra 8 of the product: 0x180 x
  // 0x200 >> 8 = 0x300, that is 1.5 x 2 = 3. If either is 0, unity is used.
  in.gainFactor3 = third != 0 && factor != 0 ? (third * factor) >> 8 : kUnityGain;
  in.blackLevel = blackLevel;
  in.digitalGain = kUnityDigitalGain;
  in.oisShiftX = 0;  // The lens service keeps no XY positions.
  in.oisShiftY = 0;
  in.focusDistance = facts.focusDistance;
  const q6isp::wire::sBTRGGB16& wb = meta.head.colourGains;
  in.wbGainR = OrDefault(wb.r, kUnityWbGain);
  // Mean of the two greens, added in 32 bits so that the sum cannot overflow: 0x1000 and 0x1010
  // give 0x1008.
  in.wbGainG = OrDefault((uint32_t{wb.gr} + wb.gb) >> 1, kUnityWbGain);
  in.wbGainB = OrDefault(wb.b, kUnityWbGain);
  in.pdp = {.bypass = 1, .forceBinned = 0, .distanceCorrection = 1, .oisCorrection = 1};
  in.fpx = {.enable = 1, .rebuildTables = 0};
  in.fpc = {.enable = 1};
  in.afe.enable = flag ? 1 : 0;
  in.afe.areaList = flag ? 1 : 0;
  // The configuration message holds the region and, right behind it, the vertical mode. The
  // assertion below breaks the build if the two sizes stop adding up to the used part of the
  // message.
  std::memcpy(&in.afe.roi, afeConfig_, sizeof in.afe.roi);
  std::memcpy(&in.afe.verticalMode, afeConfig_ + sizeof in.afe.roi, sizeof in.afe.verticalMode);
  static_assert(sizeof in.afe.roi + sizeof in.afe.verticalMode == kConfigUsed);
  settings_->Gen(sensor_, in);
}

bool AfeProcStandIn::Complete(CBuffer* metadata, CPipe* pdafInput) {
  if (output_ == nullptr) return false;
  // Ownership moves to the local pointer first, so the object is ready for the next Prepare
  // however the post ends.
  CBuffer* output = output_;
  output_ = nullptr;
  // Has to come before the post, so that the consumer reads what the unit wrote and not stale
  // cache contents.
  output->Invalidate();
  CBuffer* const buffers[] = {metadata, output};
  // A null input skips the post and uses no sequence number; a post that fails on a full pipe does
  // use one.
  const bool posted = pdafInput != nullptr &&
                      pdafInput->Post(vrnMsg::Buffers(sequence_++, buffers), os::kNoWait) == 0;
  if (!posted) CLogger::Log("FocusTest: the AFE output found no phase-detection input\n");
  // Runs whether or not the post succeeded and ends this object's own hold on the buffer. The
  // metadata buffer is not released here.
  output->Release();
  return posted;
}

}  // namespace focus_test
