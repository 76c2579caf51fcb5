// What the attribute node's files share: the log source, the state check and round64.
#pragma once

#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

namespace ac_attr {

inline constexpr char kLogSource[] = "acallcpp";
inline constexpr uint32_t kMaxBatch = 10;

/// Rounds up to a multiple of 64 bytes.
constexpr uint32_t Round64(uint32_t bytes) { return (bytes + 63) & ~63u; }

/// Bytes a row of an output of `type` and `width` takes in the batch: 64-byte rows.
constexpr uint32_t OutputStride(uint32_t type, uint32_t width) {
  return Round64(BmElementSize(type) * width);
}

/// Logs and answers -7 unless the state's version is 1.
AcStatus CheckState(const AcAttrNodeState* state, int line);

}  // namespace ac_attr
