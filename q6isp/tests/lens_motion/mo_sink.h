// The stand-in consumer of the motion-capture filter's "MotionOut0": it counts the records it is
// given and keeps the last, for the steps.
#pragma once

#include <cstdint>
#include <cstring>

#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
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

/// A second task that asks the always-on side for an I2C write, as a driver does beside the
/// debug agent's requests. Commanded without waiting; its result is kept for the steps.
class MoI2cWriter final : public CFilter {
 public:
  struct Write {
    int32_t result;
    uint16_t reg;
    uint8_t bus, address, value;
  };
  static constexpr int kWrite = 0;

  explicit MoI2cWriter(CObject* parent) : CFilter("MoI2cWriter", parent, kPriority, 0, 0, 0) {
    Spawn(kStack);
    instance = this;
  }
  ~MoI2cWriter() override { EndTask(); }

  /// 0 while the write waits, then 1.
  uint32_t done() const { return done_; }
  int32_t result() const { return result_; }

  static inline MoI2cWriter* instance = nullptr;

 protected:
  int CmdProcessor(int kind, size_t, size_t, void* arguments) override {
    if (kind != kWrite || CMotionCaptureAOP::instance == nullptr) return -1;
    const Write w = vrn::RecordAt<Write>(arguments);
    done_ = 0;
    result_ =
        CMotionCaptureAOP::instance->SendI2CWriteMsgToAOP(0, w.bus, w.address, w.reg, 1, &w.value);
    done_ = 1;
    return 0;
  }

 private:
  static constexpr int kPriority = 20;
  static constexpr size_t kStack = 2048;
  volatile uint32_t done_ = 1;
  int32_t result_ = 0;
};

}  // namespace lens_motion
