// The motion-capture filter "MotionCaptureAOP": the camera's one receiver of the always-on
// processor's motion samples and its gateway for the rest it asks of that processor (I2C on the
// always-on side, the face-depth projector's Halvex messages, presence-scan subscriptions). It
// owns the three endpoints of the link, reads them on its task, turns each motion sample into an
// `sMotionDataMeta`, stores it in the motion service and posts it to its consumers. Requests run
// on the caller's task and wait for the reply that this filter's task reads, so they work only
// from another task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/service/MotionService/sMotionDataMeta.h"
#include "rtxc/rtxc.h"
#include "vrn/link/CIOPRingBuffer.h"

/// The Halvex commands the infrared exposure filter sends.
enum eHalvexCommand : uint32_t {
  kHalvexSubscribeDetectionMode = 2,
  kHalvexUnsubscribeDetectionMode = 3,
};

/// The payload of a Halvex message: two bytes and a word.
struct sCMotionCaptureAOPHalvexMsg {
  uint8_t first;
  uint8_t second;
  uint32_t third;
};

class CMotionCaptureAOP : public CMotionCaptureBase {
 public:
  enum eHalvexCmd : uint32_t {
    kSubscribeBrevantReport = 0,
    kUnsubscribeBrevantReport = 1,
    kSubscribeBrevantDetectionMode = 2,
    kUnsubscribeBrevantDetectionMode = 3,
  };
  /// `endPointId`.
  enum eEndpoint : uint32_t {
    CISP_CMD_AOPISP_ENDPOINT_TYPE_MOTIONDATA = 0,
    CISP_CMD_AOPISP_ENDPOINT_TYPE_CONTROL = 1,
    ENDPOINT_HALVEX = 2,
    kEndpoints = 3,
  };

  /// `consumers`: the graph passes its channel count plus 4. `initedWriteRinbBuffer`: the writer
  /// rings are made with their header initialised.
  CMotionCaptureAOP(const char* name, CObject* parent, int priority, size_t consumers,
                    bool initedWriteRinbBuffer);
  ~CMotionCaptureAOP() override;

  int SendI2CReadMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address, uint16_t reg, uint8_t count,
                          uint8_t* data) override;
  int SendI2CWriteMsgToAOP(uint32_t flags, uint8_t bus, uint8_t address, uint16_t reg,
                           uint8_t count, const uint8_t* data) override;
  int SubscribeBrevantReport() override { return SendHalvexCmdToAOP(kSubscribeBrevantReport); }
  int UnsubscribeBrevantReport() override { return SendHalvexCmdToAOP(kUnsubscribeBrevantReport); }
  int SubscribeBrevantDetectionMode() override {
    return SendHalvexCmdToAOP(kSubscribeBrevantDetectionMode);
  }
  int UnsubscribeBrevantDetectionMode() override {
    return SendHalvexCmdToAOP(kUnsubscribeBrevantDetectionMode);
  }
  int SetMotionDataRate(uint32_t* rate) override;
  int GetMotionDataRate(uint32_t* rate) override;

  /// The reply's status, or -1 on failure or time-out.
  int SendHalvexCmdToAOP(uint32_t command);
  /// The ring's write result; 0 without a Halvex writer, -1 before any endpoint is set up.
  int SendHalvexMsgToAOP(const sCMotionCaptureAOPHalvexMsg* message);
  int SendHalvexSignalToBrevant(uint32_t first, uint32_t second, uint32_t third);

  int Info() const override;

  static inline CMotionCaptureAOP* instance = nullptr;

  static constexpr size_t kStackSize = 4096;
  static constexpr int kPriority = 4;
  static constexpr size_t kReceiveSize = 256;

 protected:
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;
  int PropertyOnCallerTask(uint32_t id, uint32_t value) override;

 private:
  struct Ring {
    CIOPRingBuffer* reader = nullptr;
    CIOPRingBuffer* writer = nullptr;
  };
  /// A message read from a reader ring.
  struct Received {
    size_t length;
    uint32_t format;  ///< 6 or 7.
  };

  // Commands (motion_capture_commands.cpp).
  void CmdStartCapture();
  void CmdStopCapture();
  int CmdPropertyWrite(uint32_t id, uint32_t value);
  int CmdPropertyRead(uint32_t id, uint32_t* value);
  void CmdAccelerateSet(uint64_t time, int32_t x, int32_t y, int32_t z);

  // The link's set-up (motion_link_endpoints.cpp).
  int CmdAOPRingBufferSet(uint64_t read_address, uint32_t read_length, uint64_t write_address,
                          uint32_t write_length, uint64_t notifier_register,
                          uint32_t notifier_value, uint32_t endpoint);
  void CmdAOPRingBufferReset();
  void DeleteRings();

  // The read passes (motion_link_motion.cpp, motion_link_replies.cpp).
  void ProcessMotionData(CIOPRingBuffer* reader, CIOPRingBuffer* writer);
  void ProcessControlData(CIOPRingBuffer* reader, CIOPRingBuffer* writer);
  void ProcessHalvexData(CIOPRingBuffer* reader, CIOPRingBuffer* writer);
  bool ReadOne(CIOPRingBuffer* reader, Received& out);
  void CountBrokenMotionRings();
  void HandleMotionMessage(const Received& message, CIOPRingBuffer* writer, uint64_t passTime);
  void RefuseShortMotionMessage(const Received& message, uint16_t type);
  void CheckSample(uint32_t sequence, uint32_t format, uint64_t passTime,
                   const _sQuaternion& attitude);
  void DecodeSample(const std::byte* sample, size_t available, uint64_t passTime);
  void AnswerPing(const Received& message, CIOPRingBuffer* writer);
  void HandleHalvexReply(uint16_t type, uint32_t status, uint16_t sequence);
  void TakeBrevantState(const std::byte* state, bool fromReply);
  void LogPocketState() const;
  void DumpSequenceGap(uint32_t last, uint32_t sequence, uint32_t version) const;

  // Output (motion_capture_output.cpp).
  void procOutput(const sMotionDataMeta& record, uint32_t sequence);
  void RestartNoMotionTimer();

  // Requests (motion_link_requests.cpp).
  /// Commands 7 and 8 run on this task, which must then read endpoint 0 while it waits.
  int RateExchange(int command, uint32_t* rate, bool pollWhileWaiting);
  int WriteRequest(eEndpoint endpoint, RESOURCE writerLock, std::span<const std::byte> message);
  [[nodiscard]] bool WaitReply(os::Semaphore semaphore, int ticks, bool pollMotion = false);
  void DumpRings(eEndpoint endpoint, const char* writerLine, const char* readerLine) const;

 public:
  // Diagnostics.
  uint8_t postPaused = 0;
  float maxInterval = 0.0f;
  float minInterval = 1048576.0f;
  uint32_t frameSkipped = 0;
  uint32_t detectContinousFrame = 0;
  uint32_t receivedFrames = 0;
  uint32_t* failedSendReport = nullptr;  ///< One counter per consumer.
  uint32_t packetErrStat = 0;
  uint32_t receivedReport = 0;
  uint64_t lastTime = 0;
  uint32_t consumerCount = 0;
  uint32_t startReceiving = 0;

  // Settings.
  uint32_t logFlag = 0;
  uint32_t mcOutPackType = 2;
  uint8_t loopBackTest = 0;
  uint8_t initedWriteRinbBuffer = 0;
  uint64_t lastTsOfInputMotion = 0;
  float hostAcceleration[3] = {};

 private:
  // The link's state.
  CIOPRingBuffer* pAopRingBuffer[kEndpoints] = {};
  CIOPRingBuffer* pAopRingBufferWriterLoop[kEndpoints] = {};
  std::byte receive_[kReceiveSize] = {};
  uint16_t lastType_ = 0;
  size_t lastLength_ = 0;
  uint32_t lastSequence_ = 0;
  uint16_t halvexCmdSequence_ = 0, halvexMsgSequence_ = 0, controlSequence_ = 0,
           motionSequence_ = 0;
  int32_t halvexStatus_ = 0;
  int32_t controlStatus_ = 0;
  uint32_t controlLength_ = 0;
  uint8_t controlData_[256] = {};
  uint32_t rateReply_ = 0;
  /// The sequence the outstanding I2C read, I2C write and Halvex requests carry; the hub echoes
  /// it. Reads and writes share their counter but not their outstanding request: each kind has
  /// its own lock and may be waiting while the other comes and goes.
  uint16_t i2cReadPending_ = 0, i2cWritePending_ = 0, halvexPending_ = 0;
  int32_t i2cWriteStatus_ = 0;
  sBrevantState latestBrevant_{};
  uint8_t brevantReportSubscribed_ = 0, brevantDetectionSubscribed_ = 0;
  uint8_t halvexContinuity_ = 0;
  uint16_t lastHalvexSequence_ = 0;
  uint8_t endpointReady = 0;
  _sQuaternion attitude_{1.0, 0.0, 0.0, 0.0}, previousAttitude_{1.0, 0.0, 0.0, 0.0};
  ringbufferInfo debugBefore_[kEndpoints * 2] = {}, debugAfter_[kEndpoints * 2] = {};
  uint64_t lastBrevantHandled_ = 0;
  /// Whether endpoint 0's reader and writer have been counted as broken since their set-up.
  uint8_t brokenCounted_[2] = {};

  // Kernel objects from the framework pools.
  _clkblk* noMotionTimer_ = nullptr;
  os::Semaphore noMotionSemaphore_ = 0;
  os::Semaphore endpointSemaphore_[kEndpoints] = {};
  os::Semaphore halvexReply_ = 0, i2cReadReply_ = 0, i2cWriteReply_ = 0, rateSetReply_ = 0,
                rateGetReply_ = 0;
  RESOURCE halvexMsgLock_ = 0, halvexWriterLock_ = 0, halvexCmdLock_ = 0, i2cReadLock_ = 0,
           i2cWriteLock_ = 0, controlWriterLock_ = 0, rateSetLock_ = 0, rateGetLock_ = 0,
           motionWriterLock_ = 0;
};
