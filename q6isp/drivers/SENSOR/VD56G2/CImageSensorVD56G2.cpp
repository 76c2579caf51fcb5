// What the VD56G2 does differently from the VD56G0: its modes and clocks, the relocated timing,
// gain, streaming, pattern and temperature registers, its power sequences, the NVM read after
// every boot, and its boot, which has no state checks and no key exchange.
#include "q6isp/drivers/SENSOR/VD56G2/CImageSensorVD56G2.h"

#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/VD56G2/CImageSensorVD56G2";

namespace reg = vd56g2::reg;
namespace command = vd56g2::command;
namespace stream = vd56g0::stream;

constexpr sCImageSensorConfig Mode(uint16_t height, uint16_t maxRate, uint32_t frameLength,
                                   uint32_t settings) {
  return {.sensorId = vd56g0::kChipNumber,
          .width = 1104,
          .height = height,
          .hBinning = 0,
          .vBinning = 0,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = 535,
          .lineLength = 1228,
          .frameLength = frameLength,
          .pixelClock = CImageSensorVD56G2::kPixelClock,
          .settingsIndex = settings,
          .blackLevel = 64,
          .secondModeWord = 4,
          .modeFlags = 1,
          .readoutX = 0,
          .readoutY = 0,
          .masterClock = 0x0528,
          .pixelFormat = kFEPixelFormatRaw10};
}

constexpr sCImageSensorConfig kModes[CImageSensorVD56G0::kModeCount] = {
    Mode(1312, 15372, 2280, 0), Mode(1312, 17932, 1953, 0), Mode(1315, 15372, 2280, 2)};
constexpr CImageSensorVD56G0::Layout kLayout{.modes = kModes,
                                             .frameLimit = 1397,
                                             .frameLength = reg::kFrameLength,
                                             .coarseIntegration = reg::kCoarseIntegration,
                                             .analogGain = reg::kAnalogGain,
                                             .digitalGain = reg::kDigitalGain,
                                             .frameCount = reg::kFrameCount};

constexpr CImageSensorVD56G0::LinkEntry kLink{{2, 0x84, 0x7B, 0x00}, CImageSensorVD56G2::kLinkHz};
constexpr uint16_t kChargePumpCode = 12;
constexpr uint8_t kPatternCodes[7] = {0x02, 0x04, 0x06, 0x32, 0x34, 0x36, 0x38};

/// NVM: the PDP section's marker, and the window read in chunks.
constexpr uint16_t kPdpMarker = 0x3F7;
constexpr unsigned kChunk = 64;
constexpr int kNvmPolls = 200;
constexpr uint32_t kNvmLoadedEvent = 0x166;
constexpr uint32_t kBootEvent = 0x167;
constexpr uint32_t kBootDoneEvent = 0x168;
/// Debug-interface numbers shared with the host's tools.
constexpr uint64_t kKeyDumpGuard = 0x4B455944;
constexpr uint64_t kStatusDumpFunction = 0x53544154;

void Gpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

class BootLock {
 public:
  explicit BootLock(intptr_t lock) : lock_(static_cast<RESOURCE>(lock)) {
    if (lock_ != 0) (void)KS_lockw(lock_);
  }
  ~BootLock() {
    if (lock_ != 0) (void)KS_unlock(lock_);
  }
  BootLock(const BootLock&) = delete;
  BootLock& operator=(const BootLock&) = delete;

 private:
  RESOURCE lock_;
};

}  // namespace

CImageSensorVD56G2::CImageSensorVD56G2(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorVD56G0(name, parent, bus, module, kLayout) {
  totalH = 1228;
  totalV = 2280;
  testPatternCount = 7;
  mipi = {.count = 1, .selected = 0};
  chargePump = {.count = 0, .selected = 0};
  currentLink = &kLink;
  miscA = 0;
  miscB = 0;
  debugFlags = 0;
  chipStatus = 0;
  bootDone = 0;
  bootLock = CResourcePool::instance != nullptr ? CResourcePool::instance->Acquire() : 0;
  if (bootLock != 0) KS_defres(static_cast<RESOURCE>(bootLock), 1);
}

// Power.

void CImageSensorVD56G2::PowerOnSequence(const sPowerRailInfo* rails) {
  Gpio(rails->clockGpio, true);
  Gpio(rails->aux1Gpio, true);
  Gpio(rails->dvddGpio, true);
  Gpio(rails->avdd1Gpio, true);
  if (rails->shutdownGpio != kNoPowerRail) {
    ISP_delay(0, 1);
    Gpio(rails->shutdownGpio, true);
    ISP_delay(0, 1);
  }
}

void CImageSensorVD56G2::PowerOffSequence(const sPowerRailInfo* rails) {
  for (uint16_t gpio : {rails->shutdownGpio, rails->dvddGpio, rails->avdd1Gpio, rails->aux1Gpio,
                        rails->clockGpio}) {
    Gpio(gpio, false);
  }
}

void CImageSensorVD56G2::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

void CImageSensorVD56G2::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

uint32_t CImageSensorVD56G2::Reset() {
  streaming = 0;
  return 0;
}

// Modes and clocks.

uint32_t CImageSensorVD56G2::MipiFreqConfigSet(unsigned long index) {
  if (index != 0) return 1;
  mipi.selected = 0;
  currentLink = &kLink;
  if (streaming != 0) UpdateClockConfig();
  return 0;
}

void CImageSensorVD56G2::UpdateClockConfig() {
  const uint8_t* pll = kLink.pll;
  const unsigned short pairs[] = {
      vd56g0::reg::kPllMultiplier,     pll[1], vd56g0::reg::kPllMultiplier + 1, pll[2],
      vd56g0::reg::kPllMultiplier + 2, pll[3], vd56g0::reg::kPllApply,          1};
  SensorConfigUpdate(pairs, 4);
}

uint32_t CImageSensorVD56G2::ChargePumpFreqGet(unsigned long index) {
  return index == 0 ? kChargePumpHz : 0;
}

uint32_t CImageSensorVD56G2::ChargePumpFreqConfigSet(unsigned long index) {
  if (index != 0) return 1;
  if (streaming == 0) return 0;
  (void)port.Queue(vd56g0::reg::kChargePump, kChargePumpCode * 257, 2);
  return port.Trigger(false, kI2CUpdateNoCheck);
}

// The configuration check.

uint32_t CImageSensorVD56G2::ValidateConfig() {
  uint8_t bytes[2] = {};
  (void)port.Read(reg::kFrameLength, bytes, 2);
  const uint32_t frame = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  if (frame != totalV) {
    CLogger::Print(
        "VD56G2 ValidateConfig - Failed frame rate validation! (Expected:%x Actual:%x)\n", totalV,
        frame);
    return 1;
  }
  (void)port.Read(reg::kCoarseIntegration, bytes, 2);
  const uint32_t lines = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  if (lines != exposureLines) {
    CLogger::Print("VD56G2 ValidateConfig - Failed exposure validation! (Expected:%x Actual:%x)\n",
                   exposureLines, lines);
    return 2;
  }
  return 0;
}

// Streaming.

uint32_t CImageSensorVD56G2::StreamingStart() {
  if (bootDone == 0 || currentConfig < 0) return 1;
  if (pendingExposure != 0) {
    (void)ExposureTimeUpdate(pendingExposure);
    pendingExposure = 0;
  }
  if (exposureLines != 0) (void)port.Write(reg::kCoarseIntegration, exposureLines, 2);
  const uint32_t result = port.Write(reg::kMiscA, miscA);
  if (syncMode == kSyncSlave || syncMode == kSyncExternalFrame) return result;
  if (currentConfig == 2 && secureStreaming != 0) {
    (void)SecureStreamingStart();
  } else {
    (void)port.Write(reg::kStreamCommand, stream::kStart);
  }
  streaming = 1;
  return 0;
}

uint32_t CImageSensorVD56G2::StreamingStart(unsigned int totalV_, unsigned int exposure,
                                            unsigned int gain) {
  if (bootDone == 0 || currentConfig < 0) return 1;
  if (pendingExposure != 0) {
    (void)ExposureTimeUpdate(pendingExposure);
    pendingExposure = 0;
  }
  (void)ExposureWithTotalVUpdate(totalV_, exposure);
  uBTColorEntry16 g{};
  g.channel[0] = static_cast<uint16_t>(gain);
  (void)AnalogGainUpdate(g);
  (void)port.Write(reg::kMiscA, miscA);
  if (currentConfig == 2 && secureStreaming != 0) {
    (void)SecureStreamingStart();
  } else {
    (void)port.Write(reg::kStreamCommand, stream::kStart);
  }
  streaming = 1;
  return 0;
}

uint32_t CImageSensorVD56G2::Standby(bool) {
  const uint32_t result = port.Write(reg::kStreamCommand, stream::kStop);
  streaming = 0;
  return result;
}

uint32_t CImageSensorVD56G2::StreamingStop() {
  const uint32_t result = Standby(true);
  streaming = 0;
  exposureLines = 0;
  syncMode = kSyncFreeRunning;
  currentConfig = static_cast<int16_t>(kNoMode);
  return result;
}

void CImageSensorVD56G2::TestPatternSet(unsigned int pattern, bool enable) {
  if (pattern >= std::size(kPatternCodes)) return;
  if (enable) {
    if (streaming != 0) (void)port.Write(reg::kStreamCommand, stream::kStop);
    (void)port.Write(reg::kTestPattern, kPatternCodes[pattern] | 1U);
    if (streaming != 0) (void)port.Write(reg::kStreamCommand, stream::kStart);
  } else if (streaming != 0) {
    (void)port.Write(reg::kTestPattern, 0);
  }
}

float CImageSensorVD56G2::SensorTemperatureReadGet() {
  if (streaming == 0) (void)port.Write(reg::kTemperatureRequest, 2);
  uint8_t bytes[2] = {};
  constexpr unsigned int kTimeout = 2;
  if (port.Read(reg::kTemperature, bytes, 2, kTimeout) == 0) {
    const auto quarters = static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
    floatTemperature = static_cast<float>(quarters) / 4.0F;
  }
  return floatTemperature;
}

uint32_t CImageSensorVD56G2::InfoGet(sCImageSensorInfo* info) const {
  (void)CImageSensorVD56G0::InfoGet(info);
  info->driverWords[0] = 7;
  info->driverWords[1] = 0;
  return 0;
}

// Module memory and debug.

void CImageSensorVD56G2::NVMDataLoadFromSensor(unsigned int offset, unsigned int length) {
  auto markerValid = [&] {
    const uint8_t* m = nvm.get() + kPdpMarker;
    if (!std::all_of(m, m + 4, [](uint8_t b) { return b != 0; })) {
      VRN_ERROR("VD56G2 invalid PDP section in NVM.\n");
    }
  };
  if (IsExternalNVMDataLoaded(offset, length) != 0) {
    markerValid();
    return;
  }
  // Every call boots and reads again; the NVM never counts as loaded.
  nvmLoaded = 0;
  if (!BootSequence(kNoDump)) return;
  bool ready = false;
  for (int poll = 0; poll < kNvmPolls && !ready; ++poll) {
    uint8_t status = 0;
    if (port.Read(reg::kNvmStatus, &status, 1) != 0) break;
    if ((debugFlags & 0x8000) != 0) {
      CLogger::Print("VD56G2 %04x State: %02x @%llu uS\n", reg::kNvmStatus, status,
                     static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
    ready = vd56g0::kNvmReady.in(status);
    if (!ready) WaitMs(1);
  }
  if (!ready) VRN_ERROR("VD56G2 NVM read time out.\n");
  const uint32_t end =
      static_cast<uint32_t>(std::min<uint64_t>(uint64_t{offset} + length, vd56g0::kNvmBytes));
  for (uint32_t position = offset; position < end; position += kChunk) {
    const uint32_t bytes = std::min<uint32_t>(kChunk, end - position);
    (void)port.Read(static_cast<uint16_t>(reg::kNvmWindow + position), nvm.get() + position, bytes);
  }
  TracePost(kNvmLoadedEvent);
  markerValid();
}

void CImageSensorVD56G2::LogShadingRevision(uint8_t revision) const {
  CLogger::Print("CImageSensorVD56G2::%s lscRev %x\n", "PerModuleLSCGet", revision);
}

uint64_t CImageSensorVD56G2::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  if (function == kStatusDumpFunction) return 0;
  if (function == 1 && a == 2) {
    StatusRegistersDump();
    return 0;
  }
  if (function == 2 && a == kKeyDumpGuard) {
    uint8_t key[vd56g0::kKeyBytes] = {};
    uint8_t status[8] = {};
    (void)PublicKeyGet(key, sizeof(key), status, sizeof(status));
    CLogger::Print("VD56G2: EC Public Keys:\n");
    for (int l = 0; l < 7; ++l) {
      const uint8_t* k = key + 8 * l;
      CLogger::Print("    0x%04x: %02x %02x %02x %02x %02x %02x %02x %02x\n", 8 * l, k[0], k[1],
                     k[2], k[3], k[4], k[5], k[6], k[7]);
    }
    CLogger::Print("VD56G2 KCV Status: %02x %02x %02x %02x\n", status[3], status[5], status[6],
                   status[7]);
    return 0;
  }
  return CImageSensorVD56G0::SpecialFn(function, a, b, c);
}

// The boot.

uint32_t CImageSensorVD56G2::Preboot() {
  if (!WaitForState(reg::kState, 4, 4, 20, nullptr)) {
    VRN_ERROR("sensor not ready!\n");
    return 0;
  }
  uint8_t status = 0;
  uint8_t version = 0;
  (void)port.Read(vd56g0::reg::kSystemStatus, &status, 1);
  (void)port.Read(vd56g0::reg::kVersion, &version, 1);
  return uint32_t{version} << 8 | status;
}

bool CImageSensorVD56G2::SendSection(secure_boot::Section section, int settleMs) {
  const sSensorBootSection& pairs = sections[section];
  if (pairs.count == 0) return false;
  SensorConfigUpdate(pairs.pairs, pairs.count);
  WaitMs(settleMs);
  return true;
}

bool CImageSensorVD56G2::BootSequence(uint32_t flags) {
  TracePost(kBootEvent);
  if (busController->IsDummy()) return true;
  BootLock lock(bootLock);
  // No chip-status step: the chip counts as not provisioned, so the host's upload only warns.
  if (upload != nullptr) {
    VRN_WARNING("attempt to secure boot a non-provisioned sensor!!!\n");
  } else {
    BootSeqLoad();
  }
  if (sections[secure_boot::kClock].count != 0) {
    sensorKeyValid = 0;
    secureStreaming = 0;
  }
  (void)SendSection(secure_boot::kClock, 20);
  (void)SendSection(secure_boot::kCertificate, 40);
  (void)SendSection(secure_boot::kPatch, 20);
  (void)SendSection(secure_boot::kVtPatch, 40);
  if ((flags & kSkipExchange) == 0) (void)PublicKeyExchange(flags);
  if ((flags & kPartialBoot) == 0) {
    (void)port.Write(reg::kBootCommand, command::kStartFirmware);
    WaitMs(20);
    TracePost(kBootDoneEvent);
    CLogger::Print("VD56G2 successfully boot up. %x\n", flags);
  }
  bootDone = 1;
  return true;
}

uint32_t CImageSensorVD56G2::SecureStreamingStart() {
  uint8_t state = 0;
  (void)port.Read(reg::kState, &state, 1);
  if ((debugFlags & 0x4000) != 0) CLogger::Print("VD56G2 state %02x\n", state);
  if (state != vd56g0::state::kSoftwareStandby && state != vd56g0::state::kStreaming) {
    VRN_ERROR("SecureStreamingStart: Unexpected sensor state %x\n", state);
  }
  if (state == vd56g0::state::kStreaming) {
    CLogger::Print("VD56G2 is streaming\n");
    if (!WaitForState(reg::kState, vd56g0::state::kSoftwareStandby, 0xFF, 50, nullptr)) {
      uint8_t again = 0;
      (void)port.Read(reg::kState, &again, 1);
      VRN_ERROR("Wait for streaming off time out %x\n", again);
    }
  }
  unsigned short table[9 * secure_boot::kPairWords];
  for (unsigned i = 0; i < 8; ++i) {
    table[secure_boot::kPairWords * i] = static_cast<unsigned short>(vd56g0::reg::kNonce + i);
    table[secure_boot::kPairWords * i + 1] =
        nonce == 0 ? 0xFF : static_cast<unsigned short>(nonce >> (8 * (7 - i)) & 0xFF);
  }
  table[16] = vd56g0::reg::kStreamCommand;
  table[17] = stream::kNonceUpdate;
  sendSensorConfig(9, table);
  if (WaitForState(reg::kStreamCommand, 0, stream::kNonceUpdate, 20, nullptr)) {
    const uint32_t result = port.Write(reg::kStreamCommand, stream::kStartSecure);
    CLogger::Print("VD56G2 S streaming\n");
    return result;
  }
  VRN_ERROR("Wait for nonce update time out %x\n", state);
  return port.Write(reg::kStreamCommand, stream::kStart);
}
