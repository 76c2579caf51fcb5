// The colour re-calibration record that the whole-layout parsers hand out, laid down here so that
// they need not know the block parsers' definition of it.
#pragma once

#include <cstdint>
#include <cstring>

namespace q6isp::whole_layout {

struct DualColorReCal {
  uint32_t mode;
  uint16_t d50RG, d50BG;
  uint16_t secondRG, secondBG;
  float d50AERatio;
  float secondAERatio;
};
static_assert(sizeof(DualColorReCal) == 20);

/// Writes `record` over the caller's 20 bytes.
template <typename Record>
void Store(const DualColorReCal& record, Record* out) {
  std::memcpy(static_cast<void*>(out), &record, sizeof record);
}

}  // namespace q6isp::whole_layout
