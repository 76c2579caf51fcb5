// The capture filter as its callers see it: the graph's binds and channel calls, rebased from the
// system-wide camera channel to the filter's channel index, the task's start and stop, and the
// posting of a command message. A command travels in the message's argument area; the poster
// waits until it is acknowledged (CaptureStop for its caller's time at most, PostStreamingStart
// not at all) and reads the answers out of the area.
#include <cstring>

#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/command_area.h"
#include "vrn/core/CLogger.h"

using q6isp::eCICCmd;
using q6isp::sCICCommandArea;
using q6isp::capture::AreaFor;
using q6isp::capture::ArgumentSizeOf;

namespace {
constexpr char kLogSource[] = "CICBase";
}  // namespace

int CImageCaptureQ3::PostArea(eCICCmd code, sCICCommandArea& area, os::Timeout timeout) {
  sCIOObjectCmd message(NextCommandSequence(), static_cast<int>(code), ArgumentSizeOf(code));
  std::memcpy(message.arguments, &area, sizeof(area));
  const int result = Cmd(&message, timeout);
  if (timeout != os::kNoWait) std::memcpy(&area, message.arguments, sizeof(area));
  return result;
}

int CImageCaptureQ3::Command(eCICCmd code, sCICCommandArea& area) {
  return PostArea(code, area, os::kForever);
}

int CImageCaptureQ3::CaptureStop(unsigned long channel, unsigned int timeoutMs) {
  sCICCommandArea area = AreaFor(channel);
  const int result =
      PostArea(eCICCmd::CaptureStop, area, os::Milliseconds(static_cast<int>(timeoutMs)));
  if (result != 0 && DbgLevelGet() >= vrn::kErrorLevel) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s [%p]: Stop timed out!", NameGet(),
                   static_cast<void*>(this));
  }
  return result;
}

int CImageCaptureQ3::StreamingStart(unsigned long channel) {
  KTraceMarker(KTRACE_EVENT_CICBase_StreamingStart);
  sCICCommandArea area = AreaFor(channel);
  return Command(eCICCmd::StreamingStart, area);
}

int CImageCaptureQ3::PostStreamingStart(unsigned long channel) {
  const sCICCommandArea area = AreaFor(channel);
  streamingStartMessage_ =
      sCIOObjectCmd(NextCommandSequence(), static_cast<int>(eCICCmd::PostStreamingStart),
                    ArgumentSizeOf(eCICCmd::PostStreamingStart));
  std::memcpy(streamingStartMessage_.arguments, &area, sizeof(area));
  return Cmd(&streamingStartMessage_, os::kNoWait);
}

int CImageCaptureQ3::HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPutPointer(area, 68, info);
  q6isp::capture::AreaPut<uint8_t>(area, 76, flag ? 1 : 0);
  return Command(eCICCmd::HwInfoGet, area);
}

int CImageCaptureQ3::SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPutPointer(area, 68, info);
  return Command(eCICCmd::SensorInfoGet, area);
}

int CImageCaptureQ3::ConfigurationGet(unsigned long channel, unsigned int configuration,
                                      sCICConfigurationGet* record,
                                      eContextSwitchConfiguration context) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPut<uint32_t>(area, 68, configuration);
  q6isp::capture::AreaPut<uint32_t>(area, 72, static_cast<uint32_t>(context));
  q6isp::capture::AreaPutPointer(area, 76, record);
  return Command(eCICCmd::ConfigurationGet, area);
}

int CImageCaptureQ3::ConfigurationCurrentGet(unsigned long channel, unsigned int* index) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPutPointer(area, 68, index);
  return Command(eCICCmd::ConfigurationCurrentGet, area);
}

int CImageCaptureQ3::StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) {
  sCICCommandArea area = AreaFor(channel, flag);
  q6isp::capture::AreaPut<uint32_t>(area, 68, mode);
  return Command(eCICCmd::StreamingModeSet, area);
}

int CImageCaptureQ3::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPut<uint32_t>(area, 68, mode);
  return Command(eCICCmd::RegisterBankOpModeSet, area);
}

int CImageCaptureQ3::PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) {
  constexpr size_t kReplyBytes = 48;
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPut<int32_t>(area, 68, index);
  const int result = Command(eCICCmd::PDAFInfoGet, area);
  // The 48 bytes go back whatever the post answered.
  if (sensor != nullptr) {
    std::memcpy(sensor,
                reinterpret_cast<const std::byte*>(&area) + 76 - q6isp::kCICCommandAreaOffset,
                kReplyBytes);
  }
  return result;
}

int CImageCaptureQ3::PropertyWrite(unsigned long channel, unsigned int property,
                                   unsigned int value) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPut<uint32_t>(area, 68, property);
  q6isp::capture::AreaPut<uint32_t>(area, 72, value);
  return Command(eCICCmd::PropertyWrite, area);
}

int CImageCaptureQ3::PropertyRead(unsigned long channel, unsigned int property,
                                  unsigned int* value) {
  sCICCommandArea area = AreaFor(channel);
  q6isp::capture::AreaPut<uint32_t>(area, 68, property);
  q6isp::capture::AreaPut<uint32_t>(area, 72, value != nullptr ? *value : 0);
  const int result = Command(eCICCmd::PropertyRead, area);
  if (result == 0 && value != nullptr) *value = q6isp::capture::AreaGet<uint32_t>(area, 72);
  return result;
}

void CImageCaptureQ3::RailFlagSet(unsigned long /*channel*/, bool on) { railFlag_ = on; }

// The lens controller drives the focus through the filter's focus machine: it looks at whether
// the machine is at rest before it moves the lens for gravity.
void* CImageCaptureQ3::LensDataGet() { return fsmFocus_; }

void CImageCaptureQ3::LensControllerSet(CLensController* controller) {
  lensController_ = controller;
}

// The graph's binds and channel calls, on the filter's own channel index.

int CImageCaptureQ3::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindInput(channel - firstChannel_, port, pin, pipe);
}

int CImageCaptureQ3::BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  return CMultiFilter::BindOutput(channel - firstChannel_, port, pin, pipe);
}

int CImageCaptureQ3::BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) {
  return CMultiFilter::BindBufferPool(channel - firstChannel_, port, pin, pool);
}

int CImageCaptureQ3::ChannelStart(unsigned long channel) {
  return CMultiFilter::ChannelStart(channel - firstChannel_);
}

int CImageCaptureQ3::ChannelStop(unsigned long channel, int timeout) {
  return CMultiFilter::ChannelStop(channel - firstChannel_, timeout);
}

// The filter has one channel: its start's result is the answer.
int CImageCaptureQ3::Start() {
  (void)CIOObject::Start();
  return ChannelStart(firstChannel_);
}

int CImageCaptureQ3::Stop() {
  (void)ChannelStop(firstChannel_, os::kForever);
  return CIOObject::Stop();
}
