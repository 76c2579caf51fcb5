// The channel controller base's life, its print switch and the channels' notification pipes.
#include "q6isp/controller/CDSControllerBase.h"

#include <cstdarg>

#include "q6isp/controller/log_sources.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr const char* kLogSource = q6isp::controller::log_source::kBase;
/// The capture filter's property that names the statistics master; its value is the channel.
constexpr unsigned int kStatsMasterProperty = 0x545;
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

CDSControllerBase::~CDSControllerBase() { delete[] channels_; }

int CDSControllerBase::Info() const {
  int printed = CObject::Info();
  for (size_t n = 0; n < channelCount_; ++n) {
    printed += InfoPrint("  CH %zu: AWB filter %p, focus %u, notification pipe %p\n", n,
                         channels_[n].awbFilter, channels_[n].focusSupported,
                         static_cast<void*>(channels_[n].notificationPipe));
  }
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

int CDSControllerBase::NotificationPipeInstall(unsigned long channel, CPipe* pipe) {
  if (sDSCChannelInfo* info = ChannelInfoGet(channel)) info->notificationPipe = pipe;
  return 0;
}

int CDSControllerBase::NotificationAckProcess(unsigned long channel, uint32_t kind) {
  VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
             "[%s] CH = 0x%lx notification %u acknowledged", NameGet(), channel, kind);
  return 0;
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
