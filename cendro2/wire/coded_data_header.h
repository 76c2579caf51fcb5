// The coded-data header of a coded buffer, in host memory: the frame's statistics and its slice
// table. The host zeroes it before each frame, since the firmware adds into its counts over the
// contexts of the frame. An aborted frame gets its number and picture_management::kAborted in
// `frame_number` and `frame_type`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cendro2/wire/commands.h"

namespace cendro::wire {

inline constexpr unsigned kSliceEntries = 256;

/// One slice of the frame.
struct CodedSliceEntry {
  uint32_t size;  ///< Bytes of the slice in the coded buffer.
  uint8_t reserved0[520];
  uint8_t bytes_removed;  ///< Padding from a restart at the entry's end, which the size counts.
  uint8_t reserved1[3];
  /// HEVC: where the firmware wrote the slice's header, and its bytes.
  uint32_t header_address;
  uint32_t header_length;
};
static_assert(sizeof(CodedSliceEntry) == 536 && offsetof(CodedSliceEntry, bytes_removed) == 524 &&
              offsetof(CodedSliceEntry, header_address) == 0x210 &&
              offsetof(CodedSliceEntry, header_length) == 0x214);

struct CODED_DATA_HDR {
  uint32_t ui16_I_MbCnt;
  uint32_t ui16_Inter_MbCnt;
  uint32_t reserved0;
  uint32_t ui16_Skipped_MbCnt;
  uint32_t reserved1;
  uint32_t ui32_BestInterSumSatd;
  uint32_t ui32_BestIntraSumSatd;
  uint32_t ui32_InterNonSkippedSumSatd;
  uint32_t ui32_InterSumSatd;
  uint32_t ui32_IntraSumSatd;
  uint32_t reserved2[3];
  /// HEVC: the residual bits that the entropy count of the pipe gave.
  uint32_t residual_bits;
  uint32_t ui32_QpyInter;
  uint32_t ui32_QpyIntra;
  /// Bits of the parameter sets that INIT wrote.
  uint32_t header_bits;
  /// CABAC zero words that the host appends to the frame.
  uint32_t cabac_zero_words;
  uint32_t frame_number;
  uint32_t frame_type;
  uint32_t non_reference;
  uint32_t unit_statistics[22];
  uint32_t average_variance;
  uint32_t minimum_variance;
  uint32_t maximum_variance;
  CodedSliceEntry slices[kSliceEntries];
  uint32_t adaptive_qp_options[2];
  uint32_t cbp0_count;
  uint32_t static_mb_count;
  uint32_t low_qp_mb_count;
  uint32_t adaptive_qp_words[4];
  uint8_t mb_input_fw_data[8];
  uint8_t cavlc_fw_data[8];
  uint8_t reserved3[8];
};
static_assert(sizeof(CODED_DATA_HDR) == picture_management::kSize);
static_assert(offsetof(CODED_DATA_HDR, ui16_Skipped_MbCnt) == 12);
static_assert(offsetof(CODED_DATA_HDR, ui32_BestInterSumSatd) == 20);
static_assert(offsetof(CODED_DATA_HDR, ui32_IntraSumSatd) == 36);
static_assert(offsetof(CODED_DATA_HDR, residual_bits) == 0x34);
static_assert(offsetof(CODED_DATA_HDR, ui32_QpyInter) == 56);
static_assert(offsetof(CODED_DATA_HDR, header_bits) == 64);
static_assert(offsetof(CODED_DATA_HDR, cabac_zero_words) == 68);
static_assert(offsetof(CODED_DATA_HDR, frame_number) == picture_management::kAbortFrameNumber);
static_assert(offsetof(CODED_DATA_HDR, frame_type) == picture_management::kAbortStatus);
static_assert(offsetof(CODED_DATA_HDR, non_reference) == 80);
static_assert(offsetof(CODED_DATA_HDR, unit_statistics) == 84);
static_assert(offsetof(CODED_DATA_HDR, average_variance) == 172);
static_assert(offsetof(CODED_DATA_HDR, slices) == 184);
static_assert(offsetof(CODED_DATA_HDR, adaptive_qp_options) == 137'400);
static_assert(offsetof(CODED_DATA_HDR, cbp0_count) == 137'408);
static_assert(offsetof(CODED_DATA_HDR, low_qp_mb_count) == 137'416);
static_assert(offsetof(CODED_DATA_HDR, adaptive_qp_words) == 137'420);
static_assert(offsetof(CODED_DATA_HDR, mb_input_fw_data) == 137'436);
static_assert(offsetof(CODED_DATA_HDR, cavlc_fw_data) == 137'444);

}  // namespace cendro::wire
