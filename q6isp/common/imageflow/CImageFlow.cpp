// The graph base's life, its accessors and the host-fed pools. The 3A control loop (common set-up,
// binding, tear-down) is in control_loop.cpp.
#include "q6isp/common/imageflow/CImageFlow.h"

#include "q6isp/common/imageflow/Q8/creation_table.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CLogger.h"

namespace {
/// A depth-metadata buffer, whatever the channel.
constexpr uint32_t kDepthMetaDataBufferSize = 1480;

// Lets Info print filters that do not exist yet.
const char* NameOrDash(const CObject* object) {
  return object != nullptr ? object->NameGet() : "-";
}
}  // namespace

// Keeps only a reference to the creators, so that table must outlive the graph. The filter handles
// stay null here; apart from the optional sink, just the zeroed channel descriptors are made.
CImageFlow::CImageFlow(const char* name, CObject* parent, int priority,
                       CBufferPoolDynamicManager* pools, size_t channelCount,
                       const sImageFlowCreators& creators)
    : CObject(name, parent),
      creators(creators),
      channelCount(channelCount),
      priority(priority),
      poolManager(pools) {
  if (creators.sink != nullptr) {
    sink = creators.sink(NameAppend("Sink"), this, priority, channelCount, 1, 8, pools);
  }
  chDescr = new sImageFlowChDescr[channelCount]{};
  // The mutex is static and shared by all graphs, so only a constructor that finds it at 0
  // acquires one.
  if (mutex == 0) mutex = os::AcquireMutex();
}

CImageFlow::~CImageFlow() {
  delete hChronel;
  hChronel = nullptr;
  delete sink;
  sink = nullptr;
  // While channel set-ups are still counted the mutex is kept. Zeroing it after the return lets
  // the next graph acquire a new one.
  if (channelSetupCnt == 0 && mutex != 0) {
    os::ReturnMutex(mutex);
    mutex = 0;
  }
  delete[] chDescr;
  chDescr = nullptr;
}

// Needs the channel's hIC. The descriptor is overwritten whatever the result, and since info
// starts zeroed, fields the capture filter does not fill are stored as 0. The flags shift by one
// name: flagA becomes focusCapable, flagB sensorFlagA and flagC sensorFlagB.
int CImageFlow::GetSensorInfo(size_t ch) {
  q6isp::sCICSensorInfo info{};
  const int result = chDescr[ch].hIC->SensorInfoGet(ch, &info);
  sImageFlowChDescr& channel = chDescr[ch];
  channel.sensorPresent = info.present;
  channel.focusCapable = info.flagA;
  channel.sensorFlagA = info.flagB;
  channel.sensorKind = info.sensorType;
  channel.sensorFlagB = info.flagC;
  return result;
}

// An input not handled here, or a general-process pipe while there is no frame history, binds
// nothing and still answers 0, so 0 alone does not show that a pipe was connected.
int CImageFlow::BindInput(size_t ch, eCImageFlowInput input, CPipe* pipe) {
  switch (input) {
    case kImageFlowInputHostFrame:
      return chDescr[ch].hIC->BindInput(ch, 0, 3, pipe);
    case kImageFlowInputGeneralProcess:
      // Input 3 of the frame history's channel port.
      return hChronel != nullptr ? hChronel->BindInput(ch, 0, 3, pipe) : 0;
    default:
      return 0;
  }
}

int CImageFlow::BindNotificationChannel(size_t ch, CPipe* pipe) {
  return chDescr[ch].hIC->BindOutput(ch, 0, 3, pipe);
}

int CImageFlow::BindDynamicBufferPool(size_t ch, CImageFlowDynamicPooID id, CBufferPool* pool) {
  // Reads the channel's pool table, so the common set-up must have run before this call and the
  // tear-down must not have.
  CBufferPool** const captureSlots = chDescr[ch].pool[FILTER_IC];
  switch (id) {
    case kDynamicPoolICSlot5:
      captureSlots[5] = pool;
      break;
    case kDynamicPoolICSlot0:
      captureSlots[0] = pool;
      break;
    // One host-fed pool serves two filters: it goes into slot 0 of the frame history and slot 10
    // of the capture filter, and both must change together.
    case kDynamicPoolChronelAndICSlot10:
      chDescr[ch].pool[FILTER_CHRONEL][0] = pool;
      captureSlots[10] = pool;
      break;
    // Ids 4 and 26 also end here: the base leaves the tables as they are and answers 0.
    default:
      break;
  }
  return 0;
}

eImageFlowStreamingMode CImageFlow::StreamingModeGet(size_t ch) const {
  return chDescr[ch].streamingMode;
}

// The base has no motion-capture input to offer, so it answers with two nulls. If either argument
// is null, neither output is written.
void CImageFlow::MotionCaputreInputInfoGet(CBufferPool** pool, CPipe** pipe) {
  if (pool == nullptr || pipe == nullptr) return;
  *pool = nullptr;
  *pipe = nullptr;
}

void CImageFlow::EnableCommonHRBuffer(size_t ch, bool on) { chDescr[ch].commonHRBuffer = on; }

uint32_t CImageFlow::GetDepthMetaDataBufferSize(size_t) { return kDepthMetaDataBufferSize; }

int CImageFlow::Reset(size_t ch) {
  // Without the back end no channel is set up: the filters below do not exist, and the
  // generation's capture channels would run their device discovery ahead of their rails, so that
  // the start after it found the sensor half programmed.
  if (!BackEndPresent()) return 0;
  sImageFlowChDescr& channel = chDescr[ch];
  // General processing is stopped first, while the frame history and the other filters still hold
  // the state it works with.
  if (channel.generalProcessActive != 0) GeneralProcessStop(ch);
  // hAE is used without a null test, unlike hLTM and hAWB below, so a channel reset while the back
  // end exists must already have its exposure filter.
  channel.hAE->Reset(ch, true);
  hChronel->Reset(ch);
  mpAlgoControl->Reset(ch);
  if (channel.hLTM != nullptr) channel.hLTM->Reset(true);
  if (channel.hAWB != nullptr) channel.hAWB->Reset(ch, true);
  return 0;
}

// Adds up what the base class and each InfoPrint return. Every handle is tested before its name is
// read, so this can run before any channel is set up.
int CImageFlow::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  Channels = %d\n", static_cast<int>(channelCount));
  printed += InfoPrint("  SINK = %p, [%s]\n", static_cast<const void*>(sink), NameOrDash(sink));
  for (size_t ch = 0; ch < channelCount; ++ch) {
    const sImageFlowChDescr& channel = chDescr[ch];
    // The capture handle is asked for its filter object, whose name is printed; the other handles
    // are passed to NameOrDash directly.
    const CObject* ic = channel.hIC != nullptr ? channel.hIC->FilterObjectGet() : nullptr;
    printed += InfoPrint("  Channel %d:\n", static_cast<int>(ch));
    printed +=
        InfoPrint("    IC = %p, [%s]\n", static_cast<const void*>(channel.hIC), NameOrDash(ic));
    printed += InfoPrint("    AE = %p, [%s]\n", static_cast<const void*>(channel.hAE),
                         NameOrDash(channel.hAE));
    printed += InfoPrint("    AF = %p, [%s]\n", static_cast<const void*>(channel.hAF),
                         NameOrDash(channel.hAF));
    printed += InfoPrint("    AWB = %p, [%s]\n", static_cast<const void*>(channel.hAWB),
                         NameOrDash(channel.hAWB));
  }
  return printed;
}
