// The classic test image's AFE processing filter of a channel: the pins that the graph binds
// (inputs 0-1, output 0, pools 0-1), ConfigSensorSet answered 0, and on input 0 (the capture
// filter's front-end processing message) the receiver's part of the frame hand-shake: it signals
// semaphore A of each record that comes with a message, counts the messages and releases what they
// brought.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"

namespace classic_test {

class AFEProcessingDouble final : public CAFEProcQ8 {
 public:
  static constexpr size_t kInputs = 2, kOutputs = 1, kPools = 2;
  static constexpr size_t kFrameInput = 0;

  AFEProcessingDouble(const char* name, CObject* parent, int priority, size_t channel);
  ~AFEProcessingDouble() override;

  int ConfigSensorSet(const PDAF::Sensor& sensor) override;

  /// Messages taken on the frame input, and the semaphores A signalled for them.
  uint32_t Messages() const { return messages_.load(std::memory_order_acquire); }
  uint32_t Signalled() const { return signalled_.load(std::memory_order_acquire); }
  size_t channel() const { return channel_; }

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 private:
  const size_t channel_;
  std::atomic<uint32_t> messages_{0};
  std::atomic<uint32_t> signalled_{0};
};

/// The running image's AFE processing double of channel `ch`; null when the graph made none.
AFEProcessingDouble* AFEProcessing(size_t ch);

}  // namespace classic_test
