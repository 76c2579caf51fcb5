// The core capture filter on a filter of its own that no graph binds and no wrapper serves: its
// steps are called on this task, its pools are the image's own, so that every buffer can be seen
// back in its pool. Its 30 events, the metadata pool's size check, the pins that expect no
// buffers, a stream's first record, the host-metadata layout, every 128th SIF error and a
// frame-done time-out before streaming.
#include <array>
#include <cstring>
#include <memory>
#include <span>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/Q8/CImageCaptureCoreQ8.h"
#include "q6isp/filters/IC/core_records.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

using q6isp::core::eCoreEvent;

constexpr unsigned long kChannel = 0;
constexpr size_t kMetadataPool = 4;
constexpr size_t kPinBuffers = 6;

/// The filter with its task never run. It is far larger than a task's stack: on the heap.
class Filter final : public CImageCaptureCoreQ8 {
 public:
  Filter()
      : CImageCaptureCoreQ8("CoreFilter", nullptr, kWrappedDebugLevel, kChannel, nullptr, false) {}
  int Pool(size_t port, CBufferPool* pool) { return BufferPool(port, pool); }
  void Deliver(size_t pin, std::span<CBuffer*> buffers) { BufferProcessor(pin, buffers, {}); }
  q6isp::sMetaData* Record() const { return currentMeta_; }
  uint16_t FrameErrors() const { return frameErrorFlags_; }
  void LayOut() { HostMetadataSectionInit(); }
};

class Buffers {
 public:
  CBuffer* Take() { return pool_.Get(os::kNoWait); }
  size_t Free() const { return pool_.BufferInPoolGet(); }

 private:
  static constexpr vrn::PlaneFormat kPlane{.size = 1024};
  CBufferPoolStatic pool_{"PinBuffers", nullptr, kPinBuffers, std::span(&kPlane, 1)};
};

std::unique_ptr<Filter> Make() { return std::unique_ptr<Filter>(new Filter()); }

void ItsThirtyEventsAreItsWaitList() {
  auto filter = Make();
  uint32_t count = 0;
  const SEMA* list = filter->SignalListGet(&count);
  SELF_CHECK(count == 30 && list != nullptr);
  SELF_CHECK(filter->SignalListGet().size() == 30);
  SELF_CHECK(list[static_cast<size_t>(eCoreEvent::kFrameStart)] ==
             filter->EventGet(eCoreEvent::kFrameStart));
  SELF_CHECK(filter->EventSignalGet(eCaptureEvent::kFrameEnd) ==
             filter->EventGet(eCoreEvent::kFrameEnd));
}

void AMetadataPoolHoldsWholeRecords() {
  auto filter = Make();
  static constexpr vrn::PlaneFormat kShort{.size = 10751};
  static constexpr vrn::PlaneFormat kWhole{.size = 10752};
  CBufferPoolStatic shortPool{"Short", nullptr, 1, std::span(&kShort, 1)};
  CBufferPoolStatic wholePool{"Whole", nullptr, 1, std::span(&kWhole, 1)};
  SELF_CHECK(filter->Pool(kMetadataPool, &shortPool) == -1);
  SELF_CHECK(filter->Pool(kMetadataPool, &wholePool) == 0);
  SELF_CHECK(filter->Pool(kMetadataPool, nullptr) == 0);
}

void BuffersThatAreNotForwardedAreReleased() {
  auto filter = Make();
  Buffers buffers;
  // Focus results and the pins that expect none: each buffer goes back.
  for (size_t pin : {1u, 8u, 9u, 10u}) {
    std::array<CBuffer*, 2> message{buffers.Take(), buffers.Take()};
    filter->Deliver(pin, message);
    SELF_CHECK(buffers.Free() == kPinBuffers);
  }
}

void AStreamsFirstRecordTakesTheDefaults() {
  static constexpr vrn::PlaneFormat kRecord{.size = sizeof(q6isp::sMetaData)};
  CBufferPoolStatic pool{"Records", nullptr, 2, std::span(&kRecord, 1)};
  {
    auto filter = Make();
    SELF_CHECK(filter->Pool(kMetadataPool, &pool) == 0);
    filter->MetaBufferGet();
    const q6isp::sMetaData* record = filter->Record();
    SELF_CHECK(record != nullptr);
    if (record == nullptr) return;
    SELF_CHECK(record->head.valid == 1);
    // The white balance without a stored value, 4.12.
    SELF_CHECK(record->head.colourGains.r.get() == 0x1DBB);
    SELF_CHECK(record->head.colourGains.gr.get() == 0x1000);
    SELF_CHECK(record->head.colourGains.b.get() == 0x23DF);
    filter->MetaBufferRelease();
    SELF_CHECK(pool.BufferInPoolGet() == 2);
    SELF_CHECK(filter->Pool(kMetadataPool, nullptr) == 0);
  }
}

void TheHostMetadataStartsWithItsFixedSections() {
  auto filter = Make();
  filter->LayOut();
  const q6isp::HostMetaDataLayout& layout = filter->HostMetaLayoutGet();
  // From the header's end, each enabled section at a multiple of 4.
  SELF_CHECK(layout.Offset(0) == 268);
  SELF_CHECK(layout.Offset(1) == 268 + 760);
  SELF_CHECK(layout.Offset(2) == 268 + 760 + 4280);
  SELF_CHECK(layout.Offset(11) == 0 && layout.Offset(12) == 0);
  SELF_CHECK(layout.Enabled(29) && !layout.Enabled(28));
}

void EveryHundredAndTwentyEighthSifErrorIsAMipiError() {
  auto filter = Make();
  const os::Semaphore mipi = filter->EventGet(eCoreEvent::kMipiError);
  for (int i = 0; i < 127; ++i) (void)filter->ProcessSifError();
  SELF_CHECK(!os::IsSignalled(mipi));
  (void)filter->ProcessSifError();
  SELF_CHECK(os::IsSignalled(mipi));
  SELF_CHECK(filter->ErrorCountersGet().sifErrorCount == 128);
  // Without a MIPI receiver the error only logs and marks the frame.
  SELF_CHECK(filter->SignalProcessor(mipi) == 0);
  SELF_CHECK((filter->FrameErrors() & 1) != 0);
}

void ATimeOutBeforeStreamingOnlyLogs() {
  auto filter = Make();
  SELF_CHECK(filter->SignalProcessor(filter->EventGet(eCoreEvent::kFrameDoneTimeout)) == 0);
  // An event that is none of the filter's.
  SELF_CHECK(filter->SignalProcessor(0) == -1);
}

constexpr self_test::Case kCases[] = {
    {"events", ItsThirtyEventsAreItsWaitList},
    {"metadata pool", AMetadataPoolHoldsWholeRecords},
    {"unforwarded buffers", BuffersThatAreNotForwardedAreReleased},
    {"first record", AStreamsFirstRecordTakesTheDefaults},
    {"host metadata layout", TheHostMetadataStartsWithItsFixedSections},
    {"sif errors", EveryHundredAndTwentyEighthSifErrorIsAMipiError},
    {"time-out before streaming", ATimeOutBeforeStreamingOnlyLogs},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
