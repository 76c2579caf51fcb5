// The motion-capture filter that takes motion data from the always-on processor: the controller's
// and the drivers' view of it. One filter in the system; `pInstance` names it while it exists.
// The base class answers every link operation with 0 and does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CFilter.h"

class CMotionCaptureBase : public CFilter {
 public:
  /// One input, `consumers` consumer pipes, one output pool.
  CMotionCaptureBase(const char* name, CObject* parent, int priority, size_t consumers);
  ~CMotionCaptureBase() override;

  /// The interrupt line on which the always-on processor signals the camera.
  static uint32_t GetAopIspInt() { return 103; }

  // The host's commands, each posted to the filter's task and waited for.
  int StartCapture();
  int StopCapture();
  int PropertyWrite(uint32_t id, uint32_t value);
  int PropertyRead(uint32_t id, uint32_t* value);
  int AccelerateSet(uint64_t value, int32_t x, int32_t y, int32_t z);
  int AOPRingBufferSet(uint64_t read_address, uint32_t read_length, uint64_t write_address,
                       uint32_t write_length, uint64_t notifier_register, uint32_t notifier_value,
                       uint32_t endpoint);
  int AOPRingBufferReset();
  int motionDataRateSet(uint32_t* rate);
  int motionDataRateGet(uint32_t* rate);
  int MotionDataPostPause();
  int MotionDataPostUnpause();

  // The link's operations, on the caller's task.
  virtual int SendI2CReadMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address, uint16_t reg,
                                  uint8_t count, uint8_t* data);
  virtual int SendI2CWriteMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address, uint16_t reg,
                                   uint8_t count, const uint8_t* data);
  virtual int SubscribeBrevantReport();
  virtual int UnsubscribeBrevantReport();
  virtual int SubscribeBrevantDetectionMode();
  virtual int UnsubscribeBrevantDetectionMode();
  virtual int SetMotionDataRate(uint32_t* rate);
  virtual int GetMotionDataRate(uint32_t* rate);

  int Info() const override { return 0; }

  static inline CMotionCaptureBase* pInstance = nullptr;
  // Written by the lens control driver's task, without a lock; the filter only prints them.
  static inline uint32_t noMotionData = 0;
  static inline uint32_t noInstanceDuringChecking = 0;
  static inline uint32_t noMcStarted = 0;
  /// Whether the filter captures (between its start and stop commands); lens control asks it
  /// when motion data stop arriving.
  [[nodiscard]] bool CaptureStarted() const { return captureStarted != 0; }

  /// Property ids that `PropertyWrite` runs on the caller's task rather than posting them.
  static constexpr uint32_t kFirstCallerProperty = 2309, kLastCallerProperty = 2315;

 protected:
  /// Runs property `id` (kFirstCallerProperty to kLastCallerProperty) on the caller's task.
  virtual int PropertyOnCallerTask(uint32_t /*id*/, uint32_t /*value*/) { return 0; }

 public:
  /// The commands that the public operations post.
  enum Command : int {
    kStartCapture = 0,
    kStopCapture = 1,
    kPropertyWrite = 2,
    kPropertyRead = 3,
    kAccelerateSet = 4,
    kRingBufferSet = 5,
    kRingBufferReset = 6,
    kRateSet = 7,
    kRateGet = 8,
    kPostPause = 9,
  };

 protected:
  /// Whether any channel captures: set by the start command's work on the filter's task, cleared
  /// when the stop and reset commands leave no channel started.
  uint8_t captureStarted = 0;
};
