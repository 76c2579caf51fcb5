// The base of the actuators that both focus and stabilise: one chip moves the lens along the
// optical axis and across it in two axes. It keeps every focus operation but `ApsContextSet` and
// appends the stabiliser's, whose order is the contract with the lens controllers.
#pragma once

#include <cstdint>

#include "q6isp/bases/CAutoFocusDevice.h"

namespace q6isp {
struct sOisCalData;
}
using q6isp::sOisCalData;

class COisDevice : public CAutoFocusDevice {
 public:
  COisDevice(const char* name, CObject* parent, CSMBusController* controller,
             unsigned long address);

  /// The device runs an inner position loop of its own (lens control makes its state machine).
  [[nodiscard]] bool SupportsInnerLoop() const { return innerLoopSupported != 0; }

  /// The context lands in the stabiliser's own member, not the focus base's.
  void ApsContextSet(void* context) override;

  // Slots 153-181.
  virtual int OisControllerVersionGet();
  virtual int OisControllerVersionILGet();
  virtual int OisMoveToPosition(int x, int y, int* driveX, int* driveY) = 0;
  virtual int OisTriggerPositionRead() = 0;
  virtual int OisGetPosition(int* x, int* y, bool fresh) = 0;
  virtual void OisGetLastDriveValue(int* x, int* y) = 0;
  virtual void OisGetLastPositionWoFudge(int* x, int* y);
  virtual void OisGetPositionWoFudge(int a, int b, int* x, int* y);
  virtual void OisGetRawActuatorValue(short* x, short* y) = 0;
  virtual bool OisGetActuatorIsSaturated() = 0;
  /// Mean stabiliser coil current, mA.
  virtual int OisGetMeanTilvarCurrent() = 0;
  virtual int OisStandby() = 0;
  virtual int OisSetRawActuatorValue(short x, short y) = 0;
  virtual int OisGetRawSensorMeasurement(short* x, short* y, bool fresh, short* a, short* b) = 0;
  virtual int OisTemperatureGet(unsigned short* temperature) = 0;
  virtual int16_t OisLastTemperatureGet();
  virtual uint32_t OisStateGet();
  virtual void OisCalibrationDataGet(sOisCalData* data) = 0;
  virtual int OisCalibrationDataSet(const sOisCalData* data) = 0;
  virtual int OisPositionConstrained(int& x, int& y) = 0;
  virtual void TilvarBoostEnable(bool enable);
  virtual void GetNeutralOisPosition(float* x, float* y);
  /// The four travel limits (+X, -X, +Y, -Y); `inner` and `unlimited` select which set.
  virtual void OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY, bool inner,
                                  bool unlimited) = 0;
  virtual void OisInternalDataGet(COisMetaDataSample* sample) const;
  virtual void OisInnerLoopParamSet(const sInnerLoopParams* x, const sInnerLoopParams* y);
  virtual int OisInnerLoopEnable(bool enable);
  virtual int OisInnerLoopSettled(unsigned int threshold);
  virtual int OisInnerLoopClose(bool close);
  virtual int OisGetCurrentValue(float* x, float* y);

 protected:
  /// Written by the drivers' `OisTemperatureGet` and `OisGetRawSensorMeasurement`.
  int16_t oisLastTemperature = 0;
  uint32_t oisState = 0;
  uint8_t oisFlag = 0;
  uint8_t innerLoopSupported = 0;

 private:
  void* oisContext = nullptr;
};
