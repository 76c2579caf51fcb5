// The classic capture filter's frame records and input pins, on a filter of its own that no
// graph binds: its metadata pool and the buffers the pins get are the image's own, so that every
// buffer can be seen back in its pool.
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr unsigned long kChannel = 2;
constexpr size_t kMetadataPool = 4;
constexpr size_t kPinBuffers = 6;

/// The filter with its task never run: the steps are called on this task. It is far larger
/// than a task's stack, so it lives on the heap.
class Filter final : public CImageCaptureQ8 {
 public:
  Filter() : CImageCaptureQ8("FramePath", nullptr, 0, kChannel, false) {}
  void MetadataPoolSet(CBufferPool* pool) { SELF_CHECK(BufferPool(kMetadataPool, pool) == 0); }
  void Deliver(size_t pin, std::span<CBuffer*> buffers) { BufferProcessor(pin, buffers, {}); }
  void ModeSet(uint64_t mode) {
    capture_.streamWord = q6isp::stream_word::kStreamingMode.with(capture_.streamWord, mode);
  }
  void StreamingStartedSet() { capture_.streamingStarted = 1; }
  q6isp::sMetaData* Record() const { return currentMeta_; }
};

/// Buffers of zeroed data for the pins.
class Buffers {
 public:
  Buffers() {
    for (size_t i = 0; i < kPinBuffers; ++i) {
      CBuffer* buffer = pool_.Get(os::kNoWait);
      std::memset(buffer->DataGet().data(), 0, buffer->DataGet().size());
      all_[i] = buffer;
    }
    for (CBuffer* buffer : all_) buffer->Release();
  }
  CBuffer* Take() { return pool_.Get(os::kNoWait); }
  size_t Free() const { return pool_.BufferInPoolGet(); }

 private:
  static constexpr vrn::PlaneFormat kPlane{.size = 1024};
  CBufferPoolStatic pool_{"PinBuffers", nullptr, kPinBuffers, std::span(&kPlane, 1)};
  std::array<CBuffer*, kPinBuffers> all_{};
};

void ARecordWhoseBufferComesBackKeepsWhatItHeld() {
  static constexpr vrn::PlaneFormat kRecord{.size = sizeof(q6isp::sMetaData)};
  CBufferPoolStatic pool{"Records", nullptr, 1, std::span(&kRecord, 1)};
  {
    std::unique_ptr<Filter> made{new Filter()};
    Filter& filter = *made;
    filter.MetadataPoolSet(&pool);
    // Outside DMA mode the current record is released before the next is taken, so the pool's
    // one buffer comes back: the record is its own template.
    filter.ModeSet(2);
    filter.MetaBufferGet();
    q6isp::sMetaData* first = filter.Record();
    SELF_CHECK(first != nullptr);
    if (first == nullptr) return;
    first->head.frameNumber = 77;
    first->head.width = 3856;
    filter.MetaBufferGet();
    SELF_CHECK(filter.Record() == first);
    SELF_CHECK(first->head.frameNumber.get() == 77 && first->head.width.get() == 3856);
    SELF_CHECK(first->head.valid == 1);
    filter.MetaBufferRelease();
    SELF_CHECK(pool.BufferInPoolGet() == 1);
    filter.MetadataPoolSet(nullptr);
  }
}

void EveryBufferAPinDoesNotKeepIsReleased() {
  struct Row {
    size_t pin;
    size_t count;
  };
  // The AWB pin keeps its companion, pins 4-6 their first buffer until the stream's buffers are
  // released; every other buffer goes back at once.
  static constexpr Row kRows[] = {{2, 3}, {3, 3}, {4, 2},  {5, 2},  {6, 3},  {7, 2},
                                  {8, 2}, {9, 1}, {10, 2}, {11, 2}, {12, 2}, {23, 1}};
  Buffers buffers;
  std::unique_ptr<Filter> made{new Filter()};
  Filter& filter = *made;
  for (const Row& row : kRows) {
    std::array<CBuffer*, 3> message{};
    for (size_t i = 0; i < row.count; ++i) message[i] = buffers.Take();
    filter.Deliver(row.pin, std::span(message).first(row.count));
    filter.MetaBufferRelease();
    if (buffers.Free() != kPinBuffers) CLogger::Print("pin %d\n", static_cast<int>(row.pin));
    SELF_CHECK(buffers.Free() == kPinBuffers);
  }
}

void AnEmptyLensShadingSlotHoldsTheTableOnceMore() {
  Buffers buffers;
  std::unique_ptr<Filter> made{new Filter()};
  Filter& filter = *made;
  filter.StreamingStartedSet();
  CBuffer* table = buffers.Take();
  std::array<CBuffer*, 1> message{table};
  filter.Deliver(4, message);
  message = {nullptr};
  filter.Deliver(4, message);
  SELF_CHECK(table->GetRetain() == 2);
  message = {buffers.Take()};
  filter.Deliver(4, message);
  SELF_CHECK(buffers.Free() == kPinBuffers - 1);
  filter.MetaBufferRelease();
  SELF_CHECK(buffers.Free() == kPinBuffers);
}

constexpr self_test::Case kCases[] = {
    {"record onto itself", ARecordWhoseBufferComesBackKeepsWhatItHeld},
    {"pins release", EveryBufferAPinDoesNotKeepIsReleased},
    {"empty lens-shading slot", AnEmptyLensShadingSlotHoldsTheTableOnceMore},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
