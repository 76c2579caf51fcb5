// The projector module's capacitance monitor. The chip holds the module's one-time-programmable
// record (serial number, build, part vendors, NTC calibration, optical test results) and measures
// a capacitance against four programmed thresholds. Its arm state, read once at the probe, decides
// the driver's whole life: an unarmed chip is configured (key word, power words), its record read
// at construction and its capacitance measured by start and poll; an armed chip is left as it is
// and measures, through the chip's command words, only with status bit 3. The projector driver
// creates it, keeps it and alone calls it.
//
// Probe, life and the capacitance in CZelkor.cpp; the module record, its decoding and its dump in
// zelkor_otp.cpp; the NTC calibration and the debug functions in zelkor_calibration.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/CDeviceDriver.h"
#include "q6isp/drivers/CAPACITY/wire/zelkor.h"

class CSMBusController;

enum eMeasureQPCap : uint32_t {
  eMeasureQPCapFull = 0,     ///< Start, wait, read.
  eMeasureQPCapStart = 1,    ///< Start only.
  eMeasureQPCapCollect = 2,  ///< Read a measurement started earlier.
};

class CZelkor : public CDeviceDriverPeripheral {
 public:
  static constexpr size_t kSerialBytes = 18;  ///< 17 characters and the terminator.
  static constexpr size_t kThresholds = 4;
  /// Below this TemperatureCal found no calibration.
  static constexpr float kNoCalibration = -1000.0f;

  /// Probes the chip: a new driver, or null.
  static CZelkor* IsAttached(CSMBusController* bus, const char* name, CObject* parent);
  /// Reads the status word: 0, or 1 after a retry failed too (`status` untouched then).
  static uint32_t GetZelkorStatus(CSMBusController* bus, uint32_t* status);

  /// `registerBase` is not used.
  CZelkor(const char* name, CObject* parent, hal::Window registerBase, CSMBusController* bus,
          uint16_t status);
  ~CZelkor() override;

  uint64_t SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override { return CDeviceDriver::Info(); }
  uint32_t Reset() override;
  uint32_t Standby(bool) override { return 0; }
  void PowerOn() override;
  void PowerOff() override;

  /// The chip's status word, read now; 0xFFFFFFFF when both reads fail.
  virtual uint32_t Status();
  /// The module's serial number (loading the record when needed); 18 in `length` when given.
  virtual const char* GetBrindoSN(uint32_t* length);
  /// The module build, from the record as it stands.
  virtual uint8_t GetBrindoBuild();
  /// Takes the module record from the host (at most 216 bytes) and decodes it.
  virtual void SetBrindoParams(const uint8_t* bytes, uint32_t length);
  /// The module record, dumped; 216 in `length` when given.
  virtual const uint8_t* OTPDataGet(uint32_t* length);
  /// The capacitance; 0 when the chip does not measure or the measurement timed out.
  virtual uint32_t Capacitance(eMeasureQPCap mode);
  /// °C of an NTC at `celsius` on the standard curve, through the module's calibration.
  virtual float TemperatureCal(float celsius);
  /// °C of an NTC of `ohms`; kNoCalibration without a calibration.
  virtual float TemperatureCal(int ohms);

  /// Loads the record (from the chip unless it holds data; `reload` reads the chip again) and
  /// decodes it when needed.
  void GetOTPMap(bool reload);
  /// The record, dumped in the newer layout; 216 in `length` when given.
  const uint8_t* OTPDataGetV6(uint32_t* length);

 private:
  uint32_t ArmState() const { return zelkor::status::kArmState.in(status_); }
  bool Unarmed() const { return ArmState() == 0; }
  bool LayoutA() const { return otp_[0] >= zelkor::kFirstLayoutAVersion; }
  bool HoldsData() const;

  // Chip access, unchecked by the callers as the chip's protocol allows.
  uint32_t ReadWord(uint16_t reg, uint32_t* value) const;
  void WriteWord(uint16_t reg, uint32_t value) const;
  void ReadOtpFromChip();

  // The record.
  void Decode();
  void DecodeNtc();
  void DumpRecord() const;
  void DumpParts() const;
  void DumpFolNumber() const;
  void DumpOptics() const;

  uint32_t MeasuredCapacitance() const;

  CSMBusController* bus_;
  uint32_t status_;
  uint32_t thresholds_[kThresholds] = {};
  uint8_t otp_[zelkor::kOtpImageBytes] = {};
  char serial_[kSerialBytes] = {};
  float ntcA_ = 0.0f;
  float ntcB_ = 0.0f;
  float ntcC_ = 0.0f;
};
