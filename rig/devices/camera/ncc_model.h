// What the normalised cross-correlation block (data source 21) makes of two pictures of 16-bit
// samples: for each listed point, where a template of the first matches best inside a search
// window of the second.
//
// The block takes two lists, each a control image and a port that latches every word written to
// it (the register keeps only the last): the search windows (header 0x905A4, port 0x905B0) and
// the templates (header 0x905E4, port 0x905F0). A header holds bit 0 and the size of its boxes,
// width in bits 1-11 and height in bits 12-22; writing it starts its list again. An entry is a
// box's top-left corner, x in bits 0-12 and y in bits 13-25.
//
// Point k takes the template at templates[k] from the picture of slot 0 and the window at
// windows[k] from the picture of slot 1; a box that leaves its picture fails the run. At each
// offset (px, py) of the template inside the window, in raster order, the normalised correlation
// of the two is computed (0 where either has no variance); the first largest gives the match word
// (2 px) << 16 | 2 py, and the point's 8-byte result is that word and 0.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/devices/camera/offline_dma.h"

namespace rig::camera {

class NccLists {
 public:
  static constexpr uint32_t kWindowHeader = 0x9'05A4, kWindowPort = 0x9'05B0;
  static constexpr uint32_t kTemplateHeader = 0x9'05E4, kTemplatePort = 0x9'05F0;
  static constexpr uint32_t kOffsets[] = {kWindowHeader, kWindowPort, kTemplateHeader,
                                          kTemplatePort};
  static constexpr size_t kMaxEntries = 2048;

  struct List {
    uint32_t width = 0, height = 0;  ///< Of each box.
    std::vector<uint32_t> corners;
  };

  /// A write of one of kOffsets.
  void Written(uint32_t offset, uint32_t value);
  const List& windows() const { return lists_[0]; }
  const List& templates() const { return lists_[1]; }
  /// Both lists empty, as after a loss of power.
  void Clear();

 private:
  std::array<List, 2> lists_;
};

/// One match word a point of the lists, in list order. The lists must be as long as each other,
/// and a template no larger than a window.
std::vector<uint32_t> MatchTemplates(const NccLists& lists, const Picture& templates,
                                     const Picture& windows);

}  // namespace rig::camera
