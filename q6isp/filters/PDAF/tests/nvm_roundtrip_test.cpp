// The module memory's focus-pixel blocks as the rig's module makers write them, read back by the
// unit decoders: every map a family stores comes back with its first node at the lattice's first
// point and its last node at the last point (both lie outside the node grid, where the resampling
// holds the edge values).
#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "rig/devices/camera/calibration/nvm/pdaf_blocks.h"

namespace {

namespace nvm = rig::camera::calibration::pdaf;
using PDAF::SensorUnit;

struct Family {
  int family;
  PDAF::SensorID descriptor;
  int gainNodes;
  int xtalkNodesH;  ///< Crosstalk values of a horizontal-phase block; the vertical have as many.
  int32_t (*gain)(int phase, int node);
  int32_t (*xtalk)(int map, int node);
};

int32_t Gain13(int p, int n) { return 1000 * (p + 1) + n; }
int32_t Gain12(int p, int n) { return 500 * (p + 1) + 3 * n; }
int32_t GainSigned12(int p, int n) { return 100 * (p + 1) - 2 * n; }
int32_t XtalkByte(int m, int n) { return 7 * m - 50 + n / 2; }
int32_t Xtalk5(int m, int n) { return (m + n) % 31 - 15; }
int32_t Xtalk4(int m, int n) { return (m + n) % 15 - 7; }

constexpr Family kFamilies[] = {
    {1, PDAF::PA_IMX405_2x1HHC, 96, 48, Gain13, XtalkByte},
    {2, PDAF::KA_IMX343_1x1HVC, 96, 12, Gain12, Xtalk5},
    {3, PDAF::GO_IMX714_2x1HVC, 96, 48, Gain13, XtalkByte},
    {4, PDAF::CV_VD56G0_1x1HV, 64, 16, GainSigned12, Xtalk4},
};

bool Stores(int family, int phase) { return family != 1 || phase <= PDAF::H1; }

/// Family 4's exponent of each stored map, by the byte and nibble its sub-block names.
int Exponent(const nvm::Calibration& c, int phase, int direction) {
  struct Source {
    int phase, direction, exponent;
  };
  constexpr Source kSources[] = {{PDAF::H0, PDAF::ABOVE, 4}, {PDAF::H0, PDAF::RIGHT, 6},
                                 {PDAF::H0, PDAF::BELOW, 3}, {PDAF::H1, PDAF::LEFT, 7},
                                 {PDAF::H1, PDAF::BELOW, 5}, {PDAF::V0, PDAF::ABOVE, 0},
                                 {PDAF::V1, PDAF::BELOW, 1}};
  for (const Source& s : kSources) {
    if (s.phase == phase && s.direction == direction) return c.exponents[s.exponent];
  }
  return -1;
}

class NvmRoundTrip : public testing::TestWithParam<Family> {};

TEST_P(NvmRoundTrip, TheDecodersReadWhatTheMakersWrite) {
  const Family& f = GetParam();
  nvm::Calibration c;
  for (int p = 0; p < 4; ++p) {
    for (int n = 0; n < f.gainNodes; ++n) c.gain[p].push_back(f.gain(p, n));
    for (int d = 0; d < 4; ++d) {
      for (int n = 0; n < f.xtalkNodesH; ++n) c.xtalk[p][d].push_back(f.xtalk(4 * p + d, n));
    }
    c.gainBase[p] = static_cast<uint8_t>(40 + p);
  }
  for (size_t k = 0; k < c.exponents.size(); ++k) c.exponents[k] = static_cast<uint8_t>(k + 1);
  const nvm::Blocks blocks = nvm::Encode(f.family, c);
  const PDAF::UnitBlockSizes sizes = PDAF::UnitBlockSizesOf(f.descriptor);
  ASSERT_EQ(blocks.gain.size(), sizes.gain);
  ASSERT_EQ(blocks.xtalk.size(), sizes.xtalk);

  SensorUnit unit;
  SensorUnit::Decode(PDAF::SensorDescr::Get(f.descriptor), blocks.gain.data(), blocks.gain.size(),
                     blocks.xtalk.data(), blocks.xtalk.size(), &unit);

  const int lastGain = f.gainNodes - 1, lastXtalk = f.xtalkNodesH - 1;
  for (int p = 0; p < 4; ++p) {
    if (!Stores(f.family, p)) continue;
    int32_t first = c.gain[p][0], last = c.gain[p][lastGain];
    if (f.family == 4) {
      const auto decoded = [&](int32_t v) {
        return (((v + 100 * c.gainBase[p]) * 8192 + 3200) / 6400 + 4) >> 3;
      };
      first = decoded(first);
      last = decoded(last);
    }
    EXPECT_EQ(unit.gain[p][0][0], first) << "family " << f.family << " gain " << p;
    EXPECT_EQ(unit.gain[p][16][16], last) << "family " << f.family << " gain " << p;
    for (int d = 0; d < 4; ++d) {
      first = c.xtalk[p][d][0];
      last = c.xtalk[p][d][lastXtalk];
      if (f.family == 4) {
        const int e = Exponent(c, p, d);
        if (e < 0) continue;  // Not stored: zero or a copy, which the decoder tests cover.
        const auto decoded = [e](int32_t v) { return (((v + 2 * e) * 8192 + 200) / 400 + 4) >> 3; };
        first = decoded(first);
        last = decoded(last);
      }
      EXPECT_EQ(unit.xtalk[p][d][0][0], first) << "family " << f.family << " " << p << "/" << d;
      EXPECT_EQ(unit.xtalk[p][d][8][8], last) << "family " << f.family << " " << p << "/" << d;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, NvmRoundTrip, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<Family>& info) {
                           return "Family" + std::to_string(info.param.family);
                         });

}  // namespace
