// The filter of the current hardware generation: construction, and the colour-processing
// statistics path on input 1. Each frame: the statistics regions made visible, the faces, a pool
// buffer filled by the driver, and the buffer posted on output 0, dropping the oldest queued one
// for delivery mode 2 when the output is full.
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"

#include <cstdio>

#include "hal/memory.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"
#include "q6isp/filters/neighbour_services.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {

constexpr char kLogSource[] = "./q6isp/filters/Algorithm/3A/Q8/CLTMQ8";

/// The input message's extra record: byte 37 is the delivery mode.
constexpr size_t kDeliveryModeByte = 37;
constexpr uint8_t kDeliveryNewest = 2;
constexpr uint32_t kSelectionQ8 = 1;

namespace pin1 {
constexpr size_t kStatistics = 0;
constexpr size_t kMetaData = 1;
}  // namespace pin1

void ReleaseInputs(std::span<CBuffer*> buffers) {
  for (CBuffer*& buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

template <typename Record>
const Record* RecordIn(std::span<CBuffer*> buffers, size_t index) {
  if (index >= buffers.size() || buffers[index] == nullptr) return nullptr;
  const std::span<std::byte> data = buffers[index]->DataGet();
  return data.size() >= sizeof(Record) ? base::View<const Record>(data) : nullptr;
}

void InvalidateRegion(const void* data, size_t size) {
  if (data != nullptr && size != 0) InvalidateDataCacheRange(hal::AddressOf(data), size);
}

uint32_t FrameNumberOf(CBuffer* buffer) {
  const std::span<std::byte> data = buffer != nullptr ? buffer->DataGet() : std::span<std::byte>{};
  if (data.size() < sizeof(q6isp::sLTMMetaDataBuffer)) return 0;
  return base::View<const q6isp::sLTMMetaDataBuffer>(data)->frameNumber;
}

}  // namespace

CLTMQ8::CLTMQ8(const char* name, CObject* parent, int priority)
    : CLTM(name, parent, priority, 2, 1, 1) {
  if (CSystemConfigurator::instance != nullptr) {
    CSystemConfigurator::instance->ltmSelection = kSelectionQ8;
  }
  char driverName[vrn::kNameSize];
  std::snprintf(driverName, sizeof driverName, "%sDev", NameGet());
  driver = new q6isp::CLTMDrvLTM52(driverName, this);
  Spawn(kStackSize);
  ResetInternalState();
  KTraceMarker(KTRACE_EVENT_LTM_CREATED);
}

CLTMQ8::~CLTMQ8() { EndTask(); }

void CLTMQ8::BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) {
  if (input != kStatisticsInput) {
    CLTM::BufferProcessor(input, buffers, extra);
    return;
  }
  if (OutputGet(0) == nullptr) {
    ReleaseInputs(buffers);
    return;
  }
  ProcessStatistics(buffers, extra);
  ReleaseInputs(buffers);
  KS_yield();
}

void CLTMQ8::ProcessStatistics(std::span<CBuffer*> buffers, std::span<std::byte> extra) {
  const auto* statistics = RecordIn<sCLRProcHITHStat>(buffers, pin1::kStatistics);
  const auto* meta = RecordIn<q6isp::sMetaData>(buffers, pin1::kMetaData);
  if (statistics == nullptr || meta == nullptr) return;
  InvalidateRegion(statistics->thumbnailData, statistics->thumbnailDataSize);
  InvalidateRegion(statistics->localHistogramData, statistics->localHistogramDataSize);
  ProcessFDInput(meta);
  CBuffer* buffer = TakeOutputBuffer(true);
  if (buffer == nullptr) return;
  KTraceMarker(KTRACE_EVENT_B_LTM);
  auto* record = base::View<q6isp::sLTMMetaDataBuffer>(buffer->DataGet());
  (void)driver->Process(statistics, meta, record);
  record->status = 0;
  buffer->PayloadSet(buffer->DataGet().size());
  buffer->WriteBack();
  const uint8_t deliveryMode =
      extra.size() > kDeliveryModeByte ? static_cast<uint8_t>(extra[kDeliveryModeByte]) : 0;
  if (PostWanted()) PostOrDropOldest(buffer, deliveryMode);
  AcknowledgePending();
  buffer->Release();
  KTraceMarker(KTRACE_EVENT_E_LTM);
}

void CLTMQ8::PostOrDropOldest(CBuffer* buffer, uint8_t deliveryMode) {
  CPipe* output = OutputGet(0);
  CBuffer* const posted[] = {buffer};
  const vrnMsg message = vrnMsg::Buffers(NextMessageSequence(), posted);
  if (output->Post(message, os::kNoWait) == 0) return;
  if (deliveryMode != kDeliveryNewest) {
    VRN_ERROR("failed to send LTM buffer for frame=%d\n", static_cast<int>(FrameNumberOf(buffer)));
    return;
  }
  vrnMsg oldest;
  if (output->Pend(&oldest, os::kNoWait) == 0) {
    const std::span<CBuffer* const> dropped = oldest.References();
    VRN_ERROR("drop ltm buf from frame=%d\n",
              static_cast<int>(FrameNumberOf(dropped.empty() ? nullptr : dropped[0])));
    for (CBuffer* old : dropped) {
      if (old != nullptr) old->Release();
    }
  }
  (void)output->Post(message, os::kNoWait);
}
