// The channel controller base's life, its print switch and the channels' notification pipes.
#include "q6isp/controller/CDSControllerBase.h"

#include <cstdarg>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/CServices.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBufferPoolDynamicManager.h"

namespace {
constexpr const char* kLogSource = q6isp::controller::log_source::kBase;
/// Ticks between the descriptions of a streaming channel's capture filter, and of the targets.
constexpr int kStreamingInfoWait = 10;
constexpr int kTargetInfoWait = 5;
/// The capture filter's property that names the statistics master; its value is the channel.
constexpr unsigned int kStatsMasterProperty = 0x545;
/// The notification of a focus driver that failed to start, and the module device it names.
constexpr uint32_t kFocusDriverInitFailed = 2;
constexpr auto kFocusDriverDevice = static_cast<eCICDevice>(1);
}  // namespace

CDSControllerBase::CDSControllerBase(const char* name, CObject* parent, bool sharedCached,
                                     CBufferPoolDynamicManager* poolManager, size_t channelCount,
                                     bool printFlag, bool restoreFlag)
    : CObject(name, parent),
      sharedCached_(sharedCached),
      poolManager_(poolManager),
      restore_(restoreFlag),
      channelCount_(channelCount < kMaxChannels ? channelCount : kMaxChannels),
      channels_(new sDSCChannelInfo[channelCount_]()),
      print_(printFlag) {
  for (size_t n = 0; n < channelCount_; ++n) channels_[n].channel = static_cast<uint32_t>(n);
}

// The records go first, then the dummy pool, the ISP's clock and the services; the other children
// go with the object.
CDSControllerBase::~CDSControllerBase() {
  delete[] channels_;
  channels_ = nullptr;
  delete dummyPool_;
  dummyPool_ = nullptr;
  IspClockOff();
  delete services_;
  services_ = nullptr;
}

int CDSControllerBase::Info() const {
  int printed = CObject::Info();
  printed += InfoPrint("  Channels = %d\n", static_cast<int>(channelCount_));
  printed += InfoPrint("  hPoolMan = %p, [%s]\n", static_cast<const void*>(poolManager_),
                       poolManager_ != nullptr ? poolManager_->NameGet() : "");
  printed += InfoPrint("  sharedCached = %s\n", sharedCached_ ? "true" : "false");
  for (size_t n = 0; n < channelCount_; ++n) {
    const sDSCChannelInfo& info = channels_[n];
    if (info.streaming && info.captureFilter != nullptr) {
      if (CObject* filter = info.captureFilter->FilterObjectGet()) printed += filter->Info();
      KS_delay(SELFTASK, kStreamingInfoWait);
    }
    printed +=
        InfoPrint("   configNum=%d,rawFormat=%d,rawPackType=%d\n",
                  static_cast<int>(info.config.currentConfig),
                  static_cast<int>(info.pools.rawFormat), static_cast<int>(info.pools.rawPackType));
  }
  if (propertyTarget20_ != nullptr) printed += propertyTarget20_->Info();
  KS_delay(SELFTASK, kTargetInfoWait);
  if (propertyTarget21_ != nullptr) printed += propertyTarget21_->Info();
  return printed;
}

int CDSControllerBase::ProcessBackEndInit() {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "ProcessBackEndInit");
  return 0;
}

int CDSControllerBase::ProcessBackEndDeInit() {
  VRN_ERROR("%s: %s not implemented!", NameGet(), "ProcessBackEndDeInit");
  return 0;
}

int CDSControllerBase::BuffersToHost(void*, vrn::wire::vrnInterProcMsgBuff*) { return 0; }

// The graph binds the pipe to output 3 of the channel's capture filter, where the frame-done
// time-out and the focus driver's start-up failure are posted. A channel without a graph or a
// capture filter has nothing to bind.
int CDSControllerBase::NotificationPipeInstall(unsigned long channel, CPipe* pipe) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return 0;
  info->notificationPipe = pipe;
  if (imageFlow_ == nullptr || info->captureFilter == nullptr) return 0;
  return imageFlow_->BindNotificationChannel(channel, pipe);
}

// A focus driver that failed to start is reset through the channel's capture filter once the host
// has been told; every other kind needs nothing here.
int CDSControllerBase::NotificationAckProcess(unsigned long channel, uint32_t kind) {
  if (kind != kFocusDriverInitFailed) return 0;
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->captureFilter == nullptr) return -1;
  return info->captureFilter->DeviceReset(channel, kFocusDriverDevice);
}

int CDSControllerBase::SetStatsMaster(unsigned int channel, eCIspStatsMasterMode) {
  const sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->captureFilter == nullptr) return -1;
  return info->captureFilter->PropertyWrite(channel, kStatsMasterProperty, channel);
}

void CDSControllerBase::Print(const char* format, ...) const {
  if (!print_) return;
  va_list arguments;
  va_start(arguments, format);
  CLogger::VPrint(format, arguments);
  va_end(arguments);
}
