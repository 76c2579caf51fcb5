// The loopback image's frame path: host buffers -> pools -> filter -> pipe -> sink -> host.
#pragma once

#include "vrn/core/CFilter.h"
#include "vrn/link/CBufferPoolDynamicManagerSynch.h"
#include "vrn/link/tests/loopback/commands.h"

namespace loopback {

class FrameSource final : public CFilter {
 public:
  FrameSource(CObject* parent, int priority);
  ~FrameSource() override { EndTask(); }

  /// Waits for buffers. Answers the held buffer, if one was asked for.
  CBuffer* Produce(const loopback::Produce& request);

 private:
  struct Order {
    loopback::Produce request;
    CBuffer* held;
  };

  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  CBuffer* TakeFilled(size_t pool_pin);

  uint32_t frame_number_ = 0;
};

class FrameSink final : public CFilter {
 public:
  FrameSink(CObject* parent, int priority, CBufferPoolDynamicManager& manager);
  ~FrameSink() override { EndTask(); }

 private:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

  CBufferPoolDynamicManager& manager_;
};

class Frames {
 public:
  Frames(CObject* parent, int priority);
  /// Gives every buffer back to the host.
  ~Frames();

  int Run(Produce& command);
  int Run(ReleaseHeld& command);
  int Run(Drop& command);
  int Run(DropDetached& command);
  int Run(Recycle& command);
  int Run(InFlight& command);
  int Run(HandOverNothing& command);
  int Run(Releases& command);

 private:
  CBufferPoolDynamicManagerSynch manager_;
  CBufferPoolDynamic images_;
  CBufferPoolDynamic metadata_;
  CBufferPoolDynamic dropping_;
  CPipe pipe_;
  FrameSink sink_;
  FrameSource source_;
  CBuffer* held_ = nullptr;
};

}  // namespace loopback
