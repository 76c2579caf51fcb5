// The Q8 front end's gain-offset-clip block, used as the black-level stages: per colour channel
// a gain, two offsets and a clip range over a region, with counts of the pixels clipped low and
// high. Region corners are multiples of 4 pixels.
#pragma once

#include <cstdint>

#include "q6isp/drivers/FE/CGOCDrv.h"

class CGOCDrvQ8 final : public CGOCDrv {
 public:
  using CGOCDrv::CGOCDrv;

  /// Clears or sets the bypass.
  void Enable(bool enable) override;
  /// From (x0, y0) to (x1, y1), each taken down to a multiple of 4.
  void RegionSet(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) override;
  /// The start and the size, as programmed.
  void RegionGet(q6isp::wire::sBTRect* region) override;
  void GainSet(eColorChannel channel, uint16_t gain) override;
  /// 17-bit offsets A and B.
  void OffsetsSet(eColorChannel channel, uint32_t a, uint32_t b) override;
  /// A 17-bit low and a 16-bit high clip.
  void ClipsSet(eColorChannel channel, uint32_t low, uint32_t high) override;
  uint32_t GetLowCount(eColorChannel channel) override;
  uint32_t GetHighCount(eColorChannel channel) override;
};
