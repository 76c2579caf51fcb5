// The classic filter's sensor-mode context switch: "FSMCSs" decides which configuration the stream
// should be in (normal, low light, high frame rate, quad full resolution) and starts switches;
// "FSMCS" carries one out frame by frame: suspend the sensor's stream, reprogram the sensor, the
// MIPI receiver and the capture output, convert the exposure, apply it at once and resume.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/CImageCaptureQ3FSM.h"
#include "vrn/core/CPipe.h"
#include "vrn/core/message.h"

namespace {

using namespace ic_contexts_fsm;
namespace cs = ic_cs_fsm;
using Q3 = CImageCaptureQ3;

// Lets a table row name its handler as a member pointer that is fixed at compile time.
template <auto kMember>
constexpr sCFSMElem::Action A = fsm::Action<kMember>;

/// eContextSwitchConfiguration values.
constexpr uint32_t kNormalConfig = 0;
constexpr uint32_t kLowLightConfig = 1;
constexpr uint32_t kHighFpsConfig = 2;
// Asked for when the applied frame length differs from the one in the current configuration.
constexpr uint32_t kHighFpsOtherLengthConfig = 3;
constexpr uint32_t kQuadFullResConfig = 4;
// The sensor's answer that the move needs no switch.
constexpr uint32_t kNoSwitch = 0xFFFF;
constexpr int kFlashSwitchDone = 13;
constexpr size_t kNoticeOutput = 4;
constexpr size_t kNoticeBytes = 0xA0;
// Bits 1 to 7 of the exposure status. They are raised while a switch is under way and cleared on
// completion; bit 0 is not part of the mask.
constexpr uint16_t kSwitchFlags = 0xFE;

}  // namespace

// clang-format off
const sCFSMElem CImageCaptureQ3::icFSMDefinitionContexts[] = {
    fsm::Begin("FSMCSs"),
    fsm::State(kNormal, "normal"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kNormalToLowLight, "to low light", kLowLight, "low light",
            A<&Q3::FSMEventNormal2LowLight>),
    fsm::On(kQuadFullResOn, "quad on", kQuadFullRes, "quad", A<&Q3::FSMEventNormal2QudraFullRes>),
    fsm::On(kHighFpsOff, "fps off", kNormal, "normal"),
    fsm::On(kHighFpsOn, "fps on", kHighFpsRequested, "fps requested"),
    fsm::On(kHighFpsStep, "fps step", kHighFps, "fps", A<&Q3::FSMEventNormal2HighFPS>),
    fsm::State(kQuadFullRes, "quad"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kNoSwitchNeeded, "no switch", kNormal, "normal"),
    fsm::On(kQuadFullResOff, "quad off", kNormal, "normal", A<&Q3::FSMEventQudraFullRes2Normal>),
    fsm::State(kLowLight, "low light"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kLowLightToNormal, "to normal", kNormal, "normal", A<&Q3::FSMEventLowLigth2Normal>),
    fsm::On(kHighFpsStep, "fps step", kLowLightHighFps, "low light fps",
            A<&Q3::FSMEventLowLigth2HighFPS>),
    fsm::State(kLowLightHighFps, "low light fps"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kLowLightToNormal, "to normal", kNormal, "normal", A<&Q3::FSMEventLowLigth2Normal>),
    fsm::On(kNoSwitchNeeded, "no switch", kLowLight, "low light"),
    fsm::On(kHighFpsOff, "fps off", kLowLight, "low light",
            A<&Q3::FSMEventLowLightHighFPS2LowLight>),
    fsm::State(kHighFpsRequested, "fps requested"),
    fsm::On(kNoSwitchNeeded, "no switch", kNormal, "normal"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kHighFpsOff, "fps off", kNormal, "normal"),
    fsm::On(kHighFpsStep, "fps step", kHighFps, "fps", A<&Q3::FSMEventNormal2HighFPS>),
    fsm::State(kHighFps, "fps"),
    fsm::On(kNoSwitchNeeded, "no switch", kNormal, "normal"),
    fsm::On(kHighFpsOtherLength, "other length", kHighFpsByExposure, "fps by exposure"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kNormalToLowLight, "to low light", kLowLight, "low light",
            A<&Q3::FSMEventNormal2LowLight>),
    fsm::On(kHighFpsHold, "hold", kHighFpsLeaving, "fps leaving"),
    fsm::On(kHighFpsOff, "fps off", kNormal, "normal", A<&Q3::FSMEventHighFPS2Normal>),
    fsm::State(kHighFpsLeaving, "fps leaving"),
    fsm::On(kNoSwitchNeeded, "no switch", kNormal, "normal"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kHighFpsOff, "fps off", kNormal, "normal", A<&Q3::FSMEventHighFPS2Normal>),
    fsm::State(kHighFpsByExposure, "fps by exposure"),
    fsm::On(kStreamStopped, "stopped", kNormal, "normal"),
    fsm::On(kNormalToLowLight, "to low light", kLowLight, "low light",
            A<&Q3::FSMEventNormal2LowLight>),
    fsm::On(kHighFpsOff, "fps off", kNormal, "normal", A<&Q3::FSMEventAEHighFPS2Normal>),
    fsm::End(),
};

// A request waits for the end of a frame, where FSMContextSwitchInit does the whole reprogramming.
// Frame starts then count down, and phase 3 or 4 completes the switch. Phase 4 during the
// countdown leads to "counting late", where the end of the countdown completes it instead; phase 3
// during the countdown completes it at once. A stopped stream leads back to idle from every state.
const sCFSMElem CImageCaptureQ3::icFSMDefinitionCS[] = {
    fsm::Begin("FSMCS"),
    fsm::State(cs::kIdle, "idle"),
    fsm::On(cs::kFrameStart, "frame start", cs::kIdle, "idle"),
    fsm::On(cs::kRequest, "request", cs::kRequested, "requested"),
    fsm::On(cs::kStreamStopped, "stopped", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchStop>),
    fsm::State(cs::kRequested, "requested"),
    fsm::On(cs::kFrameStart, "frame start", cs::kRequested, "requested"),
    fsm::On(cs::kFrameDoneStart, "frame done", cs::kCounting, "counting",
            A<&Q3::FSMContextSwitchInit>),
    fsm::On(cs::kStreamStopped, "stopped", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchStop>),
    fsm::State(cs::kCounting, "counting"),
    fsm::On(cs::kFrameStart, "frame start", cs::kCounting, "counting",
            A<&Q3::FSMEventContextSwitchFsync>),
    fsm::On(cs::kPhase3, "phase 3", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchCompleted>),
    fsm::On(cs::kCountdownEnded, "counted", cs::kWaitingCommands, "commands"),
    fsm::On(cs::kPhase4, "phase 4", cs::kCountingLate, "counting late"),
    fsm::On(cs::kStreamStopped, "stopped", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchStop>),
    fsm::State(cs::kCountingLate, "counting late"),
    fsm::On(cs::kFrameStart, "frame start", cs::kCountingLate, "counting late",
            A<&Q3::FSMEventContextSwitchFsync>),
    fsm::On(cs::kCountdownEnded, "counted", cs::kIdle, "idle",
            A<&Q3::FSMEventContextSwitchCompleted>),
    fsm::On(cs::kStreamStopped, "stopped", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchStop>),
    fsm::State(cs::kWaitingCommands, "commands"),
    fsm::On(cs::kFrameStart, "frame start", cs::kWaitingCommands, "commands",
            A<&Q3::FSMEventExeCmd>),
    fsm::On(cs::kPhase4, "phase 4", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchCompleted>),
    fsm::On(cs::kPhase3, "phase 3", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchCompleted>),
    fsm::On(cs::kStreamStopped, "stopped", cs::kIdle, "idle", A<&Q3::FSMEventContextSwitchStop>),
    fsm::End(),
};
// clang-format on

// ---- Decisions ("FSMCSs") ----

bool CImageCaptureQ3::ContextSwitchQuery(uint32_t from, uint32_t to, uint32_t* out) const {
  *out = to;
  // The output already holds the wanted target here, so without a sensor the callers that adopt it
  // as the current context still get a valid value.
  if (sensor_ == nullptr) return false;
  auto next = static_cast<eContextSwitchConfiguration>(to);
  // The sensor may replace the target through the last argument. Callers must therefore go on with
  // the output value, not with the one they asked for; it starts as the wanted target in case the
  // sensor leaves it alone.
  const uint32_t answer =
      sensor_->IsContextSwitchRequired(static_cast<eContextSwitchConfiguration>(from),
                                       static_cast<eContextSwitchConfiguration>(to), &next);
  *out = static_cast<uint32_t>(next);
  return answer != kNoSwitch;
}

// No binning gives 256, one direction 512, both 1024. ContextSwitchAEUpdate passes the factors of
// both configurations to the conversion, which weighs them against each other.
uint16_t CImageCaptureQ3::BinningFactor(const sCImageSensorConfig& config) {
  // 8.8: each binned direction halves the pixel count the factor stands for.
  uint32_t factor = q6isp::ic_exposure::kUnityGain;
  if (config.hBinning != 0) factor *= 2;
  if (config.vBinning != 0) factor *= 2;
  return static_cast<uint16_t>(factor);
}

void CImageCaptureQ3::ContextSequenceExpand() {
  q6isp::sAEMetaDataExt& sequence = csResult_[1];
  // The count comes from the record, so it is capped at the size of the array.
  const size_t count = std::min<size_t>(sequence.frameCount, q6isp::kAEBracketFrames);
  for (size_t i = 0; i < count; ++i) {
    q6isp::EITUpdateParams& entry = sequence.records.sets.a[i];
    // The exposure is rewritten in place, so a second pass would start from values that are
    // already adjusted.
    entry.exposure = AdjustExposure(entry.exposure, entry.vFrameSize);
  }
}

// The direction must be stored before the request is posted, because the later steps and the
// completion read it from these fields. With withRate set, the published frame rate changes now,
// before the sensor has switched; if the target has no configuration the old rate stays.
void CImageCaptureQ3::ContextSwitchRequest(uint32_t from, uint32_t to, bool withRate) {
  csFrom_ = from;
  csTo_ = to;
  if (withRate && sensor_ != nullptr) {
    if (const sCImageSensorConfig* config = sensor_->ConfigGet(to)) {
      // Pixels per frame, blanking included. The product is formed in 64 bits, and a zero length
      // ends in a rate of 0 rather than a division by zero.
      const uint64_t divisor = uint64_t{config->frameLength} * config->lineLength;
      // Frames per second in 8.8: a clock of 480,000,000 with 4000 lines of 4000 pixels gives
      // 480,000,000 * 256 / 16,000,000 = 7680, which is 30. The scaled clock no longer fits 32
      // bits, hence the wide type.
      capture_.frameRate =
          static_cast<uint32_t>(base::DivideOrZero(uint64_t{config->pixelClock} * 256, divisor));
    }
  }
  (void)CFSM::PostCallback(fsmCS_, cs::kRequest);
}

// Tells the flash machine that the mode it waits for is in place when no switch was needed. While
// the flash still waits for an exposure, the event is held back.
void CImageCaptureQ3::FlashSwitchDonePost() {
  if (flashWaitsForExposure_ == 0 && fsmFlash_ != nullptr) {
    (void)CFSM::PostCallback(fsmFlash_, kFlashSwitchDone);
  }
}

int CImageCaptureQ3::FSMEventNormal2LowLight() {
  uint32_t out = 0;
  if (!ContextSwitchQuery(kNormalConfig, kLowLightConfig, &out)) {
    // No switch is needed, so the context is adopted at once and "FSMCS" stays idle.
    currentContext_ = out;
    return 0;
  }
  ContextSwitchRequest(kNormalConfig, out, true);
  return 0;
}

int CImageCaptureQ3::FSMEventNormal2QudraFullRes() {
  uint32_t out = 0;
  // Only the direction is recorded in this branch; the handler itself does not post the request to
  // "FSMCS".
  if (ContextSwitchQuery(kNormalConfig, kQuadFullResConfig, &out)) {
    csFrom_ = kNormalConfig;
    csTo_ = out;
    // With quad capture enabled and the flash idle or absent, any sequence is dropped and the
    // exposure in use is saved in slot 1.
    if (quadraFullRes_ == 1 && (fsmFlash_ == nullptr || CFSM::Get(fsmFlash_) == 0)) {
      csSequence_ = 0;
      const q6isp::sAEMetaData current = q6isp::AERecordOf(currentMeta_->exposure);
      SaveEitParams(&csResult_[1].core, &current, csResult_[1].core.status, 0);
    }
    return 0;
  }
  (void)AEUpdateSplitAndEnque(&csResult_[0].core, true, nullptr, nullptr, nullptr);
  // The sensor already delivers what is wanted: the exposure in slot 0 has just been queued
  // directly, and the flash need not wait for a completion.
  FlashSwitchDonePost();
  return 0;
}

int CImageCaptureQ3::FSMEventNormal2HighFPS() {
  const sCImageSensorConfig* config =
      sensor_ != nullptr ? sensor_->ConfigGet(sensor_->CurrentConfigGet()) : nullptr;
  // Without a frame record the length is taken as 0, which differs from any real frame length and
  // so selects the other-length path.
  const uint32_t applied =
      currentMeta_ != nullptr ? q6isp::AERecordOf(currentMeta_->exposure).vFrameSize : 0;
  // True when exposure control runs frames of another length than the configuration's own, say
  // 5000 lines applied against 4000 configured. Without a configuration it is false.
  const bool otherLength = config != nullptr && applied != config->frameLength;
  const uint32_t wanted = otherLength ? kHighFpsOtherLengthConfig : kHighFpsConfig;
  uint32_t out = 0;
  if (!ContextSwitchQuery(kNormalConfig, wanted, &out)) {
    // Nothing was started, so the step is cleared. The table has "FSMCSs" enter the high-rate
    // state on this event; for the other length the posted event takes it back to normal,
    // otherwise the context is adopted and the state stays.
    highFpsStep_ = 0;
    if (otherLength) {
      (void)CFSM::PostCallback(fsmCSs_, kNoSwitchNeeded);
    } else {
      currentContext_ = out;
    }
    return 0;
  }
  // No request goes to "FSMCS" on this path. The rate is published from the configuration the
  // sensor named, and the posted event moves "FSMCSs" to "fps by exposure". The sensor pointer
  // needs no test, because otherLength is true only if it gave a configuration.
  if (otherLength) {
    highFpsStep_ = 2;
    currentContext_ = kHighFpsOtherLengthConfig;
    if (const sCImageSensorConfig* next = sensor_->ConfigGet(out)) {
      const uint64_t divisor = uint64_t{next->frameLength} * next->lineLength;
      capture_.frameRate =
          static_cast<uint32_t>(base::DivideOrZero(uint64_t{next->pixelClock} * 256, divisor));
    }
    (void)CFSM::PostCallback(fsmCSs_, ic_contexts_fsm::kHighFpsOtherLength);
    return 0;
  }
  // The count of idle frames starts again with each real switch to the high rate.
  highFpsStep_ = 1;
  idleFrameCount_ = 0;
  ContextSwitchRequest(kNormalConfig, out, true);
  return 0;
}

int CImageCaptureQ3::FSMEventQudraFullRes2Normal() {
  uint32_t out = 0;
  if (!ContextSwitchQuery(kQuadFullResConfig, kNormalConfig, &out)) {
    (void)CFSM::PostCallback(fsmCSs_, kNoSwitchNeeded);
    return 0;
  }
  // The rate is left alone, as it was on the way into quad full resolution.
  ContextSwitchRequest(kQuadFullResConfig, out, false);
  return 0;
}

int CImageCaptureQ3::FSMEventLowLigth2Normal() {
  uint32_t out = 0;
  if (!ContextSwitchQuery(kLowLightConfig, kNormalConfig, &out)) {
    currentContext_ = out;
    // A flash waiting for normal mode must hear of it here, since without a switch
    // FSMEventContextSwitchCompleted will not run and post the event.
    FlashSwitchDonePost();
    return 0;
  }
  ContextSwitchRequest(kLowLightConfig, out, true);
  return 0;
}

int CImageCaptureQ3::FSMEventLowLigth2HighFPS() {
  uint32_t out = 0;
  if (!ContextSwitchQuery(kLowLightConfig, kHighFpsConfig, &out)) {
    currentContext_ = out;
    return 0;
  }
  idleFrameCount_ = 0;
  highFpsStep_ = 2;
  ContextSwitchRequest(kLowLightConfig, out, true);
  return 0;
}

int CImageCaptureQ3::FSMEventLowLightHighFPS2LowLight() {
  uint32_t out = 0;
  if (!ContextSwitchQuery(kHighFpsConfig, kLowLightConfig, &out)) {
    currentContext_ = out;
    return 0;
  }
  ContextSwitchRequest(kHighFpsConfig, out, true);
  return 0;
}

int CImageCaptureQ3::FSMEventHighFPS2Normal() {
  uint32_t out = 0;
  if (ContextSwitchQuery(kHighFpsConfig, kNormalConfig, &out)) {
    ContextSwitchRequest(kHighFpsConfig, out, true);
  }
  return 0;
}

// This high rate was reached through exposure alone, so there is no sensor switch to undo.
// Clearing the flag in the applied record is enough; the record is read as a copy and must be
// stored back.
int CImageCaptureQ3::FSMEventAEHighFPS2Normal() {
  if (currentMeta_ != nullptr) {
    q6isp::sAEMetaData exposure = q6isp::AERecordOf(currentMeta_->exposure);
    exposure.hrState = 0;  // the exposure control's high-frame-rate flag
    q6isp::AERecordSet(currentMeta_->exposure, exposure);
  }
  return 0;
}

// ---- One switch ("FSMCS") ----

int CImageCaptureQ3::FSMContextSwitchInit() { return ContextSwitchInit(); }
// The table's move to idle is all that a stopped stream needs; the handler adds nothing to it.
int CImageCaptureQ3::FSMEventContextSwitchStop() { return 0; }

// Runs at the end of a frame. Capture is disarmed and disabled before anything is reprogrammed, so
// that no frame is taken in with half-changed settings. FSMEventContextSwitchCompleted enables it
// again.
int CImageCaptureQ3::ContextSwitchInit() {
  (void)SensorInterfaceUnArm();
  if (sensorInterface_ != nullptr) sensorInterface_->Enable(false, true);
  if (CPipe* pipe = OutputPipeGet(kNoticeOutput)) {
    // The notice for the downstream filters: 1, the configuration left, the one entered.
    std::array<std::byte, kNoticeBytes> body{};
    // The three words lead a body that is zero otherwise. A switch from normal to low light sends
    // 1, 0, 1.
    const uint32_t words[3] = {1, csFrom_, csTo_};
    std::memcpy(body.data(), words, sizeof(words));
    (void)pipe->Post(vrnMsg::Data(NextMessageSequence(), body), os::kNoWait);
  }
  // One frame start has to pass after the switch: FSMEventContextSwitchFsync takes the count from
  // 1 to 0 and posts the end of the countdown.
  csCountdown_ = 1;
  (void)SensorConfigurationSwitch();
  if (csCountdown_ == 0) (void)CFSM::PostCallback(fsmCS_, cs::kCountdownEnded);
  return 0;
}

// Reprograms the whole input path between suspending and resuming the sensor's stream. Both
// configurations are looked up first, so a failure there returns -1 with the stream and the
// receiver untouched.
int CImageCaptureQ3::SensorConfigurationSwitch() {
  if (sensor_ == nullptr) return -1;
  const auto index = static_cast<unsigned>(sensor_->CurrentConfigGet());
  const sCImageSensorConfig* old = sensor_->ConfigGet(index);
  // The sensor picks the index to enter from the one being left. This is a configuration index,
  // not the context number in csTo_.
  const uint32_t nextIndex = sensor_->ContextSwitchConfigGet(index);
  const sCImageSensorConfig* next = sensor_->ConfigGet(nextIndex);
  if (old == nullptr || next == nullptr) return -1;
  sensor_->ContextSwitchStreamingSuspend();
  // The receiver is off while size, format and lanes change, and its interrupt is masked so that
  // the interrupted stream does not raise it.
  if (mipi_ != nullptr) {
    mipi_->InterruptDisable(static_cast<eCSI2IntSrc>(0));
    mipi_->OnOff(false);
  }
  (void)SetOutputSize(next, next->width, next->height);
  (void)CaptureDataConfig();
  const auto lanes = static_cast<eCSO2LaneCnt>(next->modeBytes[0]);
  if (mipi_ != nullptr) {
    (void)mipi_->Reset();
    mipi_->InterruptEnable(static_cast<eCSI2IntSrc>(0));
    mipi_->DataFormatSet(next->pixelFormat);
    mipi_->ResolSet(next->width, next->height);
    mipi_->ShadowRegistersUpdate();
  }
  // The argument is the index being left, the same one that gave nextIndex above.
  sensor_->ContextSwitch(index);
  (void)sensor_->OutputSizeSet(next->width, next->height);
  // The bus has no margin callback while the exposure is written in the next step. It is
  // registered again afterwards, once hdrConfiguration_ describes the new configuration.
  if (bus_ != nullptr) bus_->RegisterVBlankMargin(nullptr, nullptr);
  (void)ContextSwitchAEUpdate(old, next);
  hdrConfiguration_ = sensor_->IsHDRConfiguration(nextIndex) != 0 ? 1 : 0;
  if (bus_ != nullptr) bus_->RegisterVBlankMargin(&CImageCaptureQ3::GetVBlankMargin, this);
  // The receiver gets its lanes and PHY timing and is switched on before the sensor resumes;
  // otherwise the first lines would arrive at a receiver that is not listening.
  if (mipi_ != nullptr) {
    mipi_->DataLaneCountSet(lanes);
    mipi_->DphyControl(true, lanes, static_cast<uint8_t>(next->modeBytes[1] + mipiSettleOffset_),
                       sensor_->MipiFreqGet(0));
    mipi_->OnOff(true);
  }
  // Must stay last: from here on the sensor sends data in the new format.
  sensor_->ContextSwitchStreamingResume();
  return 0;
}

// Carries the exposure over to the new configuration and writes it while the stream is still
// suspended. The result is built in slot 0 by conversion, from a stored sequence or from saved
// values, and the applied record is then altered so that the writes are not skipped.
int CImageCaptureQ3::ContextSwitchAEUpdate(const sCImageSensorConfig* old,
                                           const sCImageSensorConfig* next) {
  // Updates still queued were worked out for the configuration being left. They are dropped even
  // if there is no frame record to go on with.
  aeQueues_[0]->UpdateFlush();
  if (currentMeta_ == nullptr) return -1;
  q6isp::sAEMetaData applied = q6isp::AERecordOf(currentMeta_->exposure);
  // A reference, unlike the copy above it: each change lands in slot 0 directly, while applied has
  // to be stored back.
  q6isp::sAEMetaData& result = csResult_[0].core;
  if (csSequence_ == 0) {
    // A result saved before the switch (marker 2) is converted as it stands.
    if (csSavedState_ != 2) result = applied;
    using Direction = q6isp::ic_exposure::ContextConversion::Direction;
    // Entering quad is tested first. From 0 to 4 gives kToQuadFullRes, from 4 to 0 gives
    // kFromQuadFullRes, and from 0 to 1 gives kOther.
    const Direction direction = csTo_ == kQuadFullResConfig     ? Direction::kToQuadFullRes
                                : csFrom_ == kQuadFullResConfig ? Direction::kFromQuadFullRes
                                                                : Direction::kOther;
    const q6isp::ic_exposure::ContextConversion in{
        .exposure = result.exposure,
        .analogGain = result.analogGain,
        .digitalGain = q6isp::CaptureBlockOf(result).sensorDigitalGain,
        .ispGain = result.digitalGain,
        .oldClock = old->pixelClock,
        .newClock = next->pixelClock,
        .oldBinning = BinningFactor(*old),
        .newBinning = BinningFactor(*next),
        .newLineLength = next->lineLength,
        .newFrameLength = next->frameLength,
        .savedFrameLength = csAppliedFrameLength_,
        .flicker = result.flickerFreq,
        .direction = direction};
    const q6isp::ic_exposure::ContextExposure converted = q6isp::ic_exposure::ConvertForContext(
        in, scheduleHost_.Timing(), static_cast<unsigned>(sensor_->CurrentConfigGet()));
    // Kept for the next conversion, which gets it as savedFrameLength.
    csAppliedFrameLength_ = converted.appliedFrameLength;
    result.exposure = converted.exposure;
    result.vFrameSize = converted.frameLength;
    result.analogGain = converted.analogGain;
    // The conversion takes three gains and returns one, as analog gain. Both digital gains go back
    // to unity, or their share would count twice, and AdjustAEGains then works on the record.
    q6isp::CaptureBlockOf(result).sensorDigitalGain = q6isp::ic_exposure::kUnityGain;
    result.digitalGain = q6isp::ic_exposure::kUnityGain;
    q6isp::CaptureBlockOf(result).exposureUs = converted.exposureUs;
    AdjustAEGains(&result);
  } else {
    // A sequence goes on from the frames already used.
    result = csResult_[1].core;
    // Frames of the sequence already used move the counter on: a stored 10 with 3 frames used
    // becomes 13.
    q6isp::CaptureBlockOf(result).requestCounter =
        q6isp::CaptureBlockOf(result).requestCounter + csFramesUsed_;
  }
  // The result gets exactly these bits, while the applied record keeps its other bits and gains
  // them.
  result.status = kSwitchFlags;
  applied.status |= kSwitchFlags;
  // Saved values replace the conversion on the way back to normal, and the mark is cleared so that
  // they serve once. On the way to the high rate the applied values are saved and the mark stays
  // set for the return.
  if (csRestore_ != 0 && csTo_ == kNormalConfig) {
    result.exposure = csSavedExposure_;
    q6isp::CaptureBlockOf(result).exposureUs = csSavedExposureUs_;
    result.vFrameSize = csSavedFrameLength_;
    result.analogGain = csSavedGains_[0];
    q6isp::CaptureBlockOf(result).sensorDigitalGain = csSavedGains_[1];
    result.digitalGain = csSavedGains_[2];
    csRestore_ = 0;
  } else if (csRestore_ != 0 && csTo_ == kHighFpsConfig) {
    csSavedExposure_ = applied.exposure;
    csSavedExposureUs_ = q6isp::CaptureBlockOf(applied).exposureUs;
    csSavedFrameLength_ = applied.vFrameSize;
    csSavedGains_[0] = applied.analogGain;
    csSavedGains_[1] = q6isp::CaptureBlockOf(applied).sensorDigitalGain;
    csSavedGains_[2] = applied.digitalGain;
  }
  // Read after the sensor has switched, so the ratio belongs to the new configuration.
  result.hdrExposureRatio = static_cast<uint16_t>(sensor_->HdrRatioGet());
  // One below the result, so that the next equal result is not taken as unchanged.
  applied.vFrameSize = result.vFrameSize - 1;
  // The same trick for the gain: a result of 256 is recorded as 255. The cast keeps the
  // subtraction within 16 bits.
  q6isp::CaptureBlockOf(applied).sensorDigitalGain =
      static_cast<uint16_t>(q6isp::CaptureBlockOf(result).sensorDigitalGain - 1);
  q6isp::AERecordSet(currentMeta_->exposure, applied);
  const bool quad = csTo_ == kQuadFullResConfig;
  // On entering quad, a sequence or an enabled quad capture keeps this result out of the queue.
  // With both at 0, or for any other target, it is queued here.
  if (!(quad && (csSequence_ != 0 || quadraFullRes_ != 0))) {
    (void)AEUpdateSplitAndEnque(&result, true, nullptr, nullptr, nullptr);
    // The queue is emptied now rather than one step per frame, so the sensor resumes with the new
    // exposure. A trigger that returns 0 ends the loop, which could otherwise spin on an entry
    // that does not leave the queue.
    while (aeQueues_[0]->UpdateQueueSize() != 0) {
      if (AEUpdateTrigger(false) == 0) break;
    }
  }
  // Comes last because it changes the entries of slot 1, whose core has already been copied to
  // slot 0 above.
  if (csSequence_ != 0) ContextSequenceExpand();
  return 0;
}

// Serves both counting states. The count stops at 0 and does not wrap, and the delayed focus list
// moves on with each of these frame starts, so focus steps do not stall during a switch.
int CImageCaptureQ3::FSMEventContextSwitchFsync() {
  if (csCountdown_ != 0) --csCountdown_;
  UpdateAFDelayedList();
  if (csCountdown_ == 0) (void)CFSM::PostCallback(fsmCS_, cs::kCountdownEnded);
  return 0;
}

// The single exit of a finished switch, whichever phase ended it. It settles the exposure record,
// turns capture on again and tells the flash and main machines.
int CImageCaptureQ3::FSMEventContextSwitchCompleted() {
  if (currentMeta_ != nullptr) {
    q6isp::sAEMetaData exposure = q6isp::AERecordOf(currentMeta_->exposure);
    // Removes the bits raised for the switch and keeps bit 0: 0xFF becomes 0x01.
    exposure.status = static_cast<uint16_t>(exposure.status & ~kSwitchFlags);
    exposure.configuration = csTo_;
    q6isp::AERecordSet(currentMeta_->exposure, exposure);
  }
  // The output DMA is looked up on first need and kept for later switches.
  if (sifOutputDma_ == nullptr) {
    sifOutputDma_ = static_cast<CDMADrv*>(DeviceGet(kDeviceDmaOut));
  }
  // Undoes the disable made in ContextSwitchInit; until here no frames are captured.
  if (sensorInterface_ != nullptr) sensorInterface_->Enable(true, true);
  // The new context becomes official only now, so during the switch currentContext_ still names
  // the old one.
  currentContext_ = csTo_;
  // Posted whether or not the flash waits for an exposure, unlike in FlashSwitchDonePost().
  if (fsmFlash_ != nullptr) (void)CFSM::PostCallback(fsmFlash_, kFlashSwitchDone);
  (void)MainEventPost(ic_fsm::kContextSwitchDone);
  return 0;
}
