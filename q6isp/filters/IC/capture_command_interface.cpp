// The capture filter as its callers see it: the graph's binds and channel calls, rebased from the
// system-wide camera channel to the filter's channel index, the task's start and stop, and the
// posting of a command message. A command travels in the message's argument area; the poster
// waits until it is acknowledged (CaptureStop for its caller's time at most, PostStreamingStart
// not at all) and reads the answers out of the area.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/filters/IC/CImageCaptureQ3.h"
#include "q6isp/filters/IC/capture_timing.h"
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

int CImageCaptureQ3::PostArea(eCICCmd code, sCICCommandArea& area, const vrn::CmdWait& wait) {
  sCIOObjectCmd message(NextCommandSequence(), static_cast<int>(code), ArgumentSizeOf(code));
  std::memcpy(message.arguments, &area, sizeof(area));
  const int result = Cmd(&message, wait);
  if (wait.timeout() != os::kNoWait) std::memcpy(&area, message.arguments, sizeof(area));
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
  return q6isp::capture::StreamingStartPost(*this, channel);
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
  return q6isp::capture::HwInfoGetPost(*this, channel, info, flag);
}

int CImageCaptureQ3::SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) {
  return q6isp::capture::SensorInfoGetPost(*this, channel, info);
}

int CImageCaptureQ3::ConfigurationGet(unsigned long channel, unsigned int configuration,
                                      sCICConfigurationGet* record,
                                      eContextSwitchConfiguration context) {
  return q6isp::capture::ConfigurationGetPost(*this, channel, configuration, record, context);
}

int CImageCaptureQ3::ConfigurationCurrentGet(unsigned long channel, unsigned int* index) {
  return q6isp::capture::ConfigurationCurrentGetPost(*this, channel, index);
}

int CImageCaptureQ3::StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) {
  // The machine answers the mode in step with a frame: when the frame in hand ends, or at the
  // first frame start after a recovery. A stream whose sensor the host paused brings neither, and
  // the caller, the controller's task, would wait for ever with every later host command behind
  // it. So the caller waits while frames still start, and gives up once none has for as long as
  // the frame-done watchdog allows the stream; the mode then stays queued and takes effect before
  // the next frame the filter captures, and its late answer goes to the request that no one waits
  // for any more.
  sCICCommandArea area = q6isp::capture::StreamingModeSetArea(channel, mode, flag);
  const int quietMs = StreamingModeQuietMilliseconds();
  const auto framesStarted = [this] { return RvsyncCountGet(); };
  const vrn::ProgressWait wait{.quiet = os::Milliseconds(quietMs), .progress = framesStarted};
  const int result = PostArea(eCICCmd::StreamingModeSet, area, wait);
  if (result != 0) {
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "%s: streaming mode %u not answered within %d ms", NameGet(),
                   static_cast<unsigned>(mode), quietMs);
  }
  return result;
}

int CImageCaptureQ3::StreamingModeQuietMilliseconds() const {
  const uint32_t watchdog =
      q6isp::capture::WatchdogMilliseconds(watchdogFrames_, capture_.frameRate);
  return base::SaturateCast<int>(std::max(watchdog, kStreamingModeAnswerWaitMs));
}

int CImageCaptureQ3::RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) {
  return q6isp::capture::RegisterBankOpModeSetPost(*this, channel, mode);
}

int CImageCaptureQ3::PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) {
  return q6isp::capture::PDAFInfoGetPost(*this, channel, index, sensor);
}

int CImageCaptureQ3::PropertyWrite(unsigned long channel, unsigned int property,
                                   unsigned int value) {
  return q6isp::capture::PropertyWritePost(*this, channel, property, value);
}

int CImageCaptureQ3::PropertyRead(unsigned long channel, unsigned int property,
                                  unsigned int* value) {
  return q6isp::capture::PropertyReadPost(*this, channel, property, value);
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
