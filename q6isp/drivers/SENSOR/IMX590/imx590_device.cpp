// The IMX590 as a device: its probe, construction with its frame-sync task, the power-rail
// sequences, standby, the mode table and what it reports of itself.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_cache.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "q6isp/drivers/timer/CISPTimer.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"

namespace {

constexpr uint32_t kLineLength = 640;
constexpr uint32_t kFrameLength = 480;
constexpr uint32_t kPixelClock = 7'663'872;
constexpr uint32_t kDriverWord = 8;
constexpr uint32_t kProbeWaitNs = 1'300'000;
constexpr uint32_t kTickNs = 1'000'000;  ///< The kernel's tick.
/// Ticks that a fired run waits at most for the hardware FIFO to drain.
constexpr int kFifoDrainTicks = 10;

// Holds what all modes share, so the table lists only the differences. Frame rates are in 1/256 of
// a frame per second: 30720 / 256 = 120. The settings index is separate from the position in the
// table, since two modes can share one settings set.
constexpr sCImageSensorConfig Mode(uint16_t width, uint16_t height, uint32_t lineLength,
                                   uint32_t frameLength, uint32_t pixelClock, uint32_t settings) {
  return {.sensorId = 0x590,
          .width = width,
          .height = height,
          .hBinning = 1,
          .vBinning = 1,
          .modeBytes = {0, 1},
          .maxFrameRate = 30720,
          .minFrameRate = 30720,
          .lineLength = lineLength,
          .frameLength = frameLength,
          .pixelClock = pixelClock,
          .settingsIndex = settings,
          .blackLevel = 16,
          .secondModeWord = 2,
          .modeFlags = 0,
          .readoutX = 0,
          .readoutY = 0,
          .masterClock = 18,
          .pixelFormat = static_cast<eFEPixelFormat>(0)};
}
constexpr sCImageSensorConfig Slow(uint32_t settings) {
  return Mode(256, 256, 2348, 3264, 7'663'872, settings);
}
constexpr sCImageSensorConfig Fast(uint32_t settings) {
  return Mode(256, 256, 4696, 6528, 15'327'744, settings);
}

/// 120 frames a second in every mode.
constexpr sCImageSensorConfig kModes[CImageSensorIMX590::kModeCount] = {
    Slow(0),
    Fast(1),
    Slow(2),
    Fast(3),
    Fast(4),
    Fast(5),
    Fast(6),
    Fast(7),
    Fast(8),
    Fast(9),
    Fast(10),
    Fast(11),
    Mode(512, 256, 4696, 6528, 15'327'744, 12),
    Mode(1728, 76, 4696, 6528, 15'327'744, 12),
    Fast(14)};

/// Rail fields in power-on order, each with its wait after it (ms); field 9 waits 6 ms after
/// the last.
struct RailStep {
  // Index of the rail in sPowerRailInfo, read as an array of 16-bit GPIO numbers.
  uint8_t field;
  uint8_t waitMs;
};
// Order and waits belong together: each wait lets its rail settle before the next one is switched.
// With every rail wired the waits add up to 47 ms.
constexpr RailStep kPowerOn[] = {{7, 10}, {0, 2}, {1, 2}, {4, 2}, {2, 2}, {6, 21}, {8, 2}, {9, 6}};
// Not the mirror image of the power-on order, so neither table can be derived from the other. Its
// last wait is the 1 ms that PowerOffSequence passes.
constexpr RailStep kPowerOff[] = {{6, 0}, {9, 0}, {1, 0}, {2, 15}, {4, 0}, {0, 0}, {8, 0}, {7, 1}};
constexpr uint16_t kNoGpio = 0xFFFF;

// Views the record as ten 16-bit numbers. The assertion stops the build when the record changes
// size, but a reordering of its fields would go unnoticed and switch the wrong rails. The field
// must be 0 to 9.
uint16_t RailGpio(const sPowerRailInfo& rails, unsigned field) {
  uint16_t fields[10];
  static_assert(sizeof fields == sizeof(sPowerRailInfo));
  std::memcpy(fields, &rails, sizeof fields);
  return fields[field];
}

void RunRails(const sPowerRailInfo& rails, const RailStep* steps, size_t count, bool level,
              uint32_t finalWaitMs) {
  for (size_t i = 0; i < count; ++i) {
    const uint16_t gpio = RailGpio(rails, steps[i].field);
    // A rail the board does not have is skipped together with its wait.
    if (gpio == kNoGpio) continue;
    if (CSystemConfigurator::instance != nullptr)
      CSystemConfigurator::instance->GpioSet(gpio, level);
    // The last step's own wait is left to the final one below, which runs even when that last rail
    // is absent.
    const bool last = i + 1 == count;
    if (!last && steps[i].waitMs != 0) ISP_delay(0, steps[i].waitMs);
  }
  ISP_delay(0, static_cast<int32_t>(finalWaitMs));
}

}  // namespace

// Powers the rails, reads the chip identity and builds the driver only when it matches. A null
// result means that this sensor is not there, and the caller may try another. On success the new
// object takes over the rails and the power device, which later power cycles need.
CImageSensor* CImageSensorIMX590::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDevice) {
  // An expected identity of zero accepts whatever is fitted; another sensor's identity ends the
  // probe before a rail is touched.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx590::kChipId) {
    return nullptr;
  }
  sPowerRailInfo rails;
  // Every field starts as 0xFFFF, the mark for no GPIO. If no rail is found, the power-off below
  // then switches nothing.
  std::memset(&rails, 0xFF, sizeof rails);
  void* descriptor = nullptr;
  if (CPowerSupply::instance != nullptr &&
      CPowerSupply::instance->GetPowerRail(powerDevice, kPowerRailSensor, &descriptor) != 0) {
    CPowerSupply::instance->PowerRailMapping(descriptor, &rails);
    PowerOnSequence(rails);
  }
  // The integer division gives a wait of one tick.
  ISP_delay(0, static_cast<int32_t>(kProbeWaitNs / kTickNs));

  const uint8_t address[2] = {0, 0};
  uint8_t id[2] = {};
  if (bus->Read(imx590::kAddress, address, 2, id, 2, kDefaultTimeout) != 0) {
    // Takes one off the bus's error count, so that a probe of an empty address does not weigh on
    // it.
    bus->ErrorCountAdd(-1);
    PowerOffSequence(rails);
    return nullptr;
  }
  // The identity comes high byte first: 0x05, 0x90 is 0x0590.
  const uint32_t chip = uint32_t{id[0]} << 8 | id[1];
  if (chip != imx590::kChipId) {
    CLogger::Print("IMX590: UNRECOGNIZED DID %04x\n", chip);
    return nullptr;
  }
  auto* sensor = new CImageSensorIMX590(name, parent, bus, module);
  sensor->PowerDeviceIdSet(powerDevice);
  sensor->PowerRailUpdate(&rails);
  return sensor;
}

// Needs a powered sensor that answers, because it reads registers on the way; IsAttached sees to
// that. It starts from the default geometry, and ConfigSet later replaces this with that of the
// chosen mode.
CImageSensorIMX590::CImageSensorIMX590(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CTOFSensor(name, parent, hal::Window(), bus, imx590::kAddress, module, false) {
  totalH = kLineLength;
  totalV = kFrameLength;
  mainClock = kPixelClock;
  // Zero-filled, so a module image shorter than kNvmBytes is padded with zeros; a longer one is
  // cut.
  auto* nvm = new uint8_t[kNvmBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(nvm, module->nvmImage, std::min<uint32_t>(module->nvmImageBytes, kNvmBytes));
  }
  NVMDataSet(nvm, kNvmBytes);
  currentConfig = 0;

  streaming = 0;
  driverByte = kDriverWord;
  SetSyncMode(kSyncExternalFrame);
  currentConfig = 0;

  // Set here because InitCache does not touch the sequence.
  std::memcpy(imx590::cache.tbcSequence, imx590::kTbcPowerOn, sizeof imx590::kTbcPowerOn);
  InitCache();

  FillStreamInfo();
  uint8_t multiplier[2] = {};
  (void)Read(imx590::reg::kVtPllMultiplier, multiplier, 2);
  vtPllMultiplier = static_cast<uint16_t>(multiplier[0] << 8 | multiplier[1]);
  vbdAverage = 0.0F;
  vbdCount = 1;

  // Remembers whether the signal was really obtained, so that the destructor returns only what was
  // taken.
  signalHeld = CSignalPool::instance != nullptr && CSignalPool::instance->Acquire();
  fsyncSemaphore = CSemaphorePool::instance != nullptr ? CSemaphorePool::instance->Acquire() : 0;
  // Spawned after the semaphore is acquired, so that the handle is in place when the task first
  // runs.
  if (CTaskPool::instance != nullptr) {
    fsyncTask = CTaskPool::instance->Spawn(NameGet(), KS_inqpriority(0) + 1, kFSyncStackBytes,
                                           FSyncTaskEntry, this);
  }

  // Line length over pixel clock, in microseconds: 640 * 1e6 / 7663872 is about 83.5. The product
  // is formed in floating point, where it cannot overflow an integer.
  lineTime = static_cast<float>(totalH) * 1e6F / static_cast<float>(mainClock);
  ReadRevision();
  // Until an external image is set, TofCalDataGet returns 1 and each calibration byte reads as
  // unprogrammed.
  externalNvm = nullptr;
  externalNvmBytes = 0;
}

// Only the code field of the register decides. An unknown code is logged and leaves the revision
// member as it was, with "--" in the identity line.
void CImageSensorIMX590::ReadRevision() {
  const char* revisionName = "--";
  const uint8_t code = ReadOneByte(imx590::reg::kRevision);
  switch (imx590::revision::kCode.in(code)) {
    case imx590::revision::kES1:
      revision = imx590::Silicon::kES1;
      revisionName = "ES1";
      break;
    case imx590::revision::kES2:
      revision = imx590::Silicon::kES2;
      revisionName = "ES2";
      break;
    case imx590::revision::kES21:
      revision = imx590::Silicon::kES21;
      revisionName = "ES2.1";
      break;
    default:
      CLogger::Print("IMX590: Unrecognized chip revision: %u\n",
                     static_cast<unsigned>(imx590::revision::kCode.in(code)));
      break;
  }
  CLogger::Print("IMX590: %s %s %d %d %f %lld\n", revisionName, NameGet(), int{totalH},
                 static_cast<int>(totalV), static_cast<double>(lineTime),
                 static_cast<long long>(mainClock));
}

CImageSensorIMX590::~CImageSensorIMX590() {
  // The timer's callback signals a semaphore that is about to go back to its pool.
  ReleaseTimer();
  // The task has to be gone before its semaphore goes back, or it could use one that the pool has
  // already given to someone else.
  if (fsyncTask != 0 && CTaskPool::instance != nullptr) CTaskPool::instance->Terminate(fsyncTask);
  if (fsyncSemaphore != 0 && CSemaphorePool::instance != nullptr) {
    CSemaphorePool::instance->Return(fsyncSemaphore);
  }
  if (signalHeld) CSignalPool::instance->Return();
}

void CImageSensorIMX590::PowerOnSequence(const sPowerRailInfo& rails) {
  RunRails(rails, kPowerOn, std::size(kPowerOn), true, kPowerOn[std::size(kPowerOn) - 1].waitMs);
}

void CImageSensorIMX590::PowerOffSequence(const sPowerRailInfo& rails) {
  RunRails(rails, kPowerOff, std::size(kPowerOff), false, 1);
}

// The sensor loses its registers with its power, so the cache is invalidated after the rails are
// up. Without that, the next configuration would be compared with values the sensor no longer
// holds, and unchanged ones would not be sent.
void CImageSensorIMX590::PowerOn() {
  sPowerRailInfo rails;
  std::memcpy(&rails, powerRails, sizeof rails);
  PowerOnSequence(rails);
  imx590::cache.Invalidate();
}

void CImageSensorIMX590::PowerOff() {
  sPowerRailInfo rails;
  std::memcpy(&rails, powerRails, sizeof rails);
  PowerOffSequence(rails);
}

// Leaving undoes the two writes in reverse order: the stream gate opens first, and standby ends
// one tick later. Bus errors are not reported; the result is 0 in either direction.
uint32_t CImageSensorIMX590::Standby(bool enter) {
  if (enter) {
    (void)WriteByteFired(imx590::reg::kStandby, 1);
    (void)WriteByteFired(imx590::reg::kStreamGate, 0);
  } else {
    (void)WriteByteFired(imx590::reg::kStreamGate, 1);
    ISP_delay(0, 1);
    (void)WriteByteFired(imx590::reg::kStandby, 0);
  }
  return 0;
}

uint32_t CImageSensorIMX590::IDGet() const { return imx590::kChipId; }

// No exposure, gain or frame-length path: the depth path programs the sensor's banks.
uint32_t CImageSensorIMX590::Reset() { return 0; }
uint32_t CImageSensorIMX590::ExposureUpdate(unsigned int) { return 0; }
uint32_t CImageSensorIMX590::ExposureWithTotalVUpdate(unsigned int, unsigned int) { return 0; }
uint32_t CImageSensorIMX590::SensorAnalogGainQuery(unsigned short&) { return 0; }
uint32_t CImageSensorIMX590::AnalogGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorIMX590::DigitalGainUpdate(uBTColorEntry16) { return 0; }
uint32_t CImageSensorIMX590::TotalVSizeSet(unsigned int) { return 0; }
uint32_t CImageSensorIMX590::LatchPointLineCountGet(eImageSensorUpdateType) { return 0; }
uint32_t CImageSensorIMX590::OutputSizeSet(unsigned short, unsigned short) { return 0; }
uint32_t CImageSensorIMX590::StartPositionSet(unsigned short, unsigned short) { return 0; }

const sCImageSensorConfig* CImageSensorIMX590::ConfigGet(unsigned long config) const {
  return config < kModeCount ? &kModes[config] : nullptr;
}

// Loads a mode and then takes over its geometry. An index out of range returns 1 before anything
// is changed. The load's own result is dropped, so 0 does not prove that the sensor took the
// settings.
uint32_t CImageSensorIMX590::ConfigSet(unsigned long config) {
  if (config >= kModeCount) return 1;
  const sCImageSensorConfig& mode = kModes[config];
  // Reads the cached registers back first, so that the settings are compared with what the sensor
  // holds now.
  InitCache();
  (void)InitSettingsSet(mode.settingsIndex);
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  mainClock = mode.pixelClock;
  totalV = mode.frameLength;
  // The two larger modes, 512 x 256 and 1728 x 76, have about twice the pixels of the 256 x 256
  // ones and need the larger size. The stream entry must carry the same value.
  modeSizeWord = config == 12 || config == 13 ? 126'208 : 63'088;
  streamInfo.entries[0].dataSize = modeSizeWord;
  lineTime = static_cast<float>(totalH) * 1e6F / static_cast<float>(mainClock);
  const StreamEntry& stream = streamInfo.entries[0];
  CLogger::Print("CImageSensorIMX590::ConfigSet %ld %d %d %d\n", static_cast<long>(config),
                 int{stream.enabled}, static_cast<int>(stream.sideBandWord),
                 int{stream.driverBytes[0]});
  return 0;
}

// Reports the rate that will apply and programs nothing. Since minimum and maximum are equal in
// every mode, any request becomes 30720; without a current mode it is returned unchanged.
uint32_t CImageSensorIMX590::FrameRateSet(unsigned short rate) {
  const sCImageSensorConfig* mode = CurrentConfig();
  if (mode == nullptr) return rate;
  return std::clamp(rate, mode->minFrameRate, mode->maxFrameRate);
}

// Free-running and master modes are turned into external frame sync. The base class and
// tofSyncMode both get the replaced value, so they cannot disagree.
void CImageSensorIMX590::SetSyncMode(eImageSensorMultiSync mode) {
  const auto kept = mode == kSyncFreeRunning || mode == kSyncMaster ? kSyncExternalFrame : mode;
  CImageSensor::SetSyncMode(kept);
  tofSyncMode = kept;
}

// The stream entry points at this object's own streamIds, so it is valid only as long as the
// sensor lives. The identifiers count up from 8.
void CImageSensorIMX590::FillStreamInfo() {
  for (uint8_t i = 0; i < std::size(streamIds); ++i) {
    streamIds[i] = {.index = i, .id = static_cast<uint8_t>(8 + i), .enabled = 1};
  }
  StreamEntry& stream = streamInfo.entries[0];
  stream.enabled = 0;
  stream.sideBandWord = 1;
  stream.selection = streamIds;
  stream.selectionCount = static_cast<uint16_t>(std::size(streamIds));
  stream.driverBytes[0] = 0;
  const uint16_t fifteen = 15;
  // The 16-bit value starts at byte 1 of a byte array, so it is copied bytewise instead of stored
  // through a possibly misaligned pointer.
  std::memcpy(&stream.driverBytes[1], &fifteen, sizeof fifteen);
}

const CImageSensor::StreamInfo* CImageSensorIMX590::StreamInfoGet(unsigned int) const {
  return &streamInfo;
}

// Clears the whole record first, so fields not set below read as zero.
uint32_t CImageSensorIMX590::InfoGet(sCImageSensorInfo* info) const {
  if (info == nullptr) return 1;
  std::memset(info, 0, sizeof *info);
  info->i2cAddress = imx590::kAddress;
  info->i2cSpeed = 400'000;
  info->driverWords[0] = kDriverWord;
  info->driverWords[1] = 2;
  info->word2048 = 2048;
  info->maxFrameDuration = 0;
  std::memcpy(&info->module, moduleRecord, sizeof info->module);
  info->driverPair[0] = 0xFFFF;
  info->driverPair[1] = 0xFFFF;
  info->sensorKind = 2;
  return 0;
}

// The bus, at the sensor's address.
uint32_t CImageSensorIMX590::Read(uint16_t reg, uint8_t* bytes, uint32_t count) {
  const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  return busController->Read(imx590::kAddress, address, 2, bytes, count, kDefaultTimeout);
}

// The status is optional. A caller that leaves it out cannot tell a failed read from a register
// value.
uint8_t CImageSensorIMX590::ReadOneByte(uint16_t reg, uint32_t* result) {
  uint8_t value = 0;
  const uint32_t status = Read(reg, &value, 1);
  if (result != nullptr) *result = status;
  return value;
}

uint32_t CImageSensorIMX590::WriteByte(uint16_t reg, uint8_t value) {
  // The cast picks the bus overload, and with it the number of bytes sent; the word and long
  // versions do the same.
  return busController->Write(imx590::kAddress, reg, static_cast<unsigned char>(value),
                              kDefaultTimeout);
}

uint32_t CImageSensorIMX590::WriteWord(uint16_t reg, uint16_t value) {
  return busController->Write(imx590::kAddress, reg, static_cast<unsigned short>(value),
                              kDefaultTimeout);
}

uint32_t CImageSensorIMX590::WriteLong(uint16_t reg, uint32_t value) {
  return busController->Write(imx590::kAddress, reg, static_cast<unsigned int>(value),
                              kDefaultTimeout);
}

// Queues the bytes as one run and fires it, returning the status of the last attempt. Only a full
// FIFO leads to a second attempt; any other error is returned at once.
uint32_t CImageSensorIMX590::WriteBytes(uint16_t reg, const uint8_t* bytes, uint16_t count) {
  const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  uint32_t result = kSMBFifoFull;
  // A run fired right after another finds the hardware FIFO still sending it: the trigger then
  // drops the run, so it waits for the FIFO to drain and fires once more.
  for (int attempt = 0; attempt < 2 && result == kSMBFifoFull; ++attempt) {
    // If the FIFO does not drain in time, the loop ends and the caller gets kSMBFifoFull.
    if (attempt != 0 && busController->Wait(kFifoDrainTicks, 0) != 0) break;
    // Queued again on the second attempt, because the refused trigger dropped the first run.
    result =
        busController->EnqueueWrite(imx590::kAddress, address, 2, bytes, count, kDefaultTimeout);
    if (result == 0) result = busController->Trigger(true, kI2CUpdateNoCheck, 0);
  }
  return result;
}

// Unlike WriteByte, this goes through the queue and trigger and so shares the retry on a full
// FIFO.
uint32_t CImageSensorIMX590::WriteByteFired(uint16_t reg, uint8_t value) {
  return WriteBytes(reg, &value, 1);
}

// Looked up by the power device that the probe stored, so it must be set before this is called.
// Null when there is no configurator.
const sChannelConnectivity* CImageSensorIMX590::Connectivity() const {
  if (CSystemConfigurator::instance == nullptr) return nullptr;
  return CSystemConfigurator::instance->ConnectivitiesGet(powerDeviceId);
}
