// The ROHM64293 at 0x0C: a voice coil without a position sensor that still serves the closed-loop
// focus interface, predicting the lens position from its current with a model calibrated face up
// and face down and blended by gravity. Codes have 10 bits, 512 being zero current.
#pragma once

#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"
#include "q6isp/drivers/FOCUS/gcol_model.h"
#include "q6isp/drivers/FOCUS/soft_approach.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

struct sCImageSensorInfo;

class CAutoFocusROHM64293 : public CAutoFocusDevice {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);

  CAutoFocusROHM64293(const char* name, CObject* parent, CSMBusController* bus);
  ~CAutoFocusROHM64293() override;

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  int GetLogicalOLPosFromCurrentDAC() override;
  void MoveToPosition(unsigned short position, unsigned short unused) override;
  void GetOLTargetPosition(short d, int* z, float gz) override;
  void NativeFocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;
  int UpdateZGravity(float gz, bool move) override;
  int FocusISRCEnableSet(bool enable) override;
  void ApsGetRawSensorMeasurement(short* a, short* b, int* coil, bool fresh) override;
  void APSGetRawActuatorValue(short* value) override;
  void APSDeltaGetPosition(int* z, int a, int b, float c, bool d, bool e) override;
  void APSMoveToPositionOL(int z, int* out) override;
  void ApsSetRawActuatorValue(short code) override;
  int APSGetOpticalFocusPosition(int z) override;
  int APSGetObjectDistance(int di) override;
  int APSGetPositionFromObjectDistance(int inverseDistance) override;
  float ApsGetEFL() override;
  float ApsGetDDF() override;
  float GetNominalEFL() override;
  void GetHyperFocalObjectDistance(int efl, float* nc, int* distance) override;
  void APSCalibrationDataSet(const sApsCalData* data) override;
  void APSInternalDataGet(CAutoFocusApsMetaDataSample* sample) const override;
  void APSGetFocusOffset() override;

  /// Sets the parking code's quarter and the resonance as the module states them.
  void ModuleSet(uint16_t referencePosition, float resonanceHz, bool isrc);

 private:
  struct ProjectModule;
  /// A module of project 87: its own parking code, resonance and optics.
  void ProjectModuleSet(const ProjectModule& module);
  void MoveToPositionInternal(int z, int* out, bool force);
  void CalculateSearchRange();
  uint32_t SendCode(uint16_t code);
  uint32_t Send(uint16_t word);
  uint16_t ParkingCode() const { return static_cast<uint16_t>(referencePos * 4); }

  uint8_t cameraProject = 0;
  uint8_t enableISRC = 0;
  uint32_t modeSelect = 0;
  uint16_t referencePos = 96;
  float vcmResFreq = 80.0F;
  uint16_t limitLow = 132, limitHigh = 732;  ///< Private copies of the focus limits.
  uint16_t lastWrittenCode = 0;
  uint32_t lastMoveResult = 0;  ///< Of the last logical move, for its one-argument form.
  float currentGravity = 0;
  uint8_t gravityInitialised = 0;
  q6isp::focus::GcolModel model;
  q6isp::focus::VcmModule module;
  int32_t zInfDown = 0, zMacroUp = 0, zInfDownPeak = 0, zMacroUpPeak = 0;
  int32_t downBottomEndStopCalc = 0, downTopEndStopCalc = 0;
  int32_t neutralPos = 0, gravitySagQ8 = 0, focusOffset = 0;
  sApsCalData calibration{};
  CAutoFocusApsMetaDataSample metadata{};
};
