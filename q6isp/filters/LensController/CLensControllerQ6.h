// The lens controller's task side. Everything that touches a channel's lens control driver and AF
// driver runs here, one signal, buffer or command at a time: the commands of the setters, a 1 kHz
// control tick from an ISP hardware timer (with the supply-voltage control every fifth tick), the
// sensor interface's vertical-blank interrupts, the drivers' completion and mode-switch signals,
// and the frame, motion and AF-control buffers of each channel's four input ports.
//
// The two interrupt handlers only store flags and time codes and signal a semaphore; the task
// reads the time codes after that semaphore. Signals are ignored while no channel runs.
//
// One class, one file a concern: CLensControllerQ6.cpp (construction, interrupts, signals,
// channels), lens_command_processor.cpp (codes and properties), lens_frame_ports.cpp (buffers and
// messages), dynamic_voltage.cpp (the supply-voltage model), CLensController.cpp (the setters).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/LensController/CLensController.h"

class CLensControllerQ6 : public CLensController {
 public:
  /// Stack the task asks for.
  static constexpr size_t kStackSize = 4608;
  /// The tick's rate, per second.
  static constexpr uint32_t kTickRate = 1000;
  /// Semaphores of the task's wait list: six a channel and the tick.
  static constexpr size_t kSemaphoresPerChannel = 6;
  static constexpr size_t kSemaphoreCount = kSemaphoresPerChannel * kChannels + 1;

  CLensControllerQ6(const char* name, CObject* parent, int priority, unsigned reserved,
                    size_t channelCount, size_t inputPorts, size_t outputPorts, size_t pools);
  ~CLensControllerQ6() override;

  uint64_t SpecialFn(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override;

  CLensController* CommonInit() override;
  void NVMDataExchange() override;
  void DynamicVoltage(sDynamicVoltageCurrent a, sDynamicVoltageCurrent b, float temperature,
                      float margin, unsigned long timeCode) override;
  void TearDown() override;

  // Q6 additions, in slot order.
  virtual void InterruptsRegister(size_t channel);
  virtual void InterruptsUnregister(size_t channel);
  virtual void Initialization(os::Semaphore* semList, unsigned count, unsigned index);
  virtual void LensCtrlStart(uint32_t rate);
  virtual void LensCtrlStop();
  /// Run in the caller's task.
  virtual void SetAdjacentLensPosition(size_t channel, sLCOISPosition position);
  virtual uint64_t GetLensPosition(size_t channel);

  /// The timer's callback, in interrupt context.
  static void LensCtrlTimerISRCallBack(uint64_t expirations, void* context);
  /// The sensor interface's vertical-blank interrupt; answers 1 (handled).
  static int SensorInterfaceISR(void* context, uint32_t status, uint32_t source);

  [[nodiscard]] CLensCtrlDrv* LensCtrlDrvGet(size_t channel) const {
    return channel < kChannels ? ch[channel].lensCtrlDrv : nullptr;
  }
  [[nodiscard]] CLensCtrlAfDrv* AfDrvGet(size_t channel) const {
    return channel < kChannels ? ch[channel].afDrv : nullptr;
  }
  [[nodiscard]] uint64_t TickCountGet() const { return tickCount; }
  [[nodiscard]] const sDynamicVoltageState& DynamicVoltageStateGet() const { return dv; }

 protected:
  /// The first sensor-interface source of channel 0: 55 on Q6, 2 on Q8.
  virtual uint32_t SensorSourceBase() const { return 55; }

  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  // Steps of the signals (CLensControllerQ6.cpp).
  void VBlankEnd(size_t channel);
  void VBlankStart(size_t channel);
  void Tick();
  void DynamicVoltageTick();
  void ModuleLoad(size_t channel, sDynamicVoltageCurrent& current, float& temperature) const;

  // Steps of the ports (lens_frame_ports.cpp).
  void FramePort(size_t channel, std::span<CBuffer*> buffers);
  void MotionPort(size_t channel, std::span<CBuffer*> buffers);
  void AfControlPort(size_t channel, std::span<CBuffer*> buffers);
  void WriteLogicalFocusPositions(size_t channel, CBuffer* buffer);

  // Steps of the commands (lens_command_processor.cpp).
  int DriverCommand(uint32_t code, size_t channel, void* body);
  int FilterCommand(uint32_t code, size_t channel, void* body);
  void CmdSetupLensDeviceByChannel(size_t channel, const sLCCmdSetupLensDevice& body);
  void CmdPropertyWrite(size_t channel, const sLCCmdProperty& body);
  void CmdPropertyRead(size_t channel, sLCCmdProperty& body);
  void CmdApsFieldCalibration(size_t channel, sLCCmdChApsFieldCalibrationP* body);
  void CmdMoveToPosition(size_t channel);
  void CmdReset(size_t channel);

  /// Which channel's semaphore fired, and which of its six; false for none.
  bool FindChannelSemaphore(os::Semaphore semaphore, size_t& channel, size_t& which) const;

  os::Semaphore ownSemaphores[kSemaphoreCount]{};
};

/// What the Q8 image-flow graph creates.
class CLensControllerQ8 : public CLensControllerQ6 {
 public:
  /// Ports and pools a channel.
  static constexpr size_t kInputPorts = 4;

  CLensControllerQ8(const char* name, CObject* parent, int priority, unsigned reserved,
                    size_t channelCount);

  CLensController* CommonInit() override;
  void DynamicVoltage(sDynamicVoltageCurrent a, sDynamicVoltageCurrent b, float temperature,
                      float margin, unsigned long timeCode) override;
  void InterruptsRegister(size_t channel) override;

 protected:
  uint32_t SensorSourceBase() const override { return 2; }
};
