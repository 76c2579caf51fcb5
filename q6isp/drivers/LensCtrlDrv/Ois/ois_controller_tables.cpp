// The stabiliser controllers' design data. The fixed-coefficient members' tables are the board's
// synthetic data (designed for the board's stabiliser plant around their given coefficients).
// SYNTHETIC, here: the load-model parameter sets keep their given names, bins, notch, modes and
// feed-forward filters, and every gain beyond the given integral gain is 0, so that each set acts
// as the integral controller with its observer at rest. A maker's tables replace this file alone.
#include <array>
#include <bit>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace ois_fixed_tables {
namespace data = q6isp::board174::ois_fixed;
const sOisFixedCoefficients<5> kLQGv14 = std::bit_cast<sOisFixedCoefficients<5>>(data::kLQGv14);
const sOisFixedCoefficients<5> kLQGv15 = std::bit_cast<sOisFixedCoefficients<5>>(data::kLQGv15);
const sOisFixedCoefficients<5> kLQGv16 = std::bit_cast<sOisFixedCoefficients<5>>(data::kLQGv16);
const sOisFixedCoefficients<5> kLQGv17 = std::bit_cast<sOisFixedCoefficients<5>>(data::kLQGv17);
const sOisFixedCoefficients<5> kLQGv18 = std::bit_cast<sOisFixedCoefficients<5>>(data::kLQGv18);
const sOisFixedCoefficients<5> kLQIvA3p11X =
    std::bit_cast<sOisFixedCoefficients<5>>(data::kLQIvA3p11X);
const sOisFixedCoefficients<5> kLQIvA3p11Y =
    std::bit_cast<sOisFixedCoefficients<5>>(data::kLQIvA3p11Y);
const sOisFixedCoefficients<5> kLQIvM4p1X =
    std::bit_cast<sOisFixedCoefficients<5>>(data::kLQIvM4p1X);
const sOisFixedCoefficients<5> kLQIvM4p1Y =
    std::bit_cast<sOisFixedCoefficients<5>>(data::kLQIvM4p1Y);
const sOisFixedCoefficients<9> kLQIvA5p0X =
    std::bit_cast<sOisFixedCoefficients<9>>(data::kLQIvA5p0X);
const sOisFixedCoefficients<9> kLQIvA5p0Y =
    std::bit_cast<sOisFixedCoefficients<9>>(data::kLQIvA5p0Y);
const sOisFixedCoefficients<9> kLQIvM3p05X =
    std::bit_cast<sOisFixedCoefficients<9>>(data::kLQIvM3p05X);
const sOisFixedCoefficients<9> kLQIvM3p05Y =
    std::bit_cast<sOisFixedCoefficients<9>>(data::kLQIvM3p05Y);
}  // namespace ois_fixed_tables

namespace {

struct SetShape {
  const char* name;
  int bins;
  bool notch;
  bool innerLoop;
  bool observerAndFeedForward;
  float observerFrequency, observerQ;  ///< First mode.
  float secondFrequency, secondQ;      ///< 0: one mode.
  float minimumFrequency, maximumFrequency;
  const float* binEdges;  ///< bins + 1 first-mode frequencies, or null.
};

constexpr float kHarnothEdges[] = {52, 59, 64, 71};
constexpr float kVandroEdges[] = {48, 55, 60, 67};

/// The feed-forward's reference filters and temperature model of the inner-loop sets.
constexpr sTilvarZirParams FeedForward() {
  sTilvarZirParams zir{};
  zir.enable = 1;
  zir.slewLimitEnable = 1;
  zir.lead1 = 1;
  zir.lead2 = 1;
  zir.innerLoopLead = 1;
  zir.temperatureModel = 1;
  zir.gain = 0.95f;
  zir.slewLimit = 15;
  zir.count = 3;
  zir.referenceFilter[0] = {{0.05715f, 0.1143f, 0.05715f}, {1, -1.044f, 0.2724f}};
  zir.referenceFilter[1] = {{0.1026f, 0.2052f, 0.1026f}, {1, -0.7188f, 0.1292f}};
  zir.temperatureLaw[22] = 30;
  zir.recomputeStep = 1;
  return zir;
}

constexpr sTilvarControllerParams Set(const SetShape& shape) {
  sTilvarControllerParams set{};
  set.name = shape.name;
  set.bins = shape.bins;
  for (int b = 0; b < shape.bins; ++b) {
    sTilvarLQIGainParams& gains = set.lqi[b];
    gains.integralGain = -226.9f;
    gains.modalGain[0] = gains.modalGain[1] = 1;
    gains.outputScale[0] = gains.outputScale[1] = 1;
    gains.modalOutput[0][0] = gains.modalOutput[1][0] = 1;
    gains.modalOutput[0][1] = gains.modalOutput[1][1] = 0.5f;
    set.observer[b] = {shape.observerFrequency, shape.secondFrequency, shape.observerQ,
                       shape.secondQ};
    sTilvarBinLimits& limits = set.limits[b];
    limits.firstFrequency[0] =
        shape.binEdges != nullptr ? shape.binEdges[b] : shape.minimumFrequency;
    limits.firstFrequency[1] =
        shape.binEdges != nullptr ? shape.binEdges[b + 1] : shape.maximumFrequency;
    limits.firstQ[0] = 2;
    limits.firstQ[1] = 40;
    limits.secondFrequency[0] = 100;
    limits.secondFrequency[1] = 400;
    limits.secondQ[0] = 2;
    limits.secondQ[1] = 60;
  }
  set.notch = {230, 150, 0.7f};
  set.notchEnable = shape.notch ? 1 : 0;
  set.withoutInnerLoop = {shape.observerFrequency, 0, shape.observerQ, 0};
  set.adaptation.firstFrequency[1] = 1;
  set.adaptation.firstQ[1] = 1;
  set.adaptation.secondFrequency[1] = 1;
  set.adaptation.secondQ[1] = 1;
  set.adaptation.otherSecondFrequency[1] = 1;
  set.adaptation.otherSecondQ[1] = 1;
  set.adaptation.innerLoopFrequency[1] = 1;
  set.adaptation.innerLoopQ[1] = 1;
  set.modes = {.firstFrequency = 1,
               .firstQ = 1,
               .secondFrequency = 0,
               .secondQ = 0,
               .qWithoutInnerLoop = 1,
               .innerLoopFrequency = shape.innerLoop ? 1 : 0,
               .innerLoopQ = shape.innerLoop ? 1 : 0};
  set.innerLoop.enabled = shape.innerLoop ? 1 : 0;
  if (shape.observerAndFeedForward) {
    set.dob = {
        .enable = 1, .lowPass = {1, 35}, .delay = 1, .useInnerLoopLead = 1, .lead1 = 1, .lead2 = 1};
    set.zir = FeedForward();
  }
  return set;
}

constexpr SetShape kShapes[kTilvarParamSets] = {
    {"TLR_BRACKEL_ALPS_C4_X", 1, false, false, false, 75, 6, 209.921f, 25, 70, 80, nullptr},
    {"TLR_BRACKEL_ALPS_C4_Y", 1, false, false, false, 75, 6, 209.921f, 25, 70, 80, nullptr},
    {"TLR_BRACKEL_MTM_C4_X", 1, true, false, false, 75, 6, 0, 0, 70, 80, nullptr},
    {"TLR_BRACKEL_MTM_C4_Y", 1, true, false, false, 75, 6, 0, 0, 70, 80, nullptr},
    {},
    {},
    {},
    {},
    {},
    {},
    {"TLR_KARSETT_MTM_C4p2_X", 1, false, false, false, 70, 8, 0, 0, 65, 75, nullptr},
    {"TLR_KARSETT_MTM_C4p2_Y", 1, false, false, false, 70, 8, 0, 0, 65, 75, nullptr},
    {},
    {},
    {"TLR_QUIMBEL_ALPS_C3_X", 1, true, false, false, 59, 8, 0, 0, 54, 64, nullptr},
    {"TLR_QUIMBEL_ALPS_C3_Y", 1, true, false, false, 59, 8, 0, 0, 54, 64, nullptr},
    {},
    {},
    {"TLR_QUIMBEL_MTM_C4p2_X", 1, true, false, false, 59, 8, 0, 0, 54, 64, nullptr},
    {"TLR_QUIMBEL_MTM_C4p2_Y", 1, true, false, false, 59, 8, 0, 0, 54, 64, nullptr},
    {"TLR_KARSETT_ALPS_C3p1_X", 1, true, false, false, 70, 8, 0, 0, 65, 75, nullptr},
    {"TLR_KARSETT_ALPS_C3p1_Y", 1, true, false, false, 70, 8, 0, 0, 65, 75, nullptr},
    {"TLR_WENLO_MTM_C5p1_XY_INNERLOOP", 1, false, true, false, 80, 8, 0, 0, 60, 100, nullptr},
    {"TLR_QUIMBEL_MTM_C4p1_XY_INNERLOOP", 1, false, true, false, 59, 8, 0, 0, 50, 70, nullptr},
    {"TLR_HARNOTH_C4_XY_INNERLOOP", 3, false, true, true, 62, 8, 0, 0, 0, 0, kHarnothEdges},
    {"TLR_VANDRO_C4_XY_INNERLOOP", 3, false, true, true, 58, 8, 0, 0, 0, 0, kVandroEdges},
    {"TLR_HARNOTH_C3p1_XY_INNERLOOP", 3, false, true, true, 62, 8, 0, 0, 0, 0, kHarnothEdges},
    {"TLR_VANDRO_C3p1_XY_INNERLOOP", 3, false, true, true, 58, 8, 0, 0, 0, 0, kVandroEdges},
};

constexpr std::array<sTilvarControllerParams, kTilvarParamSets> AllSets() {
  std::array<sTilvarControllerParams, kTilvarParamSets> sets{};
  for (int i = 0; i < kTilvarParamSets; ++i) {
    if (kShapes[i].name != nullptr) sets[i] = Set(kShapes[i]);
  }
  return sets;
}

constexpr std::array<sTilvarControllerParams, kTilvarParamSets> kSets = AllSets();

}  // namespace

const sTilvarControllerParams kTilvarControllerParams[kTilvarParamSets] = {
    kSets[0],  kSets[1],  kSets[2],  kSets[3],  kSets[4],  kSets[5],  kSets[6],
    kSets[7],  kSets[8],  kSets[9],  kSets[10], kSets[11], kSets[12], kSets[13],
    kSets[14], kSets[15], kSets[16], kSets[17], kSets[18], kSets[19], kSets[20],
    kSets[21], kSets[22], kSets[23], kSets[24], kSets[25], kSets[26], kSets[27],
};
