// The lens controller's public face: every setter packs its arguments into a command, posts it to
// the filter's own task and waits until that task has run it (only `MoveToPosition` does not
// wait). The task side, which owns one lens control driver and at most one AF driver per channel,
// is CLensControllerQ6 (CLensControllerQ6.h); the channel controller holds the filter as this
// class and suspends it through `Suspend`.
//
// `cmdLock` makes posting atomic: sequence numbers are stamped under it, so they are unique, and
// commands of different callers do not interleave. A caller's record lives on its stack, which is
// safe because it waits; the moves use one record of the filter per channel instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/LensController/lens_calibration_records.h"
#include "q6isp/filters/LensController/lens_commands.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/message.h"

class CAutoFocusDevice;
class COisDevice;
class CImageSensor;
class CISPTimer;
class CLensCtrlDrv;
class CLensCtrlAfDrv;

/// The three raw coil currents of one module: the two stabiliser drive currents and the focus
/// device's raw actuator value.
struct sDynamicVoltageCurrent {
  int16_t current[3];
};

/// The actuator supply-voltage model and its state.
struct sDynamicVoltageState {
  float dvCoil[14];  ///< 0-2 and 7-9 per current, 3-6 and 10-13 the series paths.
  float dvPath[9];   ///< Shared, per channel, two lower and upper limits, two headrooms.
  float dvMargin;    ///< Volts.
  uint8_t dvEnabled;
  uint32_t dvLastCode;  ///< Q6: a code of 6.25 mV steps; Q8: millivolts.
};

class CLensController : public CMultiFilter {
 public:
  static constexpr size_t kChannels = kLCChannels;

  CLensController(const char* name, CObject* parent, int priority, unsigned reserved,
                  size_t channelCount, size_t inputPorts, size_t outputPorts, size_t pools);
  ~CLensController() override;

  /// Takes `cmdLock` around the framework's posting.
  int Cmd(sCIOObjectCmd* command, const vrn::CmdWait& wait) override;
  using CIOObject::Cmd;

  // Virtual operations added to the multi-filter's, in slot order.
  virtual CLensController* CommonInit();
  virtual void NVMDataExchange();
  virtual void DynamicVoltage(sDynamicVoltageCurrent a, sDynamicVoltageCurrent b, float temperature,
                              float margin, unsigned long timeCode);
  virtual void TearDown();
  virtual void DMAInfo();
  virtual int Suspend(unsigned long channel);
  virtual int LensTemperatureGet(unsigned long channel, sLCCmdLensTemperatureGet* out);

  int Info() const override;

  // The setters, by code.
  int SetupLensDeviceByChannel(unsigned long channel, CAutoFocusDevice* afDevice,
                               COisDevice* oisDevice, CImageSensor* imageSensor, void* companion);
  int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value);
  int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value);
  int OisRunModeSet(unsigned long channel, eLCOpticalImageStabilizationMode mode);
  int OisRunModeGet(unsigned long channel, sLCCmdOisRunModeGet* out);
  int OisPositionSet(unsigned long channel, int32_t x, int32_t y);
  int OisPositionGet(unsigned long channel, sLCOisPosition* out);
  int OisActuatorSet(unsigned long channel, int16_t x, int16_t y);
  int OisActuatorGet(unsigned long channel, int16_t* x, int16_t* y);
  int OisBoostModeSet(unsigned long channel, eLCOpticalImageStabilizationBoostMode mode);
  int OisBoostModeGet(unsigned long channel, sLCCmdOisBoostModeGet* out);
  int OisAFEOn(unsigned long channel, bool on);
  int OisTemperatureGet(unsigned long channel, sLCCmdOisTemperatureGet* out);
  int OisEndstopGet(unsigned long channel, sLCCmdOisEndstopGet* out);
  int OisActivePreviewLimit(unsigned long channel, int32_t limit);
  int ApsRunModeSet(unsigned long channel, eLCAbsolutePositionSystemMode mode);
  int ApsRunModeGet(unsigned long channel, sLCCmdApsRunModeGet* out);
  int ApsRunModeInUseGet(unsigned long channel, sLCCmdApsRunModeInUseGet* out);
  int ApsPositionSet(unsigned long channel, int32_t position);
  int ApsPositionGet(unsigned long channel, sLCApsPosition* out);
  int ApsActuatorSet(unsigned long channel, int16_t value);
  int ApsActuatorGet(unsigned long channel, int16_t* value);
  int PWMModeSet(unsigned long channel, int8_t a, int8_t b);
  int ApsAFEOn(unsigned long channel, bool on);
  int ApsDistanceSet(unsigned long channel, int32_t distance);
  int ApsDistanceGet(unsigned long channel, sLCCmdApsDistanceGet* out);
  int ApsGetEFL(unsigned long channel, sLCApsGetEFL* out);
  int ApsFocusOffsetOverwrite(unsigned long channel, int32_t offset, bool enable);
  int ApsReCalSet(unsigned long channel, const void* data, unsigned long size);
  int ApsRawOffset(unsigned long channel, int16_t v0, int16_t v1, int16_t v2, int16_t v3,
                   int16_t v4, int32_t first, int32_t second);
  int AFSearchLimitsSet(unsigned long channel, uint32_t nearLimit, uint32_t farLimit);
  int ApsFieldCalibration(unsigned long channel, sLCApsFieldCalibration* out);
  int ApsFieldCalibrationSet(unsigned long channel, sLCApsFieldCalibration record);
  int APSClampingModeSet(unsigned long channel, eLCAPSClampingMode mode);
  int APSClampingModeGet(unsigned long channel, sLCApsClampingMode* out);
  int ApsOffsetEstCalibrationSet(unsigned long channel, sLCApsOffsetEstCal record);
  int ApsOffsetEstCalibrationGet(unsigned long channel, sLCApsOffsetEstCal* out);
  int ApsStartupCalibrationGet(unsigned long channel, sLCApsStartupCalStats* out);
  int ApsOffsetCorrectionSchemeSet(unsigned long channel, eLCAPSOffsetCorrScheme scheme);
  int DynamicVoltageEnable(bool on);
  int DynamicVoltageMarginSet(int16_t margin);
  int TlrIdentCalibration(unsigned long channel, sLCTlrIdentCalibration* out);
  int TlrIdentCalibrationSet(unsigned long channel, sLCTlrIdentCalibration record);
  int AfIdentCalibration(unsigned long channel, sLCAfIdentCalibration* out);
  int AfIdentCalibrationSet(unsigned long channel, sLCAfIdentCalibration record);
  int ApsTlrIntrCalibration(unsigned long channel, sLCApsTlrIntrCalibration* out);
  int ApsTlrIntrCalibrationSet(unsigned long channel, sLCApsTlrIntrCalibration record);
  int TlrEndStopCalibration(unsigned long channel, sLCTlrEndStopCalibration* out);
  int TlrEndStopCalibrationSet(unsigned long channel, sLCTlrEndStopCalibration record);
  int ChannelPrepareToStop(unsigned long channel);
  /// The channel's lens control driver; null for none or a channel past the table.
  CLensCtrlDrv* LensCtrlDrvGet(unsigned long channel) const {
    return channel < kChannels ? ch[channel].lensCtrlDrv : nullptr;
  }
  /// Whether the channel (0 to 5) has a lens control driver.
  bool LensCtrlDrvPresent(unsigned long channel) const {
    return channel < kChannels && ch[channel].lensCtrlDrv != nullptr;
  }
  int ApsMotionProcessStart(unsigned long channel, bool on);
  int OisMotionProcessStart(unsigned long channel, bool on);
  /// Does not wait: returns before the lens moves.
  int MoveToPosition(unsigned long channel, uint16_t position);
  int MoveToPosition(unsigned long channel, uint16_t position, uint16_t second);
  int PflDacFitGet(unsigned long channel, sLCPflDacGet* out);
  int EnableAFRingingControlSet(unsigned long channel, uint8_t enable);
  int EnableAFRingingControlGet(unsigned long channel, uint8_t* enable);
  int Recover(unsigned long channel);
  int FocusPositionSet(unsigned long channel, uint32_t position, uint16_t value);
  int FocusGravityZOverride(unsigned long channel, uint8_t enable, int16_t value);

  /// Runs in the caller's task: switches one of the channel's metadata logs (13, 25, 49-51, 56).
  void HostMetaDataEnable(unsigned long channel, eCISPMetaDataField field, bool on);

 protected:
  /// Posts `body` under `code` and waits (or not, with timeout 0); a getter's result comes back in
  /// `body`. The answer is the framework's (0, or -1 when a bounded wait timed out).
  int Post(uint32_t code, void* body, size_t size, os::Timeout timeout = os::kForever);
  template <typename Body>
  int Post(uint32_t code, Body& body) {
    return Post(code, &body, sizeof(body));
  }
  /// A body with only the head.
  int PostNone(uint32_t code, unsigned long channel);
  /// A calibration getter: the task's driver fills a cleared result on this stack through its
  /// address, and the result is copied whole once acknowledged (zeros when no driver wrote it).
  template <typename Result>
  int PostResultGet(uint32_t code, unsigned long channel, Result* out) {
    Result result{};
    sLCCmdResultAt<Result> body{.head = {.channel = channel}, .result = &result};
    Post(code, body);
    if (out != nullptr) *out = result;
    return 0;
  }
  int PostMove(unsigned long channel, uint16_t position, uint16_t second, bool hasSecond);

  /// The channel names a table entry (0 to 5); logs and answers false otherwise.
  bool ChannelValid(unsigned long channel, const char* function) const;

  // The per-channel state that the task side uses.
  struct ChannelState {
    CLensCtrlDrv* lensCtrlDrv;
    CLensCtrlAfDrv* afDrv;
    os::Semaphore i2cEventSem;
    os::Semaphore vblankEndSem;
    os::Semaphore vblankStartSem;
    os::Semaphore modeSwitchSem;
    os::Semaphore afDrvSem;
    os::Semaphore prepareToStopSem;
    uint8_t channelStarted;
    uint8_t apsMotionEnabled;
    uint8_t oisMotionEnabled;
    uint32_t irqHandle;
    volatile uint8_t inVerticalBlank;   ///< Written by the interrupt.
    volatile uint32_t frameStartCount;  ///< Written by the interrupt.
    volatile uint64_t vblankStartTime;  ///< Written by the interrupt before its signal.
    volatile uint64_t vblankEndTime;
  };

  /// One asynchronous move record per channel, reused by the channel's next move. The move
  /// itself travels in `pendingMove` (position, second, has-second, and kMovePending while
  /// posted and unread): a move that finds the previous one unread rewrites it, and the task
  /// takes the newest.
  static constexpr uint64_t kMovePending = uint64_t{1} << 40;
  sCIOObjectCmd moveRecord[kChannels]{};
  std::atomic<uint64_t> pendingMove[kChannels]{};
  os::Mutex cmdLock = 0;
  unsigned reservedValue;  ///< Stored, never read.

  CISPTimer* ispTimer = nullptr;
  os::Semaphore tickSem = 0;
  uint32_t tickRate = 0;  ///< Ticks a second, 0 stopped.
  ChannelState ch[kChannels]{};
  uint16_t startedChannels = 0;
  uint64_t tickCount = 0;
  sDynamicVoltageState dv{};
};
