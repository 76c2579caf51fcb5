// What every VD56G0 revision shares: construction, modes, frame timing, exposure and gain, the
// link and charge-pump frequencies, streaming, test patterns, temperature and the information
// record.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/VD56G0/CImageSensorVD56G0";

namespace reg = vd56g0::reg;
// WaitNs divides by this to get whole ticks for KS_delay, and the division drops any remainder.
constexpr uint64_t kTickNs = 1'000'000;
// Time allowed for each register/value pair of a table, so a table of 80 pairs asks for 2,000,000
// ns, which is 2 ticks.
constexpr uint64_t kPairNs = 25'000;

// Frame rates are in 1/256 frame per second, the unit FrameRateSet computes with: 15372 is about
// 60.05 frames per second, and the shared minimum of 463 is about 1.8.
constexpr sCImageSensorConfig Mode(uint16_t height, uint16_t maxRate, uint32_t frameLength,
                                   uint32_t settings) {
  return {.sensorId = vd56g0::kChipNumber,
          .width = 1104,
          .height = height,
          .hBinning = 0,
          .vBinning = 0,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = 463,
          .lineLength = 1368,
          .frameLength = frameLength,
          .pixelClock = CImageSensorVD56G0::kPixelClock,
          .settingsIndex = settings,
          .blackLevel = 64,
          .secondModeWord = 4,
          .modeFlags = 1,
          .readoutX = 0,
          .readoutY = 0,
          .masterClock = 0x0528,
          .pixelFormat = kFEPixelFormatRaw10};
}

// The position in this table is the config number used throughout. Number 2 is special-cased by
// value elsewhere: ConfigSet boots it with other flags, ImageDataRegionGet crops it, and the
// streaming methods may start it through SecureStreamingStart. Reordering the entries would break
// those tests.
constexpr sCImageSensorConfig kModes[CImageSensorVD56G0::kModeCount] = {
    Mode(1312, 15372, 1972, 0), Mode(1312, 17932, 1678, 0), Mode(1315, 15372, 1972, 2)};

// Exposure, gain and frame-length updates take their register addresses from here, so a caller of
// the second constructor can supply other ones. The frameLimit is the number of lines at the end
// of a frame that exposure may not use: with 1972 lines, at most 1772 can be exposed.
constexpr CImageSensorVD56G0::Layout kLayout{.modes = kModes,
                                             .frameLimit = 200,
                                             .frameLength = reg::kFrameLength,
                                             .coarseIntegration = reg::kCoarseIntegration,
                                             .analogGain = reg::kAnalogGain,
                                             .digitalGain = reg::kDigitalGain,
                                             .frameCount = reg::kFrameCount};

}  // namespace

namespace {

/// Link frequencies: 24 MHz × M / 2^18, M in bytes 1-3 (byte 0 is not used).
using Link = CImageSensorVD56G0::LinkEntry;
// The first entry has M = 0x847B00 = 8,682,240, and 24 MHz × M / 2^18 gives 794,882,812.5, stored
// without the half. The last entry repeats the first, so two indexes select the same frequency.
constexpr Link kLinks[13] = {
    {{2, 0x84, 0x7B, 0x00}, 794'882'812}, {{2, 0x82, 0xD0, 0x00}, 784'875'000},
    {{2, 0x81, 0x36, 0x00}, 775'265'625}, {{2, 0x7F, 0xA8, 0x00}, 765'937'500},
    {{2, 0x7E, 0x22, 0x00}, 756'796'875}, {{2, 0x7C, 0xA8, 0x00}, 747'937'500},
    {{2, 0x7B, 0x34, 0x00}, 739'218'750}, {{2, 0x79, 0xC8, 0x00}, 730'687'500},
    {{2, 0x78, 0x68, 0x00}, 722'437'500}, {{2, 0x82, 0xF3, 0x00}, 785'695'312},
    {{2, 0x84, 0x53, 0x00}, 793'945'312}, {{2, 0x84, 0x9B, 0x00}, 795'632'812},
    {{2, 0x84, 0x7B, 0x00}, 794'882'812}};
// The code goes to the register and hz is only reported. In the table below hz is 648 MHz divided
// by the code, rounded down: 648,000,000 / 11 = 58,909,090.
struct Pump {
  uint32_t code;
  uint32_t hz;
};
constexpr Pump kPumps[3] = {{12, 54'000'000}, {11, 58'909'090}, {12, 54'000'000}};
// Indexed by the caller's pattern number. The length must stay equal to the testPatternCount set
// in the constructor, because TestPatternSet ignores numbers past the end.
constexpr uint8_t kPatternCodes[8] = {0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x14, 0x01};

}  // namespace

CImageSensorVD56G0::CImageSensorVD56G0(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorVD56G0(name, parent, bus, module, kLayout) {}

// Leaves the object unconfigured: currentConfig of -1 makes StreamingStart refuse, and makes
// ExposureTimeUpdate hold its value back, until ConfigSet or ConfigUpdate picks a mode. No
// register is written in this body.
CImageSensorVD56G0::CImageSensorVD56G0(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module, const Layout& layout_)
    : CImageSensor(name, parent, hal::Window(), bus, vd56g0::kAddress, module, false),
      layout(layout_),
      port(bus, vd56g0::kAddress),
      nvm(std::make_unique<uint8_t[]>(vd56g0::kNvmBytes)) {
  totalH = 1368;
  totalV = 1972;
  testPatternCount = 8;
  // The counts here and in chargePump repeat the sizes of kLinks and kPumps and must change with
  // them.
  mipi = {.count = 13, .selected = 0};
  chargePump = {.count = 3, .selected = 0};
  currentLink = &kLinks[0];
  currentConfig = -1;
  // A module image supplied by the caller seeds the NVM buffer. A longer image is cut at
  // kNvmBytes; a shorter one leaves the rest zero, because make_unique clears the array.
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm.get(), module->nvmImage,
                std::min<uint32_t>(module->nvmImageBytes, vd56g0::kNvmBytes));
  }
}

// bootLock is 0 when no resource is held, so only a held one goes back to the pool.
CImageSensorVD56G0::~CImageSensorVD56G0() {
  if (bootLock != 0) (void)CResourcePool::instance->Return(bootLock);
}

void CImageSensorVD56G0::WaitMs(int ms) const { ISP_delay(0, ms); }
void CImageSensorVD56G0::WaitNs(uint64_t ns) const {
  KS_delay(0, static_cast<TICKS>(ns / kTickNs));
}

// The count is in pairs, not in array elements: a table of eight values, register then value, is
// passed with a count of 4.
void CImageSensorVD56G0::SensorConfigUpdate(const unsigned short* table, unsigned long count) {
  sendSensorConfig(count, table);
  WaitNs(count * kPairNs);
}

// Polls one register until its masked value equals the expected one, about 1 ms apart. With tries
// = 3 it reads up to three times, waiting after each mismatch, then returns false. The last value
// read goes to out even on a timeout, but a bus error returns at once and leaves out untouched.
bool CImageSensorVD56G0::WaitForState(uint16_t reg_, uint8_t expected, uint8_t mask, int tries,
                                      uint8_t* out) {
  uint8_t value = 0;
  for (;;) {
    if (port.Read(reg_, &value, 1) != 0) return false;
    if ((debugFlags & 0x8000) != 0) {
      CLogger::Print("VD56G0 %04x State: %02x @%llu uS\n", reg_, value,
                     static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    }
    // Only the register value is masked, so expected must have no bits outside mask or the test
    // can never succeed.
    if ((value & mask) == expected) break;
    if (tries == 0) break;
    WaitMs(1);
    if (--tries == 0) break;
  }
  if (out != nullptr) *out = value;
  return tries != 0;
}

// Clears the driver's own state without touching the sensor. Afterwards ConfigSet has to run again
// before StreamingStart will accept a start.
uint32_t CImageSensorVD56G0::Reset() {
  hostKeySet = 0;
  streaming = 0;
  bootDone = 0;
  currentConfig = -1;
  return 0;
}

// FrameRateSet relies on the range check: a currentConfig of -1 converts to a huge unsigned number
// and gives nullptr.
const sCImageSensorConfig* CImageSensorVD56G0::ConfigGet(unsigned long config) const {
  return config < kModeCount ? &layout.modes[config] : nullptr;
}

// Copies the mode's timing into the driver's fields and writes no register. Exposure, frame rate
// and frame time are all derived from these fields, so they must be set before any of that
// arithmetic.
void CImageSensorVD56G0::ConfigUpdate(unsigned long config) {
  if (config >= kModeCount) return;
  const sCImageSensorConfig& mode = layout.modes[config];
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  totalV = mode.frameLength;
  mainClock = mode.pixelClock;
  // Microseconds per line. Multiplying it by totalV gives the frame time in the same unit, which
  // is why each change of totalV also recomputes frameTime.
  lineTime =
      static_cast<float>(mode.lineLength) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
  frameTime = lineTime * static_cast<float>(totalV);
}

// Selects the mode, boots the sensor, then writes the initial settings and the output size. The
// mode fields are already updated when a boot fails, so currentConfig alone doesn't mean the
// sensor is ready; StreamingStart also checks bootDone.
uint32_t CImageSensorVD56G0::ConfigSet(unsigned long config) {
  if (config >= kModeCount) return 1;
  ConfigUpdate(config);
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // On the configurator's dummy bus no boot sequence is run, and the boot is simply marked as
  // done.
  if (configurator != nullptr && busController == configurator->DummyInstanceGet()) {
    bootDone = 1;
  } else {
    (void)BootSequence(config == 2 ? 0 : kSkipExchange);
    // The result of BootSequence is discarded; bootDone is what decides whether the boot
    // succeeded.
    if (bootDone == 0) return 1;
  }
  (void)InitSettingsSet(layout.modes[config].settingsIndex);
  (void)OutputSizeSet(layout.modes[config].width, layout.modes[config].height);
  return 0;
}

void CImageSensorVD56G0::ImageDataRegionGet(unsigned long config, q6isp::wire::sBTRect* region) {
  // Mode 2 reads 1315 rows, three more than the image has. The region starts at row 2 and is 1315
  // - 3 = 1312 rows high, leaving out rows 0, 1 and 1314.
  if (config == 2 && region != nullptr) {
    *region = {
        .x = 0, .y = 2, .width = 1104, .height = static_cast<uint32_t>(layout.modes[2].height - 3)};
    return;
  }
  CImageSensor::ImageDataRegionGet(config, region);
}

// The pixel clocks in 1/5000 second, which is 200 microseconds. An unknown config gives 0.
uint32_t CImageSensorVD56G0::MinEITGet(unsigned int config) {
  return config < kModeCount ? layout.modes[config].pixelClock / 5000 : 0;
}

// Reads the frame length and exposure back from the sensor and compares them with the driver's
// copies. Returns 0 for a match, 1 for a wrong frame length and 2 for a wrong exposure; the
// exposure isn't checked once the frame length has failed.
uint32_t CImageSensorVD56G0::ValidateConfig() {
  uint8_t bytes[2] = {};
  (void)port.Read(reg::kFrameLength, bytes, 2);
  // The high byte comes first: 0x07 and 0xB4 make 1972.
  const uint32_t frame = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  if (frame != totalV) {
    CLogger::Print(
        "VD56G0 ValidateConfig - Failed frame rate validation! (Expected:%x Actual:%x)\n", totalV,
        frame);
    return 1;
  }
  (void)port.Read(reg::kCoarseIntegration, bytes, 2);
  const uint32_t lines = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  if (lines != exposureLines) {
    CLogger::Print("VD56G0 ValidateConfig - Failed exposure validation! (Expected:%x Actual:%x)\n",
                   exposureLines, lines);
    return 2;
  }
  return 0;
}

// Converts an exposure in pixel clocks to the nearest whole number of lines. With totalH = 1368,
// an exposure of 101,000 gives (101,000 + 684) / 1368 = 74. The result is capped at frameLength
// less the frame limit and is at least 1, even when the frame is no longer than the limit.
uint16_t CImageSensorVD56G0::CoarseLines(uint64_t exposure, uint32_t frameLength) const {
  const uint64_t lines =
      std::min<uint64_t>(frameLength > layout.frameLimit ? frameLength - layout.frameLimit : 0,
                         (exposure + totalH / 2) / totalH);
  return static_cast<uint16_t>(std::max<uint64_t>(lines, 1));
}

// Rounds down to an even line count of at least 2 and answers in pixel clocks: 100,000 becomes 73
// lines, then 72, and returns 72 × 1368 = 98,496.
uint32_t CImageSensorVD56G0::SensorShutterValueQuery(unsigned int shutter) {
  const uint32_t lines = std::max<uint32_t>(CoarseLines(shutter, totalV) & ~1U, 2);
  return lines * totalH;
}

uint32_t CImageSensorVD56G0::ExposureTimeUpdate(unsigned int microseconds) {
  // Turning microseconds into pixel clocks needs the mode's clock, so before a mode is chosen the
  // value is kept for StreamingStart to apply.
  if (currentConfig < 0) {
    pendingExposure = microseconds;
    return 0;
  }
  // The product is formed in 64 bits because clock times microseconds soon exceeds 32.
  return ExposureUpdate(static_cast<unsigned>(uint64_t{mainClock} * microseconds / 1'000'000));
}

uint32_t CImageSensorVD56G0::ExposureUpdate(unsigned int exposure) {
  exposureLines = CoarseLines(exposure, totalV);
  // While idle the line count is only remembered; StreamingStart without arguments writes it.
  if (streaming == 0) return 0;
  (void)port.Queue(layout.coarseIntegration, exposureLines, 2);
  return streaming != 0 ? port.Trigger(true, kI2CUpdateExposure) : 0;
}

// Limits the exposure against the new frame length rather than the current one, and queues the
// registers before a single Trigger. totalV and frameTime change only when that Trigger succeeds,
// so they keep describing the last accepted frame length.
uint32_t CImageSensorVD56G0::ExposureWithTotalVUpdate(unsigned int totalV_, unsigned int exposure) {
  exposureLines = CoarseLines(exposure, totalV_);
  if (streaming != 0) (void)port.Queue(layout.coarseIntegration, exposureLines, 2);
  (void)port.Queue(layout.frameLength, totalV_, 2);
  const uint32_t result = port.Trigger(true, kI2CUpdateExposureAndFrameLength);
  if (result == 0) {
    totalV = totalV_;
    frameTime = lineTime * static_cast<float>(totalV);
  } else {
    VRN_ERROR("Frame VSize update FAILED.\n");
  }
  return result;
}

uint32_t CImageSensorVD56G0::TotalVSizeSet(unsigned int lines) {
  // An unchanged length costs no bus traffic.
  if (lines == totalV) return 0;
  (void)port.Queue(layout.frameLength, lines, 2);
  const uint32_t result = port.Trigger(true, kI2CUpdateFrameLength);
  if (result == 0) {
    totalV = lines;
    frameTime = lineTime * static_cast<float>(totalV);
  } else {
    VRN_ERROR("Frame VSize update FAILED.\n");
  }
  return result;
}

// Takes a rate in 1/256 frame per second, so 7680 means 30, and limits it to the mode's range:
// 20,000 becomes 15372 in mode 0. Returns the rate applied, or 0 with no mode selected. The new
// length is queued here without a Trigger.
uint32_t CImageSensorVD56G0::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = ConfigGet(static_cast<unsigned long>(currentConfig));
  if (mode == nullptr) return 0;
  const uint16_t applied = std::clamp(rate, mode->minFrameRate, mode->maxFrameRate);
  // Frame length is clocks per second divided by clocks per line and frames per second; the factor
  // 256 cancels the rate's fraction bits. The division rounds down, so the real rate can be
  // slightly above the one asked for.
  totalV = static_cast<uint32_t>(uint64_t{mode->pixelClock} * 256 /
                                 (uint64_t{applied} * mode->lineLength));
  (void)port.Queue(layout.frameLength, totalV, 2);
  frameTime = lineTime * static_cast<float>(totalV);
  return applied;
}

uint32_t CImageSensorVD56G0::LatchPointLineCountGet(eImageSensorUpdateType type) {
  return type >= 1 && type <= 4 ? 9 : 0;
}

uint32_t CImageSensorVD56G0::SensorAnalogGainQuery(unsigned short& gain) {
  // Below 1.0x is 1.0x: code 0, never a negative one.
  if (gain <= kUnity) return 0;
  // Inverts gain = 32 / (32 - code), with the gain in 1/256 units: 512 (2x) gives 16 and 1024 (4x)
  // gives 24. The fraction is dropped, so 768 (3x) gives 21 rather than 21.33.
  return static_cast<uint32_t>(32.0 * (1.0 - 256.0 / gain));
}

uint32_t CImageSensorVD56G0::AnalogGainUpdate(uBTColorEntry16 gain) {
  // Only channel 0 counts. The copy is needed because the query takes its argument by non-const
  // reference.
  unsigned short g = gain.channel[0];
  (void)port.Queue(layout.analogGain, SensorAnalogGainQuery(g));
  return port.Trigger(true, kI2CUpdateAnalogGain);
}

uint32_t CImageSensorVD56G0::DigitalGainUpdate(uBTColorEntry16 gain) {
  (void)port.Queue(layout.digitalGain, gain.channel[0], 2);
  return port.Trigger(true, kI2CUpdateDigitalGain);
}

uint32_t CImageSensorVD56G0::MipiFreqConfigSet(unsigned long index) {
  if (index >= std::size(kLinks)) return 1;
  mipi.selected = static_cast<uint16_t>(index);
  currentLink = &kLinks[index];
  // While idle only the selection changes; a running stream gets the new multiplier at once.
  if (streaming != 0) UpdateClockConfig();
  return 0;
}

uint32_t CImageSensorVD56G0::MipiFreqGet(unsigned long index) {
  return index < std::size(kLinks) ? kLinks[index].hz : 0;
}

// Writes the three bytes of M, highest first, and the apply register last, so that M is complete
// before it is applied.
void CImageSensorVD56G0::UpdateClockConfig() {
  const uint8_t* pll = currentLink != nullptr ? currentLink->pll : kLinks[0].pll;
  const unsigned short pairs[] = {reg::kPllMultiplier,     pll[1], reg::kPllMultiplier + 1, pll[2],
                                  reg::kPllMultiplier + 2, pll[3], reg::kPllApply,          1};
  SensorConfigUpdate(pairs, 4);
}

uint32_t CImageSensorVD56G0::ChargePumpFreqGet(unsigned long index) {
  return index < std::size(kPumps) ? kPumps[index].hz : 0;
}

uint32_t CImageSensorVD56G0::ChargePumpFreqConfigSet(unsigned long index) {
  if (index >= std::size(kPumps)) return 1;
  // While idle only the choice is stored. While streaming, multiplying by 257 puts the code in
  // both bytes of the register: 12 becomes 0x0C0C.
  if (streaming == 0) {
    chargePump.selected = static_cast<uint16_t>(index);
    return 0;
  }
  (void)port.Queue(reg::kChargePump, kPumps[index].code * 257, 2);
  const uint32_t result = port.Trigger(false, kI2CUpdateNoCheck);
  chargePump.selected = static_cast<uint16_t>(index);
  return result;
}

// Settings 0 and 2 share one mode value, and a number above 2 queues none. Slave sync adds bit 0
// to the value sent without changing the miscB field, so 0x10 is sent as 0x11 and a later change
// of syncMode leaves nothing behind.
void CImageSensorVD56G0::ApplyMiscSettings(uint32_t settings) {
  if (settings == 0 || settings == 2) {
    (void)port.Queue(reg::kModeSetting, 10);
  } else if (settings == 1) {
    (void)port.Queue(reg::kModeSetting, 8);
  }
  (void)port.Queue(reg::kMiscB, syncMode == kSyncSlave ? (miscB | 1U) : miscB);
}

// Sends the start command but doesn't set the streaming flag, which is left to the callers.
void CImageSensorVD56G0::StreamOn() {
  CLogger::Print("VD56G0 %c streaming on @%llu\n", 'N',
                 static_cast<unsigned long long>(IspTimeCodeGet() / 6));
  (void)port.Write(reg::kStreamCommand, vd56g0::stream::kStart);
}

uint32_t CImageSensorVD56G0::StreamingStart() {
  if (bootDone == 0 || currentConfig < 0) return 1;
  // Since streaming is still 0, this only turns the saved time into exposureLines; the write below
  // sends it. Clearing the saved value keeps it from overriding a later exposure at the next
  // start.
  if (pendingExposure != 0) {
    (void)ExposureTimeUpdate(pendingExposure);
    pendingExposure = 0;
  }
  // Zero means that no exposure has been set, and the register then keeps its value.
  if (exposureLines != 0) (void)port.Write(reg::kCoarseIntegration, exposureLines, 2);
  const uint32_t result = port.Write(reg::kMiscA, miscA);
  // Under an external trigger the trigger starts each frame: no start command.
  if (syncMode == kSyncSlave || syncMode == kSyncExternalFrame) return result;
  if (currentConfig == 2 && secureStreaming != 0) {
    (void)SecureStreamingStart();
  } else {
    StreamOn();
  }
  streaming = 1;
  return 0;
}

// Starts with a given frame length, exposure and gain. A saved exposure is consumed first, so the
// argument replaces it and it can't return at a later start.
uint32_t CImageSensorVD56G0::StreamingStart(unsigned int totalV_, unsigned int exposure,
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
    StreamOn();
  }
  streaming = 1;
  return 0;
}

// Pauses or resumes a running stream and leaves the streaming flag alone, so a paused sensor can
// be resumed by the same method. Returns 1 when no stream was started.
uint32_t CImageSensorVD56G0::Standby(bool enter) {
  if (streaming == 0) return 1;
  if (enter) {
    CLogger::Print("VD56G0 streaming off @%llu\n",
                   static_cast<unsigned long long>(IspTimeCodeGet() / 6));
    return port.Write(reg::kStreamCommand, vd56g0::stream::kStop);
  }
  if (currentConfig < 0) return 1;
  if (currentConfig == 2 && secureStreaming != 0) return SecureStreamingStart();
  StreamOn();
  return 0;
}

uint32_t CImageSensorVD56G0::StreamingStop() {
  // Must come before streaming is cleared, because Standby refuses when the flag is 0.
  const uint32_t result = Standby(true);
  streaming = 0;
  // Exposure and sync mode don't survive a stop: the caller has to set them again before the next
  // start if it wants anything but the defaults.
  exposureLines = 0;
  syncMode = kSyncFreeRunning;
  return result;
}

int CImageSensorVD56G0::GetFrameCount() {
  uint8_t bytes[2] = {};
  (void)port.Read(layout.frameCount, bytes, 2);
  return bytes[0] << 8 | bytes[1];
}

void CImageSensorVD56G0::TestPatternSet(unsigned int pattern, bool enable) {
  if (pattern >= std::size(kPatternCodes)) return;
  // All four bits, 31, 29, 28 and 25, must be set in chipStatus for the companion register to be
  // written.
  const bool companion = (chipStatus & 0xB200'0000U) == 0xB200'0000U;
  // The high byte of 1 goes with the pattern code in the low byte: pattern 2 is sent as 0x0110.
  if (enable) {
    (void)port.Queue(reg::kTestPattern, 0x0100U | kPatternCodes[pattern], 2);
    if (companion) (void)port.Queue(reg::kTestPatternCompanion, 1);
  } else if (streaming != 0) {
    (void)port.Queue(reg::kTestPattern, 0);
    if (companion) (void)port.Queue(reg::kTestPatternCompanion, 0);
  }
  (void)port.Trigger(false, kI2CUpdateNoCheck);
}

float CImageSensorVD56G0::SensorTemperatureReadGet() {
  if (streaming == 0) (void)port.Write(reg::kTemperatureRequest, 2);
  uint8_t bytes[2] = {};
  constexpr unsigned int kTimeout = 5;
  // A failed read skips the update, so the method returns the last temperature that was read.
  if (port.Read(reg::kTemperature, bytes, 2, kTimeout) == 0) {
    int value = (bytes[0] & 0x03) << 8 | bytes[1];
    // The value is a 10-bit two's complement count of half degrees, with its sign in bit 1 of the
    // high byte: 50 is 25.0, and 0x3F6 = 1014 becomes -10, which is -5.0.
    if ((bytes[0] & 0x02) != 0) value -= 1024;
    floatTemperature = static_cast<float>(value) * 0.5F;
  }
  return floatTemperature;
}

uint32_t CImageSensorVD56G0::InfoGet(sCImageSensorInfo* info) const {
  *info = {};
  info->i2cAddress = vd56g0::kAddress;
  info->i2cSpeed = BusSpeedGet();
  info->driverWords[0] = 8;
  info->driverWords[1] = 0;
  info->word2048 = 2048;
  info->maxFrameDuration = 200'000;
  // Module details appear here as ModuleInfoGet last left them.
  info->module = *moduleRecord;
  info->driverPair[0] = 0xFFFF;
  info->driverPair[1] = 0x02CC;
  info->sensorKind = 1;
  return 0;
}

void CImageSensorVD56G0::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  *a = false;
  *b = true;
  *type = static_cast<eSensorType>(1);
  *d = true;
}

// Gives the preset's address as a number, or 0 when there is no preset. The object keeps
// ownership, so the address must not be used after the sensor is destroyed.
uint64_t CImageSensorVD56G0::PDPPresetGet(unsigned int) const {
  return reinterpret_cast<uintptr_t>(pdpPreset.get());
}
