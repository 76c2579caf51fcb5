// The AD5840 and AD5841: one chip drives the focus coil in both directions and the stabiliser's two
// coils, and reads the stabiliser's two Hall sensors and a temperature. Both run open loop: the
// focus takes a DAC code (0-1023, 512 no current), the stabiliser a pair of signed coil codes, and
// the stabiliser position comes from the Hall readings through the linear model of the module's
// calibration. The chips differ in their set-up sequences, focus register, travel limits and
// position model: a row of `CAutoFocusAD5840Family::Variant` each, over one implementation.
//
// Whatever address they are built with, both reach the chip at 0x0E, the register port (one-byte
// register, 16-bit values, most significant byte first) and 0x0F, the stream port: a read is the
// measurement frame, a write the stabiliser's drive frame. Positions are Q8 µm, temperatures °C.
// Callers serialise their use of one driver; an asynchronous read completes in the bus's task.
#pragma once

#include <cstdint>

#include "q6isp/bases/COisDevice.h"
#include "q6isp/drivers/FOCUS/ad5840/ad5840_calibration.h"

struct sCImageSensorInfo;

class CAutoFocusAD5840Family : public COisDevice {
 public:
  enum class Chip : uint8_t { kAD5840, kAD5841 };
  struct Variant;

  ~CAutoFocusAD5840Family() override;

  int Info() const override;
  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  int MoveToPosition(unsigned short position) override;
  using CAutoFocusDevice::MoveToPosition;
  void FocusLimitsSet(unsigned short minimum, unsigned short maximum) override;
  uint32_t SettlingTimeGet() override;
  void SoftwareSlewRateControlConfigGet(CAutoFocusSoftwareSlewRateConfigGet* record,
                                        bool towardInfinity) override;
  int InfinityToStandby(unsigned int* delay) override;
  uint32_t InfinityToStandbyDelayGet() override;
  int StandbyToInfinity(unsigned int* delay) override;
  uint32_t StandbyToInfinityDelayGet() override;
  int UpdateZGravity(float gz, bool move) override;
  void FocusDACLimitingEnable(bool enable) override;
  void ApsContextSet(void* context) override;

  int OisMoveToPosition(int x, int y, int* driveX, int* driveY) override;
  int OisTriggerPositionRead() override;
  int OisGetPosition(int* x, int* y, bool read) override;
  void OisGetLastDriveValue(int* x, int* y) override;
  void OisGetRawActuatorValue(short* x, short* y) override;
  bool OisGetActuatorIsSaturated() override;
  int OisGetMeanTilvarCurrent() override;
  int OisStandby() override;
  int OisSetRawActuatorValue(short x, short y) override;
  int OisGetRawSensorMeasurement(short* hallX, short* hallY, bool read, short*, short*) override;
  int OisTemperatureGet(unsigned short* temperature) override;
  void OisCalibrationDataGet(sOisCalData* data) override;
  int OisCalibrationDataSet(const sOisCalData* data) override;
  int OisPositionConstrained(int& x, int& y) override;
  void OisTravelLimitsGet(int* plusX, int* minusX, int* plusY, int* minusY, bool inner,
                          bool unlimited) override;

 protected:
  /// +X, -X, +Y, -Y, Q8 µm.
  struct TravelLimits {
    int32_t plusX, minusX, plusY, minusY;
  };
  /// The old calculation's factors (AD5841).
  struct OldCalculation {
    float gX, gY, qX, qY, cX, cY;
  };

  CAutoFocusAD5840Family(const char* name, CObject* parent, CSMBusController* bus,
                         unsigned long address, const Variant& variant);

  bool is5841() const;
  /// Drives the focus coil to `dac` (0-1023) as the chip takes it; the trigger's result.
  uint32_t DriveFocus(uint16_t dac);
  /// The AD5840's focus write: code, stabiliser drive budget, mode word.
  uint32_t SendBiDir(uint16_t dac);

  // Focus.
  int FocusEnableSet(bool enable, unsigned short position);
  void ArcWordSet(unsigned int word);
  void BoostSet(bool enable);

 private:
  // Set-up.
  void Defaults();
  uint32_t ResetAD5840();
  uint32_t ResetAD5841();
  uint32_t Stage(uint8_t reg, uint16_t value);
  uint32_t TriggerStaged();
  uint16_t HallOffsetTrimWord() const;
  void ComputeK();
  void ComputeOldCalculation();
  void LimitsFromHardStops();

  // Focus.
  void NeutralLimitsRecompute();
  uint16_t GravityLimited(uint16_t dac) const;

  // Stabiliser.
  int16_t TemperatureOf(uint16_t raw) const;
  void PositionAD5840(int16_t hallX, int16_t hallY, float& x, float& y) const;
  void PositionOld(int16_t hallX, int16_t hallY, float& x, float& y) const;
  void PositionNew(int16_t hallX, int16_t hallY, float& x, float& y) const;
  void DriveFromTarget(float x, float y, float& bX, float& bY) const;
  void PositionOfDrive(float bX, float bY, float& x, float& y) const;
  int InfoCalibration() const;

  const Variant& variant;

  q6isp::focus::AD5840Calibration calibration{};
  intptr_t asyncSemaphore = 0;
  uint16_t chipRevision = 0;
  uint8_t measurement[5] = {};
  uint16_t focusModeWord = 0;
  int32_t readCounter = 0;
  float k = 0;
  int16_t driveLimit = 0;
  int16_t rawActuator[2] = {};
  int16_t currentTracker[2] = {};
  int32_t lastDrive[2] = {};
  TravelLimits travelLimits{};
  TravelLimits innerTravelLimits{};
  int16_t micronsToBScaled[2] = {};
  uint16_t gravityLower = 0, gravityUpper = 0;
  uint16_t neutralLower = 0, neutralUpper = 0;
  uint16_t targetDAC = 0;
  float lastGravity = 0;
  OldCalculation old{};
  uint8_t boost = 0;
  uint16_t focusArcWord = 0;
  uint8_t focusEnabled = 1;
  uint16_t disabledPosition = 0;
  uint16_t driveFrameMode = 0;
  uint8_t frameLength = 0;  ///< Of the frame in `measurement`: 0 none yet, 3 or 5.
  uint8_t driveFrame[3] = {};
};

class CAutoFocusAD5840 final : public CAutoFocusAD5840Family {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  CAutoFocusAD5840(const char* name, CObject* parent, CSMBusController* bus, unsigned long address);

  /// The AD5840's only focus write; the trigger's result.
  uint32_t sendBiDirPosition(uint16_t dac) { return SendBiDir(dac); }
};

class CAutoFocusAD5841 final : public CAutoFocusAD5840Family {
 public:
  static CAutoFocusDevice* IsAttached(CSMBusController* bus, const char* name, CObject* parent,
                                      const sCImageSensorInfo* sensor, unsigned long);
  CAutoFocusAD5841(const char* name, CObject* parent, CSMBusController* bus, unsigned long address);

  int FocusARCControlSet(unsigned int word) override;
  int FocusEnable(bool enable, unsigned short position) override;
  void TilvarBoostEnable(bool enable) override;
};
