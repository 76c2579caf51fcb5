// SYNTHETIC: the stabiliser controllers' design data. No maker's tuning exists: the given
// coefficients are kept (the integrator rows, the leading output gains, the named sets' modes,
// bands, notch and feed-forward filters), and every other gain is left at 0, so that each member
// acts as the integral controller its first row and output gain make of it. A maker's tables
// replace this file alone.
#include <array>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"

namespace {

/// A member whose other states are left at rest: first row of A and B, and C.
template <size_t n>
constexpr sOisFixedCoefficients<n> Integrator(float step, bool ofReference,
                                              std::array<float, n> firstRow,
                                              std::array<float, n> c) {
  sOisFixedCoefficients<n> table{};
  for (size_t j = 0; j < n; ++j) table.A[j] = firstRow[j];
  table.B[0] = step;
  table.B[1] = ofReference ? 0.0f : -step;
  for (size_t j = 0; j < n; ++j) table.C[j] = c[j];
  return table;
}

constexpr std::array<float, 5> kPure5{1, 0, 0, 0, 0};
constexpr std::array<float, 9> kPure9{1, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

namespace ois_fixed_tables {
const sOisFixedCoefficients<5> kLQGv14 =
    Integrator<5>(0.03125f, false, kPure5, {10.87f, -2.8991f, 1.6837f, -1.4141f, 1.2682f});
const sOisFixedCoefficients<5> kLQGv15 = Integrator<5>(0.03125f, false, kPure5, {10.87f});
const sOisFixedCoefficients<5> kLQGv16 = Integrator<5>(0.03125f, false, kPure5, {10.87f});
const sOisFixedCoefficients<5> kLQGv17 = Integrator<5>(0.015625f, false, kPure5, {21.74f});
const sOisFixedCoefficients<5> kLQGv18 = Integrator<5>(0.0078125f, false, kPure5, {43.48f});
const sOisFixedCoefficients<5> kLQIvA3p11X =
    Integrator<5>(0.001f, true, {1, 134.154f, 366.2f, -444.4f, -520.6f}, {226.93f});
const sOisFixedCoefficients<5> kLQIvA3p11Y =
    Integrator<5>(0.001f, true, {1, 134.154f, 366.2f, -444.4f, -520.6f}, {226.93f});
const sOisFixedCoefficients<5> kLQIvM4p1X = Integrator<5>(0.001f, false, kPure5, {226.93f});
const sOisFixedCoefficients<5> kLQIvM4p1Y = Integrator<5>(0.001f, false, kPure5, {226.93f});
const sOisFixedCoefficients<9> kLQIvA5p0X =
    Integrator<9>(0.000782305f, false, kPure9, {267.28f, 0, 0, 0, 0, 0, 0, 0, 0});
const sOisFixedCoefficients<9> kLQIvA5p0Y =
    Integrator<9>(0.000781666f, false, kPure9, {267.28f, 0, 0, 0, 0, 0, 0, 0, 0});
const sOisFixedCoefficients<9> kLQIvM3p05X = Integrator<9>(0.000696546f, true, kPure9, {226.93f});
const sOisFixedCoefficients<9> kLQIvM3p05Y = Integrator<9>(0.000779406f, true, kPure9, {226.93f});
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
