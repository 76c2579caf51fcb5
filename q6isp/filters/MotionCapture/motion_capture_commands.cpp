// The motion-capture filter's commands and properties, on its task, and the properties that run
// link exchanges on the caller's task.
#include <cstdint>

#include "q6isp/filters/MotionCapture/motion_capture_log.h"
#include "q6isp/filters/MotionCapture/motion_capture_records.h"
#include "q6isp/service/MotionCaptureAOP/CMotionCaptureAOP.h"
#include "vrn/core/CLogger.h"

namespace {

namespace property {
// 2304 is accepted and does nothing.
inline constexpr uint32_t kLogFlag = 2305, kOutPackType = 2306, kLoopBack = 2307,
                          kHalvexMessage = 2308, kI2cRead = 2309, kI2cWrite = 2310,
                          kBrevantReport = 2311, kBrevantDetection = 2312, kI2cReadWrite = 2313,
                          kRateSet = 2314, kRateGet = 2315;
}  // namespace property

/// The always-on side's device that properties 2309 and 2310 reach, and 2310's register.
constexpr uint8_t kTestDevice = 0x33;
constexpr uint16_t kTestWriteRegister = 0x88;
constexpr int kDumpLevel = 50;

}  // namespace

void CMotionCaptureAOP::CmdStartCapture() {
  ++startReceiving;
  captureStarted = 1;
  packetErrStat = 0;
  maxInterval = 0.0f;
  minInterval = 1048576.0f;
  frameSkipped = 0;
  detectContinousFrame = 0;
  for (uint32_t n = 0; n < 3 && n < consumerCount && failedSendReport != nullptr; ++n) {
    failedSendReport[n] = 0;
  }
}

void CMotionCaptureAOP::CmdStopCapture() {
  if (startReceiving > 0) --startReceiving;
  captureStarted = startReceiving > 0 ? 1 : 0;
}

void CMotionCaptureAOP::CmdAccelerateSet(uint64_t time, int32_t x, int32_t y, int32_t z) {
  constexpr float kScale = 1.0f / 65536.0f;
  hostAcceleration[0] = static_cast<float>(x) * kScale;
  hostAcceleration[1] = static_cast<float>(y) * kScale;
  hostAcceleration[2] = static_cast<float>(z) * kScale;
  CLogger::Log("ts %f x %f y %f z %f\n", static_cast<double>(time),
               static_cast<double>(hostAcceleration[0]), static_cast<double>(hostAcceleration[1]),
               static_cast<double>(hostAcceleration[2]));
}

int CMotionCaptureAOP::CmdPropertyWrite(uint32_t id, uint32_t value) {
  switch (id) {
    case property::kLogFlag:
      logFlag = value;
      return 0;
    case property::kOutPackType:
      mcOutPackType = value;
      return 0;
    case property::kLoopBack:
      loopBackTest = value != 0;
      return 0;
    case property::kHalvexMessage: {
      const sCMotionCaptureAOPHalvexMsg message{.first = static_cast<uint8_t>(value & 0xFF),
                                                .second = static_cast<uint8_t>(value >> 8 & 0xFF),
                                                .third = 0};
      CLogger::Log("SendHalvexMsgToAOP(%d) return = %d\n", static_cast<int>(value & 0xFFFF),
                   SendHalvexMsgToAOP(&message));
      return 0;
    }
    default:
      return 0;  // 2304 and the ids that the caller's task runs.
  }
}

int CMotionCaptureAOP::CmdPropertyRead(uint32_t id, uint32_t* value) {
  switch (id) {
    case property::kLogFlag:
      *value = logFlag;
      return 0;
    case property::kOutPackType:
      *value = mcOutPackType;
      return 0;
    case property::kLoopBack:
      *value = loopBackTest;
      return 0;
    default:
      return 0;
  }
}

int CMotionCaptureAOP::PropertyOnCallerTask(uint32_t id, uint32_t value) {
  const auto read = [&] {
    uint8_t data = 0;
    const int result =
        SendI2CReadMsgToAOP(0, 0, kTestDevice, static_cast<uint16_t>(value), 1, &data);
    CLogger::Log("SendI2CReadMsgToAOP() return = %d, readData = %d\n", result, data);
  };
  const auto write = [&] {
    const uint8_t data = static_cast<uint8_t>(value);
    const int result = SendI2CWriteMsgToAOP(0, 0, kTestDevice, kTestWriteRegister, 1, &data);
    CLogger::Log("SendI2CWriteMsgToAOP() return = %d, writeData = %d\n", result, data);
  };
  switch (id) {
    case property::kI2cRead:
      read();
      break;
    case property::kI2cWrite:
      write();
      break;
    case property::kBrevantReport:
      if (value == 1) {
        CLogger::Log("VUZ sub. brevant report. ret %x\n", SubscribeBrevantReport());
      } else {
        CLogger::Log("VUZ unsub. brevant report. ret %x\n", UnsubscribeBrevantReport());
      }
      break;
    case property::kBrevantDetection:
      if (value == 1) {
        CLogger::Log("VUZ sub. brevant detection mode. ret %x\n", SubscribeBrevantDetectionMode());
      } else {
        CLogger::Log("VUZ unsub. brevant detection mode. ret %x\n",
                     UnsubscribeBrevantDetectionMode());
      }
      break;
    case property::kI2cReadWrite: {
      const int level = DbgLevelSet(kDumpLevel);
      read();
      write();
      (void)DbgLevelSet(level);
      break;
    }
    case property::kRateSet: {
      uint32_t rate = value;
      CLogger::Log("SetMotionDataRate() return = %d, writeData = %d\n", SetMotionDataRate(&rate),
                   rate);
      break;
    }
    case property::kRateGet: {
      uint32_t rate = 0;
      const int result = GetMotionDataRate(&rate);
      CLogger::Log("GetMotionDataRate() return = %d, readData = %d\n", result, rate);
      break;
    }
    default:
      break;
  }
  return 0;
}
