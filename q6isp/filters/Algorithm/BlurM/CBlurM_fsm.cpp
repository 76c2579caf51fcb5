// The filter's state machine: reset, standby (not started), ready, processing one frame, and
// stopping while the host still measures one. Events that a state does not list are ignored; a
// buffer set that cannot be taken now is released at once, and commands queued during processing
// run when the filter is ready again. Stopping waits for the host's answer without a time-out,
// since the host may still write the context until it answers.
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "vrn/buffer/CBuffer.h"

namespace {

CBlurM& Filter(void* filter) { return *static_cast<CBlurM*>(filter); }

}  // namespace

// clang-format off
const sCFSMElem CBlurM::fsmDef[] = {
    fsm::Begin("CBlurM::fsmDef"),
    fsm::State(kReset, "reset"),
    fsm::On(kSetUp, "setup", kStandby, "standby", &FSMReset),
    fsm::State(kStandby, "standby", &FSMStandby),
    fsm::On(kSetUp, "setup", kStandby, "standby"),
    fsm::On(kStarted, "started", kReady, "ready", &FSMStart),
    fsm::On(kCommandQueued, "command", kStandby, "standby", &FSMCmd),
    fsm::On(kBufferQueued, "buffer", kStandby, "standby", &FSMDrop),
    fsm::On(kTearDown, "teardown", kReset, "reset"),
    fsm::State(kReady, "ready", &FSMReady),
    fsm::On(kStopped, "stopped", kStandby, "standby"),
    fsm::On(kCommandQueued, "command", kReady, "ready", &FSMCmd),
    fsm::On(kBufferQueued, "buffer", kProcessing, "processing", &FSMProcess),
    fsm::State(kProcessing, "processing"),
    fsm::On(kStopped, "stopped", kStopping, "stopping"),
    fsm::On(kCommandQueued, "command", kProcessing, "processing"),
    fsm::On(kBufferQueued, "buffer", kProcessing, "processing", &FSMDrop),
    fsm::On(kProcessingDone, "done", kReady, "ready", &FSMDone),
    fsm::State(kStopping, "stopping", &FSMStopping),
    fsm::On(kCommandQueued, "command", kStopping, "stopping"),
    fsm::On(kBufferQueued, "buffer", kStopping, "stopping", &FSMDrop),
    fsm::On(kProcessingDone, "done", kStandby, "standby", &FSMDiscard),
    fsm::End(),
};
// clang-format on

void CBlurM::PostEvent(Event event) { static_cast<void>(CFSM::PostCallback(fsm, event)); }

int CBlurM::FSMReset(void*) { return 0; }

int CBlurM::FSMStart(void*) { return 0; }

int CBlurM::FSMStandby(void* filter, int count) {
  if (count == 0) Filter(filter).cmdQueue.ProcessCmd();
  return 0;
}

int CBlurM::FSMReady(void* filter, int count) {
  if (count == 0) Filter(filter).cmdQueue.ProcessCmd();
  return 0;
}

int CBlurM::FSMCmd(void* filter) {
  Filter(filter).cmdQueue.ProcessCmd();
  return 0;
}

int CBlurM::FSMDrop(void* filter) {
  CBlurM& self = Filter(filter);
  sEntry* entry = self.bufferQueue.GetBuffRef();
  if (entry == nullptr) return 0;
  for (size_t i = 0; i < entry->buffers.count && i < vrn::kMaxBuffersPerMessage; ++i) {
    if (CBuffer* buffer = entry->buffers.references[i]) buffer->Release();
  }
  static_cast<void>(self.entryPool.Return(entry));
  return 0;
}

int CBlurM::FSMProcess(void* filter) {
  CBlurM& self = Filter(filter);
  if (!self.TakeFrame(self.task)) {
    self.PostEvent(kProcessingDone);
    return 0;
  }
  return self.Process(&self.task);
}

int CBlurM::FSMDone(void* filter) {
  CBlurM& self = Filter(filter);
  const int result = self.Complete(&self.task);
  self.task = {};
  return result;
}

int CBlurM::FSMStopping(void* filter, int count) {
  if (count != 0) return 0;
  CBlurM& self = Filter(filter);
  os::Wait(self.doneSemaphore);
  self.PostEvent(kProcessingDone);
  return 0;
}

int CBlurM::FSMDiscard(void* filter) {
  CBlurM& self = Filter(filter);
  self.ReleaseFrame(self.task);
  self.task = {};
  return 0;
}
