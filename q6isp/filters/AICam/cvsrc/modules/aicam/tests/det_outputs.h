// The face detector's 42 outputs as the neural engine leaves them, for the detection tests: one
// block per output of channels × height rows, each row padded to 64 bytes, every byte 0x80 (−128)
// until a test writes the cells it needs.
#pragma once

#include <cstdint>
#include <vector>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/AcDetNodeConfig.h"
#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

namespace det_test {

inline constexpr int8_t kEmpty = -128;

class DetOutputs {
 public:
  /// Shapes from the node's reported descriptions (slot 0 of `params`).
  explicit DetOutputs(const AcDetParams& params) {
    for (uint32_t i = 0; i < kAcDetNumOutputs; ++i) {
      const AcTensorDesc& d = params.outputs[0][i];
      height_[i] = d.height;
      const uint32_t stride = (d.width + 63) / 64 * 64;
      bytes_[i].assign(size_t{d.channels} * d.height * stride, static_cast<uint8_t>(kEmpty));
      views_[i] = BmBuffer{.data = bytes_[i].data(),
                           .height = d.channels * d.height,
                           .width = d.width,
                           .stride = stride,
                           .type = kBmInt8};
    }
  }

  void Set(uint32_t output, uint32_t channel, uint32_t y, uint32_t x, int8_t value) {
    const BmBuffer& v = views_[output];
    bytes_[output][(size_t{channel} * height_[output] + y) * v.stride + x] =
        static_cast<uint8_t>(value);
  }
  void Fill(uint32_t output, int8_t value) {
    bytes_[output].assign(bytes_[output].size(), static_cast<uint8_t>(value));
  }

  const BmBuffer* views() const { return views_; }
  BmBuffer* views() { return views_; }
  uint8_t* data(uint32_t output) { return bytes_[output].data(); }
  size_t size(uint32_t output) const { return bytes_[output].size(); }

 private:
  std::vector<uint8_t> bytes_[kAcDetNumOutputs];
  uint32_t height_[kAcDetNumOutputs] = {};
  BmBuffer views_[kAcDetNumOutputs] = {};
};

/// Where a cell of a scale's anchor lies in the outputs of the face configuration (S = 0).
struct Cell {
  uint32_t scale;
  uint32_t anchor;
  uint32_t x;
  uint32_t y;
};

/// Objectness `value` at the cell on every level of its scale, so that the search reaches it.
inline void PassObjectness(DetOutputs& out, const AcDetNodeConfig& c, const Cell& cell,
                           int8_t value = 0) {
  for (uint32_t l = 0; l < c.objectnessLevels[cell.scale]; ++l) {
    out.Set(AcDetOutputIndex::Objectness(c.objectnessStart[cell.scale] + l), cell.anchor,
            cell.y >> l, cell.x >> l, value);
  }
}

/// Class channel `channel` of the cell's anchor (channel 0 the background).
inline void SetClass(DetOutputs& out, const AcDetNodeConfig& c, const Cell& cell, uint32_t channel,
                     int8_t value) {
  out.Set(AcDetOutputIndex::Class(cell.scale, 0), cell.anchor * c.numClasses + channel, cell.y,
          cell.x, value);
}

inline void SetBox(DetOutputs& out, const Cell& cell, int8_t d0, int8_t d1, int8_t d2, int8_t d3) {
  const int8_t d[4] = {d0, d1, d2, d3};
  for (uint32_t j = 0; j < 4; ++j) {
    out.Set(AcDetOutputIndex::Box(cell.scale), 4 * cell.anchor + j, cell.y, cell.x, d[j]);
  }
}

}  // namespace det_test
