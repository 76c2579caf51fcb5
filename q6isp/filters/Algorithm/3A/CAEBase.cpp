// The exposure command interface: each operation packs its arguments and posts its command.
#include "q6isp/filters/Algorithm/3A/CAEBase.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"

using namespace ae_args;

// Turns each exposure call into one command: the arguments go into a small record on the caller's
// stack, which PostArgs, PostNone or Post sends with a command code and the channel. Most setters
// pass on the caller's now, while getters fix it to true because they read the answer from that
// same record as soon as the post returns. Results reach the caller's pointers only on status 0,
// except where a record carries the pointer itself. Values are not range-checked on the way, and
// the post's status is what the caller gets back.
CAEBase::CAEBase(const char* name, CObject* parent, int priority, size_t channels)
    : CAMFBase(name, parent, priority, channels, kInputPorts, kOutputPorts, kPools),
      channelCount(channels) {}

CAEBase::~CAEBase() = default;

// Calls CMultiFilter's Info by name, so a version in CAMFBase would not run from here.
int CAEBase::Info() const { return CMultiFilter::Info(); }

void CAEBase::ChannelStarted(size_t channel) { CAMFBase::ChannelStarted(channel); }

// Shared path of the setters that take a single 32-bit value; the value is posted as given, so a
// limit on it has to be kept by the caller or by whatever handles the command.
int CAEBase::PostValue(int code, size_t channel, uint32_t value, bool now) {
  U32 args{value};
  return PostArgs(code, channel, now, args);
}

// Shared path of the getters that return a single 32-bit value. On a failed post the caller's
// variable keeps what it held, so the status must be looked at before the value is used. A null
// pointer still posts the command and returns its status.
int CAEBase::GetValue(int code, size_t channel, uint32_t* value) {
  U32 args{0};
  const int status = PostArgs(code, channel, true, args);
  if (status == 0 && value != nullptr) *value = args.value;
  return status;
}

int CAEBase::StabilityToUnstableSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEStabilityToUnstableSet, channel, value, now);
}

int CAEBase::StabilityToUnstableGet(size_t channel, uint32_t* value) {
  return GetValue(kAEStabilityToUnstableGet, channel, value);
}

int CAEBase::StabilityToStableSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEStabilityToStableSet, channel, value, now);
}

int CAEBase::StabilityToStableGet(size_t channel, uint32_t* value) {
  return GetValue(kAEStabilityToStableGet, channel, value);
}

int CAEBase::OutlierClipCountSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEOutlierClipCountSet, channel, value, now);
}

int CAEBase::OutlierClipCountGet(size_t channel, uint32_t* value) {
  return GetValue(kAEOutlierClipCountGet, channel, value);
}

int CAEBase::PreFrameSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEPreFrameSet, channel, value, now);
}

int CAEBase::PreFrameGet(size_t channel, uint32_t* value) {
  return GetValue(kAEPreFrameGet, channel, value);
}

int CAEBase::MaxIntegrationTimeSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEMaxIntegrationTimeSet, channel, value, now);
}

int CAEBase::MaxIntegrationTimeGet(size_t channel, uint32_t* value) {
  return GetValue(kAEMaxIntegrationTimeGet, channel, value);
}

int CAEBase::GainCapSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEGainCapSet, channel, value, now);
}

int CAEBase::GainCapGet(size_t channel, uint32_t* value) {
  return GetValue(kAEGainCapGet, channel, value);
}

int CAEBase::GainCapMinSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEGainCapMinSet, channel, value, now);
}

int CAEBase::GainCapMinGet(size_t channel, uint32_t* value) {
  return GetValue(kAEGainCapMinGet, channel, value);
}

int CAEBase::GainCapInIntegrationSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEGainCapInIntegrationSet, channel, value, now);
}

int CAEBase::GainCapInIntegrationGet(size_t channel, uint32_t* value) {
  return GetValue(kAEGainCapInIntegrationGet, channel, value);
}

int CAEBase::GainCapMinOffExpTimeSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEGainCapMinOffExpTimeSet, channel, value, now);
}

int CAEBase::GainCapMinOffExpTimeGet(size_t channel, uint32_t* value) {
  return GetValue(kAEGainCapMinOffExpTimeGet, channel, value);
}

int CAEBase::AGCSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEAGCSet, channel, value, now);
}

int CAEBase::AGCGet(size_t channel, uint32_t* value) { return GetValue(kAEAGCGet, channel, value); }

int CAEBase::InitialEITSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEInitialEITSet, channel, value, now);
}

int CAEBase::TargetBrightnessSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAETargetBrightnessSet, channel, value, now);
}

int CAEBase::TargetBrightnessGet(size_t channel, uint32_t* value) {
  return GetValue(kAETargetBrightnessGet, channel, value);
}

int CAEBase::MinimumEITSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEMinimumEITSet, channel, value, now);
}

int CAEBase::IntegrationTimeSet(size_t channel, uint32_t value, bool now) {
  return PostValue(kAEIntegrationTimeSet, channel, value, now);
}

// Both speeds travel in one command, so a change to one has to send the other's current value with
// it.
int CAEBase::ConvergenceSpeedSet(size_t channel, uint8_t up, uint8_t down, bool now) {
  Speeds args{.up = up, .down = down};
  return PostArgs(kAEConvergenceSpeedSet, channel, now, args);
}

int CAEBase::ConvergenceSpeedGet(size_t channel, uint8_t* up, uint8_t* down) {
  Speeds args{};
  const int status = PostArgs(kAEConvergenceSpeedGet, channel, true, args);
  // Each output is tested by itself, so a caller that wants only one speed may pass null for the
  // other; on failure neither is written.
  if (status == 0) {
    if (up != nullptr) *up = args.up;
    if (down != nullptr) *down = args.down;
  }
  return status;
}

int CAEBase::ExposureBiasSet(size_t channel, uint16_t bias, uint32_t step, bool now) {
  ExposureBias args{.bias = bias, .step = step};
  return PostArgs(kAEExposureBiasSet, channel, now, args);
}

// Gives back the bias alone, in a 16-bit record; the step that ExposureBiasSet sends along with it
// is not returned.
int CAEBase::ExposureBiasGet(size_t channel, uint16_t* bias) {
  U16 args{0};
  const int status = PostArgs(kAEExposureBiasGet, channel, true, args);
  if (status == 0 && bias != nullptr) *bias = args.value;
  return status;
}

int CAEBase::ManualExposureGainSet(size_t channel, uint32_t a, uint16_t b, uint16_t c, uint16_t d,
                                   uint32_t e, uint32_t f, bool now) {
  // The record holds d ahead of c, and designated initialisers must follow the declaration order,
  // hence the swap. The names keep the values right: b 1, c 2, d 3 lie in the record as 1, 3, 2.
  // Reordering these by position would break the build or exchange two fields.
  ManualExposureGain args{.a = a, .b = b, .d = d, .c = c, .e = e, .f = f};
  return PostArgs(kAEManualExposureGainSet, channel, now, args);
}

int CAEBase::EVMinusMinMaxSet(size_t channel, uint16_t minimum, uint16_t maximum, bool now) {
  // The minimum is always first and the maximum second, as EVMinusMinMaxGet reads them back; a
  // minimum above the maximum is posted as it is.
  U16x2 args{.first = minimum, .second = maximum};
  return PostArgs(kAEEVMinusMinMaxSet, channel, now, args);
}

int CAEBase::EVMinusMinMaxGet(size_t channel, uint16_t* minimum, uint16_t* maximum) {
  U16x2 args{};
  const int status = PostArgs(kAEEVMinusMinMaxGet, channel, true, args);
  if (status == 0) {
    if (minimum != nullptr) *minimum = args.first;
    if (maximum != nullptr) *maximum = args.second;
  }
  return status;
}

int CAEBase::ExpGainTableSet(size_t channel, eCAETableType type, uint16_t count,
                             const sCAEExpGainEntry* entries, uint8_t fifth, bool now) {
  // ExpGainTableGet uses the same record with entries as an output, so its pointer is not const
  // and the setter has to cast. Only the address is packed, not the table: the entries must stay
  // valid for as long as the command may read them, which matters when now is false.
  ExpGainTable args{.type = static_cast<uint32_t>(type),
                    .count = count,
                    .fifth = fifth,
                    .entries = const_cast<sCAEExpGainEntry*>(entries)};
  return PostArgs(kAEExpGainTableSet, channel, now, args);
}

int CAEBase::ExpGainTableGet(size_t channel, eCAETableType type, uint16_t* count,
                             sCAEExpGainEntry* entries, uint8_t* fifth) {
  // The count goes out as 0 and comes back as the answer, so the record does not say how much room
  // the caller's array has. The caller must provide enough entries for the table of that type.
  ExpGainTable args{
      .type = static_cast<uint32_t>(type), .count = 0, .fifth = 0, .entries = entries};
  const int status = PostArgs(kAEExpGainTableGet, channel, true, args);
  // Only the count and the fifth value are copied here; the entries are reached through the
  // caller's own pointer in the record.
  if (status == 0) {
    if (count != nullptr) *count = args.count;
    if (fifth != nullptr) *fifth = args.fifth;
  }
  return status;
}

int CAEBase::ConvSpeedSet(size_t channel, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                          bool now) {
  // The four values keep their argument order as array elements 0 to 3, so exchanging arguments
  // changes their meaning without a compiler error.
  U32x4 args{{a, b, c, d}};
  return PostArgs(kAEConvSpeedSet, channel, now, args);
}

int CAEBase::VirtualFrameSizeSet(size_t channel, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                 bool now) {
  U32x4 args{{a, b, c, d}};
  return PostArgs(kAEVirtualFrameSizeSet, channel, now, args);
}

int CAEBase::AGCsSet(size_t channel, uint32_t a, uint32_t b, bool now) {
  U32x2 args{.first = a, .second = b};
  return PostArgs(kAEAGCsSet, channel, now, args);
}

int CAEBase::VirtualFrameOffsetsSet(size_t channel, uint32_t a, uint32_t b, bool now) {
  U32x2 args{.first = a, .second = b};
  return PostArgs(kAEVirtualFrameOffsetsSet, channel, now, args);
}

int CAEBase::FlickerDetectionDataSet(size_t channel, uint32_t a, uint32_t b, bool now) {
  U32x2 args{.first = a, .second = b};
  return PostArgs(kAEFlickerDetectionDataSet, channel, now, args);
}

int CAEBase::Configure(size_t channel, bool now) { return PostNone(kAEConfigure, channel, now); }

int CAEBase::EITBoundariesSet(size_t channel, eContextSwitchConfiguration configuration,
                              const sEITParams* params, bool now) {
  EITBoundaries args{.configuration = static_cast<uint32_t>(configuration), .eitParams = {}};
  // The copied length is that of the record's array, not of one sEITParams, so params must point
  // to at least that many bytes. With null the array stays zeroed and the command is still posted.
  if (params != nullptr) std::memcpy(args.eitParams, params, sizeof(args.eitParams));
  return PostArgs(kAEEITBoundariesSet, channel, now, args);
}

int CAEBase::EITBoundariesUpdate(size_t channel, eContextSwitchConfiguration configuration,
                                 bool now) {
  // Sends the configuration alone; unlike EITBoundariesSet, no boundary parameters go with it.
  U32 args{static_cast<uint32_t>(configuration)};
  return PostArgs(kAEEITBoundariesUpdate, channel, now, args);
}

int CAEBase::ControlParamGet(size_t channel, sAEControlParam* params) {
  // The record carries the caller's pointer, so the answer is written straight into the caller's
  // structure and nothing is copied back here. A null pointer is passed on as null.
  ControlParam args{.params = params};
  return PostArgs(kAEControlParamGet, channel, true, args);
}

int CAEBase::MainFlashParamsSet(size_t channel, const sAEMainFlashParams* params, bool now) {
  // The parameters are copied into a local record, and null becomes a value-initialised one: the
  // command is posted all the same, not refused.
  sAEMainFlashParams args = params != nullptr ? *params : sAEMainFlashParams{};
  return PostArgs(kAEMainFlashParamsSet, channel, now, args);
}

int CAEBase::MainFlashParamsGet(size_t channel, sAEMainFlashParams* params) {
  sAEMainFlashParams args{};
  // The answer lands in a local copy first, so a failed call leaves the caller's structure as it
  // was.
  const int status = PostArgs(kAEMainFlashParamsGet, channel, true, args);
  if (status == 0 && params != nullptr) *params = args;
  return status;
}

int CAEBase::LuxCalcParamsSet(size_t channel, const sLuxCalcParams* params, bool now) {
  sLuxCalcParams args = params != nullptr ? *params : sLuxCalcParams{};
  return PostArgs(kAELuxCalcParamsSet, channel, now, args);
}

int CAEBase::BracketingParamsSet(size_t channel, const sAEBracketingParams* params, bool now) {
  Bracketing args{};
  // With null, the value-initialised record is posted.
  if (params != nullptr) {
    // Two fields share the 16-bit value, resultValue in the low byte and timeBased from bit 8:
    // resultValue 5 with timeBased 1 gives 0x0105, or 261. A resultValue over 255 would run into
    // the timeBased bits. The lists are passed as an address inside params, so params has to
    // outlive the command's use of them.
    args = {.mode = params->mode,
            .value = static_cast<uint16_t>(params->resultValue | params->timeBased << 8),
            .count = params->count,
            .lowerLimit = params->lowerLimit,
            .upperLimit = params->upperLimit,
            .rgbIRTable = params->rgbIRTable,
            .lists = &params->lists,
            .frameWords = params->frameWords,
            .rgbIRValues = params->rgbIRValues};
  }
  return PostArgs(kAEBracketingParamsSet, channel, now, args);
}

int CAEBase::UnifiedBracketingParamsSet(size_t channel, const sAEUnifiedBracketingParams* params,
                                        bool now) {
  // Only the address is posted, so null arrives as a null pointer and not as a default record,
  // unlike in MainFlashParamsSet. The parameters must stay in place until the command has been
  // handled.
  Pointer args{params};
  return PostArgs(kAEUnifiedBracketingParamsSet, channel, now, args);
}

int CAEBase::MultiChUnifiedBracketingParamsSet(size_t channel,
                                               const sAEMultiChUnifiedBracketingParams* params,
                                               bool now) {
  Pointer args{params};
  return PostArgs(kAEMultiChUnifiedBracketingParamsSet, channel, now, args);
}

int CAEBase::ProjectorRepeatParamsSet(size_t channel,
                                      const sAEProjectorRepeatSequenceParams* params, bool now) {
  Pointer args{params};
  return PostArgs(kAEProjectorRepeatParamsSet, channel, now, args);
}

int CAEBase::ManualFlashExposureSet(size_t channel, const sAEFlashManualExposure* exposure,
                                    bool now) {
  sAEFlashManualExposure args = exposure != nullptr ? *exposure : sAEFlashManualExposure{};
  return PostArgs(kAEManualFlashExposureSet, channel, now, args);
}

int CAEBase::ContextSwitchConfig(size_t channel, eContextSwitchMode mode, bool now) {
  U32 args{static_cast<uint32_t>(mode)};
  return PostArgs(kAEContextSwitchConfig, channel, now, args);
}

int CAEBase::UpdateSuspendAutoResume(size_t channel, size_t suspendChannel, size_t resumeChannel,
                                     bool now) {
  // Three channels are involved: the command is posted to the first argument's channel, while the
  // ones to suspend and to resume travel inside the record.
  SuspendAutoResume args{.suspendChannel = suspendChannel, .resumeChannel = resumeChannel};
  return PostArgs(kAEUpdateSuspendAutoResume, channel, now, args);
}

int CAEBase::suspendMaskGet(size_t channel, uint8_t* mask) {
  // Cleared before the post, so a failed call leaves 0 in the mask; the other getters leave the
  // caller's variable untouched on failure.
  if (mask != nullptr) *mask = 0;
  U8 args{0};
  const int status = PostArgs(kAEsuspendMaskGet, channel, true, args);
  if (status == 0 && mask != nullptr) *mask = args.value;
  return status;
}

int CAEBase::ConvergeAndSaveAEParams(size_t channel, bool flag, bool now) {
  // The filter answers once the exposure has converged, up to five processed frames later. A
  // channel can stream with no frame reaching the filter (frames without their statistics, a
  // sensor that went dark), and the caller, the controller's task, would then wait for ever with
  // every later host command behind it. So the caller waits while frames count the force-to-stable
  // down, and once none has for the span, the capture goes on unconverged and the filter's late
  // answer goes to the request that no one waits for any more. Only those frames count: a machine
  // in a flash, bracketing or repeat sequence drops the start, and then its frames, processed all
  // the same, never bring the answer.
  s3ACmd<U8> command{.head = {}, .args = {static_cast<uint8_t>(flag)}};
  // Read again during the wait, so it captures the channel by value and looks up the current count
  // on each call instead of holding one reading.
  const auto counted = [this, channel] { return ForceToStableFramesGet(channel); };
  const vrn::ProgressWait wait{.quiet = os::Milliseconds(ConvergeQuietMilliseconds(channel)),
                               .progress = counted};
  // Uses Post directly because the wait has to be handed over with the command, which is also why
  // the command is built here with its head.
  return Post(kAEConvergeAndSaveAEParams, channel, now, command, wait);
}

// A constant 0 never shows a frame counted, so with this value the wait in ConvergeAndSaveAEParams
// is bounded by its quiet span alone.
uint32_t CAEBase::ForceToStableFramesGet(size_t) const { return 0; }

// A period of 0 makes the frame-based span 0, and ConvergeQuietMilliseconds then falls back to
// kConvergeAnswerWaitMs.
uint32_t CAEBase::FramePeriodMsGet(size_t) const { return 0; }

int CAEBase::ConvergeQuietMilliseconds(size_t channel) const {
  // Only every processFrequency-th frame takes the step.
  const uint64_t frames = uint64_t{kConvergeQuietFrames} * std::max<uint32_t>(processFrequency, 1);
  // The span is the longer of the fixed answer wait and the time the quiet frames take. With
  // processFrequency 3 and a 33 ms period, each quiet frame counts for 99 ms; a processFrequency
  // of 0 is taken as 1. The product is formed in 64 bits and saturated, so a huge period cannot
  // wrap into a short or negative wait.
  return base::SaturateCast<int>(
      std::max<uint64_t>(kConvergeAnswerWaitMs, frames * FramePeriodMsGet(channel)));
}

int CAEBase::GainSet(size_t channel, uint16_t gain, bool now) {
  U16 args{gain};
  return PostArgs(kAEGainSet, channel, now, args);
}

int CAEBase::ManualModeSet(size_t channel, eAEManualMode mode, bool now) {
  U32 args{static_cast<uint32_t>(mode)};
  return PostArgs(kAEManualModeSet, channel, now, args);
}

int CAEBase::OperationModeSet(size_t channel, eAEMode mode, bool now) {
  U32 args{static_cast<uint32_t>(mode)};
  return PostArgs(kAEOperationModeSet, channel, now, args);
}

int CAEBase::OperationModeGet(size_t channel, eAEMode* mode) {
  U32 args{0};
  const int status = PostArgs(kAEOperationModeGet, channel, true, args);
  // The 32-bit answer is cast back without checking that it names a known mode.
  if (status == 0 && mode != nullptr) *mode = static_cast<eAEMode>(args.value);
  return status;
}

int CAEBase::PanoAELimitSet(size_t channel, int16_t low, int16_t high, bool now) {
  S16x2 args{.first = low, .second = high};
  return PostArgs(kAEPanoAELimitSet, channel, now, args);
}

// Posts nothing and reports success for any channel and value.
int CAEBase::CaptureStartInit(size_t, uint32_t) { return 0; }

int CAEBase::ConfigurationInfoSet(size_t channel, uint16_t blanking, uint8_t value, bool now) {
  ConfigurationInfo args{.blanking = blanking, .value = value};
  return PostArgs(kAEConfigurationInfoSet, channel, now, args);
}

int CAEBase::FdaeWeightMultiplierSet(size_t channel, int32_t multiplier, bool now) {
  S32 args{multiplier};
  return PostArgs(kAEFdaeWeightMultiplierSet, channel, now, args);
}

int CAEBase::SlowSyncFlashSet(size_t channel, bool enable, bool now) {
  U8 args{static_cast<uint8_t>(enable)};
  return PostArgs(kAESlowSyncFlashSet, channel, now, args);
}

int CAEBase::SlowSyncFlashGet(size_t channel, bool* enable) {
  U8 args{0};
  const int status = PostArgs(kAESlowSyncFlashGet, channel, true, args);
  // Any non-zero byte reads as enabled, so an answer of 2 gives true.
  if (status == 0 && enable != nullptr) *enable = args.value != 0;
  return status;
}

int CAEBase::QVNStart(size_t channel, uint8_t flowType, uint32_t second, uint32_t third,
                      uint32_t fourth) {
  // The record needs its namespace spelled out: inside this class the plain name QVNStart finds
  // the method, not the type.
  ae_args::QVNStart args{.flowType = flowType, .second = second, .third = third, .fourth = fourth};
  return PostArgs(kAEQVNStart, channel, true, args);
}

int CAEBase::QVNStop(size_t channel) { return PostNone(kAEQVNStop, channel, true); }

int CAEBase::StableGet(size_t channel, uint8_t* first, uint8_t* second, uint8_t* third) {
  U8x3 args{};
  const int status = PostArgs(kAEStableGet, channel, true, args);
  if (status == 0) {
    if (first != nullptr) *first = args.values[0];
    if (second != nullptr) *second = args.values[1];
    if (third != nullptr) *third = args.values[2];
  }
  return status;
}

int CAEBase::StageDetectEnableSet(size_t channel, uint8_t enable) {
  // The byte is passed on as given, not reduced to 0 or 1 as a bool would be; there is no now
  // argument, and the post is made with true.
  U8 args{enable};
  return PostArgs(kAEStageDetectEnableSet, channel, true, args);
}

int CAEBase::StageDetectEnableGet(size_t channel, uint8_t* enable) {
  U8 args{0};
  const int status = PostArgs(kAEStageDetectEnableGet, channel, true, args);
  if (status == 0 && enable != nullptr) *enable = args.value;
  return status;
}

int CAEBase::MultiCamSessionSet(size_t channel, size_t count, const uint8_t* sessions) {
  Sessions args{};
  // Slots without a session hold 0xFF; the zeros from the initialisation would look the same as a
  // session numbered 0.
  std::fill(std::begin(args.session), std::end(args.session), 0xFF);
  // At most six sessions are taken and further ones are dropped. A count of 2 with sessions 0 and
  // 3 gives 0, 3 and then 0xFF in the remaining slots; a null pointer leaves every slot at 0xFF,
  // whatever the count.
  if (sessions != nullptr) std::copy_n(sessions, std::min<size_t>(count, 6), args.session);
  return PostArgs(kAEMultiCamSessionSet, channel, true, args);
}
