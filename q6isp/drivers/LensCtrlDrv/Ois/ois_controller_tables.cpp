// The stabiliser controllers' design data, taken from the board's synthetic data file: the
// fixed-coefficient members' A, B and C, and the load-model controller's named parameter sets
// in their slots (the other ten slots stay empty). A maker's tables replace that file alone.
#include <algorithm>
#include <array>
#include <iterator>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerPositionStabilization.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace {

// Reshapes the flat arrays of the board's data file into the parameter structures that the
// controllers read. Fixed copies the A, B and C coefficients of one member, while Set unpacks one
// load-model record by index and AllSets places the result in the slot the record names. Set and
// AllSets are constexpr and kSets is constexpr too, so the load tables are worked out while
// compiling. The index arithmetic in Set has to match the layout of the data file, as nothing
// checks it by name.
template <size_t n>
constexpr sOisFixedCoefficients<n> Fixed(const float (&a)[n * n], const float (&b)[n * 2],
                                         const float (&c)[n]) {
  sOisFixedCoefficients<n> table{};
  std::copy(std::begin(a), std::end(a), table.A);
  std::copy(std::begin(b), std::end(b), table.B);
  std::copy(std::begin(c), std::end(c), table.C);
  return table;
}

}  // namespace

namespace ois_fixed_tables {
namespace data = q6isp::board174::ois_fixed;
// Token pasting makes LQGv14 read kLQGv14A, kLQGv14B and kLQGv14C and define kLQGv14. The array
// parameters of Fixed carry their sizes, so order 5 compiles only with 25, 10 and 5 values.
#define Q6ISP_OIS_FIXED_TABLE(kind, order)     \
  const sOisFixedCoefficients<order> k##kind = \
      Fixed<order>(data::k##kind##A, data::k##kind##B, data::k##kind##C);
Q6ISP_OIS_FIXED_TABLE(LQGv14, 5)
Q6ISP_OIS_FIXED_TABLE(LQGv15, 5)
Q6ISP_OIS_FIXED_TABLE(LQGv16, 5)
Q6ISP_OIS_FIXED_TABLE(LQGv17, 5)
Q6ISP_OIS_FIXED_TABLE(LQGv18, 5)
Q6ISP_OIS_FIXED_TABLE(LQIvA3p11X, 5)
Q6ISP_OIS_FIXED_TABLE(LQIvA3p11Y, 5)
Q6ISP_OIS_FIXED_TABLE(LQIvM4p1X, 5)
Q6ISP_OIS_FIXED_TABLE(LQIvM4p1Y, 5)
Q6ISP_OIS_FIXED_TABLE(LQIvA5p0X, 9)
Q6ISP_OIS_FIXED_TABLE(LQIvA5p0Y, 9)
Q6ISP_OIS_FIXED_TABLE(LQIvM3p05X, 9)
Q6ISP_OIS_FIXED_TABLE(LQIvM3p05Y, 9)
#undef Q6ISP_OIS_FIXED_TABLE
}  // namespace ois_fixed_tables

namespace {

using q6isp::board174::ois_load::sLoadSet;

// Members that a record does not supply stay value-initialised.
constexpr sTilvarControllerParams Set(const sLoadSet& s) {
  sTilvarControllerParams set{};
  set.name = s.name;
  for (int b = 0; b < kTilvarBins; ++b) {
    // One row holds 17 gains: the integral gain at 0, state feedback at 1-4, observer gains at
    // 5-8, modal gains at 9-10, output scales at 11-12 and the two modal output pairs at 13-16.
    const float* g = s.lqi[b];
    sTilvarLQIGainParams& lqi = set.lqi[b];
    lqi.integralGain = g[0];
    for (int i = 0; i < 4; ++i) {
      lqi.stateFeedback[i] = g[1 + i];
      lqi.observerGain[i] = g[5 + i];
    }
    for (int mode = 0; mode < 2; ++mode) {
      lqi.modalGain[mode] = g[9 + mode];
      lqi.outputScale[mode] = g[11 + mode];
      // Mode 0 takes entries 13 and 14, mode 1 takes 15 and 16.
      lqi.modalOutput[mode][0] = g[13 + 2 * mode];
      lqi.modalOutput[mode][1] = g[14 + 2 * mode];
    }
    // Braced lists such as this one fill members by position, so reordering the members of the
    // target structure would silently move values.
    set.observer[b] = {s.observer[b][0], s.observer[b][1], s.observer[b][2], s.observer[b][3]};
    const float* l = s.limits[b];
    // Eight values make four pairs, each a lower limit followed by its upper one.
    set.limits[b] = {{l[0], l[1]}, {l[2], l[3]}, {l[4], l[5]}, {l[6], l[7]}};
  }
  set.notch = {s.notch[0], s.notch[1], s.notch[2]};
  set.withoutInnerLoop = {s.withoutInnerLoop[0], s.withoutInnerLoop[1], s.withoutInnerLoop[2],
                          s.withoutInnerLoop[3]};
  const float* a = s.adaptation;
  // Seven pairs come first, then two triples for the quadratic laws: 7 * 2 + 2 * 3 = 20 values.
  set.adaptation = {{a[0], a[1]},   {a[2], a[3]},          {a[4], a[5]},
                    {a[6], a[7]},   {a[8], a[9]},          {a[10], a[11]},
                    {a[12], a[13]}, {a[14], a[15], a[16]}, {a[17], a[18], a[19]}};
  set.notchEnable = s.notchEnable;
  set.modes = {s.modes[0], s.modes[1], s.modes[2], s.modes[3], s.modes[4], s.modes[5], s.modes[6]};
  set.innerLoop.enabled = s.innerLoopEnable;
  set.innerLoop.gain = s.innerLoopModel[0];
  set.innerLoop.second = s.innerLoopModel[1];
  set.innerLoop.notch1.enable = s.innerLoopNotchEnable[0];
  set.innerLoop.notch2.enable = s.innerLoopNotchEnable[1];
  for (int i = 0; i < 4; ++i) {
    set.innerLoop.notch1.coefficient[i] = s.innerLoopNotch[0][i];
    set.innerLoop.notch2.coefficient[i] = s.innerLoopNotch[1][i];
  }
  set.bins = s.bins;
  set.dob = {.enable = s.dobEnable,
             .lowPass = {s.dobLowPass[0], s.dobLowPass[1]},
             .delay = s.dobDelay,
             .useInnerLoopLead = s.dobUseInnerLoopLead,
             .lead1 = s.dobLead1,
             .lead2 = s.dobLead2};
  sTilvarZirParams& zir = set.zir;
  zir.enable = s.zirEnable;
  zir.slewLimitEnable = s.zirSlewLimitEnable;
  zir.lead1 = s.zirLead1;
  zir.lead2 = s.zirLead2;
  zir.innerLoopLead = s.zirInnerLoopLead;
  zir.temperatureModel = s.zirTemperatureModel;
  zir.gain = s.zirGain;
  zir.slewLimit = s.zirSlewLimit;
  zir.count = s.zirCount;
  for (int f = 0; f < 2; ++f) {
    for (int i = 0; i < 3; ++i) {
      // Each reference filter row holds three numerator coefficients, then three denominator ones
      // from index 3.
      zir.referenceFilter[f].num[i] = s.zirReferenceFilter[f][i];
      zir.referenceFilter[f].den[i] = s.zirReferenceFilter[f][3 + i];
    }
  }
  std::copy(std::begin(s.zirTemperatureLaw), std::end(s.zirTemperatureLaw), zir.temperatureLaw);
  zir.recomputeStep = s.zirRecomputeStep;
  return set;
}

constexpr std::array<sTilvarControllerParams, kTilvarParamSets> AllSets() {
  std::array<sTilvarControllerParams, kTilvarParamSets> sets{};
  for (const sLoadSet& s : q6isp::board174::ois_load::kSets) {
    // A record with a slot outside the table is skipped, and if two name the same slot the later
    // one wins. Slots that no record names keep their value-initialised contents.
    if (s.slot >= 0 && s.slot < kTilvarParamSets) sets[s.slot] = Set(s);
  }
  return sets;
}

constexpr std::array<sTilvarControllerParams, kTilvarParamSets> kSets = AllSets();

}  // namespace

// A C array cannot be initialised from a std::array, so the elements are listed one by one. If
// kTilvarParamSets grew, the list would need extending too, since missing entries would be
// value-initialised without an error.
const sTilvarControllerParams kTilvarControllerParams[kTilvarParamSets] = {
    kSets[0],  kSets[1],  kSets[2],  kSets[3],  kSets[4],  kSets[5],  kSets[6],
    kSets[7],  kSets[8],  kSets[9],  kSets[10], kSets[11], kSets[12], kSets[13],
    kSets[14], kSets[15], kSets[16], kSets[17], kSets[18], kSets[19], kSets[20],
    kSets[21], kSets[22], kSets[23], kSets[24], kSets[25], kSets[26], kSets[27],
};
