// The dual-stream machine's actions. Each works on the channel that the last start or stop named
// (K, with its records R and Q) and on the physical channels playing the two roles (P0, P1). A
// non-zero answer fails the transition and the machine keeps its state.
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

namespace {

/// The graph's streaming modes of a channel start.
enum GraphStart : uint32_t { kStartDMA = 1, kStartStreaming = 2, kStartRaw = 5 };
/// The capture filter's streaming modes.
enum CaptureMode : uint32_t {
  kCaptureOff = 0,
  kCaptureDMA = 1,
  kCaptureResume = 4,
  kCaptureRaw = 5
};

bool DeliversByDMA(uint32_t pipeMode) { return pipeMode == 1 || pipeMode == 3; }

}  // namespace

int CDSControllerQ4::StreamingModeSet(unsigned long channel, uint32_t mode) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->captureFilter == nullptr) return -1;
  return info->captureFilter->StreamingModeSet(channel, mode, true);
}

/// A start of K: its configuration and the graph's start in `mode`, or, from standby, the capture
/// filter resumed in `resumeMode`.
int CDSControllerQ4::StartLastChannel(uint32_t mode, uint32_t resumeMode) {
  sDSCChannelInfo& r = *ChannelInfoGet(lastChannel_);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(lastChannel_);
  if (q.lifecycle.standby) {
    const int result = StreamingModeSet(lastChannel_, resumeMode);
    q.lifecycle.standby = 0;
    return result;
  }
  ChannelConfigurationApply(&r);
  return imageFlow_->ChannelStart(lastChannel_, mode);
}

int CDSControllerQ4::Ch0StartEvent() { return StartLastChannel(kStartStreaming, kCaptureResume); }
int CDSControllerQ4::Ch1StartEvent() { return StartLastChannel(kStartStreaming, kCaptureResume); }

int CDSControllerQ4::Ch0StartEventDMA() {
  ChannelConfigurationApply(ChannelInfoGet(lastChannel_));
  return imageFlow_->ChannelStart(lastChannel_, kStartDMA);
}
int CDSControllerQ4::Ch1StartEventDMA() { return Ch0StartEventDMA(); }

int CDSControllerQ4::RawStartLastChannel() {
  RawReprocessConfigurationApply(ChannelInfoGet(lastChannel_));
  return imageFlow_->ChannelStart(lastChannel_, kStartRaw);
}
int CDSControllerQ4::Ch0RawStartEvent() { return RawStartLastChannel(); }
int CDSControllerQ4::Ch1RawStartEvent() { return RawStartLastChannel(); }

int CDSControllerQ4::Ch1StartEventInRawCh0Event() {
  return StartLastChannel(kStartDMA, kCaptureDMA);
}
int CDSControllerQ4::Ch0StartEventInRawCh1Event() {
  return StartLastChannel(kStartDMA, kCaptureDMA);
}

int CDSControllerQ4::Ch1StartEventDual() {
  const unsigned long p0 = roleChannel_[0];
  if (ChannelInfoGet(p0)->config.pipeMode != 3) StreamingModeSet(p0, kCaptureDMA);
  return Ch1StartEventInRawCh0Event();
}
int CDSControllerQ4::Ch0StartEventDual() {
  const unsigned long p1 = roleChannel_[1];
  if (ChannelInfoGet(p1)->config.pipeMode != 3) StreamingModeSet(p1, kCaptureDMA);
  return Ch0StartEventInRawCh1Event();
}

/// A stop of K: into standby (the graph channel keeps running) or out of the graph.
int CDSControllerQ4::StopLastChannel() {
  const unsigned long k = lastChannel_;
  sDSCChannelInfo& r = *ChannelInfoGet(k);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(k);
  int result;
  if (q.lifecycle.standbyRequest) {
    result = StreamingModeSet(k, kCaptureOff);
    q.lifecycle.standby = 1;
  } else {
    result = imageFlow_->ChannelStop(k);
    q.lifecycle.standby = 0;
    if (multiCamEnabled == 0) imageFlow_->StatAlgoControlReset(k);
  }
  const uint32_t width = r.zoom.rawImageWidth;
  const uint32_t height = r.zoom.rawImageHeight;
  if (q.motionHistoryOn) result = TemporalFilterMotionHistoryStop(k, width, height);
  if (q.TemporalFilterStarted()) result = TemporalFilterStop(k, width, height);
  imageFlow_->ImageCaptureLocalRawOutDisable(k);
  return result;
}
int CDSControllerQ4::Ch0StopEvent() { return StopLastChannel(); }
int CDSControllerQ4::Ch1StopEvent() { return StopLastChannel(); }

/// The stop of one role while the other streams: unless the partner delivers by DMA, its capture
/// filter is switched off and resumed so that it runs alone.
int CDSControllerQ4::StopLastChannelDual(unsigned long partner) {
  const int stopped = StopLastChannel();
  if (DeliversByDMA(ChannelInfoGet(partner)->config.pipeMode)) return stopped;
  StreamingModeSet(partner, kCaptureOff);
  return StreamingModeSet(partner, kCaptureResume);
}
int CDSControllerQ4::Ch0StopEventDual() { return StopLastChannelDual(roleChannel_[1]); }
int CDSControllerQ4::Ch1StopEventDual() { return StopLastChannelDual(roleChannel_[0]); }

int CDSControllerQ4::Ch0ContextSwitchEvent() {
  const unsigned long p0 = roleChannel_[0];
  ContextSwitchNotificaitonProcess(p0, &ChannelInfoQ4Get(p0)->lifecycle.contextSwitch);
  return 0;
}
int CDSControllerQ4::Ch1ContextSwitchEvent() {
  const unsigned long p1 = roleChannel_[1];
  ContextSwitchNotificaitonProcess(p1, &ChannelInfoQ4Get(p1)->lifecycle.contextSwitch);
  return 0;
}

int CDSControllerQ4::Ch1RawStartInCh0Event() {
  StreamingModeSet(roleChannel_[0], kCaptureDMA);
  return RawStartLastChannel();
}
int CDSControllerQ4::Ch0RawStartInCh1Event() {
  StreamingModeSet(roleChannel_[1], kCaptureDMA);
  return RawStartLastChannel();
}

int CDSControllerQ4::Ch0Standby2RawEvent() {
  ChannelInfoQ4Get(lastChannel_)->lifecycle.standby = 0;
  return 0;
}
int CDSControllerQ4::Ch1Standby2RawEvent() { return Ch0Standby2RawEvent(); }

int CDSControllerQ4::Ch1RawStartInS0Event() {
  RawReprocessConfigurationApply(ChannelInfoGet(lastChannel_));
  return StreamingModeSet(lastChannel_, kCaptureRaw);
}
int CDSControllerQ4::Ch0RawStartInS1Event() { return Ch1RawStartInS0Event(); }

int CDSControllerQ4::Ch0RawStartInS0R1Event() {
  const int result = StreamingModeSet(roleChannel_[1], kCaptureDMA);
  ChannelInfoQ4Get(lastChannel_)->lifecycle.standby = 0;
  return result;
}
int CDSControllerQ4::Ch1RawStartInS1R0Event() {
  const int result = StreamingModeSet(roleChannel_[0], kCaptureDMA);
  ChannelInfoQ4Get(lastChannel_)->lifecycle.standby = 0;
  return result;
}

void CDSControllerQ4::Ch0ContextSwitchRejected(void* owner, int result) {
  if (result == 0) return;
  auto* self = static_cast<CDSControllerQ4*>(owner);
  self->ContextSwitchRejected(self->roleChannel_[0]);
}
void CDSControllerQ4::Ch1ContextSwitchRejected(void* owner, int result) {
  if (result == 0) return;
  auto* self = static_cast<CDSControllerQ4*>(owner);
  self->ContextSwitchRejected(self->roleChannel_[1]);
}

void CDSControllerQ4::ContextSwitchNotificaiton(unsigned long channel,
                                                const sContextSwitchParams* parameters) {
  sDSCChannelInfoQ4* q = ChannelInfoQ4Get(channel);
  if (q == nullptr) return;
  if (parameters != nullptr) q->lifecycle.contextSwitch = *parameters;
  if (channel == 0) {
    CFSM::PostCallback(dscMachine_, dsc::Ch0ContextSwitch, &Ch0ContextSwitchRejected);
  } else {
    CFSM::PostCallback(dscMachine_, dsc::Ch1ContextSwitch, &Ch1ContextSwitchRejected);
  }
}
