// The simulated sensors. CImageSensorDummy is a camera channel's placeholder ("DummySensor"):
// fixed answers, three modes, no bus. CImageSensorDummyCore simulates the frame timing of a
// streaming sensor: a sensor constructed as a fake sensor owns one, named "fakeSensorCore", whose
// task signals the capture filter's frame-start, vertical-sync and DMA-done semaphores in place
// of the hardware's frame signals. The placeholder is itself a fake sensor, so it owns a core.
//
// The core's frame: frame start, then vertical sync and DMA done 3 ms before the next frame
// start, one frame every 256,000 / (maximum frame rate) ms of the core's own mode 0 (500 ms).
#pragma once

#include <cstdint>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"

struct _clkblk;

/// The answers both simulated classes share: mode 0 at construction, no bus, no power sequence.
class CImageSensorSimulated : public CImageSensor {
 public:
  static constexpr uint16_t kAddress = 0xBEEF;
  static constexpr unsigned long kModeCount = 3;

  using CImageSensor::AnalogGainUpdate;
  using CImageSensor::DigitalGainUpdate;
  using CImageSensor::ExposureUpdate;
  using CImageSensor::ExposureWithTotalVUpdate;
  using CImageSensor::StreamingStart;
  using CImageSensor::TotalVSizeSet;

  uint32_t IDGet() const override;
  uint32_t Reset() override;
  uint32_t Standby(bool enter) override;
  uint32_t InitSettingsSet(unsigned int settings) override;
  uint32_t ModuleInfoGet() override;
  /// Takes the mode's timing; writes nothing.
  uint32_t ConfigSet(unsigned long config) override;
  const sCImageSensorConfig* ConfigGet(unsigned long config) const override;
  uint32_t FrameRateSet(unsigned short rate) override;
  uint32_t AnalogGainUpdate(uBTColorEntry16 gain) override;
  uint32_t DigitalGainUpdate(uBTColorEntry16 gain) override;
  uint32_t ExposureUpdate(unsigned int exposure) override;
  uint32_t ExposureWithTotalVUpdate(unsigned int totalV, unsigned int exposure) override;
  uint32_t OutputSizeSet(unsigned short width, unsigned short height) override;
  uint32_t StartPositionSet(unsigned short x, unsigned short y) override;
  uint32_t TotalVSizeSet(unsigned int lines) override;
  uint32_t InfoGet(sCImageSensorInfo* info) const override;
  uint32_t LatchPointLineCountGet(eImageSensorUpdateType type) override;
  uint32_t SensorAnalogGainQuery(unsigned short& gain) override;

 protected:
  CImageSensorSimulated(const char* name, CObject* parent, bool fake,
                        const sCImageSensorConfig* modes);
  /// The three modes of a class whose mode 0 is `width0` x `height0` (672 x 512 or 640 x 480).
  static const sCImageSensorConfig* ModeTable(uint16_t width0, uint16_t height0);

 private:
  const sCImageSensorConfig* modes_;
  uint32_t stateWord_ = 0;  ///< InfoGet's third word.
};

class CImageSensorDummy final : public CImageSensorSimulated {
 public:
  CImageSensorDummy(const char* name, CObject* parent);
  ~CImageSensorDummy() override;

  using CImageSensorSimulated::StreamingStart;

  /// Sets the streaming flag; 0.
  uint32_t StreamingStart() override;
  /// Nothing: the flag stays set.
  uint32_t StreamingStop() override;
};

class CImageSensorDummyCore final : public CImageSensorSimulated {
 public:
  static constexpr int kTaskPriority = 120;
  static constexpr size_t kStackBytes = 1024;
  static constexpr uint32_t kFirstFrameMs = 5;
  static constexpr uint32_t kFrameEndMs = 3;  ///< From vertical sync to the next frame start.
  static constexpr int kStopDelayTicks = 30;

  CImageSensorDummyCore(const char* name, CObject* parent);
  /// Stops the frame timer before it goes back to its pool, then ends the task.
  ~CImageSensorDummyCore() override;

  using CImageSensorSimulated::StreamingStart;

  /// Arms the 5 ms frame timer; 0.
  uint32_t StreamingStart() override;
  /// Stops the frame timer; ends a started frame.
  uint32_t StreamingStop() override;
  /// The frame-start, vertical-sync and DMA-done semaphores that each simulated frame signals.
  void AttachSema(long frameStart, long verticalSync, long dmaDone) override;

  int32_t PhaseGet() const { return phase_; }
  /// 0 frame start, 1 vertical sync, 2 DMA done.
  long SemaphoreGet(int which) const {
    return which == 0 ? frameStart_ : which == 1 ? verticalSync_ : dmaDone_;
  }

 private:
  static void TaskEntry();
  [[noreturn]] void Task();
  void Step();
  void Arm(uint32_t milliseconds);

  _clkblk* timer_ = nullptr;
  intptr_t wake_ = 0;
  intptr_t frameStart_ = 0;
  intptr_t verticalSync_ = 0;
  intptr_t dmaDone_ = 0;
  intptr_t task_ = 0;
  int32_t phase_ = 0;  ///< Even: the next step starts a frame; odd: it ends one.
  bool signalReserved_ = false;
};
