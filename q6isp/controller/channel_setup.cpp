// The channel controller's own life and a channel's: initialisation (services, the dummy pool, the
// records and their defaults, the default sensor tuning), the graph's set-up and tear-down, and a
// channel's set-up (module information, pools, pipes, bindings) and tear-down in the reverse order.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/drivers/FE/CConfigDrv.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/CServices.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"
#include "vrn/link/CBufferPoolDynamicManager.h"
#include "vrn/os/environment.h"

namespace {

using q6isp::kPoolSlots;
using q6isp::kPoolsPerChannel;

/// "BPDummy": the pool of host-supplied reprocessing buffers.
constexpr size_t kDummyPoolIndex = 29;
constexpr size_t kDummyPoolCount = 64;
constexpr size_t kPoolDescriptors = 16;
/// Module colour gains are accepted between 0.8 and 1.2 (16384 = 1.0).
constexpr uint32_t kGainLow = 13107;
constexpr uint32_t kGainHigh = 19661;
constexpr uint16_t kUnitGain = 16384;
/// The flash word of a channel's main-flash parameters until the host sets one.
constexpr uint32_t kDefaultFlashWord = 4096;
constexpr uint32_t kInverseUnit = 0x10000000;

/// The channel's pools that set-up creates, in creation order.
struct PoolRow {
  const char* name;
  uint32_t slot;
  bool synced;
};
constexpr PoolRow kSetupPools[] = {
    {"BPMeta", 0, false},       {"FullResMeta", 8, true},       {"BPFaceDet", 2, false},
    {"DepthMeta", 28, false},   {"SensorRaw", 3, true},         {"RawProc", 5, false},
    {"RawProc", 18, false},     {"Preview", 1, true},           {"PreviewScl1", 9, true},
    {"YCCProcDMA", 6, true},    {"CaptureOutput", 7, true},     {"CaptureOutputYCC", 19, true},
    {"RenderedRaw", 20, false}, {"VisionResizeRaw", 21, false}, {"splitPD", 26, true},
};

/// The channel's pipes: name, depth and the graph input they feed.
struct PipeRow {
  const char* name;
  int depth;
  eCImageFlowInput input;
  CPipe* sDSCChannelInfo::* member;
};
constexpr PipeRow kPipes[] = {
    {"PipeReprocess", 16, eCImageFlowInput{0}, &sDSCChannelInfo::reprocessPipe},
    {"GeneralProcessPipe", 8, eCImageFlowInput{3}, &sDSCChannelInfo::generalProcessPipe},
    {"UserAgentGPGP", 8, eCImageFlowInput{4}, &sDSCChannelInfo::userAgentPipe},
    {"PipeOfflineFD", 5, eCImageFlowInput{1}, &sDSCChannelInfo::offlineFDPipe},
    {"PipeOfflineFDDcn", 5, eCImageFlowInput{5}, &sDSCChannelInfo::offlineFDDcnPipe},
};
/// Tear-down detaches these inputs, then input 3.
constexpr uint32_t kDetachOrder[] = {0, 1, 5, 2, 4, 3};

/// "ControllerMetaBP": two buffers of controller metadata.
constexpr size_t kMetaBuffers = 2;
constexpr size_t kMetaSize = 10752;

/// The zoom threshold of channels 0 and 1 on the boards whose rear pair zooms in the front end.
constexpr uint32_t kWideThresholdBoards[] = {145, 161, 172, 173, 194, 195};
constexpr uint32_t kShortThresholdBoards[] = {162, 164};
/// Boards on which one channel default byte is set.
constexpr uint32_t kFlagBoards[] = {44, 45, 180, 181, 182, 183};

template <size_t kCount>
bool Listed(const uint32_t (&list)[kCount], uint32_t value) {
  return std::ranges::find(list, value) != std::end(list);
}

uint64_t RoundUp64(uint64_t value) { return (value + 63) & ~uint64_t{63}; }

// What set-up reads of the module's hardware information, by what it means.
namespace module {
uint16_t ColourGain(const q6isp::sCICHwInfo& hw, size_t n) { return hw.moduleValue[n]; }
uint32_t SensorType(const q6isp::sCICHwInfo& hw) { return hw.moduleG; }
uint32_t FirstPixel(const q6isp::sCICHwInfo& hw) { return hw.moduleI; }
uint16_t FocusMin(const q6isp::sCICHwInfo& hw) { return hw.moduleE; }
uint16_t FocusMax(const q6isp::sCICHwInfo& hw) { return hw.moduleH; }
/// Bits the native focus limits are shifted by.
uint32_t FocusShift(const q6isp::sCICHwInfo& hw, size_t n) {
  return n == 0 ? hw.moduleLowByte : hw.moduleWord.get() & 0xF;
}
uint32_t SplitPDSize(const q6isp::sCICHwInfo& hw) { return hw.splitReadout[0]; }
uint32_t SplitPDAlignment(const q6isp::sCICHwInfo& hw) { return hw.splitReadout[1]; }
}  // namespace module

}  // namespace

int CDSControllerBase::CommonInitialization() {
  multiCamEnabled = 0;
  multiBitEnable = 0;
  multiCamSync = 0;
  contrastFocusMasterSlave = 1;
  afWindowOverlay = 0;

  services_ = new CServices(NameAppend("Services"), this);
  KTraceMarker(KTRACE_EVENT_MSC_SERVICES_CREATED);
  dummyPool_ = new CBufferPoolDynamicDummy(NameAppend("BPDummy"), this, poolManager_, sharedCached_,
                                           kDummyPoolIndex, kDummyPoolCount, false);
  poolSlots_ = kPoolSlots;
  previewFrameRate = 0xFFFF;

  for (size_t n = 0; n < channelCount_; ++n) {
    channels_[n] = sDSCChannelInfo{};
    ChannelCommonInit(n);
  }

  algoControl_ = nullptr;
  propertyTarget20_ = nullptr;
  propertyTarget21_ = nullptr;
  pdaf_ = nullptr;
  pde_ = nullptr;
  multiCamCount = 0;
  multiCamMask = 0;
  sessionCount = 0;
  std::fill(std::begin(cameraGroup), std::end(cameraGroup), kNoGroup);
  std::fill(std::begin(sessionMask), std::end(sessionMask), 0u);

  CSensorTuningParam* tuning = CSensorTuningParam::Create("DefaultSensorTuning", this);
  if (CTuningParamService::instance != nullptr) {
    CTuningParamService::instance->DefaultTuningParamRegister(tuning);
  }
  return 0;
}

void CDSControllerBase::ChannelCommonInit(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return;
  info->channel = channel;
  info->config.flowParameter = 255;
  info->config.sensorConfig = kNoConfiguration;
  info->config.currentConfig = kNoConfiguration;
  info->config.contextSwitchConfig = kNoConfiguration;
  info->brackets.bracketMode = -1;
  info->multiCamEnable = false;
  info->multiCamWord = 0xFFFFFFFF;
  info->pools.recyclingActive = false;
  info->pools.recycleMode = 1;
  info->pools.sinkUnbound = false;
  info->pools.rawFormat = 3;
  info->pools.rawPackType = 1;
  info->config.inverseGain[0] = info->config.inverseGain[1] = kUnitGain;
  info->config.zoomSecond = 2048;
  info->switches.ltmToneCurveSelect = 0;
  info->switches.flashWord = kDefaultFlashWord;
  info->streaming = false;
  for (uint16_t& factor : info->zoom.zoomFactor) factor = q6isp::kZoom1x;
  info->fd.state = 0;
  info->fd.maxFaceCount = 10;
  info->fd.faceCount = 10;
  info->fd.enableMask = 1;
  info->fd.reference = &info->zoom.besCrop[0];
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  info->boardFlag = Listed(kFlagBoards, board);
}

int CDSControllerBase::Setup(uint32_t) {
  (void)ProcessBackEndInit();
  if (imageFlow_ == nullptr) return -1;
  (void)imageFlow_->Setup();
  (void)imageFlow_->SetupAE();
  const int result = imageFlow_->SetupAWB();
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPDONE);
  return result;
}

int CDSControllerBase::TearDown(uint32_t) {
  if (imageFlow_ != nullptr) (void)imageFlow_->TearDown();
  (void)ProcessBackEndDeInit();
  return 0;
}

int CDSControllerBase::ChannelSensorInfoGet(unsigned long channel) {
  return imageFlow_ != nullptr ? imageFlow_->GetSensorInfo(channel) : -1;
}

uint64_t CDSControllerBase::ChannelSensorPresenceGet(unsigned long channel) {
  return imageFlow_ != nullptr ? imageFlow_->SensorWordGet(channel) : 0;
}

int CDSControllerBase::ChannelHardwareSetup(unsigned long channel) {
  return imageFlow_ != nullptr ? imageFlow_->SetupHardware(channel) : -1;
}

int CDSControllerBase::DetermineFlowType(sDSCChannelInfo* info) {
  const bool dual = info->config.dualFlowRequest != 0 && channelCount_ >= 2;
  info->config.flowEnable = dual;
  info->config.flowType = dual ? 1 : 3;
  info->config.flowParameter = dual ? 2 : 4;
  return 0;
}

namespace {

/// The ids that a generation serves whatever its own list says.
constexpr uint16_t kPassedCommands[] = {
    0x0004, 0x001A, 0x001B, 0x0020, 0x0100, 0x0101, 0x0104, 0x0106, 0x0107, 0x0108, 0x0109,
    0x010A, 0x010D, 0x010E, 0x010F, 0x0111, 0x0113, 0x0128, 0x015A, 0x0407, 0x0801, 0x080A,
    0x080C, 0x0900, 0x0901, 0x0902, 0x0B01, 0x0B07, 0x0B09, 0x0B0B, 0x4700,
};

}  // namespace

int CDSControllerBase::ChannelCommandPreprocess(unsigned long, q6isp::wire::uCIspCmd* command,
                                                uint32_t, uint32_t*, uint32_t* detail, bool quiet) {
  *detail = 0;
  const uint16_t id = command->id;
  if (std::ranges::find(kPassedCommands, id) != std::end(kPassedCommands)) return 0;
  if (quiet) return 0;
  Print("%s: command 0x%x ignored by fw!\n", NameGet(), id);
  return 1;
}

int CDSControllerBase::ChannelSetupBase(sDSCChannelInfo* info) {
  const size_t c = static_cast<size_t>(info->channel);
  CICBase* capture = info->captureFilter;
  ClearWindows(info);

  // The module.
  q6isp::sCICHwInfo hw{};
  int result = capture != nullptr ? capture->HwInfoGet(c, &hw, false) : -1;
  info->config.oisKind = hw.stabiliserPresent;
  info->config.sensorType = module::SensorType(hw);
  if (hw.sensorPresent != 0) {
    info->config.bayerFirstPixel =
        BayerFirstPixelConvert(static_cast<eFEFirstPixelType>(module::FirstPixel(hw)));
    info->config.sensorId = hw.sensorId;
    uint32_t gains[2] = {module::ColourGain(hw, 0), module::ColourGain(hw, 1)};
    const bool valid =
        std::ranges::all_of(gains, [](uint32_t g) { return g >= kGainLow && g <= kGainHigh; });
    if (!valid) gains[0] = gains[1] = kUnitGain;
    for (size_t n = 0; n < 2; ++n) {
      info->config.inverseGain[n] =
          static_cast<uint16_t>(base::DivideOrZero(kInverseUnit, gains[n]));
    }
    if (info->config.sensorType == 1 || info->config.sensorType == 3)
      info->switches.awbEnabled = false;
  } else {
    info->config.inverseGain[0] = info->config.inverseGain[1] = kUnitGain;
    info->config.sensorId = 0;
    info->config.bayerFirstPixel = 3;
  }
  const uint32_t focusFlags = hw.focusFlags;
  if ((focusFlags & 1) != 0) {
    info->config.nativeFocusMin = module::FocusMin(hw);
    info->config.nativeFocusMax = module::FocusMax(hw);
    if (info->config.nativeFocusMax > info->config.nativeFocusMin && capture != nullptr) {
      const auto low =
          static_cast<uint16_t>(uint32_t{info->config.nativeFocusMin} << module::FocusShift(hw, 0));
      const auto high =
          static_cast<uint16_t>(uint32_t{info->config.nativeFocusMax} << module::FocusShift(hw, 1));
      result = capture->NativeFocusLimitsSet(c, low, high, true);
    }
  }
  info->config.apsFlagA = (focusFlags >> 1 & 1) != 0;
  info->config.moduleByte = hw.moduleD;
  info->config.apsFlagB = (focusFlags >> 2 & 1) != 0;
  info->focusSupported = (focusFlags & 1) != 0;
  info->pools.splitPDSize = module::SplitPDSize(hw);
  info->pools.splitPDAlignment = module::SplitPDAlignment(hw);
  info->pools.splitPDEnable = info->pools.splitPDSize != 0;

  CreatePools(info);
  for (uint32_t slot = 0; slot < kPoolSlots; ++slot) {
    if (imageFlow_ != nullptr) {
      result = imageFlow_->BindDynamicBufferPool(c, static_cast<CImageFlowDynamicPooID>(slot),
                                                 info->pools.slot[slot]);
    }
  }
  result = CreatePipes(info, result);

  info->pools.metaPool = new CBufferPoolStatic(
      NameAppend("ControllerMetaBP", static_cast<int>(c)), this, kMetaBuffers,
      std::span<const vrn::PlaneFormat>({vrn::PlaneFormat{kMetaSize, 64, 0}}));
  CConfigDrv::Instance()->BEIFConfig(static_cast<unsigned>(c), 2, 0, 1, 0);

  info->fd.inputWidth = 448;
  info->fd.inputHeight = 336;
  info->fd.inputMode = 1;

  const uint32_t board = CEnvironment::instance->PlatformId();
  info->config.zoomThreshold = q6isp::kZoom1x;
  if (Listed(kWideThresholdBoards, board) && c <= 1) info->config.zoomThreshold = 2048;
  if (Listed(kShortThresholdBoards, board)) info->config.zoomThreshold = 1843;
  info->config.zoomSecond = 2048;
  return result;
}

void CDSControllerBase::ClearWindows(sDSCChannelInfo* info) {
  // The window and noise-model tables are the channel's own for its lifetime: only the fields go.
  const q6isp::sDSCWindows kept = info->windows;
  info->windows = q6isp::sDSCWindows{};
  info->windows.aeWindows = kept.aeWindows;
  info->windows.awbWindows = kept.awbWindows;
  info->windows.afWindows = kept.afWindows;
  info->windows.afWindowEnable = kept.afWindowEnable;
  info->windows.noiseModels = kept.noiseModels;
  info->windows.statViewRect = q6isp::FollowedCrop(info->zoom);
  info->pools.sensorRawWidth = info->pools.sensorRawHeight = 0;
  info->pools.processingRawWidth = info->pools.processingRawHeight = 0;
}

void CDSControllerBase::CreatePools(sDSCChannelInfo* info) {
  const size_t c = static_cast<size_t>(info->channel);
  CICBase* capture = info->captureFilter;
  info->pools.sensorRawStrideSet = false;
  for (const PoolRow& row : kSetupPools) {
    const vrn::DynamicPoolOptions options{.cached = sharedCached_, .to_be_synced = row.synced};
    vrn::PlaneFormat plane{};
    size_t planes = 0;
    switch (row.slot) {
      case 0:
      case 8:
        plane = {RoundUp64(capture != nullptr ? capture->MetaDataSizeGet(c) : 0), metaDataAlignment,
                 row.slot == 8 ? 1u : 0u};
        planes = 1;
        break;
      case 2:
        plane = {imageFlow_ != nullptr ? imageFlow_->FDBufferOutputSize() : 0, fdDataAlignment, 0};
        planes = 1;
        break;
      case 28:
        plane = {RoundUp64(imageFlow_ != nullptr ? imageFlow_->GetDepthMetaDataBufferSize(c) : 0),
                 metaDataAlignment, 0};
        planes = 1;
        break;
      default:
        break;
    }
    info->pools.slot[row.slot] = new CBufferPoolDynamic(
        NameAppend(row.name, static_cast<int>(c)), this, poolManager_,
        kPoolsPerChannel * c + row.slot, kPoolDescriptors, std::span(&plane, planes), options);
  }
}

int CDSControllerBase::CreatePipes(sDSCChannelInfo* info, int result) {
  const size_t c = static_cast<size_t>(info->channel);
  for (size_t n = 0; n < 3; ++n) {
    const PipeRow& row = kPipes[n];
    info->*row.member = new CPipe(NameAppend(row.name, static_cast<int>(c)), this, row.depth);
  }
  if (imageFlow_ == nullptr) return -1;
  imageFlow_->Bind(c);
  for (size_t n = 0; n < 3; ++n) {
    result = imageFlow_->BindInput(c, kPipes[n].input, info->*kPipes[n].member);
  }
  for (size_t n = 3; n < std::size(kPipes); ++n) {
    const PipeRow& row = kPipes[n];
    info->*row.member = new CPipe(NameAppend(row.name, static_cast<int>(c)), this, row.depth);
    result = imageFlow_->BindInput(c, row.input, info->*row.member);
  }
  return result;
}

int CDSControllerBase::ChannelTearDownBase(sDSCChannelInfo* info) {
  const size_t c = static_cast<size_t>(info->channel);
  int result = 0;
  if (imageFlow_ != nullptr) {
    for (const uint32_t input : kDetachOrder) {
      (void)imageFlow_->BindInput(c, static_cast<eCImageFlowInput>(input), nullptr);
    }
    result = imageFlow_->Unbind(c);
  }
  for (const PipeRow& row : kPipes) {
    delete (info->*row.member);
    info->*row.member = nullptr;
  }
  (void)FDStop(info);
  BufferReturn(info);
  for (uint32_t slot = 0; slot < kPoolSlots; ++slot) {
    if (imageFlow_ != nullptr) {
      result =
          imageFlow_->BindDynamicBufferPool(c, static_cast<CImageFlowDynamicPooID>(slot), nullptr);
    }
    delete info->pools.slot[slot];
    info->pools.slot[slot] = nullptr;
  }
  delete info->pools.metaPool;
  info->pools.metaPool = nullptr;
  return result;
}
