// The synchronising sink on its own in the graph test image: a real CSyncSink "CfSink" of one
// channel whose eight inputs the "cf" sink steps post to, recording what it hands to the host, and
// pools whose ids say what their buffers are (channel 0's kinds).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Sink/CSyncSink.h"
#include "vrn/buffer/CBufferPool.h"

class CPipe;

namespace flow_test {

/// Buffers of one plane whose pool id is the given one (channel × 31 + kind, or kUnmanaged).
class IdentifiedPool final : public CBufferPool {
 public:
  IdentifiedPool(const char* name, CObject* parent, size_t count, size_t size, size_t id);
  ~IdentifiedPool() override;
  void Return(CBuffer* buffer) override;

 private:
  vrn::PlaneFormat format_;
  void* block_ = nullptr;
};

/// One hand-over to the host: the pin, the buffers' kinds in order and the data's first word.
struct Delivery {
  uint32_t pin;
  uint32_t count;
  std::array<uint8_t, 14> kinds{};
  uint32_t word0 = 0;
};

/// The sink with what it hands to the host recorded in place of the host's channels.
class RecordingSink final : public CSyncSink {
 public:
  static constexpr size_t kKept = 64;
  using CSyncSink::CSyncSink;
  /// The oldest hand-over not taken yet.
  bool Take(Delivery& delivery);

 protected:
  int GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                       std::span<const std::byte> message) override;

 private:
  std::array<Delivery, kKept> deliveries_{};
  size_t written_ = 0;
  size_t next_ = 0;
};

struct SinkFixture {
  static constexpr size_t kChannels = 1;
  RecordingSink* sink = nullptr;
  IdentifiedPool* meta = nullptr;       ///< Kind 0.
  IdentifiedPool* raw = nullptr;        ///< Kind 3.
  IdentifiedPool* preview = nullptr;    ///< Kind 1.
  IdentifiedPool* anonymous = nullptr;  ///< No id.
  std::array<CPipe*, CSyncSink::kInputsPerChannel> inputs{};
};

SinkFixture* SinkBuilt();

}  // namespace flow_test
