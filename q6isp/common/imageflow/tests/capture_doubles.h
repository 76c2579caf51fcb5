// The capture line's doubles for the graph test image: a channel's capture filter, which keeps the
// pins that the graph binds (inputs 0-10, outputs 0-12, pools 0-10 of port 0 of its channel) and
// answers the capture commands from the channel's record, and the three wrappers that hold one
// capture double a camera. Every call is recorded and acknowledged with 0. A capture double's
// streaming start begins its channel's frames at the frame-history double, and its capture stop
// ends them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/tests/graph_doubles.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"

class CSensorTuningParam;

namespace graph_test::doubles {

/// A module's device as its capture filter registers it with the power supply (the sensor on rail
/// 0, the focus actuator on rail 2): powering it on or off drives the board's rails of its channel
/// and rail group, as the sensor's and the actuator's drivers do.
class ModuleDeviceDouble final : public CDeviceDriverPeripheral {
 public:
  /// Registers the device with the power supply of the moment, when there is one.
  ModuleDeviceDouble(const char* name, CObject* parent, size_t channel, ePowerRail group);
  /// Takes the registration back from the supply that it was given to, if that one still lives.
  ~ModuleDeviceDouble() override;

  uint32_t Reset() override { return 0; }
  uint32_t Standby(bool) override { return 0; }
  void PowerOn() override { Switch(true); }
  void PowerOff() override { Switch(false); }

 private:
  void Switch(bool on);

  const size_t channel_;
  const ePowerRail group_;
  CPowerSupply* const supply_;
};

class CaptureDouble final : public CMultiFilter, public CICBase {
 public:
  static constexpr size_t kInputPins = 11, kOutputPins = 13, kPoolPins = 11;

  /// The capture filter of graph channel `channel`.
  CaptureDouble(const char* name, CObject* parent, int priority, size_t channel);
  ~CaptureDouble() override;

  int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) override;
  int PropertyRead(unsigned long channel, unsigned int property, unsigned int* value) override;
  /// Recorded with its function and arguments; answers 0.
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  CObject* FilterObjectGet() override { return this; }
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) override;
  int HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) override;
  int SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) override;
  int ConfigurationGet(unsigned long channel, unsigned int configuration,
                       sCICConfigurationGet* record, eContextSwitchConfiguration context) override;
  int ConfigurationCurrentGet(unsigned long channel, unsigned int* index) override;
  int CaptureStop(unsigned long channel, unsigned int timeoutMs) override;
  int StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) override;
  int StreamingStart(unsigned long channel) override;
  int PostStreamingStart(unsigned long channel) override;
  int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) override;
  int PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) override;

  CImageSensor* ImageSensorGet() override { return nullptr; }
  CAutoFocusDevice* FocusActuatorGet() override { return nullptr; }
  COisDevice* StabiliserGet() override { return nullptr; }
  CStrobeDriver* StrobeGet() override { return nullptr; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController* controller) override { lensController_ = controller; }
  void RailFlagSet(unsigned long channel, bool on) override;
  /// Records the command (CaptureOp) and answers it: the getters of the channel's ModuleAnswers
  /// and of what the double keeps, every other command 0 with nothing written.
  int Command(q6isp::eCICCmd code, q6isp::sCICCommandArea& area) override;
  /// The pipe bound to output `pin` of graph channel `ch`; null when none is.
  CPipe* BoundOutputGet(size_t ch, size_t pin) const { return OutputGet(ch, 0, pin); }

  CLensController* lensController() const { return lensController_; }

 protected:
  void Started() override;
  void Stopped() override;

 private:
  void Note(Op op, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) const;
  const ModuleAnswers* Module() const { return Doubles().modules[channel_]; }
  KeptCaptureState& Kept() const { return Doubles().kept[channel_]; }
  void KeepCommand(q6isp::eCICCmd code, const q6isp::sCICCommandArea& area) const;
  void AnswerCommand(q6isp::eCICCmd code, q6isp::sCICCommandArea& area) const;

  void RegisterTuning();

  const size_t channel_;
  CLensController* lensController_ = nullptr;
  CSensorTuningParam* tuning_ = nullptr;
  /// The channel's sensor and focus actuator as the power supply switches them; only a channel
  /// with a module has them.
  std::optional<ModuleDeviceDouble> sensor_;
  std::optional<ModuleDeviceDouble> focus_;
};

/// The capture double of graph channel `ch` in the running image; null before its wrapper exists.
CaptureDouble* CaptureOf(size_t ch);

/// What the three wrappers share: `count` capture doubles for the graph channels `channels`.
template <typename Wrapper>
class WrapperDouble : public Wrapper {
 public:
  static constexpr size_t kMostCameras = 4;

  WrapperDouble(const char* name, CObject* parent, int priority,
                std::array<size_t, kMostCameras> channels, size_t count);
  ~WrapperDouble() override;

  void Run(bool wait) override;
  CICBase* ImageCaptureChannelGet(size_t subIndex) override;
  int ChannelStartAsync(size_t subIndex) override;
  int WaitForAsyncStartDone(size_t index) override;
  void CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus* status) override;

 protected:
  void Note(Op op, uint64_t a = 0, uint64_t b = 0) const;

 private:
  std::array<CaptureDouble*, kMostCameras> cameras_{};
  std::array<size_t, kMostCameras> channels_{};
  size_t count_;
};

class DualPrimeDouble final : public WrapperDouble<CImageCaptureQ8DualPrime> {
 public:
  DualPrimeDouble(const char* name, CObject* parent, int priority, size_t first, size_t count);
  void GetSensorHandles(CImageSensor** first, CImageSensor** second) override;
  CDistDrv* DistortionDriverGet() override { return nullptr; }
};

class DualFrontDouble final : public WrapperDouble<CImageCaptureQ8DualFront> {
 public:
  DualFrontDouble(const char* name, CObject* parent, int priority, size_t first, size_t count);
  int ChannelReset(size_t channel) override;
};

/// Its sub-indices 0-3 are channels 0, 1, 4 and 5.
class MultiSyncCamsDouble final : public WrapperDouble<CImageCaptureQ8MultiSyncCams> {
 public:
  MultiSyncCamsDouble(const char* name, CObject* parent, int priority, size_t first, size_t count);
  int ChannelReset(size_t channel) override;
  CDistMultiDrv* DistMultiDrvGet() override { return nullptr; }
};

}  // namespace graph_test::doubles
