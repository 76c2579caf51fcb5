// The core capture filter as its callers see it: the capture command interface's posting, the
// graph's binds and channel calls on the filter's one channel, and its start and stop. A command
// travels in the message's argument area; the poster waits until it is acknowledged (CaptureStop
// for its caller's time at most, PostStreamingStart not at all) and reads the answers out of it.
#include <cstring>

#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/command_area.h"
#include "q6isp/filters/IC/command_posting.h"
#include "vrn/core/CLogger.h"

using q6isp::eCICCmd;
using q6isp::sCICCommandArea;
using q6isp::capture::AreaFor;
using q6isp::capture::ArgumentSizeOf;

namespace {
constexpr char kLogSource[] = "CICBase";
}  // namespace

// The message is a local that lives only for this call, so this path suits callers that wait for
// the answer; PostStreamingStart, which does not wait, keeps its message in a member instead. The
// area is both input and output: after a waited call it holds whatever the handler wrote over the
// arguments.
int CImageCaptureCore::PostArea(eCICCmd code, sCICCommandArea& area, os::Timeout timeout) {
  sCIOObjectCmd message(NextCommandSequence(), static_cast<int>(code), ArgumentSizeOf(code));
  // The whole area is copied whatever size the code declares, so the copy back below overwrites
  // the caller's area in full as well.
  std::memcpy(message.arguments, &area, sizeof(area));
  const int result = Cmd(&message, timeout);
  // Without a wait the command may not have run yet, so there is no answer to read. After a wait
  // the copy happens whatever the result, so a caller checks the result before using the area.
  if (timeout != os::kNoWait) std::memcpy(&area, message.arguments, sizeof(area));
  return result;
}

// Blocks without a time limit, so it must not be called from the task that has to handle the
// command.
int CImageCaptureCore::Command(eCICCmd code, sCICCommandArea& area) {
  return PostArea(code, area, os::kForever);
}

int CImageCaptureCore::CaptureStop(unsigned long channel, unsigned int timeoutMs) {
  sCICCommandArea area = AreaFor(channel);
  const int result =
      PostArea(eCICCmd::CaptureStop, area, os::Milliseconds(static_cast<int>(timeoutMs)));
  // Any nonzero result is logged here, and it still goes back to the caller unchanged.
  if (result != 0 && DbgLevelGet() >= vrn::kErrorLevel) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__, "%s [%p]: Stop timed out!", NameGet(),
                   static_cast<void*>(this));
  }
  return result;
}

int CImageCaptureCore::StreamingStart(unsigned long channel) {
  return q6isp::capture::StreamingStartPost(*this, channel);
}

// The result tells only whether the post was accepted, not how the start went, since nothing waits
// for the handler.
int CImageCaptureCore::PostStreamingStart(unsigned long channel) {
  const sCICCommandArea area = AreaFor(channel);
  // The queued message must outlive this call, so it is held in the filter; each post refills the
  // same member.
  streamingStartMessage_ =
      sCIOObjectCmd(NextCommandSequence(), static_cast<int>(eCICCmd::PostStreamingStart),
                    ArgumentSizeOf(eCICCmd::PostStreamingStart));
  std::memcpy(streamingStartMessage_.arguments, &area, sizeof(area));
  return Cmd(&streamingStartMessage_, os::kNoWait);
}

// From here to PropertyRead, the free functions take the filter and do the posting. They get the
// channel number unchanged, unlike the base-class calls further down.
int CImageCaptureCore::HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) {
  return q6isp::capture::HwInfoGetPost(*this, channel, info, flag);
}

int CImageCaptureCore::SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) {
  return q6isp::capture::SensorInfoGetPost(*this, channel, info);
}

int CImageCaptureCore::ConfigurationGet(unsigned long channel, unsigned int configuration,
                                        sCICConfigurationGet* record,
                                        eContextSwitchConfiguration context) {
  return q6isp::capture::ConfigurationGetPost(*this, channel, configuration, record, context);
}

int CImageCaptureCore::ConfigurationCurrentGet(unsigned long channel, unsigned int* index) {
  return q6isp::capture::ConfigurationCurrentGetPost(*this, channel, index);
}

int CImageCaptureCore::StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) {
  return q6isp::capture::StreamingModeSetPost(*this, channel, mode, flag);
}

int CImageCaptureCore::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  return q6isp::capture::RegisterBankOpModeSetPost(*this, channel, mode);
}

int CImageCaptureCore::PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) {
  return q6isp::capture::PDAFInfoGetPost(*this, channel, index, sensor);
}

// The property is a raw id, such as 0x53B of eCoreProperty for the exposure cap in microseconds.
int CImageCaptureCore::PropertyWrite(unsigned long channel, unsigned int property,
                                     unsigned int value) {
  return q6isp::capture::PropertyWritePost(*this, channel, property, value);
}

int CImageCaptureCore::PropertyRead(unsigned long channel, unsigned int property,
                                    unsigned int* value) {
  return q6isp::capture::PropertyReadPost(*this, channel, property, value);
}

// Sets the field directly in the caller's context, with no command posted and so no ordering
// against queued ones.
void CImageCaptureCore::RailFlagSet(unsigned long /*channel*/, bool on) { railFlag_ = on; }

// The graph's binds and channel calls, on the filter's one channel.

int CImageCaptureCore::BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) {
  // The base class counts channels from 0, while the graph uses the camera's number: with channel_
  // 2, channel 2 becomes 0. A lower number wraps, so channel 1 would become the largest size_t.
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

// The object is started before its channel, and only the channel's result is returned.
int CImageCaptureCore::Start() {
  (void)CIOObject::Start();
  // Passes the camera's own number because ChannelStart subtracts it again, giving the base class
  // channel 0.
  return ChannelStart(channel_);
}

// Reverses Start's order: the channel is stopped first, with no time limit, and its result is
// dropped in favour of the object's.
int CImageCaptureCore::Stop() {
  (void)ChannelStop(channel_, os::kForever);
  return CIOObject::Stop();
}
