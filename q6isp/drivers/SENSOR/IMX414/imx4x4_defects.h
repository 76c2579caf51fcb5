// The defect list that IMX414-family modules keep in the sensor's NVM: a bit stream of entries in
// up to twelve sections, each entry a pixel, a pair in a given direction, or a 2 x 4 cluster.
// `Load` turns it into one sorted list of sensor coordinates; `TableGet` maps the list into a
// mode's output coordinates, as packed words for the front end or as per-pixel records.
//
// Invariants: at most kCapacity distinct pixels (further ones are dropped); the stream is never
// read past the NVM image, so a count larger than the image holds keeps what was read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "q6isp/bases/image_sensor_types.h"

struct sCIspStaticDPCData;

namespace imx4x4 {

/// Where the chips' streams lie and how a pixel is kept.
struct DefectVariant {
  uint16_t countBase;  ///< Section counts at +0 to +10; the streams follow at +11.
  bool hasSection11;   ///< IMX414: section 11 at 0x7E0 / 0x7E1.
  bool mirrored;       ///< IMX514: x' = 4031 - x, y' = 3023 - y.
};
extern const DefectVariant kImx414Defects;
extern const DefectVariant kImx514Defects;

/// A mode's output window in the pixel array.
struct DefectWindow {
  uint16_t xStart, yStart, cropX, cropY;
  uint16_t width, height;
  bool hBinning, vBinning;
  uint16_t originX, originY;  ///< Added back before windowing (IMX414: 80, 60).
};

class DefectList {
 public:
  static constexpr uint32_t kCapacity = 500;

  struct Pixel {
    uint16_t row;
    uint16_t column;
  };

  /// Pixel k of an entry of `section` with `kind`, from (x, y).
  static void GetDerivedDefect(uint8_t section, uint8_t k, uint8_t kind, int16_t x, int16_t y,
                               int16_t* outX, int16_t* outY);

  void Load(std::span<const uint8_t> nvm, const DefectVariant& variant);
  /// Pixels of the list that fall in `window`; see the class comment. Answers the count
  /// written (with the 0xFFFFFF marker when `info` is given). The caller cleans the data cache
  /// over a packed table before the front end reads it.
  uint32_t TableGet(const DefectWindow& window, sCImageSensorStaticDefecTableInfo* info,
                    sCIspStaticDPCData* records) const;

  uint32_t Count() const { return count_; }
  std::span<const Pixel> Pixels() const { return {list_.get(), count_}; }

 private:
  void Add(int16_t x, int16_t y, const DefectVariant& variant);

  std::unique_ptr<Pixel[]> list_;
  uint32_t count_ = 0;
  std::unique_ptr<uint8_t[]> packed_;
  uint32_t* packedStart_ = nullptr;
  uint32_t packedWords_ = 0;  ///< Room in words from packedStart_.
};

}  // namespace imx4x4
