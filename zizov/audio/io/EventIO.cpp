#include "zizov/audio/io/EventIO.h"

#include <algorithm>
#include <cstring>

#include "zizov/SPU/service/spu.h"

namespace audio {

namespace ap = audio_property;
namespace iop = io_property;

namespace {
/// One counter for every wake notification of the system.
uint32_t wake_sequence = 0;
}  // namespace

Status VelmoAOPAudioIOHandler::_setProperty(uint32_t id, const void* data,
                                            size_t inPropertyDataSize) {
  if (id == iop::kWakeHintListening) {
    AUDIO_REFUSE(sizeof(uint32_t) != inPropertyDataSize, kBadArgument);
    AUDIO_REQUIRE_AS(value(iop::kSupportsListeningOnGestureProp) != 0,
                     "mPropertyTable[IOHandlerProperties::kSupportsListeningOnGestureProp].value",
                     kUnsupported);
    uint32_t listen;
    std::memcpy(&listen, data, sizeof listen);
    if (listen == 1) AUDIO_EXPECT(getProvider()->registerForWakeHint());
  }
  return VelmoAOPAudioNode::_setProperty(id, data, inPropertyDataSize);
}

Status VelmoAOPAudioIOHandler::wakeHint() {
  if (value(iop::kWakeHintListening) == 0) return kOk;
  const FourCC id = getIdentifier();
  RecordProfileEvent(32, id);
  Status result = setProperty32(ap::kPreWarmed, 1);
  if (result != kOk) {
    (void)ExpFailed(__FILE_NAME__, __LINE__, __func__,
                    "setProperty(AudioNodeProperties::kPreWarmed, true)", result);
  } else if (result = setProperty32(ap::kIORunning, 1); result != kOk) {
    (void)ExpFailed(__FILE_NAME__, __LINE__, __func__,
                    "setProperty(AudioNodeProperties::kIORunning, true)", result);
  } else {
    result = SendWakeNotification();
  }
  RecordProfileEvent(33, id, result);
  return result;
}

Status VelmoAOPAudioIOHandler::SendWakeNotification() {
  AudioGraphProvider* provider = getProvider();
  AUDIO_REQUIRE_PTR(provider, kInternal);
  const uint32_t sequence = ++wake_sequence;
  const base::Micros now = SPU_get_current_timestamp();
  const SPUReportHeader header =
      SPU_report_header_init(spu::audio::kReportWake, sizeof(spu::audio::AudioPacketHeader),
                             spu::ReportClass::kData, static_cast<uint16_t>(sequence));
  spu::audio::AudioPacketHeader packet{};
  packet.source = getIdentifier();
  packet.type = spu::audio::kPacketWake;
  packet.sequence = sequence;
  packet.timestamp = static_cast<uint64_t>(now.count());
  packet.length = sizeof packet;
  const spu::Bytes pieces[] = {base::BytesOf(header), base::BytesOf(packet)};
  SPUEndpoint* endpoint = provider->hostEndpoint();
  AUDIO_REQUIRE_PTR(endpoint, kOffline);
  return SPU_endpoint_send(endpoint, provider->serviceDescriptor(), pieces, spu::report_flag::kWake,
                           11);
}

VelmoAOPAudioEventIO::VelmoAOPAudioEventIO(FourCC identifier, VelmoAOPAudioPropertyTable& table,
                                           AudioNodeList& downstream, AudioNodeList& upstream,
                                           std::byte* buffer, uint32_t bufferBytes,
                                           uint32_t maxReadsPerEvent)
    : VelmoAOPAudioIOHandler(identifier, Code("evIO"), table, false, nullptr, &downstream,
                             &upstream),
      mAudioBuffer(buffer),
      mAudioBufferSizeBytes(bufferBytes),
      maxReadsPerEvent_(maxReadsPerEvent) {}

Status VelmoAOPAudioEventIO::init(AudioGraphProvider* provider, RunLoop* inRunLoop) {
  AUDIO_REQUIRE_PTR(inRunLoop, kNoResources);
  AUDIO_REQUIRE(value(ap::kDeviceUpstreamDeviceCount) == 1, kUnsupported);
  AUDIO_REQUIRE_PTR(mAudioBuffer, kNoResources);
  AUDIO_REFUSE(0 == mAudioBufferSizeBytes, kNoResources);
  RunLoopEventSource* source = eventSource();
  AUDIO_REQUIRE_PTR(source, kNoResources);
  inRunLoop->addEventSource(*source);
  setValue(node_property::kAttachable, 1);
  return VelmoAOPAudioIOHandler::init(provider, inRunLoop);
}

Status VelmoAOPAudioEventIO::ready(RunLoop* /*workLoop*/) {
  setStates(AudioNodeStates::kStateIdle);
  return kOk;
}

Status VelmoAOPAudioEventIO::_setProperty(uint32_t id, const void* data, size_t size) {
  AUDIO_EXPECT_AS(VelmoAOPAudioIOHandler::_setProperty(id, data, size),
                  "super::_setProperty(inProperty, inPropertyData, inPropertySize)");
  if (id == ap::kPreWarmed || id == ap::kIORunning) {
    SPU_TRY(_propagateUpstream(id, data, size));
    SPU_TRY(_propagateDownstream(id, data, size));
  }
  return kOk;
}

void VelmoAOPAudioEventIO::eventEntry() {
  if (state() != AudioNodeStates::kStateRunning) {
    if (notRunningCountdown_ == 0) {
      AUDIO_LOG("EventIO::eventEntry('%c%c%c%c') Node not in running state",
                AUDIO_FCC(getIdentifier()));
      notRunningCountdown_ = 100;
    }
    --notRunningCountdown_;
    return;
  }
  kernel::RecursiveLockGuard guard(lock());
  bool end = false;
  for (uint32_t i = 0; i < maxReadsPerEvent_; ++i) {
    if (!MoveOnce(end)) break;
  }
  if (end) {
    uint32_t zero = 0;
    (void)_setProperty(ap::kIORunning, &zero, sizeof zero);
  }
}

bool VelmoAOPAudioEventIO::MoveOnce(bool& end) {
  const uint32_t frameSize = upstreamFormat().frameSize();
  const uint32_t before = value(ap::kBytesIn);
  setValue(ap::kIOCycleCount, value(ap::kIOCycleCount) + 1);
  std::memset(mAudioBuffer, 0, mAudioBufferSizeBytes);
  VelmoAOPAudioNode* device = upstream()->at(0);
  if (device == nullptr || frameSize == 0) return false;
  const uint32_t bufferFrames = mAudioBufferSizeBytes / frameSize;
  uint32_t n = std::min(device->availableInputFrames(&end), bufferFrames);
  for (VelmoAOPAudioNode* sink : downstream()->nodes()) {
    if (sink != nullptr) n = std::min(n, sink->outputFrameCapacity());
  }
  if (n < bufferFrames / 8) return false;  // Too little to be worth a pass through the sinks.
  base::Micros timeStamp{};
  uint64_t sampleTime = 0;
  (void)device->readInputFrames(mAudioBuffer, n, &timeStamp, &sampleTime);
  setValue(ap::kBytesIn, before + n * frameSize);
  for (VelmoAOPAudioNode* sink : downstream()->nodes()) {
    if (sink == nullptr) continue;
    (void)sink->writeOutputFrames(mAudioBuffer, n, timeStamp, sampleTime, end);
    setValue(ap::kBytesOut, value(ap::kBytesOut) + n * frameSize);
  }
  return !end && value(ap::kBytesIn) != before;
}

VelmoAOPAudioTimerEventIO::VelmoAOPAudioTimerEventIO(FourCC identifier,
                                                     VelmoAOPAudioPropertyTable& table,
                                                     AudioNodeList& downstream,
                                                     AudioNodeList& upstream, std::byte* buffer,
                                                     uint32_t bufferBytes,
                                                     uint32_t maxReadsPerEvent, uint32_t periodMs)
    : VelmoAOPAudioEventIO(identifier, table, downstream, upstream, buffer, bufferBytes,
                           maxReadsPerEvent),
      periodMs_(periodMs) {}

Status VelmoAOPAudioTimerEventIO::init(AudioGraphProvider* provider, RunLoop* runLoop) {
  source_.init<&VelmoAOPAudioEventIO::eventEntry>(static_cast<VelmoAOPAudioEventIO*>(this));
  client_.init(source_);
  Systick::service().addClient(client_);
  return VelmoAOPAudioEventIO::init(provider, runLoop);
}

Status VelmoAOPAudioTimerEventIO::_performStateChange(uint32_t type, bool* outPending) {
  if (type == change::kDownToPowered) AUDIO_EXPECT(_stopAudio(outPending));
  if (type == change::kUpToRunning) AUDIO_EXPECT(_startAudio(outPending));
  return VelmoAOPAudioEventIO::_performStateChange(type, outPending);
}

Status VelmoAOPAudioTimerEventIO::_startAudio(bool* outPending) {
  *outPending = false;
  clearLogCountdown();
  if (!client_.registered()) Systick::service().addClient(client_);
  const uint32_t interval = periodMs_ * 1000;  // µs
  SPU_ASSERT(interval != 0);
  if (referencePeriod_ == kUnsetPeriod) {
    // The period of the sensor the tick locks to; 0 when it cannot be read.
    uint32_t period = 0;
    std::byte reply_bytes[4]{};
    spu::Reply reply(reply_bytes);
    if (SPU_service_get_property(SPU_service_find_by_name("accel"), 64, reply) == spu::kOk &&
        reply.length() == sizeof period)
      std::memcpy(&period, reply_bytes, sizeof period);
    referencePeriod_ = period;
  }
  client_.enable({.interval = interval});
  client_.setInterval(referencePeriod_);
  client_.rebase(SPU_get_current_timestamp());
  source_.enable();
  return kOk;
}

Status VelmoAOPAudioTimerEventIO::_stopAudio(bool* outPending) {
  *outPending = false;
  if (client_.registered()) {
    client_.enable({.interval = periodMs_ * 1000, .mode = SystickClient::kStopped});
    client_.setInterval(0);
  }
  source_.disable();
  source_.clearPending();
  return kOk;
}

}  // namespace audio
