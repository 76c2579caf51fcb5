// The engine's lifecycle and its frame: the frame pass, the spatial colour matrices, the neutral
// auxiliary curve and the exposure index.
#include "q6isp/drivers/Algorithm/LTM/CLTMComputeLTM52.h"

#include "q6isp/drivers/Algorithm/LTM/ltm_curves.h"

namespace q6isp {

// Init runs only here, so the display model it builds has to last for the engine's lifetime; Reset
// does not rebuild it.
CLTMComputeLTM52::CLTMComputeLTM52(const char* /*name*/) {
  (void)Init();
  (void)initializePerFrameBuffers();
  scratch = {};
  scratchInUse = {};
}

int32_t CLTMComputeLTM52::Reset() {
  (void)initializePerFrameBuffers();
  scratch = {};
  scratchInUse = {};
  return 0;
}

// Leaves localLuminance, localLevel and the scratch alone, so the block history survives the call
// that opens each Process.
int32_t CLTMComputeLTM52::initializePerFrameBuffers() {
  luma0Curve = {};
  sceneContrast = {};
  sceneSlope = {};
  highlightModel = {};
  unclippedMask = {};
  flareMask = {};
  globalSlopes = {};
  modelLevels = {};
  modelResponse = {};
  frameLuminance = 0;
  frameLevel = 0;
  // Gains and strengths restart at 1, the neutral factor, rather than 0, which would blank a
  // product.
  totalGain = 1;
  clampedGain = 1;
  exposureStrength = 1;
  exposureWeight = 1;
  adaptationLevel = 100;
  toneExponent = 0;
  smoothKernel = {};
  // The 3 × 3 identity, row by row: colours pass unchanged until a stage stores another matrix.
  whitePointCcm = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return 0;
}

void CLTMComputeLTM52::Process(const sLtmComputeInput* input, const sLtmComputeMeta* meta,
                               sLtmComputeOutput* output) {
  (void)initializePerFrameBuffers();
  calculateSpatialLTC(input, meta, output);
  calculateSpatialCCM(input, meta, output);
  if (meta->auxCurveNeutral != 0) {
    for (float& value : output->auxCurve) value = 0.5f;
    // Flags are only ORed in, so a bit left set in an uncleared record would vouch for stale data.
    output->validFlags |= ltm_valid::kAuxCurve;
  }
  output->exposureIndex = input->exposureIndex;
}

void CLTMComputeLTM52::WriteIdentity(const sLtmComputeMeta& meta, sLtmComputeOutput& output) {
  for (auto& curve : output.localCurves) {
    // Each output equals its own sample position, so an input of 0.25 maps to 0.25.
    for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) curve[k] = ltm::localCurveInputs[k];
  }
  // The mean of identical curves is that same curve, so no averaging is needed.
  for (size_t k = 0; k < ltm_grid::kLocalPoints; ++k) {
    output.meanLocalCurve[k] = ltm::localCurveInputs[k];
  }
  output.validFlags |= ltm_valid::kLocalCurves;
  for (size_t i = 0; i < ltm_grid::kGlobalPoints; ++i) {
    output.globalLut[i] = ltm::globalCurveInputs[i];
  }
  output.validFlags |= ltm_valid::kGlobalLut;
  for (size_t i = 0; i < ltm_grid::kGlobalPoints; ++i) {
    const float x = ltm::globalCurveInputs[i];
    // Not an identity: this curve still carries the transfer encoding, so under BT.709 a linear
    // 0.5 becomes about 0.71.
    output.rgbToneCurve[i] = meta.hlgEnable != 0 ? ltm::HlgOetf(x) : ltm::Bt709Oetf(x);
  }
  output.outputGain = 1;
  output.lutDivisor = 1;
  output.validFlags |= ltm_valid::kRgbToneCurve;
}

}  // namespace q6isp
