// The buffer bookkeeping of the current generation's graph: the memory that the buffer planning
// lays into pools, per channel (local raw, split phase detection, statistics, HITH, SIFR, VHDR
// registration, CTF reference) and once for the graph (MBNR side-by-side, auxiliary-scaler
// pyramid, colour back-end tiles, depth engine, common SIFR, shared CTF). Host-shared blocks are
// device addresses; HITH blocks come from the firmware heap. A count says how many leading entries
// of its array hold a block. Every record starts zeroed; a channel's is cleared by its
// initialisation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"

inline constexpr size_t kImageFlowLocalRawBuffers = 16;
inline constexpr size_t kImageFlowStillRawBuffers = 6;
inline constexpr size_t kImageFlowSplitPDBuffers = 16;
inline constexpr size_t kImageFlowVHDRRegBuffers = 8;
inline constexpr size_t kImageFlowCTFRefBuffers = 2;

/// The buffer bookkeeping of one channel (`chDescrQ8[ch]`); `Init` clears it.
struct sImageFlowChBuffersQ8 {
  hal::Address icRawBufferOut[kImageFlowLocalRawBuffers];
  uint32_t icRawBufCount;
  uint32_t icRawBufSize;  ///< Bytes of one buffer's plane.
  hal::Address icStillRawBufferOut[kImageFlowStillRawBuffers];
  uint32_t icStillRawBufCount;
  uint32_t icStillRawBufSize;
  hal::Address splitPDBuffer[kImageFlowSplitPDBuffers];
  uint32_t splitPDBufCount;
  uint32_t splitPDBufSize;
  hal::Address statsOutputBuffer;  ///< Behind "FEStatsAll".
  uint64_t statsOutputBufferSize;
  void* hithOutputBuffer;  ///< Firmware heap, behind "VFlowhithStat".
  uint64_t hithOutputBufferSize;
  void* hithOutputBufferStill;  ///< Firmware heap, behind "SFlowhithStat".
  uint64_t hithOutputBufferStillSize;
  hal::Address thumbnailBuffer;  ///< Behind the channel's "FEPThumb".
  hal::Address hueMapBuffer;     ///< Behind the channel's "HueMap".
  hal::Address vhdrRegBuffer[kImageFlowVHDRRegBuffers];
  uint64_t vhdrRegBufCount;
  hal::Address ctfRefBuffer[kImageFlowCTFRefBuffers];
  uint64_t ctfRefBufSize;
  uint8_t rawWithPDData;  ///< Raw buffers carry a side-band area for phase-detection data.
  uint8_t reserved[7];
};
static_assert(sizeof(sImageFlowChBuffersQ8) == 496);
static_assert(offsetof(sImageFlowChBuffersQ8, icRawBufCount) == 128 &&
              offsetof(sImageFlowChBuffersQ8, icStillRawBufferOut) == 136 &&
              offsetof(sImageFlowChBuffersQ8, splitPDBuffer) == 192 &&
              offsetof(sImageFlowChBuffersQ8, statsOutputBuffer) == 328 &&
              offsetof(sImageFlowChBuffersQ8, hithOutputBuffer) == 344 &&
              offsetof(sImageFlowChBuffersQ8, thumbnailBuffer) == 376 &&
              offsetof(sImageFlowChBuffersQ8, vhdrRegBuffer) == 392 &&
              offsetof(sImageFlowChBuffersQ8, ctfRefBuffer) == 464 &&
              offsetof(sImageFlowChBuffersQ8, rawWithPDData) == 488);

inline constexpr size_t kImageFlowSBSBuffers = 4;
inline constexpr size_t kImageFlowPyrBuffers = 5;
inline constexpr size_t kImageFlowPyrScale0Buffers = 4;
inline constexpr size_t kImageFlowClrBeTileBuffers = 2;
inline constexpr size_t kImageFlowCTFSharedBuffers = 4;

/// The graph-wide buffer bookkeeping (`descrCommon`); `TearDown` frees what it holds.
struct sImageFlowCommonBuffersQ8 {
  hal::Address sbsLowBuffer[kImageFlowSBSBuffers];
  uint64_t sbsLowBufCount;
  uint64_t sbsLowBufSize;
  hal::Address sbsHighBuffer[kImageFlowSBSBuffers];
  uint64_t sbsHighBufCount;
  uint64_t sbsHighBufSize;
  hal::Address pyrYBuffer[kImageFlowPyrBuffers];
  uint64_t pyrYBufCount;
  hal::Address pyrUVBuffer[kImageFlowPyrBuffers];
  uint64_t pyrUVBufCount;
  hal::Address pyrScale0Buffer[kImageFlowPyrScale0Buffers];
  uint64_t pyrScale0BufCount;
  hal::Address clrBeTileBuffer[kImageFlowClrBeTileBuffers];
  uint64_t clrBeTileBufCount;
  hal::Address pdeBuffer;        ///< Behind "VFlowPDE".
  hal::Address thumbnailBuffer;  ///< Behind the common "FEPThumb".
  hal::Address hueMapBuffer;     ///< Behind the common "HueMap".
  uint64_t thumbnailBufCount;    ///< Set by ThumbnailBufCountSet.
  hal::Address ctfBuffer[kImageFlowCTFSharedBuffers];
  uint64_t ctfBufCount;
  uint64_t ctfBufSize;
  uint64_t ctfBufStride;

  /// Calls `free` with every shared block recorded here and clears the record.
  template <typename Free>
  void ReleaseAll(Free free) {
    const auto each = [&free](hal::Address* blocks, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        if (blocks[i]) free(blocks[i]);
      }
    };
    each(sbsLowBuffer, kImageFlowSBSBuffers);
    each(sbsHighBuffer, kImageFlowSBSBuffers);
    each(pyrYBuffer, kImageFlowPyrBuffers);
    each(pyrUVBuffer, kImageFlowPyrBuffers);
    each(pyrScale0Buffer, kImageFlowPyrScale0Buffers);
    each(clrBeTileBuffer, kImageFlowClrBeTileBuffers);
    each(&pdeBuffer, 1);
    each(&thumbnailBuffer, 1);
    each(&hueMapBuffer, 1);
    each(ctfBuffer, kImageFlowCTFSharedBuffers);
    *this = {};
  }
};
static_assert(sizeof(sImageFlowCommonBuffersQ8) == 344);
static_assert(offsetof(sImageFlowCommonBuffersQ8, sbsHighBuffer) == 48 &&
              offsetof(sImageFlowCommonBuffersQ8, pyrYBuffer) == 96 &&
              offsetof(sImageFlowCommonBuffersQ8, pyrUVBuffer) == 144 &&
              offsetof(sImageFlowCommonBuffersQ8, pyrScale0Buffer) == 192 &&
              offsetof(sImageFlowCommonBuffersQ8, clrBeTileBuffer) == 232 &&
              offsetof(sImageFlowCommonBuffersQ8, pdeBuffer) == 256 &&
              offsetof(sImageFlowCommonBuffersQ8, ctfBuffer) == 288 &&
              offsetof(sImageFlowCommonBuffersQ8, ctfBufStride) == 336);
