// IMX314 and IMX354 probes, power, register settings, modes and streaming: see
// CImageSensorIMX314.h.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX314/CImageSensorIMX314.h"
#include "q6isp/drivers/SENSOR/IMX314/wire/imx314.h"
#include "q6isp/drivers/SENSOR/sensor_nvm.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "vrn/core/CLogger.h"

namespace {

using sensor_kit::RailField;
namespace reg = imx314::reg;

// Line and frame length a new driver reports until ConfigUpdate replaces them with the values of a
// mode.
constexpr uint16_t kDefaultLineLength = 4216;
constexpr uint32_t kDefaultFrameLength = 1320;
constexpr uint32_t kTestPatterns = 7;
constexpr uint32_t kTuningFlag = 10;  ///< Map field 3's value that takes the analogue tuning.
constexpr uint8_t kAnalogTuning = 8;
// Raw revision byte from which InitSettingsSet of the IMX354 sends one more register list at its
// end.
constexpr uint8_t kRevisionTableFrom = 192;
constexpr uint16_t kImx354Id = 0x354;
/// Rails settle 4 ms from power-on; boards 160-162 count from the power device's own power-on.
constexpr uint32_t kSettleMask = 0xFC18;
constexpr uint32_t kSettleFromUs = 4999;
constexpr uint32_t kSettledUs = 4000;
constexpr uint32_t kPowerDevice = 3;

// Decodes a packed clock word: source in bits 31-24, first divider in bits 15-8, second in bits
// 7-0; bits 23-16 are not read. 0x01000416 is source 1, dividers 4 and 22: 1,056 MHz / 4 / 22 = 12
// MHz. A zero divider gives 0 instead of a division by zero.
uint32_t MasterClockHz(uint32_t specification) {
  const uint32_t source = specification >> 24;
  const uint32_t hz = source == 1 || source == 2 ? 1'056'000'000 : 1'600'000'000;
  const uint32_t a = (specification >> 8) & 0xFF;
  const uint32_t b = specification & 0xFF;
  return a != 0 && b != 0 ? hz / a / b : 0;
}

}  // namespace

// --- IMX314 -------------------------------------------------------------------------------------

CImageSensorIMX314::CImageSensorIMX314(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module, bool simulated)
    : CImageSensor(name, parent, hal::Window(), bus, imx314::kAddress, module, simulated) {
  totalH = kDefaultLineLength;
  totalV = kDefaultFrameLength;
  testPatternCount = kTestPatterns;
  currentConfig = 0;
  // InitSettingsSet indexes the link and charge-pump tables with these `selected` values and makes
  // no range check there, so whoever changes one must keep it below its count.
  mipi = {.count = imx314::kMipiFreqCount, .selected = 0};
  pixelFrequency = {.count = 1, .selected = 0};
  chargePump = {.count = imx314::kChargePumpCount, .selected = 0};
  inputClock = imx314::kInputClock;
  NVMDataSet(sensor_kit::NewNvmImage(kNvmBytes, module), kNvmBytes);
}

CImageSensorIMX314::~CImageSensorIMX314() = default;

CImageSensor* CImageSensorIMX314::IsFakeAttached(CSMBusController* bus, const char* name,
                                                 CObject* parent,
                                                 const sSensorModuleDeviceData* module,
                                                 unsigned char position, unsigned int id) {
  // This overload demands exactly 788, whereas the module's own expected id, checked in the other
  // overload, may also be 0.
  if (id != kFakeProbeId) return nullptr;
  return IsFakeAttached(bus, name, parent, module, position);
}

CImageSensor* CImageSensorIMX314::IsFakeAttached(CSMBusController*, const char* name,
                                                 CObject* parent,
                                                 const sSensorModuleDeviceData* module,
                                                 unsigned char) {
  if (module == nullptr || module->nvmImageBytes == 0) return nullptr;
  if (module->expectedSensorId != 0 && module->expectedSensorId != kFakeProbeId) return nullptr;
  if (CSystemConfigurator::instance == nullptr) return nullptr;
  // The simulated sensor talks to the configurator's dummy bus; the bus the caller passes in is
  // ignored.
  CSMBusController* dummy = CSystemConfigurator::instance->DummyInstanceGet();
  if (dummy == nullptr) return nullptr;
  return new CImageSensorIMX314(name, parent, dummy, module, true);
}

uint32_t CImageSensorIMX314::IDGet() const { return 788; }

uint32_t CImageSensorIMX314::Reset() {
  streaming = 0;
  return Bus().Write8(reg::kSoftwareReset, 1);
}

uint32_t CImageSensorIMX314::Standby(bool) {
  streaming = 0;
  return Bus().Write8(reg::kModeSelect, 0);
}

uint32_t CImageSensorIMX314::StreamingStop() {
  streaming = 0;
  return Bus().Write8(reg::kModeSelect, 0);
}

uint32_t CImageSensorIMX314::StreamingStart() {
  // Puts back the value the field has in a new object, so that no gain code from before this start
  // still counts as the last one written.
  lastGainCode_ = 0xFFFF'FFFF;
  streaming = 1;
  // The sync registers are queued and triggered before the mode-select write, so the sensor has
  // its role when the first frame begins.
  MultiDeviceSyncConfig();
  return Bus().Write8(reg::kModeSelect, 1);
}

// A context switch uses the ordinary stop and start, so resuming also sends the sync setup again
// and forgets the last gain code. Neither reports a bus error, as both return nothing.
void CImageSensorIMX314::ContextSwitchStreamingSuspend() { (void)StreamingStop(); }
void CImageSensorIMX314::ContextSwitchStreamingResume() { (void)StreamingStart(); }

// Queues the register values for the current sync role, then sends them with one trigger.
void CImageSensorIMX314::MultiDeviceSyncConfig() const {
  const sensor_kit::SensorBus bus = Bus();
  switch (syncMode) {
    // A slave queues nothing for the pin register, which therefore keeps the value it had; the
    // other two cases set it.
    case kSyncSlave:
      (void)bus.Queue(reg::kSyncMode, 3, 1);
      (void)bus.Queue(reg::kSyncOutput, 0, 1);
      break;
    case kSyncMaster:
      (void)bus.Queue(reg::kSyncMode, 2, 1);
      (void)bus.Queue(reg::kSyncOutput, 1, 1);
      (void)bus.Queue(reg::kSyncPin, 0x0E, 1);
      break;
    default:
      (void)bus.Queue(reg::kSyncMode, 0, 1);
      (void)bus.Queue(reg::kSyncOutput, 0, 1);
      (void)bus.Queue(reg::kSyncPin, 0x0F, 1);
      break;
  }
  (void)bus.Trigger(false, kI2CUpdateNoCheck);
}

// Two different bytes go to the same register, followed by a 16-bit key, so the order matters and
// the writes must not be merged. InitSettingsSet repeats the sequence after each software reset,
// ahead of the register lists.
void CImageSensorIMX314::WriteAccessCode() const {
  const sensor_kit::SensorBus bus = Bus();
  (void)bus.Write8(reg::kAccessCode, imx314::kAccessFirst);
  (void)bus.Write8(reg::kAccessCode, imx314::kAccessSecond);
  (void)bus.Write16(reg::kAccessKey, imx314::kAccessKeyValue);
}

// The pre-divider register is 8 bits wide: a table value above 255 would lose its high byte here.
void CImageSensorIMX314::WriteLink(uint16_t preDivider, uint16_t multiplier) const {
  (void)Bus().Write8(reg::kLinkPrePllDivider, static_cast<uint8_t>(preDivider));
  (void)Bus().Write16(reg::kLinkPllMultiplier, multiplier);
}

// Joins two module-memory fields, field 4 as the high byte: 0x12 and 0x34 give 0x1234.
// InitSettingsSet prints the number in its log line.
uint16_t CImageSensorIMX314::ConfigurationNumber() const {
  return static_cast<uint16_t>(OtpField(4) << 8 | OtpField(5));
}

// Resets the sensor and rebuilds its register state in layers: access code, common list, base
// table, table of the setting, charge pump, link. The reset drops earlier register writes, so
// anything written before this call has to be written again. Bus results are discarded and the
// answer is 0.
uint32_t CImageSensorIMX314::InitSettingsSet(unsigned int settings) {
  (void)Bus().Write8(reg::kSoftwareReset, 1);
  ISP_delay(0, 10);
  WriteAccessCode();
  // ES2 silicon takes table A for settings 0 to 4; ES1 takes it for setting 4 and table B for 0 to
  // 3.
  const bool tableA = Es2() || settings == 4;
  if (Es2()) {
    CLogger::Print("QD ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", ConfigurationNumber(),
                   2, 1, 0, settings);
    sendSensorConfig(imx314::kEs2CommonPairs, imx314::kEs2Common);
  } else {
    CLogger::Print("QD ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", ConfigurationNumber(),
                   0, 2, 3, settings);
    sendSensorConfig(imx314::kEs1CommonPairs, imx314::kEs1Common);
  }
  static constexpr const unsigned short* kCropTables[] = {imx314::kTable1, imx314::kTable2,
                                                          imx314::kTable3};
  // Setting 0 sends the base table alone, 1 to 3 add a crop table (setting 2 picks entry 1,
  // kTable2), and 4 adds kTable4. A larger number sends none of these, leaving just the common
  // list.
  if (settings <= 4) {
    if (tableA) {
      sendSensorConfig(imx314::kTableAPairs, imx314::kTableA);
    } else {
      sendSensorConfig(imx314::kTableBPairs, imx314::kTableB);
    }
    if (settings >= 1 && settings <= 3) {
      sendSensorConfig(imx314::kCropTablePairs, kCropTables[settings - 1]);
    }
    if (settings == 4) sendSensorConfig(imx314::kTable4Pairs, imx314::kTable4);
  }
  if (Es2()) {
    const uint8_t pump = imx314::_IMX314_ChargePump_Freq[chargePump.selected].value;
    (void)Bus().Write8(reg::kChargePumpB, pump);
    (void)Bus().Write8(reg::kChargePumpA, pump);
    if (OtpField(3) == kTuningFlag) {
      (void)Bus().Write8(reg::kAnalogTuningA, kAnalogTuning);
      (void)Bus().Write8(reg::kAnalogTuningB, kAnalogTuning);
    }
  }
  // The link depends on the current mode's pixel format, which is why ConfigSet calls ConfigUpdate
  // first. Without a current mode, RAW10 is assumed.
  const sCImageSensorConfig* mode = CurrentConfig();
  switch (mode != nullptr ? mode->pixelFormat : kFEPixelFormatRaw10) {
    case kFEPixelFormatRaw10: {
      // RAW10 follows the selected link rate; RAW12 and RAW14 use the first entry of their tables
      // whatever is selected. Other formats keep the link values the register lists left.
      const imx314::sMipiFreq& link = imx314::_IMX314_MIPI_Freq_10[mipi.selected];
      WriteLink(link.preDivider, link.multiplier);
      break;
    }
    case kFEPixelFormatRaw12:
      WriteLink(imx314::_IMX314_MIPI_Freq_12[0].preDivider,
                imx314::_IMX314_MIPI_Freq_12[0].multiplier);
      break;
    case kFEPixelFormatRaw14:
      WriteLink(imx314::_IMX314_MIPI_Freq_14[0].preDivider,
                imx314::_IMX314_MIPI_Freq_14[0].multiplier);
      break;
    default:
      break;
  }
  return 0;
}

// ConfigUpdate, ConfigSet and ConfigGet fetch their table through this virtual method, so a
// derived sensor changes modes by overriding it. revision_ starts at 0, so the ES1 table applies
// until a revision above 1 is stored.
const sCImageSensorConfig* CImageSensorIMX314::Modes() const {
  return Es2() ? imx314::_IMX314_ES2_Configs : imx314::_IMX314_Configs;
}

// Updates the driver's own fields without touching the bus. An invalid index is ignored and the
// previous mode stays in force.
void CImageSensorIMX314::ConfigUpdate(unsigned long config) {
  if (!ModeIndexValid(config)) return;
  const sCImageSensorConfig& mode = Modes()[config];
  currentConfig = static_cast<int16_t>(config);
  totalH = static_cast<uint16_t>(mode.lineLength);
  totalV = mode.frameLength;
  mainClock = mode.pixelClock;
  // Line time in microseconds for a pixel clock in Hz: 4,216 clocks at 421.6 MHz take 10. The mode
  // table must hold a nonzero pixel clock.
  lineTime = static_cast<float>(totalH) * 1'000'000.0F / static_cast<float>(mode.pixelClock);
  lastGainCode_ = 0xFFFF'FFFF;
  inputClock = MasterClockHz(mode.masterClock);
}

uint32_t CImageSensorIMX314::ConfigSet(unsigned long config) {
  if (!ModeIndexValid(config)) return 1;
  // Must come before InitSettingsSet, which reads the current mode to choose the link. The output
  // size follows last, because the reset inside InitSettingsSet would undo it.
  ConfigUpdate(config);
  const sCImageSensorConfig& mode = Modes()[config];
  const uint32_t result = InitSettingsSet(mode.settingsIndex);
  (void)OutputSizeSet(mode.width, mode.height);
  return result;
}

const sCImageSensorConfig* CImageSensorIMX314::ConfigGet(unsigned long config) const {
  return ModeIndexValid(config) ? &Modes()[config] : nullptr;
}

uint32_t CImageSensorIMX314::OutputSizeSet(unsigned short width, unsigned short height) {
  // The bitwise OR makes both writes even if one fails, and an error from either shows in the
  // answer. C++ does not fix which write goes first, so nothing may depend on their order.
  return Bus().Write16(reg::kOutputWidth, width) | Bus().Write16(reg::kOutputHeight, height);
}

uint32_t CImageSensorIMX314::StartPositionSet(unsigned short x, unsigned short y) {
  return Bus().Write16(reg::kXStart, x) | Bus().Write16(reg::kYStart, y);
}

// --- IMX354 -------------------------------------------------------------------------------------

CImageSensorIMX354::CImageSensorIMX354(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX314(name, parent, bus, module, false) {}

CImageSensorIMX354::~CImageSensorIMX354() = default;

const sPowerRailInfo& CImageSensorIMX354::Rails() const {
  // Views the base class's storage as a rail record without copying it, so the storage must hold a
  // valid record before PowerOn or PowerOff runs. IsAttached hands it over with PowerRailUpdate
  // before returning the driver.
  return *reinterpret_cast<const sPowerRailInfo*>(powerRails);
}

// Static, because IsAttached must power the module before a driver object exists. The first four
// rails get 2 ms before k9 and k10 follow, and another 2 ms pass before anyone uses the bus.
void CImageSensorIMX354::PowerUp(const sPowerRailInfo& rails) {
  for (RailField field : {RailField::k4, RailField::k3, RailField::k1, RailField::k2}) {
    sensor_kit::RailSet(rails, field, true);
  }
  ISP_delay(0, 2);
  sensor_kit::RailSet(rails, RailField::k9, true);
  sensor_kit::RailSet(rails, RailField::k10, true);
  ISP_delay(0, 2);
}

// Switches the rails off in exactly the reverse of PowerUp's order.
void CImageSensorIMX354::PowerDown(const sPowerRailInfo& rails) {
  sensor_kit::RailSet(rails, RailField::k10, false);
  ISP_delay(0, 2);
  sensor_kit::RailSet(rails, RailField::k9, false);
  ISP_delay(0, 2);
  for (RailField field : {RailField::k2, RailField::k1, RailField::k3, RailField::k4}) {
    sensor_kit::RailSet(rails, field, false);
  }
  ISP_delay(0, 1);
}

void CImageSensorIMX354::PowerOn() { PowerUp(Rails()); }
void CImageSensorIMX354::PowerOff() { PowerDown(Rails()); }

// Milliseconds still to wait for the rails. Other boards, a missing power supply, a zero timer
// frequency or a power-on time not before now all count as no time elapsed and give the full wait.
uint32_t CImageSensorIMX354::SettleMs() {
  uint32_t elapsedUs = 0;
  const uint32_t board = sensor_kit::BoardId();
  if (board >= 160 && board <= 162 && CPowerSupply::instance != nullptr) {
    const uint64_t frequency = IspTimestampFrequency();
    const uint64_t now = IspTimeCodeGet();
    const uint64_t on = CPowerSupply::instance->GetPowerOnTimeCode(kPowerDevice);
    const uint64_t us = frequency != 0 && now > on ? (now - on) * 1'000'000 / frequency : 0;
    if (us >= kSettledUs) return 0;
    elapsedUs = static_cast<uint32_t>(us);
  }
  // The early return above keeps elapsedUs below 4,000, so the subtraction cannot wrap. Nothing
  // elapsed: 4,999 masked is 4,096, giving 4 ms. After 1,500 us: 3,499 masked is 3,080, giving 3
  // ms.
  return ((kSettleFromUs - elapsedUs) & kSettleMask) / 1000;
}

// Probes in two stages: the identity bytes readable at once, then the IMX354's own, read after the
// access code. Each failure past power-up switches the rails off and returns null; on success they
// stay on for the new driver.
CImageSensor* CImageSensorIMX354::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDeviceId) {
  // An expected id of 0 accepts the probe; any other value but 0x354 ends it before a rail is
  // touched.
  if (module != nullptr && module->expectedSensorId != 0 && module->expectedSensorId != kImx354Id) {
    return nullptr;
  }
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerUp(rails);
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx314::kAddress, reg::kIdentity, id, sizeof id)) {
    PowerDown(rails);
    return nullptr;
  }
  if (std::memcmp(id, imx314::kIdentity, sizeof id) != 0) {
    PowerDown(rails);
    return nullptr;
  }
  // Waiting after the first identity match means that an absent or different chip costs no
  // settling time.
  if (const uint32_t wait = SettleMs(); wait != 0) ISP_delay(0, static_cast<int32_t>(wait));
  const sensor_kit::SensorBus access(bus, imx314::kAddress);
  (void)access.Write8(reg::kAccessCode, imx314::kAccessFirst);
  (void)access.Write8(reg::kAccessCode, imx314::kAccessSecond);
  (void)access.Write16(reg::kAccessKey, imx314::kAccessKeyValue);
  // A failed read short-circuits the test, so stale bytes in `id` are not compared.
  if (access.Read(reg::kImx354Identity, id, sizeof id) != 0 ||
      std::memcmp(id, imx314::kImx354Identity, sizeof id) != 0) {
    PowerDown(rails);
    return nullptr;
  }
  auto* driver = new CImageSensorIMX354(name, parent, bus, module);
  CLogger::Print("IMX354 ES2 Sensor Found!\n");
  driver->PowerDeviceIdSet(powerDeviceId);
  driver->PowerRailUpdate(&rails);
  return driver;
}

uint32_t CImageSensorIMX354::IDGet() const { return 852; }

const sCImageSensorConfig* CImageSensorIMX354::Modes() const { return imx314::_IMX354_ES2_Configs; }

// Same layering as the base version, but with one list per mode instead of shared tables, and the
// link always from the 10-bit table.
uint32_t CImageSensorIMX354::InitSettingsSet(unsigned int settings) {
  const uint32_t frequency = IspTimestampFrequency();
  const double seconds =
      frequency != 0 ? static_cast<double>(IspTimeCodeGet()) / static_cast<double>(frequency) : 0;
  CLogger::Print("%s::%s TS: %f\n", NameGet(), "InitSettingsSet", seconds);
  (void)Bus().Write8(reg::kSoftwareReset, 1);
  ISP_delay(0, 10);
  WriteAccessCode();
  CLogger::Print("KV ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", ConfigurationNumber(),
                 1, 1, 1, settings);
  sendSensorConfig(imx314::kImx354CommonPairs, imx314::kImx354Common);
  // Guards the array index: a larger setting skips the mode list, while the remaining writes still
  // go out.
  if (settings < imx314::kModeCount) {
    sendSensorConfig(imx314::kImx354ModeSettings[settings].count,
                     imx314::kImx354ModeSettings[settings].pairs);
  }
  const uint8_t pump = imx314::_IMX354_ChargePump_Freq[chargePump.selected].value;
  (void)Bus().Write8(reg::kChargePumpB, pump);
  (void)Bus().Write8(reg::kChargePumpA, pump);
  const imx314::sMipiFreq& link = imx314::_IMX354_MIPI_Freq_10[mipi.selected];
  WriteLink(link.preDivider, link.multiplier);
  // revisionByte_ starts at 0, so this list is skipped until the revision has been read. It goes
  // last and so has the final word on any register it shares with earlier lists.
  if (revisionByte_ >= kRevisionTableFrom) {
    sendSensorConfig(imx314::kImx354RevisionPairs, imx314::kImx354RevisionSettings);
  }
  return 0;
}

void CImageSensorIMX354::ConfigUpdate(unsigned long config) {
  CImageSensorIMX314::ConfigUpdate(config);
}

uint32_t CImageSensorIMX354::ConfigSet(unsigned long config) {
  // Checked here as well as in the base, which would return 1 but not stop the strobe writes
  // below.
  if (!ModeIndexValid(config)) return 1;
  // The base method reaches this class's Modes and InitSettingsSet through virtual calls. The
  // strobe registers come afterwards, since the reset in that call would clear them.
  const uint32_t result = CImageSensorIMX314::ConfigSet(config);
  const sensor_kit::SensorBus bus = Bus();
  // The 16-bit writes to 0x0332 and 0x0333 overlap at 0x0333, in this order.
  (void)bus.Write8(reg::kStrobeSetup, 0xB0);
  (void)bus.Write16(reg::kStrobeStart, 0);
  (void)bus.Write16(reg::kStrobeCount, 1);
  (void)bus.Write16(reg::kStrobeWidth, 0x0201);
  return result;
}

const sCImageSensorConfig* CImageSensorIMX354::ConfigGet(unsigned long config) const {
  return ModeIndexValid(config) ? &Modes()[config] : nullptr;
}
