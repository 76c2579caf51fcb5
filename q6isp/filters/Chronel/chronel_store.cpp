// Storing a frame in a channel's history: the entry built from the input, the filter's own
// host-metadata copy, the three ways an entry is kept (not at all, the best of one, first in
// first out), the best-frame rule, and dropping entries.
#include <algorithm>
#include <array>

#include "base/arithmetic.h"
#include "q6isp/filters/Chronel/CChronel.h"
#include "q6isp/filters/Chronel/chronel_frame.h"
#include "vrn/buffer/CBufferPool.h"

namespace {

/// A frame exposed for less than this (µs, compared as value >> 4 < 625) is always the best.
constexpr uint32_t kShortExposureSixteenths = 625;
/// The age of a candidate in steps of 1/15 s: survival count × 3,840 / frame rate (8.8).
constexpr int32_t kAgeStep = 3840;
// The index is the age that AgeWeight computes; an age past the last element weighs 0, which takes
// the candidate out of the contest.
constexpr std::array<float, 4> kAgeWeights = {1.0F, 0.95F, 0.85F, 0.75F};

void ReleaseIf(CBuffer* buffer) {
  if (buffer != nullptr) buffer->Release();
}
void RetainIf(CBuffer* buffer) {
  if (buffer != nullptr) buffer->Retain();
}

/// The focus score of a candidate's record, below 0 for none.
int64_t FocusScore(const q6isp::sMetaData& r) {
  // The sum is quartered when the full scale is 0, then halved in mode 1 or quartered in mode 2:
  // values adding up to 800 with a full scale of 0 and mode 1 give 800 >> 2 >> 1 = 100.
  int64_t score = 0;
  for (const auto& value : r.history.focusValues) score += value.get();
  if (r.history.focusFullScale.get() == 0) score >>= 2;
  const uint32_t mode = r.history.focusMode.get();
  if (mode == 1) score >>= 1;
  if (mode == 2) score >>= 2;
  return score;
}

// At 30 frames/s the rate word is 7,680, so a survival count of 1 gives 3,840 / 7,680 = age 0 and
// weight 1.0, a count of 2 gives age 1 and 0.95, and a count of 8 gives age 4 and 0.
float AgeWeight(uint64_t survival, uint16_t frameRate) {
  const int32_t age = base::DivideOrZero(static_cast<int32_t>(survival * kAgeStep),
                                         static_cast<int32_t>(frameRate));
  if (age < 0 || static_cast<size_t>(age) >= kAgeWeights.size()) return 0.0F;
  return kAgeWeights[static_cast<size_t>(age)];
}

}  // namespace

// Takes references of its own, so a caller can release the entry that held the buffers straight
// afterwards. Either pointer can be null.
void CChronel::Evicted::Set(CBuffer* newImage, CBuffer* newHostMetaData) {
  Release();
  RetainIf(newImage);
  RetainIf(newHostMetaData);
  image = newImage;
  hostMetaData = newHostMetaData;
}

void CChronel::Evicted::Release() {
  ReleaseIf(image);
  ReleaseIf(hostMetaData);
  image = nullptr;
  hostMetaData = nullptr;
}

// The entry owns one reference to each non-null slot, which ReleaseOneFrame gives back. Null means
// that the pool had no entry, and then no reference has been taken.
sFrameDescriptor* CChronel::NewEntry(size_t input, std::span<CBuffer* const> slots,
                                     std::span<const std::byte> extra) {
  auto* const entry = static_cast<sFrameDescriptor*>(entryPool_->Get());
  if (entry == nullptr) return nullptr;
  *entry = sFrameDescriptor{};
  entry->entry.type = eCListMsgCmdType::kBufferReferences;
  sEntry::Buffers& frame = entry->frame();
  frame.input = input;
  frame.count = sFrameDescriptor::kSlots;
  for (size_t slot = 0; slot < sFrameDescriptor::kSlots && slot < slots.size(); ++slot) {
    frame.references[slot] = slots[slot];
    RetainIf(slots[slot]);
  }
  // Extra bytes beyond the entry's fixed array are cut off, not refused.
  frame.extra_length = std::min(extra.size(), sizeof(frame.extra));
  std::copy_n(extra.begin(), frame.extra_length, frame.extra);
  return entry;
}

void CChronel::CopyHostMetaData(ChChronelDescr& d, std::span<CBuffer* const> buffers,
                                sFrameDescriptor& entry) {
  using chronel::At;
  const q6isp::sMetaData* const r = chronel::RecordOf(At(buffers, chronel::input::kMetaData));
  CBuffer* const source = At(buffers, chronel::input::kHostMetaData);
  CBufferPool* const pool = BufferPoolGet(d.hostMetaPool);
  // On these returns the slot stays as NewEntry left it: null, or the producer's own buffer when
  // the mode is 1.
  if (r == nullptr || source == nullptr || pool == nullptr ||
      r->history.hostMetaDataMode.get() == 1) {
    return;
  }
  CBuffer* destination = At(buffers, chronel::input::kSecondHostMetaData);
  const bool fresh = destination == nullptr;
  if (!fresh && chronel::StillRequest(*r) && d.hostMetaMode == 1) destination = source;
  if (fresh) {
    destination = pool->Get(os::kNoWait);  // The pool's reference is the entry's.
    if (destination == nullptr) return;
  } else {
    // This buffer is borrowed from the input, so the entry needs a reference of its own for
    // ReleaseOneFrame to drop.
    destination->Retain();
  }
  CBuffer*& slot = entry.frame().references[chronel_slot::kHostMetaData];
  ReleaseIf(slot);
  slot = destination;
  GenerateHostMetaData(*r, destination, source, d, fresh);
}

bool CChronel::PutFrameInChronel(ChChronelDescr& d, size_t input, std::span<CBuffer* const> buffers,
                                 std::span<const std::byte> extra, Evicted& evicted,
                                 sFrameDescriptor** entryOut, bool forceFifo, bool store) {
  using chronel::At;
  namespace in = chronel::input;
  *entryOut = nullptr;
  const q6isp::sMetaData* const r = chronel::RecordOf(At(buffers, in::kMetaData));
  const bool producerFilled = r != nullptr && r->history.hostMetaDataMode.get() == 1;
  // The order must match the chronel_slot indices. The pointers are only borrowed here; NewEntry
  // takes the references. The third slot stays null unless the producer filled the buffer, since
  // CopyHostMetaData provides it otherwise.
  const std::array<CBuffer*, sFrameDescriptor::kSlots> slots{
      At(buffers, in::kHistoryImage),
      At(buffers, in::kMetaData),
      producerFilled ? At(buffers, in::kHostMetaData) : nullptr,
      r != nullptr && chronel::HueMapRequest(*r) ? d.hueMap : nullptr,
      At(buffers, in::kFour),
      nullptr,
      r != nullptr && r->history.sifrOn != 0 ? At(buffers, in::kSifr) : nullptr,
      At(buffers, in::kHueMapInput),
      d.settingBuffers[1],
      At(buffers, in::kNine),
  };
  // No free entry: the frame goes on live, unstored.
  sFrameDescriptor* const entry = NewEntry(input, slots, extra);
  if (entry == nullptr) return false;
  CopyHostMetaData(d, buffers, *entry);
  CBuffer* const* const kept = entry->frame().references;

  // The frame isn't queued, so evicted carries its image and host metadata onwards. Without store,
  // the whole entry goes to the caller, who then owns it and its references.
  if (d.suspended != 0 || !store || d.depth == 0) {
    evicted.Set(kept[chronel_slot::kHistoryImage], kept[chronel_slot::kHostMetaData]);
    if (!store) {
      *entryOut = entry;
      return true;
    }
    ReleaseOneFrame(entry);
    return false;
  }
  if (d.depth == 1 && !forceFifo) {
    if (d.frameQueue->CountGet() == 0) {
      (void)d.frameQueue->Put(&entry->entry);
      return true;
    }
    sFrameDescriptor* const stored = sFrameDescriptor::Of(d.frameQueue->Get(nullptr));
    ++stored->survivalCount;
    // PickBestChronelFrame expects the newest candidate last.
    const std::array<sFrameDescriptor*, 2> candidates{stored, entry};
    const bool newWon = PickBestChronelFrame(d, candidates) == 1;
    sFrameDescriptor* const loser = newWon ? stored : entry;
    sFrameDescriptor* const winner = newWon ? entry : stored;
    // Must come before ReleaseOneFrame, which drops the loser's references and nulls its slots.
    evicted.Set(loser->frame().references[chronel_slot::kHistoryImage],
                loser->frame().references[chronel_slot::kHostMetaData]);
    ReleaseOneFrame(loser);
    (void)d.frameQueue->Put(&winner->entry);
    return newWon;
  }
  if (d.frameQueue->CountGet() >= d.depth) {
    sFrameDescriptor* const oldest = sFrameDescriptor::Of(d.frameQueue->Get(nullptr));
    evicted.Set(oldest->frame().references[chronel_slot::kHistoryImage],
                oldest->frame().references[chronel_slot::kHostMetaData]);
    ReleaseOneFrame(oldest);
  }
  if (d.frameQueue->Put(&entry->entry) != 0) ReleaseOneFrame(entry);
  return true;
}

// Returns the index of the winner, or -1 for no candidates; the newest one wins when no candidate
// scores above 0.
int CChronel::PickBestChronelFrame(const ChChronelDescr&,
                                   std::span<sFrameDescriptor* const> candidates) {
  const int n = static_cast<int>(candidates.size());
  if (n == 0) return -1;
  const auto recordOf = [&](int i) {
    return chronel::RecordOf(
        candidates[static_cast<size_t>(i)]->frame().references[chronel_slot::kMetaData]);
  };
  const q6isp::sMetaData* const newest = recordOf(n - 1);
  // The exposure test in numbers: 9,999 >> 4 = 624 wins outright, 10,000 >> 4 = 625 goes on to the
  // scores. A newest frame without a record can't be scored and is taken too.
  if (newest == nullptr ||
      (newest->toneShading.integrationTime.get() >> 4) < kShortExposureSixteenths) {
    return n - 1;
  }
  float best = 0.0F;
  int pick = -1;
  for (int i = 0; i < n; ++i) {
    const q6isp::sMetaData* const r = recordOf(i);
    if (r == nullptr) continue;
    const int64_t focus = FocusScore(*r);
    if (focus < 0) continue;
    const float score =
        AgeWeight(candidates[static_cast<size_t>(i)]->survivalCount, r->head.frameRate.get()) *
        static_cast<float>(focus);
    // The strict comparison leaves a tie with the older candidate and never picks a score of 0.
    // With weights 0.95 and 1.0, a stored focus of 1,000 (950) loses to a new one of 960.
    if (score > best) {
      best = score;
      pick = i;
    }
  }
  return pick < 0 ? n - 1 : pick;
}

// Slots are cleared before the entry goes back to the pool, so that it points to no buffer that it
// has given up.
void CChronel::ReleaseOneFrame(sFrameDescriptor* entry) {
  if (entry == nullptr) return;
  for (CBuffer*& buffer : entry->frame().references) {
    ReleaseIf(buffer);
    buffer = nullptr;
  }
  (void)entryPool_->Return(entry);
}

void CChronel::FlushChronel(ChChronelDescr& d) {
  if (d.frameQueue == nullptr) return;
  while (sEntry* const queued = d.frameQueue->Get(nullptr))
    ReleaseOneFrame(sFrameDescriptor::Of(queued));
}

// The pointers are cleared after the release, so a repeated call doesn't release a buffer twice.
void CChronel::ResetCaptureParams(ChChronelDescr& d) {
  ReleaseIf(d.capturedLtm);
  ReleaseIf(d.capturedMeta);
  d.capturedLtm = nullptr;
  d.capturedMeta = nullptr;
  d.captureTag = 0;
  d.keepInQueue = 0;
  d.bracketIndex = 0;
}

// Queued entries hold their own references to the hue map from NewEntry, so dropping this one
// doesn't take it away from stored frames.
void CChronel::ReleaseInternalBuffers(ChChronelDescr& d) {
  ReleaseIf(d.capturedMeta);
  ReleaseIf(d.capturedLtm);
  ReleaseIf(d.hueMap);
  d.capturedMeta = nullptr;
  d.capturedLtm = nullptr;
  d.hueMap = nullptr;
}
