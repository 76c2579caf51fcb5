// The current generation's property routes. A property id's high byte names the group that owns
// it: the back channel, the network filters, the vision resize, the AI camera, the depth engine,
// the engine agent, the visual-inertial filter, the neural-engine client, the debug switches and
// the blur metric. A few single ids follow; every other id goes to the two-channel layer.
#include "base/arithmetic.h"
#include "q6isp/IspEngine/agent/CIspEngineAgent.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/AF/CAFBase.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Vision/Inert/CInertVisionFilter.h"
#include "q6isp/filters/Vision/Ombrel/COmbrelClient.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBufferPool.h"

namespace {

namespace group {
constexpr uint32_t kRegion = 0x1300;
constexpr uint32_t kAlgoControl = 0x1400;
constexpr uint32_t kBackChannel = 0x1600;
constexpr uint32_t kIgnored17 = 0x1700;
constexpr uint32_t kFdNet = 0x1800;
constexpr uint32_t kAttnNet = 0x1900;
constexpr uint32_t kVisionResize = 0x1A00;
constexpr uint32_t kAiCam = 0x1B00;
constexpr uint32_t kDepth = 0x4000;
constexpr uint32_t kEngineAgent = 0x5200;
constexpr uint32_t kIgnored54 = 0x5400;
constexpr uint32_t kVio = 0x6200;
constexpr uint32_t kOmbrel = 0x6300;
constexpr uint32_t kDebug = 0x6400;
constexpr uint32_t kBlurMetric = 0x6700;
}  // namespace group

constexpr uint32_t GroupOf(uint32_t id) { return id & 0xFF00; }

/// The face-detection ids that the attention network also takes.
constexpr bool SharedWithAttention(uint32_t id) { return id >= 0x18B0 && id <= 0x18BF; }
constexpr uint32_t kVisionResizePdp = 0x1913;
constexpr uint32_t kAiCamFdOutput = 0x1B02;
constexpr size_t kFdOutputPoolSlot = 2;
/// The focus filter's own ids, and the one that switches the face-detection front end.
constexpr bool FocusProperty(uint32_t id) { return id == 0x0732 || id == 0x0733; }
constexpr uint32_t kFdFrontEnd = 0x1420;
constexpr uint32_t kFdFrontEndQ4Property = 0x1419;
constexpr uint32_t kAiCamFrontEndProperty = 0x1B08;
/// Debug values: clear the flags, wait, set bit 0.
constexpr uint32_t kDebugClear = 0;
constexpr uint32_t kDebugDelay = 2;
constexpr uint32_t kDebugSet = 3;
constexpr TICKS kDebugDelayTicks = 10000;
constexpr int kWaitForever = -1;

/// Accepted and left alone, on either route.
constexpr bool IgnoredId(uint32_t id) {
  return id == 0x1280 || id == 0x1281 || (id >= 0x1283 && id <= 0x1286) || id == 0x1289 ||
         id == 0x1290;
}

int BackChannelProperty(int kind, uint32_t id, uint32_t* value) {
  if (CRPCClient::instance == nullptr) return 0;
  CRPCClient::Arguments arguments{.property = id, .value = *value};
  auto command = sCIOObjectCmd::With(CRPCClient::instance->CommandSequenceNext(), kind, arguments);
  const int result = CRPCClient::instance->Cmd(&command, os::kForever);
  if (kind == CRPCClient::kPropertyRead && result == 0) {
    *value = command.As<CRPCClient::Arguments>().value;
  }
  return result;
}

CBlurM* BlurMetricOf(CDSControllerQ8& self, unsigned long channel) {
  CImageFlowQ8* graph = self.GraphQ8();
  return graph != nullptr && channel < self.ChannelCountGet()
             ? graph->ChannelDescrQ8Get(channel).hBlurM
             : nullptr;
}

}  // namespace

int CDSControllerQ8::PropertyWrite(unsigned long channel, uint32_t id, uint32_t value) {
  switch (GroupOf(id)) {
    case group::kRegion:
      // This generation's region service takes no override: the id is accepted.
      return 0;
    case group::kBackChannel:
      (void)BackChannelProperty(CRPCClient::kPropertyWrite, id, &value);
      return 0;
    case group::kIgnored17:
    case group::kIgnored54:
      return 0;
    case group::kFdNet: {
      if (SharedWithAttention(id) && attnNet != nullptr) {
        (void)attnNet->PropertyWrite(channel, id, value);
      }
      return fdNet != nullptr ? fdNet->PropertyWrite(channel, id, value) : 0;
    }
    case group::kAttnNet: {
      if (id == kVisionResizePdp) {
        sDSCChannelInfoQ4* q4 = ChannelInfoQ4Get(channel);
        if (q4 != nullptr && q4->visionResize != nullptr) {
          (void)q4->visionResize->PDPEnable(value != 0);
        }
      }
      return attnNet != nullptr ? attnNet->PropertyWrite(channel, id, value) : 0;
    }
    case group::kVisionResize: {
      sDSCChannelInfoQ4* q4 = ChannelInfoQ4Get(channel);
      return q4 != nullptr && q4->visionResize != nullptr
                 ? q4->visionResize->PropertyWrite(channel, id, value)
                 : 0;
    }
    case group::kAiCam: {
      if (aiCam == nullptr) return 0;
      const int result = aiCam->PropertyWrite(channel, id, value);
      sDSCChannelInfo* info = ChannelInfoGet(channel);
      if (id == kAiCamFdOutput && info != nullptr && imageFlow_ != nullptr) {
        const uint32_t size = imageFlow_->FDBufferOutputSize();
        const vrn::PlaneFormat plane{.size = size,
                                     .alignment = fdDataAlignment,
                                     .stride = base::DivideOrZero(size, fdDataStrideDivider)};
        ChannelPoolConfigure(*info, kFdOutputPoolSlot, std::span(&plane, 1));
      }
      return result;
    }
    case group::kDepth:
      return pde_ != nullptr ? pde_->PropertyWrite(channel, id, value) : 0;
    case group::kEngineAgent:
      return engineAgent_ != nullptr ? engineAgent_->PropertyWrite(channel, id, value) : 0;
    case group::kVio:
      return vio != nullptr ? vio->PropertyWrite(0, id, value) : 0;
    case group::kOmbrel:
      return ombrelClient != nullptr ? ombrelClient->PropertyWrite(id, value) : 0;
    case group::kDebug:
      if (value == kDebugClear) debugFlags = 0;
      if (value == kDebugSet) debugFlags |= 1;
      if (value == kDebugDelay) KS_delay(SELFTASK, kDebugDelayTicks);
      return 0;
    case group::kBlurMetric: {
      CBlurM* blur = BlurMetricOf(*this, channel);
      return blur != nullptr ? blur->PropertyWrite(id, value, kWaitForever) : 0;
    }
    default:
      break;
  }
  if (IgnoredId(id)) return 0;
  if (FocusProperty(id)) {
    sDSCChannelInfo* info = ChannelInfoGet(channel);
    return info != nullptr && info->afFilter != nullptr
               ? info->afFilter->PropertyWrite(channel, id, value, kWaitForever)
               : 0;
  }
  if (id == kFdFrontEnd) {
    const int result = CDSControllerQ4::PropertyWrite(channel, kFdFrontEndQ4Property, value & 1);
    if (imageFlow_ != nullptr) (void)imageFlow_->ConfigDervo(static_cast<int>(value & 1), channel);
    if (aiCam != nullptr) (void)aiCam->PropertyWrite(channel, kAiCamFrontEndProperty, value);
    return result;
  }
  return CDSControllerQ4::PropertyWrite(channel, id, value);
}

int CDSControllerQ8::PropertyRead(unsigned long channel, uint32_t id, uint32_t* value) {
  switch (GroupOf(id)) {
    case group::kRegion:
      return 0;
    case group::kAlgoControl:
      if (algoControl_ != nullptr) (void)algoControl_->PropertyRead(channel, id, value);
      return 0;
    case group::kBackChannel:
      return BackChannelProperty(CRPCClient::kPropertyRead, id, value);
    case group::kOmbrel: {
      if (ombrelClient == nullptr) return 0;
      unsigned read = *value;
      const int result = ombrelClient->PropertyRead(id, read);
      *value = read;
      return result;
    }
    case group::kBlurMetric: {
      CBlurM* blur = BlurMetricOf(*this, channel);
      return blur != nullptr ? blur->PropertyRead(id, value) : 0;
    }
    default:
      break;
  }
  if (IgnoredId(id)) return 0;
  if (FocusProperty(id)) {
    sDSCChannelInfo* info = ChannelInfoGet(channel);
    return info != nullptr && info->afFilter != nullptr
               ? info->afFilter->PropertyRead(channel, id, value)
               : 0;
  }
  return CDSControllerQ4::PropertyRead(channel, id, value);
}
