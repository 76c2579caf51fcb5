// The registers of the encoder block that an H.264 frame is programmed through, and the layout of
// the encoder CPUs' parameter blocks where the pipe's model reads them. Offsets count from the
// encoder window's base. DMA channels are 64-byte groups: control at +0x00, an address at +0x0C
// and a size or stride at +0x10.
//
// Reconstructed and reference pictures lie in macroblocks: luma in 256-byte blocks (16 lines of
// 16), W of them a row; chroma in blocks of 64 Cb then 64 Cr bytes for 4:2:0. A source picture is
// planar luma and interleaved chroma (pixel format 20), with the line strides that are programmed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace cendro::wire::avc {

namespace channel {
inline constexpr uint32_t kControl = 0x00, kConfigA = 0x04, kConfigB = 0x08, kAddress = 0x0C,
                          kSize = 0x10, kProgress = 0x14;
inline constexpr uint32_t kRun = 0x80000001, kIdle = 0x80000000;
inline constexpr uint32_t kStride = 0x40;
}  // namespace channel

namespace pipe {
inline constexpr uint32_t kMode = 0x1110000;
inline constexpr base::Field kSliceType{.shift = 8, .width = 2};
inline constexpr base::Field kChroma{.shift = 10, .width = 2};
inline constexpr uint32_t kMbSize = 0x1110004;  ///< W in bits 0..12, H in bits 16..28.
inline constexpr base::Field kWidth{.shift = 0, .width = 13}, kHeight{.shift = 16, .width = 13};
/// Reference selectors, one per programmed entry: bit 31 used, bit 0 the list, bits 16..19 the
/// reference index.
inline constexpr uint32_t kSelectors = 0x111000C;
inline constexpr base::Bit kSelectorUsed{31}, kSelectorList{0};
inline constexpr base::Field kSelectorIndex{.shift = 16, .width = 4};
inline constexpr uint32_t kRestartRow = 0x1110114;     ///< 12 bits.
inline constexpr uint32_t kContextHeight = 0x1110118;  ///< Rows, even.
inline constexpr uint32_t kTranscodeStart = 0x1110124;
}  // namespace pipe

/// Input channels.
inline constexpr uint32_t kSourceLuma = 0x1120000;
inline constexpr uint32_t kSourceLumaAddress = 0x1120010;
inline constexpr uint32_t kSourceLumaStride = 0x1120014;
inline constexpr uint32_t kSourceCrop = 0x1120024;
inline constexpr uint32_t kSourceChroma = 0x1120080;
inline constexpr uint32_t kSourceChromaAddress = 0x1120090;
inline constexpr uint32_t kSourceChromaStride = 0x1120094;
inline constexpr uint32_t kSourceFormat = 0x112000C;  ///< Pixel format in bits 8..15.
inline constexpr base::Field kPixelFormat{.shift = 8, .width = 8};
inline constexpr uint32_t kReferenceLuma = 0x1120180;    ///< One channel an entry.
inline constexpr uint32_t kReferenceChroma = 0x11203C0;  ///< One channel an entry.

/// Output channels.
inline constexpr uint32_t kReconLuma = 0x1130240;
inline constexpr uint32_t kReconChroma = 0x1130300;
inline constexpr uint32_t kBitstream = 0x1130540;

/// The entropy transcoder.
namespace transcoder {
inline constexpr uint32_t kContextHeight = 0x12EA00C;
inline constexpr uint32_t kMode = 0x12EA090;  ///< entropy_coding_mode_flag | 2.
inline constexpr uint32_t kBinCount = 0x12EA09C;
inline constexpr uint32_t kErrorCode = 0x12EA0AC, kErrorValue = 0x12EA0B0;
}  // namespace transcoder

/// The encoder CPUs' data memories, where each parameter block is written after its feature word.
inline constexpr uint32_t kMbInputFeatures = 0x1164000;
inline constexpr uint32_t kMbInputBlock = 0x1164004;
inline constexpr uint32_t kCavlcBlock = 0x12C4000;
inline constexpr uint32_t kCavlcBlockSize = 1264;

/// The CAVLC unit's block. The unit reads it when the pipe starts; when the pipe ends it has put
/// its results over the first 64 bytes.
struct CavlcBlock {
  /// The slice header from slice_type on, bits reversed in each byte, and its length in bits.
  uint32_t nal_header;  ///< The NAL header byte, bits reversed.
  uint32_t header_bits;
  uint8_t header[64];
  uint32_t residual_bits;  ///< Result: the bits of the slice data.
  uint8_t reserved0[36];
  uint32_t features;
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t mbs_per_slice;  ///< 0: the MbInput block's slice map holds the slices.
  uint32_t header_records;
  uint8_t records[16][68];
  uint8_t reserved1[1264 - 132 - 16 * 68];
};
static_assert(sizeof(CavlcBlock) == kCavlcBlockSize && offsetof(CavlcBlock, features) == 112 &&
              offsetof(CavlcBlock, second_features) == 116);

/// The results that the CAVLC unit leaves over the start of its block.
struct CavlcResults {
  uint32_t intra_mbs;
  uint32_t inter_mbs;
  uint32_t reserved0;
  uint32_t skipped_mbs;
  uint32_t reserved1[10];
  uint32_t qp_sum_inter;
  uint32_t qp_sum_intra;
};
static_assert(sizeof(CavlcResults) == 64);

/// The MbInput unit's block.
struct MbInputBlock {
  uint32_t second_features;
  uint32_t hw_id;
  uint32_t qp;
  uint32_t num_slices;
  uint32_t mbs_per_slice;
  uint32_t visible_width_in_mbs;
  uint8_t slice_map[256];  ///< Slice index of each MB row.
  uint8_t reserved[620 - 24 - 256];
};
static_assert(sizeof(MbInputBlock) == 620);

}  // namespace cendro::wire::avc
