// The infrared exposure filter: the exposure filter for use case 1 with the infrared engine, the
// face-identification flow's commands and hooks, its inputs beside the frames (face lists and the
// GMC-done notification), the time-out timer and the capture requests that wait for the flow.
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"

#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Algorithm/3A/ae_ir_flow.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/filters/Algorithm/3A/CAEVelmoIR";

using A = AEFilterAccess;
using namespace ir_fsm;

// Entry i of this table and of kCounts belong to the same level. The constructor copies both into
// the flow, and takes entry 2, 400, as the simple infrared time-out.
constexpr uint32_t kPeriods[sAEIRFlow::kLevels] = {100, 250, 400, 800, 800};
constexpr uint32_t kCounts[sAEIRFlow::kLevels] = {5, 6, 7, 7, 1};
constexpr uint16_t kUnityGain = 256;
// Frame rates carry 8 fractional bits, so 20 frames a second is 5120; the log in
// PostExposureControlProcess divides by 256 for the same reason.
constexpr uint32_t k20fps = 20 * 256;
constexpr uint32_t kCoachedExposure = 2940;

double SecondsBetween(uint64_t from, uint64_t to) {
  // The subtraction is unsigned, so `from` must not be later than `to`. Passing 0 as `from` gives
  // the absolute time in seconds. A frequency of 0 yields 0.0 and avoids the division.
  const uint32_t frequency = IspTimestampFrequency();
  return frequency == 0 ? 0.0 : static_cast<double>(to - from) / frequency;
}

}  // namespace

CAEVelmoIR::CAEVelmoIR(const char* name, CObject* parent, int priority, size_t channel,
                       eAEMultiChUseCase useCase)
    : CAEVelmo(name, parent, priority, useCase, false), irChannel(channel) {
  // Zeroed raw memory: the fields not set below start at 0, and neither a constructor nor a
  // destructor runs for the structure. It has to be released with _vrnFree.
  flow = static_cast<sAEIRFlow*>(_vrnCalloc(1, sizeof(sAEIRFlow)));
  // The base constructor must already have created this channel's record, so the use case has to
  // include irChannel.
  VRN_ASSERT(flow != nullptr && irChannel < kMaxChannels && rec[irChannel] != nullptr);
  sAEIRFlow& f = *flow;
  f.filter = this;
  f.channel = irChannel;
  std::copy_n(kPeriods, sAEIRFlow::kLevels, f.periods);
  std::copy_n(kCounts, sAEIRFlow::kLevels, f.counts);
  f.simpleIRTimeout = kPeriods[2];
  f.bioCaptureTimeout = 0;
  f.flowType = kNoFlowType;
  std::fill(std::begin(f.firstEntry), std::end(f.firstEntry), uint8_t{1});
  f.engine = new CAEAFEIR(NameAppend("AEIR", static_cast<int>(irChannel)), this);
  f.engine->SetOneFrameAEEnable(false);
  // Hands the infrared engine to the base filter, so the common frame path and the flow work on
  // one and the same engine.
  EngineSet(irChannel, f.engine);
  // Without the state-machine service the flow has no machine. FlowStateGet then returns -1, and
  // other users of the pointer test it first.
  f.machine = CFSM::instance == nullptr
                  ? nullptr
                  : CFSM::instance->Create(ir_fsm::qvnFSMDefinition, NameAppend("FSMQVN"), &f,
                                           ir_fsm::kNoFlow, 32, DbgLevelGet());
  f.engine->ResetQVNAEParams();
  f.misc = {.kind = 0, .value = {0xFFFFFFFF, f.lastFlowArgument}};
  f.engine->SetMiscAEParams(&f.misc);
  f.timer = CTimerPool::instance != nullptr ? CTimerPool::instance->Acquire() : nullptr;
  f.timerSemaphore = os::AcquireSemaphore();
  const os::Semaphore extra[] = {f.timerSemaphore};
  // The base was built with spawning turned off, so that the task starts only here, after the
  // engine, the machine, the timer and the semaphore exist. The semaphore is passed along so that
  // its signals reach SignalProcessor.
  Spawn(kStackSize, extra);
  static_cast<void>(Reset(irChannel, true));
}

CAEVelmoIR::~CAEVelmoIR() {
  // The task has to end before anything it uses is taken apart; the machine and the timer go next,
  // and the flow that refers to them is freed last.
  EndTask();
  if (flow == nullptr) return;
  if (flow->machine != nullptr && CFSM::instance != nullptr) CFSM::instance->Delete(flow->machine);
  if (flow->timer != nullptr && CTimerPool::instance != nullptr) {
    CTimerPool::instance->Return(flow->timer);
  }
  _vrnFree(flow);
  flow = nullptr;
}

int CAEVelmoIR::Info() const {
  const int result = CAEVelmo::Info();
  if (flow->machine != nullptr) CFSM::Log(flow->machine, &CLogger::Print);
  return result;
}

int CAEVelmoIR::FlowStateGet() const {
  return flow->machine != nullptr ? CFSM::Get(flow->machine) : -1;
}

bool CAEVelmoIR::BioMetricAllowed(int state) {
  // The flow states in which CmdBracketingParamsSet may start a bracket immediately. In any other
  // state the request is parked until the flow calls for it.
  switch (state) {
    case kNoFlow:
    case kBioMetricDoublet:
    case kBioMetricGMCDoublet:
    case kSecretCapture:
    case kEnrollBioMetricDoublet:
    case kAttentionFDAE:
    case kAttentionProjectorOn:
    case kAttentionProjectorPaused:
      return true;
    default:
      return false;
  }
}

bool CAEVelmoIR::RequestOutputBuffer(size_t channel) {
  return TakeResultBuffer(*rec[channel], kResultSize);
}

void CAEVelmoIR::CounterReset(size_t channel) {
  if (sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr) {
    // A coached flow numbers its results from 1, others from 0. An out-of-range or unused channel
    // is ignored.
    r->frameId = flow != nullptr && flow->coached != 0 ? 1 : 0;
  }
}

// Inputs.

void CAEVelmoIR::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                 std::span<std::byte> extra) {
  // The low two bits of the input index select the port, so input 7 is port 3. Ports 0 and 1 are
  // handed on with their buffers to the base filter; the buffers of ports 2 and 3 are released
  // here.
  const size_t port = input & 3;
  if (port == 0 || port == 1) {
    CAEVelmo::BufferProcessor(input, buffers, extra);
    return;
  }
  const size_t channel = ChannelOfIndex(input);
  if (port == 3 && !buffers.empty()) ProcessFDInput(channel, buffers[0]);
  // Arrival alone is the message; the contents of the buffer are not read.
  if (port == 2) ir_flow::GMCDoneNotification(*flow);
  for (CBuffer* buffer : buffers) {
    // Comes last because the face list is read straight from the buffer's memory.
    if (buffer != nullptr) buffer->Release();
  }
}

// Overrides the base hook and does nothing. BufferProcessor passes a CBuffer pointer and so picks
// the overload below.
void CAEVelmoIR::ProcessFDInput(size_t, const void*) {}

void CAEVelmoIR::ProcessFDInput(size_t channel, CBuffer* buffer) {
  // A face list: a count, then up to 16 faces of eleven words, the first the valid bit.
  struct FaceList {
    uint32_t count;
    uint32_t faces[16][11];
  };
  if (buffer == nullptr) return;
  const auto* list = base::View<FaceList>(buffer->DataGet());
  sCAERec* r = channel < kMaxChannels ? rec[channel] : nullptr;
  if (list == nullptr || r == nullptr) return;
  // The count comes from the sender and is capped at the 16 entries the record has room for.
  const uint32_t count = std::min<uint32_t>(list->count, 16);
  sAEIRFace& face = flow->face;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t* words = list->faces[i];
    // Only the first face with the valid bit is used; the loop returns after it. A list without
    // any valid face leaves the stored face as it was.
    if ((words[0] & 1) == 0) continue;
    float values[4];
    // Words 2 to 5 hold floats in integer storage. Copying the bytes keeps the bit patterns and
    // avoids reading them through a pointer of the wrong type.
    std::memcpy(values, words + 2, sizeof(values));
    face = {.present = 1,
            .first = words[1],
            .x = base::SaturateCast<int32_t>(values[0]),
            .y = base::SaturateCast<int32_t>(values[1]),
            .width = base::SaturateCast<uint32_t>(values[2]),
            .height = base::SaturateCast<uint32_t>(values[3])};
    q6isp::sCIspFDProcDescr descr{};
    descr.faceCount = 1;
    descr.largestFace = 0;
    q6isp::sCIspFDProcFaceDescr record{};
    // The engine's rectangle is unsigned, so a face that starts left of or above the frame is
    // moved to 0: an x of -12 becomes 0 while the width stays the same.
    record.rect = {.x = static_cast<uint32_t>(std::max(face.x, 0)),
                   .y = static_cast<uint32_t>(std::max(face.y, 0)),
                   .width = face.width,
                   .height = face.height};
    record.identifier = static_cast<uint16_t>(face.first);
    sAEChannelContext& c = *context[channel];
    r->engine->SetFaceData(&descr, &record, ae_frame::HostAE(c));
    // Posted after the engine has the face, so a transition it triggers already finds the face
    // data in place.
    ir_flow::PostFlow(*flow, kFaceFound);
    return;
  }
}

int CAEVelmoIR::SignalProcessor(os::Semaphore semaphore) {
  // Only the flow's own timer is handled here; other semaphores belong to the base filter.
  if (semaphore != flow->timerSemaphore) return CAEVelmo::SignalProcessor(semaphore);
  ir_flow::PostFlow(*flow, kTimerExpired);
  ir_flow::StreamingControl(*flow, true);
  return 0;
}

// Commands.

namespace {

template <typename Args>
Args& ArgsOf(void* payload) {
  // The cast relies on the handler naming the argument type that belongs to its command code.
  return static_cast<s3ACmd<Args>*>(payload)->args;
}

void CmdQVNStart(CAMFBase& base, int, void* p) {
  auto& filter = static_cast<CAEVelmoIR&>(base);
  sAEIRFlow& f = AEIRFlowAccess::Flow(filter);
  const auto& args = ArgsOf<ae_args::QVNStart>(p);
  const int state = filter.FlowStateGet();
  // One flow at a time: a start is refused, and nothing is changed, unless the flow machine is in
  // kNoFlow. A running flow has to be stopped first.
  if (state != kNoFlow) {
    VRN_LOG_AT(A::DbgLevel(filter), vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Receive QVNStart for %s during active %s flow! New command ignored!\n",
               A::Name(filter), ir_flow::FlowName(args.flowType), ir_flow::FlowName(f.flowType));
    return;
  }
  f.flowType = args.flowType;
  f.coached = args.flowType == CAEVelmoIR::kAuthenticationCoaching3DOD ? 1 : 0;
  f.lastFlowArgument = args.fourth;
  // The third argument has two meanings. Values 1 and 2 ask for the GMC doublet in any flow, while
  // 3 sets coachedSub and counts only in the coached flow.
  f.gmcDoublet = args.third == 1 || args.third == 2 ? 1 : 0;
  f.coachedSub = f.coached != 0 && args.third == 3 ? 1 : 0;
  f.misc = {.kind = 0, .value = {args.flowType, args.fourth}};
  f.engine->SetMiscAEParams(&f.misc);
  if (CMotionCaptureAOP::instance != nullptr) {
    static_cast<void>(
        CMotionCaptureAOP::instance->SendHalvexCmdToAOP(kHalvexSubscribeDetectionMode));
  }
  // The per-flow marks are reset before the start event is posted, so that its transitions see a
  // fresh flow.
  std::fill(std::begin(f.firstEntry), std::end(f.firstEntry), uint8_t{1});
  f.timeoutSeen = 0;
  switch (args.flowType) {
    case CAEVelmoIR::kAuthentication:
    // Both authentication types share one start event; f.coached, set above, is what tells them
    // apart later.
    case CAEVelmoIR::kAuthenticationCoaching3DOD:
      ir_flow::PostFlow(f, kStartAuthentication);
      break;
    case CAEVelmoIR::kEnrollment:
      ir_flow::PostFlow(f, kStartEnrollment);
      break;
    case CAEVelmoIR::kAttention:
      ir_flow::PostFlow(f, kStartAttention);
      break;
    default:
      break;
  }
}

void CmdQVNStop(CAMFBase& base, int, void*) {
  auto& filter = static_cast<CAEVelmoIR&>(base);
  sAEIRFlow& f = AEIRFlowAccess::Flow(filter);
  if (CMotionCaptureAOP::instance != nullptr) {
    static_cast<void>(
        CMotionCaptureAOP::instance->SendHalvexCmdToAOP(kHalvexUnsubscribeDetectionMode));
  }
  // All requests and flow marks are withdrawn before kStop is posted, so the stop transitions
  // already see an idle flow and no capture waiting.
  f.captureStarted = 0;
  f.bioRequestPending = 0;
  f.bioRequested = 0;
  f.secretRequested = 0;
  f.coached = 0;
  f.coachedSub = 0;
  f.gmcDoublet = 0;
  f.gmcEnrolled = 0;
  f.flowType = CAEVelmoIR::kNoFlowType;
  ir_flow::PostFlow(f, kStop);
}

void CopyBracketing(q6isp::sAEBracketingParams& to, const ae_args::Bracketing& args) {
  to.mode = args.mode;
  // One argument word carries two bytes: 0x0103 gives a resultValue of 3 and a timeBased of 1.
  to.resultValue = static_cast<uint8_t>(args.value);
  to.timeBased = static_cast<uint8_t>(args.value >> 8);
  to.count = args.count;
  to.lowerLimit = args.lowerLimit;
  to.upperLimit = args.upperLimit;
  to.rgbIRTable = args.rgbIRTable;
  // Without lists the ones already stored in the target stay in effect; the same goes for the
  // table below.
  if (args.lists != nullptr) to.lists = *args.lists;
  // The second table: 864 bytes for the per-frame bracket, else 96.
  if (args.rgbIRValues != nullptr) {
    const size_t words = args.mode == kAEBracketingPerFrame ? sizeof(to.frameParameters) / 4 : 24;
    std::copy_n(args.rgbIRValues, words, to.rgbIRValues);
  }
}

void CmdBracketingParamsSet(CAMFBase& base, int, void* p) {
  // Refuses a request that repeats a capture still in progress or has no frames, then either
  // starts the bracket at once or parks it for the flow.
  auto& filter = static_cast<CAEVelmoIR&>(base);
  sAEIRFlow& f = AEIRFlowAccess::Flow(filter);
  sCAERec& r = *A::Rec(filter, f.channel);
  const auto& args = ArgsOf<ae_args::Bracketing>(p);
  const int level = A::DbgLevel(filter);
  const char* name = A::Name(filter);
  const uint64_t now = IspTimeCodeGet();
  const int exposureState = r.fsm != nullptr ? CFSM::Get(r.fsm) : -1;
  const int flowState = filter.FlowStateGet();
  const char* flowLabel = f.machine != nullptr ? CFSM::GetLabel(f.machine) : "";
  const double previous = SecondsBetween(0, f.requestTimestamp);
  const double current = SecondsBetween(0, now);
  // bioRequested stays set from the parked request until the last frame of that capture has been
  // seen in PostExposureControlProcess or the flow is stopped, and blocks both modes for that
  // time.
  if ((args.mode == kAEBracketingProjectorManual ||
       args.mode == kAEBracketingFloodProjectorPairs) &&
      f.bioRequested != 0) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
               "%s: BioCapture in progress (prev %f cur %f). Ignored! QVN %s, # %u", name, previous,
               current, flowLabel, static_cast<unsigned>(r.frameCounter));
    return;
  }
  if (args.mode == kAEBracketingProjectorManual && exposureState == ae_fsm::kBracketing) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
               "%s: Bracketing capture in progress. AE_BRACKETING_PRJ_QVN_MANUAL Ignored!", name);
    return;
  }
  if (args.mode == kAEBracketingSecretProbe && f.secretRequested != 0) {
    VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
               "%s: SecretCapture in progress (prev %f, cur %f). Ignored! QVN %s, # %u", name,
               previous, current, flowLabel, static_cast<unsigned>(r.frameCounter));
    return;
  }
  if (args.count == 0) {
    VRN_LOG_AT(level, vrn::kWarningLevel, vrn::prefix::kWarning,
               "%s: BracketingParamsSet ignored in %s, bkt count %u", name, flowLabel,
               static_cast<unsigned>(args.count));
    return;
  }
  // Both machines must agree: the flow is in a state that allows it, and the exposure machine is
  // not already bracketing.
  if (CAEVelmoIR::BioMetricAllowed(flowState) && exposureState != ae_fsm::kBracketing) {
    CopyBracketing(r.bracketing, args);
    // These two modes take precedence over the plain bracket in the exposure machine, so an old
    // value would make it run the wrong request.
    r.unifiedBracketing.mode = 0;
    r.multiChBracketing.mode = 0;
    if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, ae_fsm::kBracketingStart));
    if (args.mode != kAEBracketingProjectorManual) ir_flow::EngineMode(f, 4);
    return;
  }
  // There is a single parking slot, so an accepted later request replaces an earlier one.
  // BracketingCaptureStart moves it into the exposure record when the flow is ready.
  CopyBracketing(f.pending, args);
  f.requestTimestamp = now;
  f.bioRequestPending = 1;
  if (args.mode == kAEBracketingFloodProjectorPairs) {
    f.bioRequested = 1;
    ir_flow::PostFlow(f, kBioCaptureRequested);
  } else if (args.mode == kAEBracketingSecretProbe) {
    f.secretRequested = 1;
    ir_flow::PostFlow(f, kSecretRequest);
  }
}

void CmdProjectorRepeatParamsSet(CAMFBase& base, int, void* p) {
  auto& filter = static_cast<CAEVelmoIR&>(base);
  sAEIRFlow& f = AEIRFlowAccess::Flow(filter);
  const auto* params = static_cast<const q6isp::sAEProjectorRepeatSequenceParams*>(
      ArgsOf<ae_args::Pointer>(p).record);
  // Without a record the previous parameters are kept, and the repeat sequence is still started
  // with them.
  if (params != nullptr) f.repeat = *params;
  sCAERec& r = *A::Rec(filter, f.channel);
  if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, ae_fsm::kRepeatStart));
}

CAMFBase::CmdHandler InfraredHandler(int code) {
  // The single list of commands that belong to the infrared filter. CmdProcessor and HandlerFor
  // both consult it first and fall back to the base filter on null, so a new command needs an
  // entry only here.
  switch (code) {
    case kAEBracketingParamsSet:
      return &CmdBracketingParamsSet;
    case kAEQVNStart:
      return &CmdQVNStart;
    case kAEQVNStop:
      return &CmdQVNStop;
    case kAEProjectorRepeatParamsSet:
      return &CmdProjectorRepeatParamsSet;
    default:
      return nullptr;
  }
}

}  // namespace

int CAEVelmoIR::CmdProcessor(int code, size_t length, size_t replyLength, void* arguments) {
  const CmdHandler handler = InfraredHandler(code);
  if (handler == nullptr) return CAEVelmo::CmdProcessor(code, length, replyLength, arguments);
  // Too short for a command head means there is no place to write an answer, so the failure is
  // only returned.
  if (arguments == nullptr || length < sizeof(s3ACmdHead)) return kFailed;
  auto& head = *static_cast<s3ACmdHead*>(arguments);
  const size_t channel = ClampChannel(head, ChannelCountGet());
  // Here the head is present, so the caller also gets the failure in its reply.
  if (rec[channel] == nullptr) {
    VRN_ERROR("%s: command (%zu) send to wrong channel %zu\n", NameGet(), static_cast<size_t>(code),
              channel);
    return Answer(arguments, length, kFailed);
  }
  return Answer(arguments, length, RunOrQueue(code, length, replyLength, arguments, handler));
}

CAMFBase::CmdHandler CAEVelmoIR::HandlerFor(int code) const {
  if (CmdHandler handler = InfraredHandler(code)) return handler;
  return CAEVelmo::HandlerFor(code);
}

// Hooks of the frame path.

int CAEVelmoIR::RunProcess(size_t channel, const void* metadata, bool preflash, bool skip,
                           uint32_t captureType) {
  // Decides whether the engine runs on this frame: 1 to run, 0 to skip.
  const auto& meta = *static_cast<const q6isp::sMetaData*>(metadata);
  sCAERec& r = *rec[channel];
  const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta.exposure);
  const q6isp::sAEFrameInputs in = q6isp::LoadAEFrameInputs(meta);
  if (r.restart == 0) {
    // The frame is current when its request and status words share no bit and it carries the last
    // id handed out. After a restart this test is bypassed, since the ids need not agree yet.
    const bool matching =
        (frame.requestWord & frame.status) == 0 && (frame.appliedResultId & 0xFFFF) == r.frameId;
    // A suspended channel may go on with a frame that does not match, except during pre-flash,
    // where the match is always required.
    if (!matching && (r.suspended == 0 || preflash)) return 0;
  }
  if (captureType == 2 || skip) return 0;
  // Mode 5 is set by ProcessRepeatSequence while the projector repeats; only frames lit by the
  // projector are metered then.
  if (r.operationMode == 5 && frame.strobeType != kStrobeProjector) return 0;
  // Frames with any strobe type other than none or projector are not metered, nor are suppressed
  // frames.
  const bool frameUsable =
      frame.aeValid != 0 && in.captureSuppress[0] == 0 && in.captureSuppress[1] == 0 &&
      (frame.strobeType == kStrobeNone || frame.strobeType == kStrobeProjector);
  return frameUsable ? 1 : 0;
}

void CAEVelmoIR::PostExposureControlProcess(size_t channel, void* metadata, void* hostMetadata,
                                            bool skipped) {
  sAEIRFlow& f = *flow;
  sCAERec& r = *rec[channel];
  const auto& meta = *static_cast<const q6isp::sMetaData*>(metadata);
  const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta.exposure);
  const q6isp::sAEFrameInputs in = q6isp::LoadAEFrameInputs(meta);
  // While a capture is parked, property270 stands in for a face list and lets the flow move on.
  if (f.bioRequestPending != 0 && r.property270 != 0) ir_flow::PostFlow(f, kFaceFound);
  const bool projector = frame.strobeType == kStrobeProjector;
  // Run lengths of lit and unlit frames: each kind resets the other. Frames with another strobe
  // type change neither, so projector, other, projector counts as 2.
  if (projector) {
    ++f.projectorFrames;
    f.nonProjectorFrames = 0;
  } else if (frame.strobeType == kStrobeNone) {
    ++f.nonProjectorFrames;
    f.projectorFrames = 0;
  }
  static_cast<void>(hostMetadata);
  if (f.face.present != 0) {
    // Only the kind and the first value change; the second keeps the argument given when the flow
    // was started.
    f.misc = {.kind = 2, .value = {1, f.misc.value[1]}};
    f.engine->SetMiscAEParams(&f.misc);
  }
  const char* flowLabel = f.machine != nullptr ? CFSM::GetLabel(f.machine) : "";
  CLogger::Log("AEIR-PE:# %u, fps %f (%u, %u) qvn %s, expT %d (%d), pat %d(%d), prb %d, skip %d\n",
               static_cast<unsigned>(frame.frameNumber & 0xFFFFFF),
               static_cast<double>(meta.head.frameRate) / 256.0,
               static_cast<unsigned>(f.projectorFrames),
               static_cast<unsigned>(f.nonProjectorFrames), flowLabel,
               static_cast<int>(frame.exposureTimeUs), static_cast<int>(frame.exposureTimeLimitUs),
               static_cast<int>(frame.strobeType), static_cast<int>(in.bracketingMode),
               static_cast<int>(frame.flashFrame), skipped ? 1 : 0);
  // Evaluated on skipped frames as well, because bracketed frames end a capture even when the
  // engine does not run on them. Clearing the request flag lets the next capture of that kind be
  // accepted.
  if (in.bracketingLast != 0) {
    switch (in.bracketingMode) {
      case kAEBracketingProjectorManual:
      case kAEBracketingFloodProjectorPairs:
        f.bioRequested = 0;
        ir_flow::PostFlow(f, kBioCaptured);
        break;
      case kAEBracketingSecretProbe:
        f.secretRequested = 0;
        ir_flow::PostFlow(f, kSecretCaptured);
        break;
      case kAEBracketingProjectorSingle:
        ir_flow::PostFlow(f, kGMCCaptureDone);
        ir_flow::EngineMode(f, 4);
        break;
      default:
        break;
    }
  }
  if (!skipped && frame.strobeType == kStrobeNone && f.halvexActive != 0) {
    ir_flow::UpdateHalvexSessionState(f, 0, 0);
  }
  // The flow steps below rest on metering, so they are taken only for frames the engine has
  // handled.
  if (skipped) return;
  // CaptureStartInit uses this as the exposure for the next capture.
  if (projector) f.lastProjectorExposure = static_cast<uint32_t>(frame.exposureTimeUs);
  const int state = FlowStateGet();
  switch (f.flowType) {
    case kAuthentication:
    case kAuthenticationCoaching3DOD:
      ir_flow::FDAEAuthentication(f, state, frame.strobeType);
      break;
    case kEnrollment:
      if (state == kEnrollFDAE && projector) {
        f.captureStarted = 1;
        ir_flow::PostFlow(f, kFaceUnderProjector);
      } else if ((state == kEnrollProjectorOn || state == kEnrollBioMetricDoublet) &&
                 meta.head.frameRate > 7680 && f.projectorFrames >= 3) {
        // Requires a frame rate above 30 (7680 / 256) and three projector frames with no unlit
        // frame between them.
        ir_flow::PostFlow(f, kProjectorDone);
      }
      break;
    case kAttention:
      if (state == kAttentionFDAE && projector) {
        f.captureStarted = 1;
        ir_flow::PostFlow(f, kFaceUnderProjector);
      } else if (state == kAttentionProjectorOn && f.projectorFrames >= 3) {
        // The attention flow needs the same three projector frames but sets no condition on the
        // frame rate.
        ir_flow::PostFlow(f, kProjectorDone);
      }
      break;
    default:
      break;
  }
}

void CAEVelmoIR::PreExposureControlProcess(size_t, void* result) {
  auto* record = static_cast<q6isp::sAEMetaDataIR*>(result);
  if (record == nullptr) return;
  const uint32_t flags = record->infrared.frameBlock[0];
  // The shift and mask test bit 10 of the word, so 0x0400 passes. The session is opened only if it
  // is not active yet; PostExposureControlProcess closes it on a metered frame without strobe.
  if ((flags >> 8 & 0x4) != 0 && flow->halvexActive == 0) {
    ir_flow::UpdateHalvexSessionState(*flow, 0, 1);
  }
}

void CAEVelmoIR::BracketingCaptureStart(size_t channel, uint32_t mode) {
  sAEIRFlow& f = *flow;
  // Takes over the request parked by CmdBracketingParamsSet. Clearing the flag first means one
  // request starts one bracket, and a call with nothing parked does nothing.
  if (f.bioRequestPending == 0) return;
  f.bioRequestPending = 0;
  sCAERec& r = *rec[channel];
  r.bracketing = f.pending;
  // Only this mode overrides the one in the request; for other values of `mode` the request's own
  // mode stands.
  if (mode == kAEBracketingPairsAfterProjector) r.bracketing.mode = mode;
  r.unifiedBracketing.mode = 0;
  r.multiChBracketing.mode = 0;
  ir_flow::StartHalvexIfNeeded(f);
  if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, ae_fsm::kBracketingStart));
}

void CAEVelmoIR::ProcessRepeatSequence(size_t channel, void* metadata, void* hostAE,
                                       void* hostMetadata) {
  sAEIRFlow& f = *flow;
  sCAERec& r = *rec[channel];
  sAEChannelContext& c = *context[channel];
  auto* meta = static_cast<q6isp::sMetaData*>(metadata);
  // The flow's counters and capture-end events must keep up during a repeat, so this runs even if
  // there is no result buffer; passing true leaves out the metering steps.
  PostExposureControlProcess(channel, meta, hostMetadata, true);
  if (r.result == nullptr) return;
  q6isp::sAEMetaDataExt& result = *r.result;
  auto* host = static_cast<q6isp::wire::sCIspMetaDataSharedAE*>(hostAE);
  const q6isp::sAEMetaData frame = q6isp::AERecordOf(meta->exposure);
  const bool idMatches = (frame.appliedResultId & 0xFFFF) == r.frameId;
  auto* resultIR = reinterpret_cast<q6isp::sAEMetaDataIR*>(&result);
  const auto reportOnly = [&] {
    f.engine->GetMetaData(meta, &result, host, nullptr, ae_frame::HostCTM(c));
    result.core.status = 0;
  };
  const auto postRepeatDone = [&] {
    if (r.fsm != nullptr) static_cast<void>(CFSM::PostCallback(r.fsm, ae_fsm::kRepeatDone));
  };
  // Starting or stopping the sequence waits for a frame with the current id. Until then the result
  // only reports, and without kRepeatDone the exposure machine comes back here on the next frame.
  // A stop request while no sequence runs is finished at once.
  if (f.repeat.enable != 0) {
    if (idMatches) {
      f.engine->SetProjectorRepeatSequence(&f.repeat, resultIR, meta, host);
      r.operationMode = 5;
      f.engine->SetOperationMode(5);
      // Skips the ids the sequence uses up: from 40 with an advance of 3, the result below is
      // numbered 43.
      r.frameId = static_cast<uint16_t>(r.frameId + f.repeat.idAdvance);
      postRepeatDone();
    } else {
      reportOnly();
    }
  } else if (r.operationMode != 5) {
    reportOnly();
    postRepeatDone();
  } else if (idMatches) {
    f.engine->SetProjectorRepeatSequence(&f.repeat, resultIR, meta, host);
    r.operationMode = 2;
    f.engine->SetOperationMode(2);
    postRepeatDone();
  } else {
    reportOnly();
  }
  result.core.flickerFreq = 60u << 16;
  result.core.currentEIT = ~uint64_t{0};
  result.core.appliedResultId = r.frameId;
  // This is the byte in which the exposure machine keeps its pre-flash state; 0 means running.
  reinterpret_cast<uint8_t&>(result.reserved[0]) = 0;
  ae_frame::PostResult(c);
}

int CAEVelmoIR::CaptureStartInit(size_t channel, uint32_t exposureTime) {
  sAEIRFlow& f = *flow;
  if (f.flowType == kNoFlowType || channel != f.channel) return 0;
  uint32_t frameRate = f.engine->VsizeToFrameRate(f.engine->GetCurrentUpdate().vFrameSize);
  sBrevantState brevant{};
  if (CMotionService::instance != nullptr &&
      CMotionService::instance->GetLatestBrevantState(brevant, 1) == 0 &&
      brevant.detectionMode == 3) {
    frameRate = k20fps;
    // The same size is passed twice, derived from the reduced rate, so that the engine and the
    // message below agree on 20 frames a second.
    f.engine->SetVirtualFrameSize(0, f.engine->FrameRateToVsize(frameRate),
                                  f.engine->FrameRateToVsize(frameRate), 0);
  }
  uint32_t exposure = 0;
  uint32_t word = 0;
  if (f.coached == 0) {
    ir_flow::EngineMode(f, 3);
    // Before any projector frame has been metered there is no exposure to reuse, so half the
    // caller's value is taken: 8000 gives 4000.
    exposure = f.lastProjectorExposure != 0 ? f.lastProjectorExposure : exposureTime / 2;
    word = ae_ir_data::kCaptureStartMode3;
  } else {
    ir_flow::EngineMode(f, 6);
    exposure = kCoachedExposure;
    word = ae_ir_data::kCaptureStartMode6;
  }
  // Exposure sits in the low 16 bits and the rate above it: 2940 at 20 frames a second packs to
  // 0x14000B7C.
  const ae_ir_data::CaptureStart message{.word = word,
                                         .exposureAndRate = (exposure & 0xFFFF) | frameRate << 16,
                                         .flowType = f.flowType,
                                         .coached = f.coached};
  if (CPipe* pipe = A::Output(*this, f.channel)) {
    // Posted without waiting, and a failed post is ignored; the engine is set up for the capture
    // regardless.
    static_cast<void>(
        pipe->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(message)), os::kNoWait));
  }
  f.captureStarted = 1;
  f.engine->initQVNAEParams(exposure, kUnityGain, eStrobeType{3});
  return 0;
}

void CAEVelmoIR::Stopped() {
  sAEIRFlow& f = *flow;
  // A capture still parked at this point is only reported, with the time of the request and the
  // current time; the flag itself is left set.
  if (f.bioRequestPending != 0) {
    VRN_WARNING("%s: Pending bio capture not finished (prev %f, cur %f) ", NameGet(),
                SecondsBetween(0, f.requestTimestamp), SecondsBetween(0, IspTimeCodeGet()));
    if (f.machine != nullptr) CFSM::Log(f.machine, &CLogger::Print);
  }
  for (size_t channel = 0; channel < kMaxChannels; ++channel) {
    sCAERec* r = rec[channel];
    if (r == nullptr) continue;
    if (r->frameCounter == 0) {
      VRN_ERROR("%s: AE-IR[%zu] did not process any frame", NameGet(), channel);
    }
    // An open session is closed before the base filter stops its channels.
    if (f.halvexActive != 0) ir_flow::UpdateHalvexSessionState(f, 0, 0);
  }
  CAEVelmo::Stopped();
}
