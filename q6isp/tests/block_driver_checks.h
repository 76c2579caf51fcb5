// What the block drivers' jobs share: check lines for the scenario, rectangles packed into one
// word, the shadow's dirty range and the load into bank 1.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <initializer_list>

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/block_driver_types.h"
#include "vrn/core/CLogger.h"

namespace block_driver_test {

inline void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

inline uint64_t Rect(const sBTRect& r) {
  return uint64_t{static_cast<uint16_t>(r.x)} << 48 | uint64_t{static_cast<uint16_t>(r.y)} << 32 |
         uint64_t{static_cast<uint16_t>(r.width)} << 16 | static_cast<uint16_t>(r.height);
}
constexpr uint64_t Rect(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  return uint64_t{x} << 48 | uint64_t{y} << 32 | uint64_t{w} << 16 | h;
}

inline bool Clean(const CIspHWRegConfigQ8& s) {
  return s.SectionRecord(0).dirtyLow == CIspHWRegConfigQ8::kClean;
}
inline uint64_t DirtyRange(const CIspHWRegConfigQ8& s) {
  return uint64_t{s.SectionRecord(0).dirtyLow} << 32 | s.SectionRecord(0).dirtyHigh;
}
/// Starts a fresh dirty range: the section-0 record that the block drivers widen.
inline void Settle(CIspHWRegConfigQ8& s) { s.UpdatePartVer(0); }

inline void LoadIntoBank1(CIspHWRegConfigQ8& s, std::initializer_list<uint32_t> sections) {
  for (uint32_t section : sections) {
    CIspHWRegConfig::pHWBank[1]->CopySectionFrom(&s, section, true, false, false);
  }
}

}  // namespace block_driver_test
