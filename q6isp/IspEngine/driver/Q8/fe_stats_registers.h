// How the statistics driver reaches its block: the shadow write step of every block driver, at
// offsets relative to the pipe's block base, and the rectangle forms of its window words.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/block_driver_types.h"

class StatsRegisters {
 public:
  StatsRegisters(CIspHWRegConfigQ8* shadow, uint32_t base) : regs_(shadow), base_(base) {}

  uint32_t Read(uint32_t offset) const { return regs_.Read(base_ + offset); }
  void Write(uint32_t offset, uint32_t value) { regs_.Write(base_ + offset, value); }
  void Merge(uint32_t offset, uint32_t mask, uint32_t value) {
    regs_.Merge(base_ + offset, mask, value);
  }
  void SetField(uint32_t offset, base::Field field, uint64_t value) {
    regs_.SetField(base_ + offset, field, value);
  }
  void SetBit(uint32_t offset, unsigned bit, bool on) { regs_.SetBit(base_ + offset, bit, on); }
  bool Bit(uint32_t offset, unsigned bit) const { return regs_.Bit(base_ + offset, bit); }
  void Touch(uint32_t offset) { regs_.Touch(base_ + offset); }

  /// A start and an end word: x & 0x1FFF in bits 0-12, y & 0x1FFF in bits 16-28.
  void CornersSet(uint32_t start, uint32_t end, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1);
  /// The same with both corners rounded down to multiples of 4.
  void AlignedCornersSet(uint32_t start, uint32_t end, uint16_t x0, uint16_t y0, uint16_t x1,
                         uint16_t y1);
  /// x and y from the start word, width and height to the end word.
  void CornersGet(uint32_t start, uint32_t end, sBTRect* r) const;

 private:
  ShadowRegisters regs_;
  uint32_t base_;
};

namespace fe_reg {

inline constexpr base::Field kX13{.shift = 0, .width = 13}, kY13{.shift = 16, .width = 13};

/// The size of a window from its two corner words: height in bits 0-15, width in 16-31.
inline uint32_t SizeWord(uint32_t start, uint32_t end) {
  const uint32_t width = static_cast<uint32_t>(kX13.in(end)-kX13.in(start));
  const uint32_t height = static_cast<uint32_t>(kY13.in(end)-kY13.in(start));
  return (height & 0xFFFF) | width << 16;
}

// Windows and their control words.
inline constexpr uint32_t kAWBAEControl = 0x4414, kAWBAEStart = 0x4434, kAWBAEEnd = 0x4454;
inline constexpr unsigned kAWBAEWindows = 8;
inline constexpr uint32_t kAFControl = 0x4490, kAFStart = 0x44D0, kAFEnd = 0x4510;
inline constexpr unsigned kAFWindows = 16;
inline constexpr unsigned kWindowEnable = 31, kAWBAEFlag = 30;
inline constexpr uint32_t kTileStart = 0x4478, kTileEnd = 0x447C, kTileInterval = 0x4480;
inline constexpr uint32_t kRowSumControl = 0x4484, kRowSumStart = 0x4488, kRowSumEnd = 0x448C;
inline constexpr uint32_t kColorHistControl = 0x4180;
inline constexpr uint32_t kHistControl = 0x470C, kHist0BControl = 0x4768;

}  // namespace fe_reg
