// A synchronised group being paired: one member a channel, each with its pairing entry, what its
// storing evicted, the frame it is captured from, and whether it goes out as a live frame.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "q6isp/filters/Chronel/CChronelQ5.h"
#include "q6isp/filters/Chronel/chronel_frame.h"

struct CChronelQ5::Group {
  struct Member {
    sFrameDescriptor* entry = nullptr;    ///< From the pairing pool; holds the input's buffers.
    Evicted evicted;                      ///< What storing this member's frame pushed out.
    sFrameDescriptor* capture = nullptr;  ///< The unstored entry a capture is made from.
    bool live = true;
  };

  q6isp::sMetaData* RecordOf(size_t ch) const {
    const sFrameDescriptor* const e = members[ch].entry;
    return e != nullptr ? chronel::RecordOf(e->frame().references[chronel::input::kMetaData])
                        : nullptr;
  }
  CBuffer* HostOf(size_t ch) const {
    const sFrameDescriptor* const e = members[ch].entry;
    return e != nullptr ? e->frame().references[chronel::input::kHostMetaData] : nullptr;
  }
  std::span<CBuffer*> BuffersOf(size_t ch) const {
    return std::span(members[ch].entry->entry.buffers.references).first(sFrameDescriptor::kSlots);
  }
  std::span<std::byte> ExtraOf(size_t ch) const {
    sEntry::Buffers& frame = members[ch].entry->entry.buffers;
    return std::span(frame.extra).first(frame.extra_length);
  }

  size_t input = 0;
  std::array<Member, CChronel::kChannels> members{};
  size_t master = CChronelQ5::kNone;     ///< The storing master.
  size_t awbMaster = CChronelQ5::kNone;  ///< The member whose white balance the group takes.
  uint32_t counted = 0;                  ///< Members that count in the group's history state.
  bool capture = false;
  /// The members' frames went to the waiting multi-camera capture.
  bool handedToCapture = false;
  /// The main pass of a frame of both images is being sent; its SIFR pass follows.
  bool firstOfTwo = false;
};
