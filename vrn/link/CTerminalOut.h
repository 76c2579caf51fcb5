// The host's end of the log channel when there is no host: a task that prints every entry of
// "TERMINAL" to the image's own console.
#pragma once

#include "vrn/core/CObject.h"
#include "vrn/link/CChannelManager.h"
#include "vrn/link/ServiceTask.h"
#include "vrn/os/owned.h"

class CTerminalOut : public CObject {
 public:
  /// Receives a copy of every printed entry.
  using Sink = void (*)(void* context, const char* text);

  /// With `through_logger` the entries are another processor's and go to this image's log; then
  /// `cached` says that they lie in cached memory.
  CTerminalOut(const char* name, CObject* parent, int priority, bool through_logger, bool cached,
               vrn::ChannelRef channel);
  ~CTerminalOut() override;

  virtual void Print(const char* text);

  /// Null stops forwarding.
  void ForwardSet(Sink sink, void* context);
  void EchoSet(bool echo) { echo_ = echo; }

 private:
  void Output();
  void PrintEntry(const vrn::ChannelMessage& entry);

  const vrn::ChannelRef channel_;
  const bool through_logger_;
  const bool cached_;
  bool echo_ = true;
  Sink sink_ = nullptr;
  void* sink_context_ = nullptr;
  os::OwnedSemaphore received_;
  os::OwnedSemaphore stop_;
  vrn::ServiceTask task_;
};
