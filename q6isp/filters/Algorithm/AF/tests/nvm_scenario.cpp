// The module memory's focus-pixel blocks, written by the rig's encoders, decoded by the image as a
// sensor driver decodes them: a gain plane comes back as the plane on the calibration lattice
// inside the nodes' span, each crosstalk block reaches its own phase and direction, and a short
// block leaves the unit uncalibrated.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"
#include "rig/devices/camera/calibration/nvm/pdaf_blocks.h"

namespace {

namespace nvm = rig::camera::calibration::pdaf;
using focus_test::UnitExchange;

class ModuleBlocks : public focus_test::FocusScenario {
 protected:
  /// The unit the image decodes of `blocks`, with `cut` bytes fewer of the gain block.
  UnitExchange::Unit Decode(int32_t descriptor, const nvm::Blocks& blocks, size_t cut = 0) {
    if (exchange_ == 0) exchange_ = host.memory().Allocate(sizeof(UnitExchange));
    UnitExchange record{};
    record.gainLength = static_cast<uint32_t>(blocks.gain.size() - cut);
    record.xtalkLength = static_cast<uint32_t>(blocks.xtalk.size());
    std::ranges::copy(blocks.gain, record.gain);
    std::ranges::copy(blocks.xtalk, record.xtalk);
    host.memory().Write(exchange_, record);
    EXPECT_EQ(Step("pdafunit", static_cast<uint64_t>(descriptor), exchange_, sizeof record), 0u);
    return host.memory().Read<UnitExchange>(exchange_).unit;
  }

  uint32_t exchange_ = 0;
};

/// A gain plane over the sensor, in stored units.
double Plane(double x, double y, int phase) { return 1000 + 100 * phase + x / 4 + y / 8; }

TEST_F(ModuleBlocks, AFamilyTwoModuleDecodesItsGainPlanesAndCrosstalkBlocks) {
  Boot();
  // Descriptor 0's nodes: H0 x = 66 + 272 i, H1 x = 74 + 272 i, H y = 271 + 496 j (16 x 6);
  // V x = 374 + 696 i, V0 y = 79 + 192 j, V1 y = 87 + 192 j (6 x 16); lattice steps 264 x 189.
  nvm::Calibration calibration;
  for (int phase = 0; phase < 4; ++phase) {
    const bool vertical = phase >= 2;
    const int across = vertical ? 6 : 16, down = vertical ? 16 : 6;
    for (int j = 0; j < down; ++j) {
      for (int i = 0; i < across; ++i) {
        const double x = vertical ? 374 + 696 * i : (phase == 0 ? 66 : 74) + 272 * i;
        const double y = vertical ? (phase == 2 ? 79 : 87) + 192 * j : 271 + 496 * j;
        calibration.gain[phase].push_back(static_cast<int32_t>(std::lround(Plane(x, y, phase))));
      }
    }
    for (int d = 0; d < 4; ++d) calibration.xtalk[phase][d].assign(12, 4 * phase + d - 8);
  }
  const UnitExchange::Unit unit = Decode(0, nvm::Encode(2, calibration));
  for (int phase = 0; phase < 4; ++phase) {
    const bool vertical = phase >= 2;
    const double x0 = vertical ? 374 : (phase == 0 ? 66 : 74),
                 x1 = vertical ? 374 + 696 * 5 : x0 + 272 * 15;
    const double y0 = vertical ? (phase == 2 ? 79 : 87) : 271,
                 y1 = vertical ? y0 + 192 * 15 : 271 + 496 * 5;
    int checked = 0;
    for (int r = 0; r < 17; ++r) {
      for (int c = 0; c < 17; ++c) {
        const double x = 264.0 * c, y = 189.0 * r;
        if (x < x0 || x > x1 || y < y0 || y > y1) continue;
        EXPECT_NEAR(unit.gain[phase][r][c].get(), Plane(x, y, phase), 2.0)
            << phase << " " << r << " " << c;
        ++checked;
      }
    }
    EXPECT_GT(checked, 20) << phase;
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(unit.xtalk[phase][d][4][4].get(), 4 * phase + d - 8)
          << "phase " << phase << " direction " << d;
    }
  }
}

TEST_F(ModuleBlocks, AShortGainBlockLeavesTheUnitUncalibrated) {
  Boot();
  nvm::Calibration calibration;
  for (int phase = 0; phase < 4; ++phase) calibration.gain[phase].assign(96, 2000);
  const UnitExchange::Unit unit = Decode(0, nvm::Encode(2, calibration), 1);
  const auto* bytes = reinterpret_cast<const std::byte*>(&unit);
  EXPECT_TRUE(
      std::all_of(bytes, bytes + sizeof unit, [](std::byte b) { return b == std::byte{0}; }));
}

}  // namespace
