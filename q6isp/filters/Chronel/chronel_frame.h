// What the frame history's files share about a frame: its metadata record in its buffer, the
// record's flags under the names the filter uses, the frame message's fields, and the states and
// events of the multi-pass machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/wire/frame_extra_info.h"
#include "vrn/buffer/CBuffer.h"

namespace chronel {

namespace fsm_state {
inline constexpr int kIdle = 0, kWait = 1, kOutput = 2;
}
namespace fsm_event {
inline constexpr int kStart = 0, kNext = 1, kPause = 2, kDone = 3;
}

/// Input slots of a streamed frame.
namespace input {
inline constexpr size_t kImage = 0, kMetaData = 1, kHostMetaData = 2, kSecondHostMetaData = 3;
inline constexpr size_t kFour = 4, kHistoryImage = 5, kSix = 6, kHueMapInput = 7, kSifr = 8;
inline constexpr size_t kNine = 9;
}  // namespace input

/// Source modes of the format word.
inline constexpr uint64_t kSourceHostRaw = 5;
inline constexpr uint64_t kSourceDma = 1;

/// The buffer in a slot, null past the end.
inline CBuffer* At(std::span<CBuffer* const> buffers, size_t slot) {
  return slot < buffers.size() ? buffers[slot] : nullptr;
}

/// The metadata record in plane 0 of a buffer; null without one or when the plane is too small.
inline q6isp::sMetaData* RecordOf(const CBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  const std::span<std::byte> bytes = buffer->DataGet(0);
  if (bytes.size() < sizeof(q6isp::sMetaData)) return nullptr;
  return reinterpret_cast<q6isp::sMetaData*>(bytes.data());
}

inline uint32_t SourceMode(const q6isp::sMetaData& r) {
  return static_cast<uint32_t>(q6isp::stream_word::kStreamingMode.in(r.head.streamWord.get()));
}
inline void SourceModeSet(q6isp::sMetaData& r, uint64_t mode) {
  r.head.streamWord = q6isp::stream_word::kStreamingMode.with(r.head.streamWord.get(), mode);
}
inline uint32_t HistoryState(const q6isp::sMetaData& r) {
  return static_cast<uint32_t>(q6isp::sync_word::kHistoryState.in(r.sensor.frameTag.get()));
}
inline void HistoryStateSet(q6isp::sMetaData& r, uint32_t state) {
  r.sensor.frameTag =
      static_cast<uint32_t>(q6isp::sync_word::kHistoryState.with(r.sensor.frameTag.get(), state));
}
inline uint32_t SyncTag(const q6isp::sMetaData& r) {
  return static_cast<uint32_t>(q6isp::sync_word::kSyncTag.in(r.sensor.frameTag.get()));
}
/// Bits 1-3 of the history state mark a frame of a synchronised group.
inline bool Synchronised(uint32_t state) { return (state & 0xEu) != 0; }

// The record's flags under the filter's names.
inline bool CaptureNow(const q6isp::sMetaData& r) { return r.toneShading.flash != 0; }
inline bool Bracketing(const q6isp::sMetaData& r) { return r.toneShading.bracketFlag != 0; }
inline bool SecondBracketing(const q6isp::sMetaData& r) { return r.history.secondBracketing != 0; }
inline bool StillRequest(const q6isp::sMetaData& r) { return r.history.stillRequest != 0; }
inline bool StoreInHistory(const q6isp::sMetaData& r) { return r.ltm.prevMS != 0; }
inline bool HueMapRequest(const q6isp::sMetaData& r) { return r.ltm.hrOn != 0; }
/// Any of the four capture flags.
inline bool CaptureTagged(const q6isp::sMetaData& r) {
  return CaptureNow(r) || Bracketing(r) || SecondBracketing(r) || StillRequest(r);
}

/// The frame number of a frame message (its first word), 0 for a shorter message.
inline uint32_t FrameNumberOf(std::span<const std::byte> extra) {
  uint32_t number = 0;
  if (extra.size() >= sizeof(number)) std::memcpy(&number, extra.data(), sizeof(number));
  return number;
}

}  // namespace chronel
