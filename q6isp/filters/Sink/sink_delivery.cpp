// The sink's deliveries: a channel's head record leaves once every buffer in it is held by the
// record alone, strictly in queue order; at a channel's or the sink's stop every record leaves
// without waiting. Host-metadata buffers have their input section's checksum refreshed first.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/filters/Sink/CSyncSink.h"
#include "q6isp/wire/host_metadata.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/CBufferPoolDynamicManager.h"

namespace {

using q6isp::wire::sCIspMetaDataShared;
using q6isp::wire::sCIspMetaDataSharedCRC;
using q6isp::wire::sCIspMetaDataSharedInput;

constexpr uint32_t kChecksumLimit = 512;
/// The sink's timing log needs a debug level of 21.
constexpr int kTimingLevel = 21;
constexpr uint32_t kFrameNumberMask = 0xFFFFFF;

size_t KindOf(const CBuffer* buffer) {
  const CBufferPool* pool = buffer->PoolGet();
  const size_t id = pool != nullptr ? pool->ManagerIndexGet() : CBufferPool::kUnmanaged;
  return id == CBufferPool::kUnmanaged ? id : id % CSyncSink::kKindsPerChannel;
}

bool IsHostMetaData(size_t kind) {
  return kind == CSyncSink::kMetaKind || kind == CSyncSink::kFullMetaKind ||
         kind == CSyncSink::kDepthMetaKind;
}

}  // namespace

void SinkRefreshMetaChecksum(CBuffer& buffer) {
  const std::span<std::byte> bytes = buffer.DataGet(0);
  const auto header = base::Load<sCIspMetaDataShared>(bytes);
  if (!header) return;
  const uint32_t inputOffset = header->sectionOffset[q6isp::wire::kSectionInput];
  const uint32_t crcOffset = header->sectionOffset[q6isp::wire::kSectionChecksum];
  if (inputOffset == 0 || crcOffset == 0) return;
  auto crc = base::Load<sCIspMetaDataSharedCRC>(bytes, crcOffset);
  if (!crc || crc->length == 0) return;
  // The offsets are the host's: the section is checksummed only where it lies in the buffer.
  const uint32_t length = std::min<uint32_t>(crc->length, kChecksumLimit);
  const auto input = base::Slice(bytes, inputOffset, length);
  if (!input) return;
  std::array<uint32_t, kChecksumLimit / 4> words{};
  std::memcpy(words.data(), input->data(), length / 4 * 4);
  const uint16_t checksum = CRC16Truncated(words.data(), length, kChecksumLimit);
  if (checksum == crc->checksum) return;
  crc->checksum = checksum;
  (void)base::Store(bytes, *crc, crcOffset);
}

void CSyncSink::CheckSyncBufferQ() {
  for (size_t ch = 0; ch < channels_; ++ch) {
    CFifo* queue = queues_[ch];
    if (queue == nullptr) continue;
    while (auto* head = static_cast<SyncBuffer*>(queue->PeekByIndex(0))) {
      uint64_t sum = 0;
      for (const CBuffer* buffer : std::span(head->buffers).first(head->count)) {
        sum += static_cast<uint64_t>(buffer->GetRetain());
      }
      head->retainSum = sum;
      if (head->count != 0 && sum != head->count) break;
      Deliver(ch, static_cast<SyncBuffer*>(queue->Get()));
    }
  }
}

void CSyncSink::Deliver(size_t ch, SyncBuffer* record) {
  if (record == nullptr) return;
  // 1.
  if (record->count == 0) {
    Return(record);
    return;
  }
  const auto held = std::span(record->buffers).first(record->count);
  // 2.
  for (CBuffer* buffer : held) {
    if (KindOf(buffer) == kMetaKind) SinkRefreshMetaChecksum(*buffer);
  }
  // 3: host metadata alone never reaches the host, nor counts as a delivery.
  if (record->count == 1 && KindOf(held[0]) == kMetaKind) {
    Clear(*record);
    Return(record);
    return;
  }
  // 4.
  (void)GiveAccessToHost(static_cast<uint32_t>(record->pipe), held,
                         std::span(record->data).first(record->dataLength));
  // 5.
  LogTiming(ch, *record);
  // 6.
  Clear(*record);
  Return(record);
}

void CSyncSink::LogTiming(size_t ch, const SyncBuffer& record) {
  const auto held = std::span(record.buffers).first(record.count);
  const auto meta = std::find_if(held.begin(), held.end(),
                                 [](const CBuffer* b) { return IsHostMetaData(KindOf(b)); });
  if (meta == held.end()) return;
  const uint64_t now = IspTimeCodeGet();
  const std::span<std::byte> bytes = (*meta)->DataGet(0);
  const auto header = base::Load<sCIspMetaDataShared>(bytes);
  const auto input = header ? base::Load<sCIspMetaDataSharedInput>(
                                  bytes, header->sectionOffset[q6isp::wire::kSectionInput])
                            : std::nullopt;
  if (input && header->sectionOffset[q6isp::wire::kSectionInput] != 0) {
    uint32_t frame = input->exposureMode & kFrameNumberMask;
    if (frame == 0) frame = header->frameStartCount;
    const uint32_t divisor = input->frameRate >> 8;
    if (base::Remainder(frame, divisor) == 0 && DbgLevelGet() >= kTimingLevel) {
      const uint32_t latency =
          ClockToMicroSecondConvert(static_cast<uint32_t>(now) - header->timeCodeLow);
      const uint32_t cadence =
          lastDelivery_[ch] == 0
              ? 0
              : ClockToMicroSecondConvert(static_cast<uint32_t>(now - lastDelivery_[ch]));
      CLogger::Log("SINK: ID=%ld, ch=%d, frame=%d,%d, latency=%d (us), cadence=%d (us)\n",
                   static_cast<long>(KindOf(*meta)), static_cast<int>(input->channel.get()),
                   static_cast<int>(header->frameStartCount.get()), static_cast<int>(frame),
                   static_cast<int>(latency), static_cast<int>(cadence));
    }
  }
  lastDelivery_[ch] = now;
}

void CSyncSink::Clear(SyncBuffer& record) {
  for (CBuffer*& buffer : record.buffers) {
    if (buffer == nullptr) continue;
    buffer->ReleaseCallbackSet(nullptr, nullptr);
    buffer->Release();
    buffer = nullptr;
  }
  record.count = 0;
  record.retainSum = 0;
  record.state = SyncBuffer::kEmpty;
}

void CSyncSink::Return(SyncBuffer* record) { (void)records_->Return(record); }

void CSyncSink::DeliverAll(size_t ch) {
  CFifo* queue = ch < channels_ ? queues_[ch] : nullptr;
  if (queue == nullptr) return;
  while (auto* record = static_cast<SyncBuffer*>(queue->Get())) Deliver(ch, record);
}

/// At a channel's stop: its records leave without waiting; a synchronised slave's records in its
/// master's queue are emptied and leave later without reaching the host.
void CSyncSink::ChannelStopped(size_t ch) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const size_t master =
      configurator != nullptr ? configurator->MasterChannelGet(static_cast<uint32_t>(ch)) : ch;
  DeliverAll(ch);
  if (configurator == nullptr || (configurator->MultiCamChannelMaskGet() >> ch & 1) == 0 ||
      master >= channels_ || queues_[master] == nullptr) {
    return;
  }
  CFifo& queue = *queues_[master];
  for (size_t i = 0; i < queue.CountGet(); ++i) {
    auto* record = static_cast<SyncBuffer*>(queue.PeekByIndex(i));
    if (record->count == 0) continue;
    const size_t id = record->buffers[0]->PoolGet()->ManagerIndexGet();
    if (id != CBufferPool::kUnmanaged && id / kKindsPerChannel == ch) Clear(*record);
  }
}

void CSyncSink::Stopped() {
  for (size_t ch = 0; ch < channels_; ++ch) DeliverAll(ch);
}
