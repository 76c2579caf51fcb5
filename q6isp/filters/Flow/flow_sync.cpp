// The flow's sync output: the frames of a synchronised group leave on output 2 of their channel in
// pairs, in arrival order, four buffers each; when the first of a pair is lost its partner is not
// sent either. Messages that other filters post on input 2 are forwarded two at a time.
#include <algorithm>
#include <cstring>

#include "q6isp/filters/Flow/CFlowBase.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CFlowBase";
constexpr size_t kSyncOutput = 2;
// Both the message of a finished record and a forwarded one are bounded by this.
constexpr size_t kForwardedBuffers = 4;
}  // namespace

// Takes a record from the pool, fills it and queues it in arrival order. Null means that there is
// no queue, no space or no free record. The queue keeps the record after the return: the caller
// fills it in place and CheckSyncBufferQ gives it back to the pool.
sFlowSyncRecord* CFlowBase::GetSyncBuffer(const q6isp::wire::sFrameExtraInfo& info, size_t ch) {
  if (syncQueue_ == nullptr) return nullptr;
  // Checked before a record is taken, so that a full queue cannot strand one outside both pool and
  // queue.
  if (syncQueue_->IsFull()) {
    VRN_ERROR("sync buffer is full already");
    return nullptr;
  }
  auto* record = static_cast<sFlowSyncRecord*>(syncRecordPool_->Get());
  if (record == nullptr) return nullptr;
  *record = sFlowSyncRecord{.flow = this,
                            .channel = static_cast<uint32_t>(ch),
                            .state = sFlowSyncRecord::kNew,
                            .syncIndex = syncIndex_,
                            .info = info};
  // Gives the records the indices 0, 1, 0, 1. It flips only after a record was obtained, so a
  // failed request does not shift the pairing.
  syncIndex_ ^= 1;
  (void)syncQueue_->Put(record);
  return record;
}

// Empties the record but leaves it queued. The pointers are nulled, so a second call releases
// nothing twice, and the new state lets CheckSyncBufferQ remove it.
void CFlowBase::ReleaseSyncBuffers(sFlowSyncRecord& record) {
  for (CBuffer*& buffer : record.buffers) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
  record.count = 0;
  record.state = sFlowSyncRecord::kReleased;
}

void CFlowBase::TakeSyncInput(size_t input, std::span<CBuffer*> buffers,
                              std::span<std::byte> extra) {
  const auto kept =
      extra.first(std::min<size_t>(extra.size(), sizeof(q6isp::wire::sFrameExtraInfo)));
  // A non-zero result means that the queue did not take the message, so its buffer references are
  // released here.
  if (syncInputQueue_->Put(input, buffers, kept) != 0) {
    for (CBuffer* buffer : buffers) {
      if (buffer != nullptr) buffer->Release();
    }
  }
  CheckSyncBufferQ();
}

void CFlowBase::SendSyncRecord(sFlowSyncRecord& record) {
  CBuffer* const message[kForwardedBuffers] = {record.buffers[3], record.buffers[1],
                                               record.buffers[2], record.buffers[0]};
  CPipe* out = OutputGet(record.channel, 0, kSyncOutput);
  const vrnMsg posted = vrnMsg::Buffers(NextMessageSequence(), message, vrn::BytesOf(record.info));
  // Posts without waiting, so a slow receiver costs a frame and does not stall the flow. The
  // caller releases the record's buffers whether or not the post succeeded.
  if (out == nullptr || out->Post(posted, os::kNoWait) != 0) {
    VRN_ERROR("flow=%d, PDE can't catch up; drop frame=%d,%d ch=%d", static_cast<int>(flowId_),
              static_cast<int>(record.info.frameNumber), static_cast<int>(record.syncIndex),
              static_cast<int>(record.channel));
  }
}

void CFlowBase::CheckSyncBufferQ() {
  if (!SyncOutputEnabled() || syncQueue_ == nullptr) return;
  // Only the head is examined, which keeps the output in arrival order: a finished record behind a
  // pending one waits.
  while (auto* head = static_cast<sFlowSyncRecord*>(syncQueue_->PeekByIndex(0))) {
    const uint32_t state = head->state;
    if (state == sFlowSyncRecord::kDropped || state == sFlowSyncRecord::kReleased ||
        state == sFlowSyncRecord::kComplete) {
      (void)syncQueue_->Get();
      if (state == sFlowSyncRecord::kComplete && syncSkip_ == 0) SendSyncRecord(*head);
      // A lost first member takes its partner with it.
      if (state != sFlowSyncRecord::kComplete || syncSkip_ != 0) {
        // If index 0 is dropped, the skip becomes 1; its partner, even when complete, is then not
        // sent, and its index 1 sets the skip back to 0. A lost index 1 leaves the skip at 0, so
        // the next pair is unaffected.
        syncSkip_ = head->syncIndex == 0 ? 1 : 0;
      }
      ReleaseSyncBuffers(*head);
      (void)syncRecordPool_->Return(head);
      continue;
    }
    // A pending second member holds the pair back.
    if (head->syncIndex == 1) return;
    // A pending first member means that no pair is half sent, so forwarded messages may go out
    // now.
    break;
  }
  ForwardSyncInputs();
}

void CFlowBase::ForwardSyncInputs() {
  // A single message stays queued until its partner arrives, so the loop below always finds two
  // entries.
  if (syncInputQueue_->CountGet() < 2) return;
  for (int i = 0; i < 2; ++i) {
    sEntry* entry = syncInputQueue_->Get(nullptr);
    const size_t ch = entry->buffers.input / kInputsPerChannel;
    const size_t count = std::min<size_t>(entry->buffers.count, kForwardedBuffers);
    CPipe* out = OutputGet(ch, 0, kSyncOutput);
    const vrnMsg posted = vrnMsg::Buffers(
        NextMessageSequence(), std::span(entry->buffers.references, count),
        std::span(entry->buffers.extra, std::min<size_t>(entry->buffers.extra_length,
                                                         sizeof(q6isp::wire::sFrameExtraInfo))));
    if (out == nullptr || out->Post(posted, os::kNoWait) != 0) {
      uint32_t frame = 0;
      std::memcpy(&frame, entry->buffers.extra, sizeof frame);
      VRN_ERROR("flow=%d, still PDE can't catch up; drop frame=%d, ch=%ld",
                static_cast<int>(flowId_), static_cast<int>(frame), static_cast<long>(ch));
    }
    // Releases the entry's whole count, including references beyond the four that were posted.
    ReleaseEntryBuffers(*entry);
    (void)syncInputPool_->Return(entry);
  }
}

void CFlowBase::StopOutputSync(size_t ch) {
  if (syncQueue_ == nullptr) return;
  // Sync output stays on while startedChannels_ is non-zero, so that must already reflect the
  // stop.
  syncOutputEnabled_ = startedChannels_ != 0 ? 1 : 0;
  if (startedChannels_ == 0) {
    while (auto* record = static_cast<sFlowSyncRecord*>(syncQueue_->Get())) {
      ReleaseSyncBuffers(*record);
      (void)syncRecordPool_->Return(record);
    }
    while (sEntry* entry = syncInputQueue_->Get(nullptr)) {
      ReleaseEntryBuffers(*entry);
      (void)syncInputPool_->Return(entry);
    }
    return;
  }
  // Another channel runs: the channel's records and messages are emptied and stay queued.
  for (size_t i = 0; i < syncQueue_->CountGet(); ++i) {
    auto* record = static_cast<sFlowSyncRecord*>(syncQueue_->PeekByIndex(i));
    // Emptying the record in place keeps the 0/1 order of the queue intact; CheckSyncBufferQ later
    // discards it as released.
    if (record->channel == ch) ReleaseSyncBuffers(*record);
  }
  for (size_t i = 0; i < syncInputQueue_->CountGet(); ++i) {
    sEntry* entry = syncInputQueue_->PeekByIndex(i);
    if (entry->buffers.input / kInputsPerChannel == ch) ReleaseEntryBuffers(*entry);
  }
}

void CFlowBase::ReleaseEntryBuffers(sEntry& entry) {
  // Iterates by reference so that the null is stored in the entry, which may stay queued and come
  // through here again.
  for (CBuffer*& buffer : std::span(entry.buffers.references, entry.buffers.count)) {
    if (buffer != nullptr) buffer->Release();
    buffer = nullptr;
  }
}

size_t CFlowBase::SyncQueueSize() const {
  return syncQueue_ != nullptr ? syncQueue_->CountGet() : 0;
}

size_t CFlowBase::SyncInputQueueSize() const {
  return syncInputQueue_ != nullptr ? syncInputQueue_->CountGet() : 0;
}
