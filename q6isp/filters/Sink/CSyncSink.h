// The last stage of every image flow, where finished buffers leave for the host. A channel has
// eight inputs: on 0, 2, 3 and 6 the buffers of one frame gather into one sync record, which is
// handed to the host once every buffer in it is free of all other users, strictly in the order the
// records were opened; on 1, 4, 5 and 7 buffers go to the host at once. A host-metadata buffer has
// the checksum of its input section refreshed before it leaves. The dynamic buffer-pool manager
// does the handing; the sink decides what, when and in which grouping.
//
// Everything runs on the sink's task, so the queues and records need no lock. A held buffer's
// release callback runs on whichever task releases it and only signals the sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CFilter.h"

class CBuffer;
class CBufferPoolDynamicManager;
class CFifo;
class CPool;

class CSyncSink : public CMultiSink {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kInputsPerChannel = 8;
  static constexpr size_t kQueueDepth = 14;  ///< Records a channel, and buffers a record.
  static constexpr size_t kDataBytes = 40;
  static constexpr size_t kStackSize = 2048;
  /// A pool id is channel × 31 + kind.
  static constexpr size_t kKindsPerChannel = 31;
  /// The host-metadata kinds: main, full resolution, depth. Only the first has its checksum kept.
  static constexpr uint32_t kMetaKind = 0, kFullMetaKind = 8, kDepthMetaKind = 28;

  /// `CSyncSink::SyncBuffer`, one sync record.
  struct SyncBuffer {
    enum State : uint32_t { kEmpty = 0, kFilling = 1 };
    /// The release callback of every held buffer: signals the sink once only the record holds it.
    static void Callback(void* context, CBuffer* buffer);

    uint32_t state;
    CSyncSink* sink;
    uint64_t retainSum;
    uint64_t pipe;  ///< The channel's first input number, handed to the host with the record.
    uint64_t count;
    std::array<CBuffer*, kQueueDepth> buffers;
    uint64_t dataLength;
    std::array<std::byte, kDataBytes> data;
  };
  static_assert(sizeof(SyncBuffer) == 200 && offsetof(SyncBuffer, buffers) == 40 &&
                offsetof(SyncBuffer, dataLength) == 152 && offsetof(SyncBuffer, data) == 160);

  /// (name, parent, priority, channels, 1, 8, manager): the graph's "<graph>Sink".
  CSyncSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
            size_t pins, CBufferPoolDynamicManager* manager);
  ~CSyncSink() override;

  /// Delivers every record at the head of a channel queue that has become free.
  virtual void CheckSyncBufferQ();
  int Info() const override;

  // What a scenario reads of a channel.
  uint64_t WaterMarkGet(size_t ch) const { return ch < kMaxChannels ? waterMark_[ch] : 0; }
  uint64_t DropsGet(size_t ch) const { return ch < kMaxChannels ? drops_[ch] : 0; }
  size_t QueueSizeGet(size_t ch) const;

 protected:
  /// The frame alone (inputs, no queues or task), for a subclass that replaces the sink's
  /// processing: the graph's test images.
  CSyncSink(const char* name, CObject* parent, int priority, size_t channels, size_t ports,
            size_t pins);

  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  void ChannelStopped(size_t ch) override;
  void Stopped() override;

  /// A fresh record for the channel pipe / 8, room made first when its queue is full.
  SyncBuffer* GetSyncBuffer(std::span<const std::byte> data, uint64_t pipe);
  /// Hands buffers to the host through the dynamic manager; it takes no references.
  virtual int GiveAccessToHost(uint32_t pin, std::span<CBuffer* const> buffers,
                               std::span<const std::byte> data);

 private:
  size_t Channels() const { return channels_; }
  /// The record of the first collected buffer that already carries one.
  static SyncBuffer* RecordOf(std::span<CBuffer* const> collected);
  void Attach(SyncBuffer& record, CBuffer* buffer);
  void Deliver(size_t ch, SyncBuffer* record);
  void DeliverAll(size_t ch);
  void LogTiming(size_t ch, const SyncBuffer& record);
  void Clear(SyncBuffer& record);
  void Return(SyncBuffer* record);
  void DropHead(size_t ch);

  const size_t channels_;
  CBufferPoolDynamicManager* const manager_;
  std::array<CFifo*, kMaxChannels> queues_{};
  std::array<uint64_t, kMaxChannels> waterMark_{};
  std::array<uint64_t, kMaxChannels> drops_{};
  std::array<uint64_t, kMaxChannels> lastDelivery_{};
  CPool* records_ = nullptr;
  os::Semaphore semaphore_ = 0;
};

/// The checksum refresh of one host-metadata buffer (kind 0): `CRC16Truncated` over its input
/// section, at most 512 bytes, stored when it differs. Nothing without both offsets or a length.
void SinkRefreshMetaChecksum(CBuffer& buffer);
