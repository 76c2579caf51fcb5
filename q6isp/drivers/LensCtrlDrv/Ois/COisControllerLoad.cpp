// The load-model controller's life: construction, loading a parameter set and the reset that the
// model driver calls on a controller change, a mode change and a detector restart.
#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"

#include <algorithm>
#include <iterator>

// Builds and clears one axis's controller. Loading copies one bin of a parameter set, designs the
// matrices from the copies, then clears the running state through `reset`. Loads are accepted only
// in states 0 and 1, so a stepping, safe or recovering controller must be reset first.
COisControllerLoad::COisControllerLoad(const char* name, CObject* parent) : CObject(name, parent) {
  safe.decay = 0.99f;
  safe.filter[0] = 0.1358f;
  safe.filter[1] = 0.1358f;
  safe.filter[2] = -0.7285f;
  safe.clampDistance = 20.0f;
  blocks.outputGain = 1.0f;
  reset();
}

COisControllerLoad::~COisControllerLoad() = default;

const char* COisControllerLoad::getName() const { return setName; }

void COisControllerLoad::setDefaultControlParams(int index, const sNVMUpdateParams* nvm) {
  if (state > kConfigured) {
    statusFlags |= kStatusLoadWhileRunning;
    return;
  }
  // With 28 slots, index 27 is the last accepted. The flag goes in `callFlags`, which `reset`
  // leaves alone, unlike `statusFlags`.
  if (index < 0 || index >= kTilvarParamSets) {
    callFlags |= kCallSetIndex;
    return;
  }
  setControlParams(kTilvarControllerParams[index], nvm);
}

void COisControllerLoad::setControlParams(const sTilvarControllerParams& set,
                                          const sNVMUpdateParams* nvm) {
  // Repeated here because this method can also be called directly.
  if (state > kConfigured) {
    statusFlags |= kStatusLoadWhileRunning;
    return;
  }
  // Must come first, since the bin indexes the limits, gains and observer values below.
  bin = SelectBin(set, nvm);
  matrix = MatrixForm{};
  blocks = BlockForm{.outputGain = 1.0f};
  // Only the pointer is kept, so the name's storage must outlive its use here; null becomes an
  // empty name.
  setName = set.name != nullptr ? set.name : "";
  notchEnable = appliedNotchEnable = set.notchEnable;
  modes = appliedModes = set.modes;
  limits = set.limits[bin];
  lqi = set.lqi[bin];
  observer = set.observer[bin];
  notch = set.notch;
  withoutInnerLoop = set.withoutInnerLoop;
  adaptation = set.adaptation;
  innerLoop = set.innerLoop;
  // Replacing the whole structure drops the previous set's coefficients along with its filter
  // history.
  dob = Dob{.params = set.dob};
  dobReady = 0;
  zir = Zir{.params = set.zir};
  temperatureModelActive = 0;
  zirReady = 0;
  useRunBlocks = 0;
  adapted = 0;
  computeControllerMatrices();
  reset();
  configured = 1;
  // Set after `reset`, which leaves state 0 unchanged on a first load.
  state = kConfigured;
}

// Clears signal history but keeps the loaded gains and matrices, so stepping can restart without
// another load.
void COisControllerLoad::reset() {
  std::fill(std::begin(matrix.x), std::end(matrix.x), 0.0f);
  matrix.lastOutput = 0;
  std::fill(std::begin(blocks.state), std::end(blocks.state), 0.0f);
  blocks.integrator = 0;
  std::fill(std::begin(blocks.notchState), std::end(blocks.notchState), 0.0f);
  ResetBiquadFilter(&dob.inversePlant);
  ResetBicubeFilter(&dob.inversePlantInnerLoop);
  ResetLeadFilter(&dob.innerLoopLead);
  for (sLeadFilter& lead : dob.antiDamping) ResetLeadFilter(&lead);
  ResetDOBLPFFilter(&dob.lowPass);
  std::fill(std::begin(dob.lastOutputs), std::end(dob.lastOutputs), 0.0f);
  dob.estimate = 0;
  for (sBiquadFilter& filter : zir.reference) ResetBiquadFilter(&filter);
  for (sLeadFilter& lead : zir.leads) ResetLeadFilter(&lead);
  zir.slewStarted = 0;
  safeConfigured = 0;
  safe.lastOutput = 0;
  safe.estimate = 0;
  safe.secondEstimate = 0;
  safe.previousPosition = 0;
  safe.previousFiltered = 0;
  safe.modal[0] = safe.modal[1] = 0;
  statusFlags = 0;
  // Undoes an earlier `setUseZIROverride(false)`; a caller who still wants it must repeat it after
  // each reset.
  useZIR = 1;
  if (state != kNotConfigured) state = kConfigured;
}

void COisControllerLoad::getInnerLoopParam(sInnerLoopParams* out) const {
  if (out != nullptr) *out = innerLoop;
}

void COisControllerLoad::setUseZIROverride(bool use) {
  // Ignored when the loaded set has the feed-forward path disabled.
  if (zir.params.enable != 0) useZIR = use ? 1 : 0;
}

void COisControllerLoad::setEsdRecoveryModeParmas(int32_t start, int32_t target) {
  // Taken from whichever state is current; further loads are then refused until `reset`.
  state = kRecovery;
  recoveryRate = 0.02f;
  recoveryCurrent = static_cast<float>(start);
  recoveryTarget = static_cast<float>(target);
}
