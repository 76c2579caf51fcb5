// The crosstalk record: correction on only for unbinned frames, tables from the module's
// crosstalk maps (the offline path builds them once and then keeps them), lattice words.
#include <cstring>

#include "base/bits.h"
#include "q6isp/filters/PDAF/engine/PDAFISP.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/filters/PDAF/engine/block_rules.h"

namespace PDAF::ISP {

namespace {

constexpr base::Field kControl{.shift = 0, .width = 3};
constexpr base::Field kOn{.shift = 0, .width = 2};
constexpr uint32_t kCorrecting = 5, kPassing = 4;
constexpr base::Field kControl2{.shift = 0, .width = 4};
constexpr uint32_t kControl2Value = 10;
constexpr base::Field kStep{.shift = 0, .width = 26};
constexpr base::Field kStartX{.shift = 0, .width = 14}, kStartY{.shift = 16, .width = 14};
/// Bytes 0-2 of a table word: the value three times.
constexpr base::Field kValue{.shift = 0, .width = 24};

}  // namespace

void FPX::Gen(const Sensor& sensor, const Input& in) {
  const bool correcting = in.enable != 0 && in.binX <= 1 && in.binY < 2;
  enable = kControl.with(enable, correcting ? kCorrecting : kPassing);
  if (in.rebuildTables != 0) GenTables(sensor.unit);
  control2 = kControl2.with(control2, kControl2Value);
  const int64_t cellsX = rules::Cells(sensor.descr == nullptr ? 0 : sensor.descr->sizeX, 8);
  const int64_t cellsY = rules::Cells(sensor.descr == nullptr ? 0 : sensor.descr->sizeY, 8);
  stepX = kStep.with(stepX, rules::LatticeWord(in.binX, 26, cellsX));
  stepY = kStep.with(stepY, rules::LatticeWord(in.binY, 26, cellsY));
  start = kStartX.with(start, rules::LatticeWord(in.x, 10, cellsX));
  start = kStartY.with(start, rules::LatticeWord(in.y, 10, cellsY));
}

void FPX::GenTables(const SensorUnit* unit) {
  if (unit == nullptr) {
    std::memset(tables, 0, sizeof(tables));
    return;
  }
  for (int p = 0; p < kPhaseCount; ++p) {
    for (int d = 0; d < 4; ++d) {
      const int16_t* map = &unit->xtalk[p][d][0][0];
      uint32_t* words = tables + (4 * p + d) * kTableWords;
      for (int i = 0; i < kTableWords; ++i) {
        const uint32_t byte = static_cast<uint8_t>(map[i]);
        words[i] = kValue.with(words[i], byte | byte << 8 | byte << 16);
      }
    }
  }
}

void FPX::GenBypass() { enable = kOn.with(enable, 0u); }

}  // namespace PDAF::ISP
