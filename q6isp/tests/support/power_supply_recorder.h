// The board power supply as the lens-control test image sees it, until the board's supply is
// made by the system configurator: `CPowerSupply::instance` records every auxiliary-output,
// device-power and ADC call with the ISP time code it came at, and answers what the scenario set.
// Every other request of the supply stops the run, naming itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/POWER/CPowerSupply.h"

class CPowerSupplyRecorder final : public CPowerSupply {
 public:
  static constexpr char kName[] = "PowerSupply";
  static constexpr size_t kMostCalls = 256;
  static constexpr size_t kAdcChannels = 16;

  /// One recorded call; the fields that its kind does not carry are 0.
  struct Call {
    enum Kind : uint32_t { kMiscOutput, kDevicePowerOn, kDevicePowerOff, kConversion };
    Kind kind;
    uint32_t output;    ///< MiscOutputSet's output; the device mask; the ADC channel.
    float value;        ///< MiscOutputSet's value.
    int32_t argument;   ///< MiscOutputSet's third argument; the ADC setting.
    uint64_t extra;     ///< MiscOutputSet's fourth argument.
    uint64_t timeCode;  ///< ISP time code of the call.
  };

  /// Makes the recorder and publishes it as `CPowerSupply::instance`.
  explicit CPowerSupplyRecorder(CObject* parent);
  ~CPowerSupplyRecorder() override;

  /// Calls made since the start or the last Clear; the oldest when more than kMostCalls came.
  size_t CallCount() const { return count_; }
  const Call& CallAt(size_t index) const { return calls_[index % kMostCalls]; }
  void Clear() { count_ = 0; }
  /// What ManualConversionRead answers on `channel` from now on (0 unless set).
  void ConversionSet(uint16_t channel, uint16_t reading);

  // Recorded.
  int MiscOutputSet(ePowerOutputSrc output, float value, int argument,
                    unsigned long extra) override;
  /// Answers 1, as the supply's posted command does.
  uint32_t TurnOnDevicePower(uint32_t mask) override;
  uint32_t TurnOffDevicePower(uint32_t mask) override;
  uint16_t ManualConversionRead(uint16_t channel, uint16_t setting) override;

  // Not the lens control's to call.
  uint32_t Reset() override { Refuse("Reset"); }
  uint32_t Standby(bool) override { Refuse("Standby"); }
  void sendScript(unsigned long, const sConfigScript*) override { Refuse("sendScript"); }
  int Cmd(vrnMsg*, int) override { Refuse("Cmd"); }
  uint32_t CmdTurnOffDevicePower(uint32_t) override { Refuse("CmdTurnOffDevicePower"); }
  uint32_t ConvertPowerRailBitfields(unsigned long, ePowerRail) override {
    Refuse("ConvertPowerRailBitfields");
  }
  void Run() override { Refuse("Run"); }
  int WaitHWReady() override { Refuse("WaitHWReady"); }
  uint32_t RegisterDevice(CDeviceDriverPeripheral*, unsigned long, ePowerRail) override {
    Refuse("RegisterDevice");
  }
  int TurnOnAllRail() override { Refuse("TurnOnAllRail"); }
  int TurnOffAllRail() override { Refuse("TurnOffAllRail"); }
  int TurnOffSelRail(uint32_t, unsigned long) override { Refuse("TurnOffSelRail"); }
  uint32_t TurnOnPower(unsigned long, ePowerRail) override { Refuse("TurnOnPower"); }
  uint32_t TurnOffPower(unsigned long, ePowerRail) override { Refuse("TurnOffPower"); }
  bool IsPowerOn(unsigned long, ePowerRail) override { Refuse("IsPowerOn"); }
  int MeasurementsReadGet(sPowerSupplyMeasurements*) override { Refuse("MeasurementsReadGet"); }
  uint64_t GetPowerOnTimeCode(uint32_t) override { Refuse("GetPowerOnTimeCode"); }
  int Init() override { Refuse("Init"); }
  int GetState(uint32_t*) override { Refuse("GetState"); }
  int GetBoardInfo(uint32_t*, uint32_t*) override { Refuse("GetBoardInfo"); }
  int MiscOutputParamGet(uint32_t, void*) override { Refuse("MiscOutputParamGet"); }
  int GetPowerRail(unsigned long, ePowerRail, void**) override { Refuse("GetPowerRail"); }
  void ForceTurnOnPowerRail(bool, const sPowerRailDescr*) override {
    Refuse("ForceTurnOnPowerRail");
  }

 private:
  [[noreturn]] static void Refuse(const char* call);
  void Record(const Call& call);

  std::array<Call, kMostCalls> calls_{};
  size_t count_ = 0;
  std::array<uint16_t, kAdcChannels> conversions_{};
};
