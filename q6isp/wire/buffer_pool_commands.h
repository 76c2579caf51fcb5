// The host's records of a channel's buffer pools: the pool report (which pools a channel has,
// under which global index, how large and how aligned) and one pool's geometry; and the layout
// of an output format's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// CISP_CMD_CH_BUFFER_POOL_CONFIG_GET: on entry the number of entries the host accepts; the reply
/// holds the entries that fit in the record (at most kMaxEntries).
struct sCIspCmdChBufferPoolInfoGet {
  static constexpr size_t kMaxEntries = 30;
  struct Entry {
    Le<uint16_t> kind;
    /// 31 × channel + slot.
    Le<uint16_t> index;
    Le<uint16_t> descriptors;  ///< 64.
    Le<uint16_t> alignment;
    Le<uint32_t> size;
    Le<uint32_t> limit;  ///< 0x100000.
  };
  static_assert(sizeof(Entry) == 16);

  sCIspControllerCmdHdrCh head;
  /// In: entries the host accepts. Out: entries written.
  Le<uint32_t> count;
  Entry entries[kMaxEntries];
};
static_assert(sizeof(sCIspCmdChBufferPoolInfoGet) == 496 &&
              offsetof(sCIspCmdChBufferPoolInfoGet, entries) == 16);

/// CISP_CMD_CH_BUFFER_POOL_CONFIG_SET: one pool's planes.
struct sCIspCmdChBufferPoolInfoSet {
  static constexpr size_t kMaxPlanes = 4;
  /// An uncompressed plane.
  struct Plane {
    Le<uint32_t> size;
    Le<uint32_t> stride;
    std::byte rest[24];
  };
  static_assert(sizeof(Plane) == 32);
  /// The same 32 bytes of a compressed plane: the first, third and fifth words are the parts of
  /// its size, the second its stride.
  struct CompressedPlane {
    Le<uint16_t> head[2];
    Le<uint32_t> words[6];
    std::byte reserved[4];
  };
  static_assert(sizeof(CompressedPlane) == 32);

  sCIspControllerCmdHdrCh head;
  Le<uint16_t> slot;
  std::byte pad14[2];
  Plane planes[kMaxPlanes];
  Le<uint32_t> alignment;
  Le<uint16_t> planeCount;
  std::byte pad150[2];
  /// 0 none, 1 compressed.
  Le<uint32_t> compressionType;
};
static_assert(sizeof(sCIspCmdChBufferPoolInfoSet) == 156 &&
              offsetof(sCIspCmdChBufferPoolInfoSet, planes) == 16 &&
              offsetof(sCIspCmdChBufferPoolInfoSet, alignment) == 144 &&
              offsetof(sCIspCmdChBufferPoolInfoSet, planeCount) == 148 &&
              offsetof(sCIspCmdChBufferPoolInfoSet, compressionType) == 152);

/// The buffer layout of an output format (the output-buffer information command).
struct sCIspCmdOutputBufferInfoGet {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> format;
  Le<uint16_t> divisorH;
  Le<uint16_t> divisorV;
  Le<uint16_t> pixelGroup;
  Le<uint16_t> width;
  Le<uint16_t> height;
  std::byte pad26[2];
  Le<uint32_t> alignment;
};
static_assert(sizeof(sCIspCmdOutputBufferInfoGet) == 32 &&
              offsetof(sCIspCmdOutputBufferInfoGet, divisorH) == 16 &&
              offsetof(sCIspCmdOutputBufferInfoGet, height) == 24 &&
              offsetof(sCIspCmdOutputBufferInfoGet, alignment) == 28);

}  // namespace q6isp::wire
