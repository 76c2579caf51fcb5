// The stabiliser model's life, controller selection and calibration. The capture filter selects
// and resets controllers and hands calibration from its own task while the lens-control task
// steps them, so each of these operations holds the model's lock.
#include "q6isp/drivers/LensCtrlDrv/Ois/COisModelDrv.h"

#include <bit>

#include "q6isp/drivers/LensCtrlDrv/Ois/COisControllerLoad.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {

/// The load controllers' parameter sets (X, Y) of controllers 9 to 25.
struct LoadSets {
  int x, y;
};
// Entries are indexed by controller number minus 9, so their order must follow the enum and there
// must be one for each number from 9 to 25. Controller 20 lands on entry 11, {22, 22}; from there
// on both axes share one set, while the earlier entries give X and Y different ones.
constexpr LoadSets kLoadSets[kOisControllerLastLoad - kOisControllerFirstLoad + 1] = {
    {0, 1},   {2, 3},   {20, 21}, {20, 21}, {20, 21}, {10, 11}, {10, 11}, {14, 15}, {14, 15},
    {18, 19}, {18, 19}, {22, 22}, {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 27},
};

// Reinterprets the bits rather than converting the value: the word 0x3F800000 becomes 1.0, not
// about 1.07e9.
float Word(uint32_t word) { return std::bit_cast<float>(word); }

/// One axis's calibration in the order the load controller reads it.
sNVMUpdateParams AxisParams(const q6isp::sOisCalData& cal, int axis) {
  // The axis must be 0 for X or 1 for Y; this expression and the array offsets below rely on it.
  const int other = 1 - axis;
  // The extension holds seven words per axis, X in words 0 to 6 and Y in words 7 to 13, so the Y
  // temperature comes from word 7 + 6 = 13.
  const int ext = axis == 0 ? 0 : 7;
  sNVMUpdateParams p{};
  p.resonanceFrequency = cal.plantParam[axis];
  p.qualityFactor = cal.plantParam[2 + axis];
  p.secondFrequency = cal.plantParam[4 + axis];
  p.secondQualityFactor = cal.plantParam[6 + axis];
  // Each axis also gets the second mode of the other one: for X these are plantParam[5] and
  // plantParam[7].
  p.otherSecondFrequency = cal.plantParam[4 + other];
  p.otherSecondQualityFactor = cal.plantParam[6 + other];
  p.endStopPositive = cal.endStopLimit[2 * axis];
  p.endStopNegative = cal.endStopLimit[2 * axis + 1];
  // Word 14 lies behind both axis blocks, is shared by them and is a plain integer, so it does not
  // go through Word.
  p.viscoElasticTerms = cal.plantParamExt[14];
  p.extensionPresent = cal.plantParamExtFlag;
  // Within a block the two tau words come before the two rho words, hence the offsets 2, 0, 3, 1.
  p.viscoRho1 = Word(cal.plantParamExt[ext + 2]);
  p.viscoTau1 = Word(cal.plantParamExt[ext + 0]);
  p.viscoRho2 = Word(cal.plantParamExt[ext + 3]);
  p.viscoTau2 = Word(cal.plantParamExt[ext + 1]);
  p.viscoResonanceFrequency = Word(cal.plantParamExt[ext + 4]);
  p.viscoQualityFactor = Word(cal.plantParamExt[ext + 5]);
  p.viscoTemperature = Word(cal.plantParamExt[ext + 6]);
  return p;
}

// The high-pass numerator sums to zero, so a constant input dies out. The low-pass numerator sums
// to about 0.04173, as does 1 - a1 - a2, which gives a constant input a gain of 1. Both rely on
// the feedback terms being added, not subtracted.
constexpr sLCOisEsDetection kEsDetectionDefaults{
    .state = sLCOisEsDetection::kRestart,
    .countdown = 0,
    .armThreshold = 25600,
    .sectionLength = 600,
    .holdLength = 2000,
    .patternEnergy = 240,
    .secondEnergyLimit = 3200,
    .firstEnergyLimit = 2000,
    .crossingCount = 7,
    .endStopMargin = 3840,
    .innerBand = 6400,
    .bufferStep = 2560,
    .bufferMax = 7680,
    .endStopRatio = 3,
    .innerBandRatio = 2,
    .highPass = {0.9823854565620422f, -1.9647709131240845f, 0.9823854565620422f,
                 1.9644606113433838f, -0.9650811553001404f},
    .lowPass = {0.010432413779199123f, 0.020864827558398247f, 0.010432413779199123f,
                1.6909964084625244f, -0.7327260375022888f},
    .detected = 0,
    .sections = 0,
};

}  // namespace

// The initial pointers match the initial selectedController, so the reported selection and the
// running pair agree before any calibration arrives.
COisModelDrv::COisModelDrv(const char* name, CObject* parent)
    : CObject(name, parent), controllerX(&LQGv14X), controllerY(&LQGv14Y) {
  loadX = new COisControllerLoad("ControllerLoadX", this);
  loadY = new COisControllerLoad("ControllerLoadY", this);
  // No calibration exists yet, hence the null pointer. Sets 6 and 7 do not occur in kLoadSets, so
  // selecting a load controller later replaces them.
  loadX->setDefaultControlParams(6, nullptr);
  loadY->setDefaultControlParams(7, nullptr);
  innerLoopX.enabled = 0;
  innerLoopY.enabled = 0;
  esDetection = kEsDetectionDefaults;
  mode = 1;
  // One axis in recovery is enough to reset both, which keeps the pair in step.
  if (loadX->getState() == COisControllerLoad::kRecovery ||
      loadY->getState() == COisControllerLoad::kRecovery) {
    loadX->reset();
    loadY->reset();
  }
}

// The model owns both load controllers; the fixed ones are members and need no release.
COisModelDrv::~COisModelDrv() {
  delete loadX;
  delete loadY;
}

// While a load controller runs, controllerX and controllerY still point at the last fixed pair, so
// the names must depend on the selection.
int COisModelDrv::Info() const {
  int printed = CObject::Info();
  const bool load = RunsLoadControllers();
  printed += InfoPrint("  controller [x]: %s\n", load ? loadX->getName() : controllerX->name());
  printed += InfoPrint("  controller [y]: %s\n", load ? loadY->getName() : controllerY->name());
  return printed;
}

// Both ends are inclusive. SelectController also relies on this test to keep its kLoadSets index
// in range.
bool COisModelDrv::RunsLoadControllers() const {
  return selectedController >= kOisControllerFirstLoad &&
         selectedController <= kOisControllerLastLoad;
}

// Null leaves the present calibration and selection alone. SelectController takes the lock again
// inside this call, so the lock must admit re-entry by the task that holds it.
void COisModelDrv::SetCalibrationData(const q6isp::sOisCalData* data) {
  if (data == nullptr) return;
  CScopedLock guard(lock);
  // Both parameter sets must be filled before any selection, because SelectLoadControllers reads
  // them.
  nvmParamsX = AxisParams(*data, 0);
  nvmParamsY = AxisParams(*data, 1);
  // Only the pointer is kept here, while the axis parameters above are copies.
  calData = data;
  const int32_t alternative = data->controllerAlt;
  // The alternative is selected only to obtain its inner-loop parameters; a value of 26 or more
  // skips this and leaves the stored ones unchanged.
  if (alternative < static_cast<int32_t>(kOisControllerCount)) {
    SelectController(static_cast<eOpticalImageStabilizatioController>(alternative));
    // These must be copied now, since the final selection below may load other sets into the same
    // two controllers.
    loadX->getInnerLoopParam(&innerLoopX);
    loadY->getInnerLoopParam(&innerLoopY);
  }
  // The last selection decides what runs. With alternative 20 and controller 0, the inner-loop
  // parameters come from set 22, yet the LQGv14 pair runs and useWithInnerLoop ends at 0.
  SelectController(static_cast<eOpticalImageStabilizatioController>(int32_t{data->controller}));
}

int COisModelDrv::SelectController(eOpticalImageStabilizatioController controller) {
  CScopedLock guard(lock);
  // Stored before the switch because RunsLoadControllers tests this field, not the argument.
  selectedController = controller;
  useWithInnerLoop = 0;
  switch (controller) {
    case kOisControllerLQGv15:
      PointFixedControllers(&LQGv15X, &LQGv15Y);
      return 0;
    case kOisControllerLQGv16:
      PointFixedControllers(&LQGv16X, &LQGv16Y);
      return 0;
    case kOisControllerLQGv17:
      PointFixedControllers(&LQGv17X, &LQGv17Y);
      return 0;
    case kOisControllerLQGv18:
      PointFixedControllers(&LQGv18X, &LQGv18Y);
      return 0;
    case kOisControllerLQIvM3p05:
      PointFixedControllers(&LQIvM3p05X, &LQIvM3p05Y);
      return 0;
    case kOisControllerLQIvA3p11:
      PointFixedControllers(&LQIvA3p11X, &LQIvA3p11Y);
      return 0;
    case kOisControllerLQIvA5p0:
      PointFixedControllers(&LQIvA5p0X, &LQIvA5p0Y);
      return 0;
    case kOisControllerLQIvM4p1:
      PointFixedControllers(&LQIvM4p1X, &LQIvM4p1Y);
      return 0;
    default:
      break;
  }
  // Number 0 and every number above 25 end here with the LQGv14 pair, including a negative
  // calibration value, which the unsigned enum turns into a large one.
  if (!RunsLoadControllers()) {
    PointFixedControllers(&LQGv14X, &LQGv14Y);
    return 0;
  }
  // Controller 22 gives index 13 and so set 24 for both axes.
  const LoadSets sets = kLoadSets[controller - kOisControllerFirstLoad];
  SelectLoadControllers(sets.x, sets.y);
  if (controller >= kOisControllerFirstInnerLoop) useWithInnerLoop = 1;
  return 1;
}

// Only the pointers move: a pair keeps the state it last had, and starting from zero takes a
// separate reset.
void COisModelDrv::PointFixedControllers(COisControllerPositionStabilization* x,
                                         COisControllerPositionStabilization* y) {
  controllerX = x;
  controllerY = y;
}

// On each axis the default set goes in first and the module's calibration is then applied on top
// of it.
void COisModelDrv::SelectLoadControllers(int setX, int setY) {
  loadX->setDefaultControlParams(setX, &nvmParamsX);
  CLogger::Print("Initializing X-axis controller with NVM params:\n");
  loadX->updateControlParamsWithNVM(&nvmParamsX);
  loadY->setDefaultControlParams(setY, &nvmParamsY);
  CLogger::Print("Initializing Y-axis controller with NVM params:\n");
  loadY->updateControlParamsWithNVM(&nvmParamsY);
}

// If either pointer is null, neither result is written. One lock covers both copies, so X and Y
// come from the same calibration.
void COisModelDrv::QueryInnerLoopParam(sInnerLoopParams* x, sInnerLoopParams* y) const {
  if (x == nullptr || y == nullptr) return;
  CScopedLock guard(lock);
  *x = innerLoopX;
  *y = innerLoopY;
}

void COisModelDrv::ResetController() {
  CScopedLock guard(lock);
  ResetControllersLocked();
}

// The caller must hold the lock. Both load controllers are cleared whatever is selected, but of
// the fixed pairs only the one currently pointed at; the others keep their state.
void COisModelDrv::ResetControllersLocked() {
  controllerX->reset();
  controllerY->reset();
  loadX->reset();
  loadY->reset();
}

void COisModelDrv::SetMode(eLCOpticalImageStabilizationMode newMode) {
  CScopedLock guard(lock);
  mode = newMode;
  // Modes 0 and 4 clear the controllers on each call, even when the mode does not change; other
  // modes keep the state so that the loop continues.
  if (mode == 0 || mode == 4) ResetControllersLocked();
}

// The load controllers receive the temperature even while a fixed pair runs; the fixed ones have
// constant coefficients and nothing to adapt.
void COisModelDrv::UpdateTemperatureModel(float temperature) {
  CScopedLock guard(lock);
  loadX->updateTemperatureModel(temperature);
  loadY->updateTemperatureModel(temperature);
}

void COisModelDrv::SetMotionDataRate(eAopMotionRate rate) {
  CScopedLock guard(lock);
  loadX->setMotionRate(rate);
  loadY->setMotionRate(rate);
}

void COisModelDrv::SetUseZIROverride(bool use) {
  CScopedLock guard(lock);
  loadX->setUseZIROverride(use);
  loadY->setUseZIROverride(use);
}
