// The IMX414's streaming, synchronisation, test patterns, black-level clamp and temperature.
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = imx414::reg;

/// Master synchronisation (given whole by the chip's maker).
constexpr unsigned short _IMX414_ZJ_MASTER_SYNC_MODE[19 * 2] = {
    0x0108, 2, 0x0660, 4, 0x0658, 0, 0x0659, 7, 0x06C0, 1, 0x06C1, 0, 0x06C2, 1,
    0x06C5, 0, 0x06C6, 0, 0x06C7, 0, 0x06C8, 0, 0x06C9, 0, 0x06CA, 0, 0x06CB, 1,
    0x06CC, 0, 0x06CD, 0, 0x06CE, 0, 0x06CF, 5, 0x0672, 1};

constexpr unsigned short kPattern7[4 * 2] = {0xA594, 1, 0xA509, 0x0F, 0xA543, 6, 0xA544, 1};
constexpr unsigned short kPattern8[2 * 2] = {0xA594, 1, 0xB1B8, 1};

/// Solid colours of patterns 1-4: red, green-red, blue, green-blue.
constexpr uint16_t kSolids[4][4] = {
    {512, 512, 512, 512}, {1023, 0, 0, 0}, {0, 1023, 0, 1023}, {0, 0, 1023, 0}};

}  // namespace

uint32_t CImageSensorIMX414::Standby(bool enter) {
  if (streaming == 0) return 1;
  (void)port.Write(reg::kModeSelect, enter ? 0 : 1);
  return 0;
}

uint32_t CImageSensorIMX414::StreamingStart() {
  cachedGain = -1;
  cachedSecondGain = -1;
  streaming = 1;
  if (syncMode == kSyncSlave) {
    (void)port.Queue(reg::kSyncMode, 3);
  } else if (syncMode == kSyncMaster) {
    sendSensorConfig(19, _IMX414_ZJ_MASTER_SYNC_MODE);
    AfterMasterSync();
  } else {
    (void)port.Queue(reg::kSyncMode, 0);
  }
  (void)port.Trigger(false, kI2CUpdateNoCheck);
  (void)port.Write(reg::kModeSelect, 1);
  if (pendingPattern != kNoPendingPattern) {
    const uint8_t pattern = pendingPattern;
    pendingPattern = kNoPendingPattern;
    TestPatternSet(pattern, true);
  }
  (void)port.Write(reg::kStreamFlags, 0x0101, 2);
  return 0;
}

uint32_t CImageSensorIMX414::StreamingStop() {
  (void)port.Write(reg::kModeSelect, 0);
  uint8_t mode[4] = {};
  const uint32_t result = port.Read(reg::kOperationMode, mode, sizeof(mode));
  streaming = 0;
  return result;
}

void CImageSensorIMX414::TestWindowWrite() {
  const sCImageSensorConfig* current = Mode(static_cast<unsigned long>(currentConfig));
  (void)port.Write(reg::kTestWindowX, testWindowX, 2);
  (void)port.Write(reg::kTestWindowY, 0, 2);
  (void)port.Write(reg::kTestWindowWidth, modeTable[0].width, 2);
  (void)port.Write(reg::kTestWindowHeight, current != nullptr ? current->height : 0, 2);
}

void CImageSensorIMX414::TestPatternSet(unsigned int pattern, bool enable) {
  if (!enable || pattern > 8) {
    (void)port.Write(reg::kPatternOffFirst, 0x05);
    (void)port.Write(reg::kPatternOffFirst, 0x0C);
    (void)port.Write(reg::kPatternOffSecond, 0xFFFF, 2);
    (void)port.Write(reg::kPatternOffThird, 0x1F);
    (void)port.Write(reg::kTestPattern, 0, 2);
    return;
  }
  TestWindowWrite();
  switch (pattern) {
    case 0:
      (void)port.Write(reg::kTestPattern, 2, 2);
      break;
    case 1:
    case 2:
    case 3:
    case 4: {
      const uint16_t* solid = kSolids[pattern - 1];
      (void)port.Write(reg::kTestRed, solid[0], 2);
      (void)port.Write(reg::kTestGreenRed, solid[1], 2);
      (void)port.Write(reg::kTestBlue, solid[2], 2);
      (void)port.Write(reg::kTestGreenBlue, solid[3], 2);
      (void)port.Write(reg::kTestPattern, 1, 2);
      break;
    }
    case 5:
      (void)port.Write(reg::kTestPattern, 256, 2);
      break;
    case 6:
      (void)port.Write(reg::kTestPattern, 9, 2);
      break;
    case 7:
      sendSensorConfig(4, kPattern7);
      break;
    default:
      sendSensorConfig(2, kPattern8);
      break;
  }
}

uint32_t CImageSensorIMX414::BlackLevelClampEnable(bool enable) {
  (void)port.Queue(reg::kBlackClampA, enable ? 0 : 1);
  (void)port.Queue(reg::kBlackClampB, enable ? 1 : 0);
  return port.Trigger(false, kI2CUpdateNoCheck);
}

float CImageSensorIMX414::SensorTemperatureReadGet() {
  uint8_t raw[2] = {};
  constexpr unsigned int kTimeout = 2;
  if (port.Read(reg::kTemperature, raw, sizeof(raw), kTimeout) == 0) {
    const int value = raw[0] << 8 | raw[1];
    floatTemperature = static_cast<float>(value * 105) / 2047.0F - 10.0F;
  }
  return floatTemperature;
}

int CImageSensorIMX414::GetFrameCount() {
  uint8_t count = 0;
  (void)port.Read(reg::kFrameCount, &count, 1);
  return count;
}
