// The core capture filter as its callers see it: the capture command interface's posting, the
// graph's binds and channel calls on the filter's one channel, and its start and stop. A command
// travels in the message's argument area; the poster waits until it is acknowledged (CaptureStop
// for its caller's time at most, PostStreamingStart not at all) and reads the answers out of it.
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/command_area.h"
#include "vrn/core/CLogger.h"

using q6isp::eCICCmd;
using q6isp::sCICCommandArea;
using q6isp::capture::AreaFor;
using q6isp::capture::AreaGet;
using q6isp::capture::AreaPut;
using q6isp::capture::AreaPutPointer;
using q6isp::capture::ArgumentSizeOf;

namespace {
constexpr char kLogSource[] = "CICBase";
/// PDAFInfoGet's answer, bytes.
constexpr size_t kPdafReplyBytes = 48;
}  // namespace

int CImageCaptureCore::PostArea(eCICCmd code, sCICCommandArea& area, os::Timeout timeout) {
  sCIOObjectCmd message(NextCommandSequence(), static_cast<int>(code), ArgumentSizeOf(code));
  std::memcpy(message.arguments, &area, sizeof(area));
  const int result = Cmd(&message, timeout);
  if (timeout != os::kNoWait) std::memcpy(&area, message.arguments, sizeof(area));
  return result;
}

int CImageCaptureCore::Command(eCICCmd code, sCICCommandArea& area) {
  return PostArea(code, area, os::kForever);
}

int CImageCaptureCore::CaptureStop(unsigned long channel, unsigned int timeoutMs) {
  sCICCommandArea area = AreaFor(channel);
  const int result =
      PostArea(eCICCmd::CaptureStop, area, os::Milliseconds(static_cast<int>(timeoutMs)));
  if (result != 0 && DbgLevelGet() >= vrn::kErrorLevel) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s [%p]: Stop timed out!", NameGet(),
                   static_cast<void*>(this));
  }
  return result;
}

int CImageCaptureCore::StreamingStart(unsigned long channel) {
  KTraceMarker(KTRACE_EVENT_CICBase_StreamingStart);
  sCICCommandArea area = AreaFor(channel);
  return Command(eCICCmd::StreamingStart, area);
}

int CImageCaptureCore::PostStreamingStart(unsigned long channel) {
  const sCICCommandArea area = AreaFor(channel);
  streamingStartMessage_ =
      sCIOObjectCmd(NextCommandSequence(), static_cast<int>(eCICCmd::PostStreamingStart),
                    ArgumentSizeOf(eCICCmd::PostStreamingStart));
  std::memcpy(streamingStartMessage_.arguments, &area, sizeof(area));
  return Cmd(&streamingStartMessage_, os::kNoWait);
}

int CImageCaptureCore::HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, info);
  AreaPut<uint8_t>(area, 76, flag ? 1 : 0);
  return Command(eCICCmd::HwInfoGet, area);
}

int CImageCaptureCore::SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, info);
  return Command(eCICCmd::SensorInfoGet, area);
}

int CImageCaptureCore::ConfigurationGet(unsigned long channel, unsigned int configuration,
                                        sCICConfigurationGet* record,
                                        eContextSwitchConfiguration context) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, configuration);
  AreaPut<uint32_t>(area, 72, static_cast<uint32_t>(context));
  AreaPutPointer(area, 76, record);
  return Command(eCICCmd::ConfigurationGet, area);
}

int CImageCaptureCore::ConfigurationCurrentGet(unsigned long channel, unsigned int* index) {
  sCICCommandArea area = AreaFor(channel);
  AreaPutPointer(area, 68, index);
  return Command(eCICCmd::ConfigurationCurrentGet, area);
}

int CImageCaptureCore::StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) {
  sCICCommandArea area = AreaFor(channel, flag);
  AreaPut<uint32_t>(area, 68, mode);
  return Command(eCICCmd::StreamingModeSet, area);
}

int CImageCaptureCore::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, mode);
  return Command(eCICCmd::RegisterBankOpModeSet, area);
}

int CImageCaptureCore::PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<int32_t>(area, 68, index);
  const int result = Command(eCICCmd::PDAFInfoGet, area);
  if (sensor != nullptr) {
    std::memcpy(sensor,
                reinterpret_cast<const std::byte*>(&area) + 76 - q6isp::kCICCommandAreaOffset,
                kPdafReplyBytes);
  }
  return result;
}

int CImageCaptureCore::PropertyWrite(unsigned long channel, unsigned int property,
                                     unsigned int value) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, property);
  AreaPut<uint32_t>(area, 72, value);
  return Command(eCICCmd::PropertyWrite, area);
}

int CImageCaptureCore::PropertyRead(unsigned long channel, unsigned int property,
                                    unsigned int* value) {
  sCICCommandArea area = AreaFor(channel);
  AreaPut<uint32_t>(area, 68, property);
  AreaPut<uint32_t>(area, 72, value != nullptr ? *value : 0);
  const int result = Command(eCICCmd::PropertyRead, area);
  if (result == 0 && value != nullptr) *value = AreaGet<uint32_t>(area, 72);
  return result;
}

void CImageCaptureCore::RailFlagSet(unsigned long /*channel*/, bool on) { railFlag_ = on; }

// The graph's binds and channel calls, on the filter's one channel.

int CImageCaptureCore::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindInput(channel - channel_, port, pin, pipe);
}

int CImageCaptureCore::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindOutput(channel - channel_, port, pin, pipe);
}

int CImageCaptureCore::BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) {
  return CMultiFilter::BindBufferPool(channel - channel_, port, pin, pool);
}

int CImageCaptureCore::ChannelStart(unsigned long channel) {
  return CMultiFilter::ChannelStart(channel - channel_);
}

int CImageCaptureCore::ChannelStop(unsigned long channel, int timeout) {
  return CMultiFilter::ChannelStop(channel - channel_, timeout);
}

int CImageCaptureCore::Start() {
  (void)CIOObject::Start();
  return ChannelStart(channel_);
}

int CImageCaptureCore::Stop() {
  (void)ChannelStop(channel_, os::kForever);
  return CIOObject::Stop();
}
