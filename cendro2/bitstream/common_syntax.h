// Syntax that H.264 and HEVC code alike.
#pragma once

#include <cstdint>

#include "cendro2/bitstream/WriteBits.h"
#include "cendro2/wire/syntax.h"

namespace cendro {

/// The largest log2_max_frame_num_minus4 and log2_max_pic_order_cnt_lsb_minus4.
inline constexpr uint32_t kMaxLog2Minus4 = 12;

inline constexpr auto kUnsupportedHeader = std::unexpected(HeaderError::kUnsupported);

/// How many of the reference lists a slice of this type has.
constexpr unsigned ListsOf(SliceType type) {
  if (type == SliceType::kB) return 2;
  return type == SliceType::kP || type == SliceType::kSp ? 1 : 0;
}

template <typename Sequence>
constexpr uint32_t ChromaArrayType(const Sequence& sps) {
  return sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
}

void WriteWindow(WriteBits& bits, const WindowOffsets& window);

/// From video_signal_type_present_flag to the chroma sample locations.
void WriteVideoSignal(WriteBits& bits, bool type_present, const VideoSignal& signal);

/// The difference between two scaling-list values, which a decoder adds modulo 256.
constexpr int32_t ScalingDelta(int32_t value, int32_t previous) {
  return static_cast<int8_t>(value - previous);
}

}  // namespace cendro
