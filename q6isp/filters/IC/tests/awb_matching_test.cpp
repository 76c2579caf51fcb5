// The slave's white balance from the master's per-module results, against hand-worked values.
#include "q6isp/filters/IC/Q8/awb_matching.h"

#include <gtest/gtest.h>

namespace {

using q6isp::ic::sSyncAwbResult;
using q6isp::ic::sSyncAwbSlave;

// Only entry 2 is filled. The others stay zeroed with valid 0, which the rejection test relies on
// for module 1.
std::array<sSyncAwbResult, q6isp::ic::kAwbModules> Results() {
  std::array<sSyncAwbResult, q6isp::ic::kAwbModules> results{};
  sSyncAwbResult& r = results[2];
  r.valid = 1;
  r.leadWords = {7, 8};
  r.awbWord = 0x1234;
  r.firstGains = {1000, 2000, 3000};
  r.secondGains = {2048, 1024, 4096};  // Largest 4 × smallest: normalisation 16,384.
  r.colourMatrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  r.further = {10, 11, 12};
  return results;
}

// Three gains become four by repeating the middle one: 1000, 2000, 3000 is stored as 1000, 2000,
// 2000, 3000.
TEST(AwbMatching, SlaveTakesItsModulesResultNormalisedOrRaw) {
  const auto results = Results();
  for (const uint8_t normalise : {uint8_t{0}, uint8_t{1}}) {
    // A fresh slave for each pass, so the second cannot succeed on values left by the first.
    sSyncAwbSlave slave;
    slave.normalise = normalise;
    q6isp::ic::SlaveAWBMatching(slave, 2, results);
    EXPECT_EQ(slave.matched, 1);
    EXPECT_EQ(slave.awbWord, 0x1234u);
    EXPECT_EQ(slave.leadWords[1], 8);
    EXPECT_EQ(slave.firstGains, (std::array<uint16_t, 4>{1000, 2000, 2000, 3000}));
    EXPECT_EQ(slave.secondGains, (std::array<uint16_t, 4>{2048, 1024, 1024, 4096}));
    EXPECT_EQ(slave.colourMatrix[8], 9);
    EXPECT_EQ(slave.further[2], 12u);
    // The normalisation and normalised gains are filled in with the flag at 0 too; the flag only
    // chooses which set is applied. Normalising keeps the ratios and brings the smallest gain to
    // 256: 2048, 1024, 4096 become 512, 256, 1024.
    EXPECT_EQ(slave.normalisation, 16'384u);
    EXPECT_EQ(slave.normalisedGains, (std::array<uint32_t, 4>{512, 256, 256, 1024}));
    EXPECT_EQ(slave.appliedGains, normalise != 0
                                      ? slave.normalisedGains
                                      : (std::array<uint32_t, 4>{2048, 1024, 1024, 4096}));
  }
}

TEST(AwbMatching, InvalidResultOrModuleLeavesTheSlave) {
  const auto results = Results();
  // Module 1 has an entry whose valid is 0. A number beyond the table must be turned down before
  // it is used as an index.
  for (const uint32_t module : {1u, 6u, 99u}) {
    sSyncAwbSlave slave;
    q6isp::ic::SlaveAWBMatching(slave, module, results);
    EXPECT_EQ(slave.matched, 0) << module;
    EXPECT_EQ(slave.awbWord, 0u) << module;
  }
}

// With a smallest gain of 0 the largest-to-smallest ratio has no finite value. The result is 0 for
// every gain, including the non-zero 1024 and 4096, and normalise is 1 so that the applied gains
// show it.
TEST(AwbMatching, ZeroGainGivesZeroNormalisationAndGains) {
  auto results = Results();
  results[2].secondGains = {0, 1024, 4096};
  sSyncAwbSlave slave;
  slave.normalise = 1;
  q6isp::ic::SlaveAWBMatching(slave, 2, results);
  EXPECT_EQ(slave.normalisation, 0u);
  EXPECT_EQ(slave.appliedGains, (std::array<uint32_t, 4>{0, 0, 0, 0}));
}

}  // namespace
