// The owner of one camera's closed-loop focus controllers. From the module's calibration it creates
// up to three controllers by version (slot 1 always, slot 2 and the IDOL slot 3 when named), and an
// IDOL plant model when the module has one; it selects the controller that runs, steps it once a
// control sample with integer positions (µm × 256), and carries the temperature and the target
// into the plant model.
//
// Invariants: `selected_` is null or one of the three slots; `idol_` is null or slot 3. Every
// controller and the model are owned here and deleted before they are replaced. Runs on the lens
// controller's task only; it takes no lock.
#pragma once

#include <cstdint>

#include "q6isp/filters/LensController/lens_driver_records.h"
#include "vrn/core/CObject.h"

namespace q6isp {
struct sApsCalData;
}
using q6isp::sApsCalData;
class CApsController;
class CApsIDOLModel;
struct CNVMAPSControllerParam;
enum APSControlArchTypes : uint32_t;

/// The controller versions a module's calibration can name; kAbsolutePositionSystemNone and above
/// create nothing.
enum eAbsolutePositionSystemController : uint32_t {
  kApsControllerV01 = 0,
  kApsControllerV03 = 3,
  kApsControllerV04 = 4,
  kApsControllerHighFreq = 5,
  kApsController75Hz = 6,
  kApsController85Hz = 7,
  kApsControllerK6WFirst = 8,    ///< 8 to 11.
  kApsControllerM3JFirst = 12,   ///< 12 to 17.
  kApsControllerIDOLFirst = 18,  ///< 18 to 20.
  kApsControllerZ7VFirst = 21,   ///< 21 and 22.
  kApsControllerLast = 22,
  kAbsolutePositionSystemNone = 23,
};

class CApsModelDrv : public CObject {
 public:
  CApsModelDrv(const char* name, CObject* parent);
  ~CApsModelDrv() override;

  void SetMode(eLCAbsolutePositionSystemMode mode);
  void SetCalibrationData(const sApsCalData* cal);
  /// Null, with an error line, for an unsupported version.
  CApsController* CreateController(eAbsolutePositionSystemController version);
  void SelectController(eAbsolutePositionSystemController version);
  /// Null, with an error line, outside the IDOL versions.
  CApsIDOLModel* CreateVeModel(eAbsolutePositionSystemController version);

  uint32_t SelectedControllerVer() const { return selectedVersion_; }
  uint8_t QueryFFWDEnabled() const { return ffwdEnabled_; }
  uint8_t QueryUseWithInnerLoop() const { return useWithInnerLoop_; }
  void QueryInnerLoopParam(sInnerLoopParams* params) const;

  void ResetController();
  void InitController(float value);
  void SetControlArch(APSControlArchTypes arch);
  /// One control step: (target, position) → drive and, when asked, its feed-forward part.
  void Step(int target, int position, int* output, int* feedForward);
  void StepIDOL(int target);
  void SetGravity(float g);
  void SetTemperature(float temperature);
  /// Carries a new target into the controllers; answers the inner-loop gain for it.
  float ModifyControllerForTemperture(float target);

  int Info() const override;

 private:
  void FillResonance(CNVMAPSControllerParam& record) const;
  void FillParameterRecord(CNVMAPSControllerParam& record) const;
  void ConfigureIdolSlot(CNVMAPSControllerParam& record);
  void ConfigureSecondSlot(CNVMAPSControllerParam& record);
  void ConfigureFirstSlot(CNVMAPSControllerParam& record);
  /// False, with "Controller not selected.", when none is.
  bool HasSelected(const char* operation) const;

  const sApsCalData* cal_ = nullptr;
  CApsController* selected_ = nullptr;
  CApsController* idol_ = nullptr;
  CApsController* slot1_ = nullptr;
  CApsController* slot2_ = nullptr;
  CApsController* slot3_ = nullptr;
  eLCAbsolutePositionSystemMode mode_ = static_cast<eLCAbsolutePositionSystemMode>(1);
  CApsIDOLModel* model_ = nullptr;
  uint32_t selectedVersion_ = kAbsolutePositionSystemNone;
  uint8_t useWithInnerLoop_ = 0;
  sInnerLoopParams innerLoop_{};
  APSControlArchTypes controlArch_ = static_cast<APSControlArchTypes>(1);
  uint8_t ffwdEnabled_ = 0;
  uint8_t idolAvailable_ = 0;
  float lastTemperature_ = -200.0f;   ///< °C.
  float modelTemperature_ = -200.0f;  ///< At the last plant-model update, °C.
  float modelTarget_ = -200.0f;       ///< At the last plant-model update, µm × 256.
};
