// The position-system model driver: controller creation by version, the calibration that
// configures the three slots, the controller choice, and the per-sample step.
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsModelDrv.h"

#include <bit>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/CApsIDOLModel.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace {
// Builds lens position controllers from a calibration and forwards control calls to the selected
// one. SetCalibrationData passes one parameter record through the IDOL slot, the second slot and
// the first slot, each replacing its controller and then selecting by version. Step then runs
// selected_, while StepIDOL runs idol_; both pointers only alias slots. SetTemperature feeds
// model_, and ModifyControllerForTemperture turns the stored temperature and a new target into
// plant coefficients for both controllers.
constexpr char kLogSource[] = "CApsModelDrv";

/// Temperature codes to °C, for the end positions of the controller parameter record.
constexpr float kDegreesPerCode = 0.14655593f;
constexpr int kTemperatureCodeZero = 1024;
/// The plant model follows a target or temperature change only beyond this (µm × 256, °C).
constexpr float kModelTargetStep = 5.0f;
constexpr float kModelTemperatureStep = 5.0f;

// Wraps a constructor, whose address cannot be taken, in a plain function that the table can hold.
template <typename Controller>
CApsController* Make() {
  return new Controller();
}
using Factory = CApsController* (*)();

/// What each version creates; null for the versions without a controller.
constexpr Factory kControllers[kApsControllerLast + 1] = {
    &Make<CApsControllerPositionStabilizationv01>,
    nullptr,
    nullptr,
    &Make<CApsControllerPositionStabilizationv03>,
    &Make<CApsControllerPositionStabilizationv04>,
    &Make<CApsControllerPositionStabilizationHighFreq>,
    &Make<CApsControllerPositionStabilization75HzNotch145_160>,
    &Make<CApsControllerPositionStabilization85HzNotch150_190>,
    &Make<CApsControllerK6WKA01>,
    &Make<CApsControllerK6WQF01>,
    &Make<CApsControllerK6WHZ01>,
    &Make<CApsControllerK6WYB01>,
    &Make<CApsControllerM3jMTM>,
    &Make<CApsControllerM3jALPS>,
    &Make<CApsControllerM3jALPSLowQ>,
    &Make<CApsControllerM3jC40>,
    &Make<CApsControllerM3jC41>,
    &Make<CApsControllerM3jQFP>,
    &Make<CApsControllerIDOL>,
    &Make<CApsControllerIDOL>,
    &Make<CApsControllerIDOL>,
    &Make<CApsControllerZ7vVU>,
    &Make<CApsControllerZ7vBU>,
};

float CubicAt(const sApsCalData& cal, float t) {
  return cal.cubicPoly[0] + cal.cubicPoly[1] * t + cal.cubicPoly[2] * t * t +
         cal.cubicPoly[3] * t * t * t;
}

// Subtracting in int lets codes below the zero code give negative temperatures: 924 gives −100 ·
// 0.14655593 ≈ −14.7 °C.
float TemperatureOfCode(uint16_t code) {
  return static_cast<float>(static_cast<int>(code) - kTemperatureCodeZero) * kDegreesPerCode;
}

/// An end's creep record: four f32 bit patterns and the temperature.
sApsCreepRecord CreepOf(const base::Le<uint32_t> (&words)[4], float temperature) {
  return {.tau1 = std::bit_cast<float>(words[0].get()),
          .tau2 = std::bit_cast<float>(words[1].get()),
          .gain1 = std::bit_cast<float>(words[2].get()),
          .gain2 = std::bit_cast<float>(words[3].get()),
          .temperature = temperature};
}

// Takes the pointer by reference so that the slot itself becomes null; selected_ and idol_ are
// separate copies and must be set again by the caller.
void Delete(CApsController*& controller) {
  delete controller;
  controller = nullptr;
}
}  // namespace

CApsModelDrv::CApsModelDrv(const char* name, CObject* parent) : CObject(name, parent) {}

// selected_ and idol_ are not deleted here, since each would free a slot's controller a second
// time.
CApsModelDrv::~CApsModelDrv() {
  delete model_;
  Delete(slot1_);
  Delete(slot2_);
  Delete(slot3_);
}

void CApsModelDrv::SetMode(eLCAbsolutePositionSystemMode mode) {
  mode_ = mode;
  if (static_cast<uint32_t>(mode) == 0 && selected_ != nullptr) selected_->reset();
}

CApsController* CApsModelDrv::CreateController(eAbsolutePositionSystemController version) {
  // The range test has to precede the lookup, as the table ends at 22. Versions 1 and 2 are in
  // range but hold null, so they take the same error path.
  const Factory make = version <= kApsControllerLast ? kControllers[version] : nullptr;
  if (make == nullptr) {
    VRN_ERROR("%s: %s: Unsupported controller version %u", NameGet(), "CreateController",
              static_cast<unsigned>(version));
    return nullptr;
  }
  return make();
}

CApsIDOLModel* CApsModelDrv::CreateVeModel(eAbsolutePositionSystemController version) {
  switch (static_cast<uint32_t>(version)) {
    case 18:
      return new CApsIDOLModel(CApsIDOLModel::kVersion18);
    case 19:
      return new CApsIDOLModel(CApsIDOLModel::kVersion19);
    case 20:
      return new CApsIDOLModel(CApsIDOLModel::kVersion20);
    default:
      VRN_ERROR("%s: %s: Unsupported IDOL controller version %u", NameGet(), "CreateVeModel",
                static_cast<unsigned>(version));
      return nullptr;
  }
}

void CApsModelDrv::SetCalibrationData(const sApsCalData* cal) {
  if (cal == nullptr) return;
  cal_ = cal;
  if (cal->idolModelEnable != 0) idolAvailable_ = 1;  // Never cleared.
  CNVMAPSControllerParam record{};
  FillResonance(record);
  // The IDOL slot goes first because it completes the record, which the later slots read, and
  // builds model_, from which the second slot takes its plant model. Without it the record holds
  // only the resonance, and zeros elsewhere.
  if (static_cast<uint32_t>(cal->controllerModel) <= kApsControllerLast && idolAvailable_ != 0) {
    ConfigureIdolSlot(record);
  }
  if (static_cast<uint32_t>(cal->controllerSecondary) <= kApsControllerLast) {
    ConfigureSecondSlot(record);
  }
  // Slot 1 is configured last, so that its version stays selected.
  ConfigureFirstSlot(record);
}

void CApsModelDrv::FillResonance(CNVMAPSControllerParam& record) const {
  record.f0 = cal_->controllerParam0;
  record.q = cal_->controllerParam1;
}

/// The whole record, for the IDOL model and the controllers that read more than the resonance.
void CApsModelDrv::FillParameterRecord(CNVMAPSControllerParam& record) const {
  const sApsCalData& cal = *cal_;
  const float ta = TemperatureOfCode(cal.afPeakLimitAux) + 20.0f;
  const float tb = TemperatureOfCode(cal.afPeakLimitHigh);
  record.endA = CreepOf(cal.idolCoeff, cal.idolParam3);
  FillResonance(record);
  record.creepQ = cal.idolParam[0];
  record.spare0 = cal.idolParam[1];
  record.endB = CreepOf(cal.idolCoeffB, cal.idolParam4);
  record.f0Second = cal.controllerParam2[0];
  record.qSecond = cal.controllerParam2[1];
  record.spare1 = cal.idolParam[2];
  record.zero = 0;
  record.endAPosition = CubicAt(cal, ta);
  record.endBPosition = CubicAt(cal, tb);
  record.calibrationByte = cal.idolParamFlag;
  record.idolFlag = cal.idolModelEnable;
  record.secondEndFlag = cal.flagC;
  const float scale = cal.positionPolyScale;
  const float mean = cal.positionPolyMean;
  // The two entries are slope and constant of the derivative of poly[1]·u + poly[2]·u², with u =
  // (x − mean) / scale. For poly[1] = 3, poly[2] = 4, scale 2 and mean 1 they are 2 and −0.5, so
  // the derivative at x = 1 is 1.5.
  record.mapping[0] = 2 * cal.positionPoly[2] / (scale * scale);
  record.mapping[1] =
      cal.positionPoly[1] / scale - 2 * cal.positionPoly[2] * mean / (scale * scale);
}

void CApsModelDrv::ConfigureIdolSlot(CNVMAPSControllerParam& record) {
  const auto version = static_cast<eAbsolutePositionSystemController>(cal_->controllerModel.get());
  // From here until SelectController, selected_ may still point at the deleted controller, so
  // nothing in between may use it. idol_ has the same gap until it is assigned below.
  Delete(slot3_);
  slot3_ = CreateController(version);
  SelectController(version);
  delete model_;
  model_ = CreateVeModel(version);
  idol_ = slot3_;
  // Filled before the model test, so the later slots get the whole record even when the version
  // has no IDOL model.
  FillParameterRecord(record);
  if (model_ == nullptr) return;
  model_->setNVMParameters(&record);
  idolModel_t m{};
  model_->getUpdatedModelCoeff(&m);
  if (slot3_ != nullptr) slot3_->setPlantModel(&m);
}

void CApsModelDrv::ConfigureSecondSlot(CNVMAPSControllerParam& record) {
  const auto version =
      static_cast<eAbsolutePositionSystemController>(cal_->controllerSecondary.get());
  Delete(slot2_);
  slot2_ = CreateController(version);
  SelectController(version);
  if (slot2_ == nullptr) return;
  slot2_->setF0(cal_->controllerParam0);
  slot2_->setGravitySag(cal_->infinityFit);
  if (idolAvailable_ != 0) slot2_->setNVMParameters(&record);
  // The only place innerLoop_ is written: QueryInnerLoopParam answers this copy, not the
  // controller's present state.
  slot2_->getInnerLoopParam(&innerLoop_);
  if (model_ == nullptr) return;
  idolModel_t m{};
  model_->getUpdatedModelCoeff(&m);
  slot2_->setPlantModel(&m);
}

void CApsModelDrv::ConfigureFirstSlot(CNVMAPSControllerParam& record) {
  const auto version = static_cast<eAbsolutePositionSystemController>(cal_->controller.get());
  Delete(slot1_);
  slot1_ = CreateController(version);
  SelectController(version);
  if (slot1_ == nullptr) return;
  slot1_->setNVMParameters(&record);
  slot1_->setF0(cal_->controllerParam0);
  slot1_->setGravitySag(cal_->infinityFit);
}

// The version decides which slot is selected, not the slot just configured: version 21 named for
// slot 1 still selects slot 2. Both flags are cleared first so that nothing carries over from the
// previous version. The version is recorded even when its slot is null, so selectedVersion_ does
// not prove that a controller exists.
void CApsModelDrv::SelectController(eAbsolutePositionSystemController version) {
  selectedVersion_ = version;
  useWithInnerLoop_ = 0;
  ffwdEnabled_ = 0;
  switch (static_cast<uint32_t>(version)) {
    case 10:
      selected_ = slot1_;
      if (selected_ != nullptr) selected_->setControlArch(controlArch_);
      break;
    case 16:
    case 17:
      selected_ = slot2_;
      useWithInnerLoop_ = 1;
      break;
    case 18:
    case 19:
    case 20:
      selected_ = slot3_;
      break;
    case 21:
    case 22:
      selected_ = slot2_;
      if (selected_ != nullptr) selected_->setControlArch(controlArch_);
      useWithInnerLoop_ = 1;
      ffwdEnabled_ = selected_ != nullptr && selected_->queryFFWDEnabled() ? 1 : 0;
      break;
    default:
      selected_ = slot1_;
      break;
  }
}

void CApsModelDrv::QueryInnerLoopParam(sInnerLoopParams* params) const {
  if (params != nullptr) *params = innerLoop_;
}

bool CApsModelDrv::HasSelected(const char* operation) const {
  if (selected_ != nullptr) return true;
  VRN_ERROR("%s: %s: Controller not selected.", NameGet(), operation);
  return false;
}

void CApsModelDrv::ResetController() {
  if (HasSelected("ResetController")) selected_->reset();
}

void CApsModelDrv::InitController(float value) {
  if (HasSelected("InitController")) selected_->init(value);
}

void CApsModelDrv::SetControlArch(APSControlArchTypes arch) {
  // Stored before the check, so a choice made with no controller still reaches versions 10, 21 and
  // 22 when SelectController later picks them.
  controlArch_ = arch;
  if (HasSelected("SetControlArch")) selected_->setControlArch(arch);
}

// With no controller selected neither output is written, so the caller needs its own starting
// values. output must not be null; feedForward may be.
void CApsModelDrv::Step(int target, int position, int* output, int* feedForward) {
  if (!HasSelected("Step")) return;
  float forward = 0;
  const float u =
      selected_->run(static_cast<float>(target), static_cast<float>(position), &forward);
  *output = base::SaturateCast<int>(u);
  if (feedForward != nullptr) *feedForward = base::SaturateCast<int>(forward);
}

void CApsModelDrv::StepIDOL(int target) {
  // The position is passed as 0 and the returned drive is dropped, so only the controller's
  // internal state can change.
  if (idol_ != nullptr) idol_->run(static_cast<float>(target), 0.0f);
}

void CApsModelDrv::SetGravity(float g) {
  if (HasSelected("SetGravity")) selected_->setGravity(g);
}

void CApsModelDrv::SetTemperature(float temperature) {
  // The negated comparison also rejects a NaN temperature. Small steps accumulate, because
  // lastTemperature_ moves only on acceptance: after 20 °C, 24 is ignored and 25 is taken. The
  // starting −200 lets an ordinary first reading through.
  if (model_ == nullptr || !(std::fabs(lastTemperature_ - temperature) >= kModelTemperatureStep)) {
    return;
  }
  lastTemperature_ = temperature;
  model_->setTemperature(temperature);
}

float CApsModelDrv::ModifyControllerForTemperture(float target) {
  if (selected_ != nullptr) selected_->setZTarget(target);
  // The target is compared with the one at the last update, not the last call, so slow drift still
  // triggers: from 1000, 1004 changes nothing and 1006 updates. The zero-target test or either
  // threshold aside, setZTarget above and getILGain below run on every call with a selected
  // controller.
  if (model_ != nullptr &&
      (std::fabs(modelTarget_ - target) > kModelTargetStep ||
       std::fabs(lastTemperature_ - modelTemperature_) > kModelTemperatureStep)) {
    idolModel_t m{};
    model_->useTemperature(target, &m);
    if (selected_ != nullptr) selected_->updatePlantModel(&m);
    if (idol_ != nullptr) idol_->updatePlantModel(&m);
    // Both references move together, since the new coefficients were computed for this pair of
    // temperature and target.
    modelTemperature_ = lastTemperature_;
    modelTarget_ = target;
  }
  return selected_ != nullptr ? selected_->getILGain(target) : 0.0f;
}

int CApsModelDrv::Info() const {
  int printed = CObject::Info();
  printed +=
      InfoPrint("  controller [z]: %s\n", selected_ != nullptr ? selected_->getName() : "Unknown");
  return printed;
}
