// The receiver's half of the frame hand-shake, for the AFE processing filter.
#include "q6isp/tests/q6isp_classic/afe_processing_double.h"

#include <array>
#include <cstring>

#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/wire/frame_extra_info.h"

namespace classic_test {
namespace {

constexpr size_t kDoubleStack = 2048;

std::array<AFEProcessingDouble*, kChannels> running{};

}  // namespace

AFEProcessingDouble* AFEProcessing(size_t ch) { return ch < kChannels ? running[ch] : nullptr; }

AFEProcessingDouble::AFEProcessingDouble(const char* name, CObject* parent, int priority,
                                         size_t channel)
    : CAFEProcQ8(name, parent, priority, kInputs, kOutputs, kPools), channel_(channel) {
  Spawn(kDoubleStack);
  if (channel_ < kChannels) running[channel_] = this;
}

AFEProcessingDouble::~AFEProcessingDouble() {
  EndTask();
  if (channel_ < kChannels && running[channel_] == this) running[channel_] = nullptr;
}

int AFEProcessingDouble::ConfigSensorSet(const PDAF::Sensor&) { return 0; }

void AFEProcessingDouble::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                                          std::span<std::byte> extra) {
  if (input == kFrameInput) {
    messages_.fetch_add(1, std::memory_order_acq_rel);
    q6isp::wire::sFrameExtraInfo record{};
    if (extra.size() >= sizeof(record)) {
      std::memcpy(&record, extra.data(), sizeof(record));
      const uint64_t semaphoreA = record.semaphoreA;
      if (semaphoreA != 0) {
        os::Signal(static_cast<os::Semaphore>(semaphoreA));
        signalled_.fetch_add(1, std::memory_order_acq_rel);
      }
    }
  }
  CAFEProcQ8::BufferProcessor(input, buffers, extra);
}

}  // namespace classic_test
