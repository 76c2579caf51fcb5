// The stand-in consumer of the motion-capture filter's "MotionOut0": it counts the records it is
// given and keeps the last, for the steps.
#pragma once

#include <cstdint>
#include <cstring>

#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFilter.h"

namespace lens_motion {

class MoSink final : public CFilter {
 public:
  explicit MoSink(CObject* parent) : CFilter("MoSink", parent, kPriority, 1, 0, 0) {
    Spawn(kStack);
    instance = this;
  }
  ~MoSink() override { EndTask(); }

  uint32_t count() const { return count_; }
  const sMotionDataMeta& last() const { return last_; }

  static inline MoSink* instance = nullptr;

 protected:
  void BufferProcessor(size_t, std::span<CBuffer*> buffers, std::span<std::byte>) override {
    for (CBuffer* buffer : buffers) {
      if (buffer == nullptr) continue;
      const auto data = buffer->DataGet();
      if (data.size() >= sizeof last_) std::memcpy(&last_, data.data(), sizeof last_);
      ++count_;
      buffer->Release();
    }
  }

 private:
  static constexpr int kPriority = 30;
  static constexpr size_t kStack = 1024;
  uint32_t count_ = 0;
  sMotionDataMeta last_{};
};

}  // namespace lens_motion
