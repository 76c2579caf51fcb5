// The host's records of a vision list: the operation list, whose entries configure numbered
// operations, and the run list, whose entries name an operation and the buffers it reads and
// writes. Both are a count and byte offsets from the list's start (sCIspCmdChGeneralProcessList
// Header); the firmware copies each entry once and checks the copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/general_process.h"

namespace q6isp::wire {

/// An operation list entry: the operation's index (all ones: none), its type (9: resize and key
/// point), then its configuration record.
struct sCIspVisionOperationEntry {
  static constexpr uint32_t kNone = 0xFFFF'FFFF;
  uint32_t index;
  uint32_t type;
  uint32_t reserved[2];
  sCIspGeneralProcessGCPrimConf_MalvorResKey config;
};
static_assert(sizeof(sCIspVisionOperationEntry) == 272 &&
              offsetof(sCIspVisionOperationEntry, config) == 16);

/// One buffer of a run: an index into the first buffer's array (bit 31: the buffer's own
/// geometry), a byte offset, then stride, height, width and pixel format. The action file of a
/// captured resize and key-point run holds seven at the same place as a run entry, bits 0-30 of
/// `buffer` naming its I/O file (all ones: no buffer).
struct sCIspVisionBufferDescriptor {
  static constexpr uint32_t kOwnGeometry = 0x8000'0000;
  uint32_t buffer;
  uint32_t offset;
  uint16_t stride;
  uint16_t height;
  uint16_t width;
  uint16_t pixelFormat;
  uint8_t reserved[68];
};
static_assert(sizeof(sCIspVisionBufferDescriptor) == 84);

/// A run list entry. The extra record's slot index at +656 lies in the seventh descriptor.
struct sCIspVisionRunEntry {
  static constexpr uint32_t kLocal = 0x8000'0000;
  static constexpr unsigned kMaxDescriptors = 7;
  static constexpr size_t kExtraSlotOffset = 656;
  uint32_t word0;
  uint32_t operation;  ///< Bit 31: a local operation; the index in bits 0-30.
  uint8_t reserved8[136];
  uint32_t descriptorCount;
  uint32_t reserved148;
  sCIspVisionBufferDescriptor descriptors[kMaxDescriptors];
};
static_assert(offsetof(sCIspVisionRunEntry, descriptorCount) == 144 &&
              offsetof(sCIspVisionRunEntry, descriptors) == 152 &&
              sizeof(sCIspVisionRunEntry) == 740);

}  // namespace q6isp::wire
