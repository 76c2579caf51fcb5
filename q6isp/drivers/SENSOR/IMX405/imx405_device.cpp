// The IMX405's probe, power sequences, initialisation, mode selection, readout window and
// streaming.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/imx405_modes.h"
#include "q6isp/drivers/SENSOR/IMX405/imx405_tables.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

using sensor_kit::RailField;
namespace reg = imx405::reg;

// Detects an IMX405 on the bus, powers it, loads a mode into it and starts or stops its stream.
// IsAttached raises the rails, checks the identity and the NVM status, and returns a new sensor. A
// mode change runs through ConfigSet: ConfigUpdate caches the mode's timing in the object,
// InitSettingsSet resets the chip and sends its register sets, and the readout window, output size
// and thumbnails follow. Those later steps look up currentConfig, so the cached state has to be in
// place before them. StreamingStart and StreamingStop then switch the output on the mode so
// prepared.
constexpr uint32_t kBusSpeed = 1'000'000;
constexpr uint32_t k24MHzBit = 1U << 30;
constexpr uint16_t kThumbnail1Type = 11;
constexpr uint16_t kThumbnail2Type = 15;

struct StreamSize {
  uint32_t width, height;
};
// The size is copied as raw bytes, which needs no alignment of driverBytes but needs room there
// for two 32-bit words, width first.
void SizeSet(CImageSensor::StreamEntry& entry, uint32_t width, uint32_t height) {
  const StreamSize size{width, height};
  std::memcpy(entry.driverBytes, &size, sizeof size);
}

// The top byte selects the source clock and the two low bytes are divisors applied one after the
// other. For 0x01000B04 the source is 1,056,000,000, divided by 11 and then by 4, which gives
// 24,000,000.
uint32_t InputClockOf(uint32_t word) {
  const uint32_t select = word >> 24;
  // The unsigned subtraction lets one comparison accept selects 1 and 2. A select of 0 wraps to
  // the largest value and takes the 1.6 GHz source like the remaining ones.
  const uint64_t source = select - 1 < 2 ? 1'056'000'000ULL : 1'600'000'000ULL;
  return static_cast<uint32_t>(
      base::DivideOrZero(base::DivideOrZero(source, (word >> 8) & 0xFF), word & 0xFF));
}

// Without an environment instance the answer is zero, so InitSettingsSet sees the 24 MHz bit as
// clear.
uint32_t BootArgument(size_t index) {
  uint32_t value = 0;
  if (CEnvironment::instance != nullptr) (void)CEnvironment::instance->BootArg(index, &value);
  return value;
}

/// Fields 4, 3, 1, 2 on, 2 ms, fields 9 and 10 on, 5 ms.
void PowerOnRails(const sPowerRailInfo& rails) {
  for (const RailField field : {RailField::k4, RailField::k3, RailField::k1, RailField::k2}) {
    sensor_kit::RailSet(rails, field, true);
  }
  ISP_delay(0, 2);
  sensor_kit::RailSet(rails, RailField::k9, true);
  sensor_kit::RailSet(rails, RailField::k10, true);
  ISP_delay(0, 5);
}

// Undoes PowerOnRails in reverse: fields 10 and 9 go first, then 2, 1, 3 and 4. A rail added to
// one function needs its mirrored place in the other.
void PowerOffRails(const sPowerRailInfo& rails) {
  sensor_kit::RailSet(rails, RailField::k10, false);
  sensor_kit::RailSet(rails, RailField::k9, false);
  // The pause separates field 9 from the rails that follow, so it is skipped on a board that has
  // no such rail.
  if (sensor_kit::RailPresent(rails, RailField::k9)) ISP_delay(0, 1);
  for (const RailField field : {RailField::k2, RailField::k1, RailField::k3, RailField::k4}) {
    sensor_kit::RailSet(rails, field, false);
  }
  ISP_delay(0, 1);
}

}  // namespace

// Probe and power.

CImageSensor* CImageSensorIMX405::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long powerDeviceId) {
  // Returns null unless the chip answers with the expected identity and its NVM reports ready.
  // Each failure past this point passes through PowerOffRails, and an early return added here must
  // do the same or the rails stay up.
  if (bus == nullptr) return nullptr;
  sPowerRailInfo rails;
  const bool described = sensor_kit::ProbeRailsGet(powerDeviceId, &rails);
  if (described) PowerOnRails(rails);
  uint8_t id[2] = {};
  // The rails have to be up before this read, since an unpowered chip cannot answer on the bus.
  if (!sensor_kit::ReadIdentity(*bus, imx405::kAddress, reg::kIdentity, id, 2)) {
    PowerOffRails(rails);
    return nullptr;
  }
  CLogger::Print("IMX405:%s ID: 0x%02X%02X ch %zu\n", "IsAttached", unsigned{id[0]},
                 unsigned{id[1]}, static_cast<size_t>(powerDeviceId));
  if (id[0] != imx405::kIdentity[0] || id[1] != imx405::kIdentity[1]) {
    PowerOffRails(rails);
    return nullptr;
  }
  const uint16_t address = imx405::kAddress;
  SensorRegisters regs(bus, address);
  uint32_t status = regs.Write8(imx405::nvm::kPage, 0) | regs.Write8(imx405::nvm::kStart, 1);
  uint8_t ready = 0;
  status |= regs.Read(imx405::nvm::kStatus, &ready, 1);
  // The statuses of the three transfers are ORed together, so one non-zero result is enough to
  // fail the probe. Bit 0 of the status byte must be set as well.
  if (status != 0 || (ready & 1) == 0) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "Sensor NVM Data not accessible\n");
    PowerOffRails(rails);
    return nullptr;
  }
  // From here the rails stay on, and the new object goes to the caller together with the device id
  // and rail description it was probed with.
  auto* sensor = new CImageSensorIMX405(name, parent, bus, module);
  sensor->PowerDeviceIdSet(powerDeviceId);
  sensor->PowerRailUpdate(&rails);
  return sensor;
}

// Builds the object from the chip description without writing a sensor register in this body. The
// buffers start zeroed, so a calibration that is not loaded reads as zeros.
CImageSensorIMX405::CImageSensorIMX405(const char* name, CObject* parent,
                                       CSMBusController* controller,
                                       const sSensorModuleDeviceData* module, const Chip& chip)
    : CImageSensor(name, parent, hal::Window(), controller, chip.address, module, false),
      chip(chip) {
  nvm = new uint8_t[kNvmBytes]{};
  NVMDataSet(nvm, kNvmBytes);
  if (module != nullptr && module->nvmImage != nullptr) {
    // The copy stops at the smaller of the two sizes: a short module image leaves the zeroed tail
    // in place, and a long one cannot run past the buffer.
    std::memcpy(nvm, module->nvmImage, std::min(kNvmBytes, module->nvmImageBytes));
  }
  aps = new uint8_t[sizeof(q6isp::sApsCalData)]{};
  extBase = new uint8_t[sizeof(q6isp::sExtBaseCalData)]{};
  if (chip.number == imx405::kChipNumber)
    distortion = new uint8_t[sizeof(q6isp::sDistortionCalData)]{};
  // These totals serve until ConfigUpdate replaces them with the line and frame length of a mode.
  totalH = 4224;
  totalV = 3176;
  exposureMargin = 32;
  requestedHdrRatio = 2048;
  activeHdrRatio = 2048;
  streamInfo.entries[1].sideBandWord = kThumbnail1Type;
  streamInfo.entries[2].sideBandWord = kThumbnail2Type;
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::PA_IMX405_2x1HHC);
  // The most recently constructed sensor becomes the shared instance.
  instance = this;
}

// Frees the calibration, focus-unit and configuration buffers held by this object. Pointers handed
// out to them, such as the units pointer from PDAFInfoGet, must not be used afterwards.
CImageSensorIMX405::~CImageSensorIMX405() {
  delete[] aps;
  delete[] extBase;
  delete[] distortion;
  delete[] units;
  delete[] syscfgPayload;
  // The pointer is cleared only while it still names this object, so destroying an older sensor
  // does not drop a newer one.
  if (instance == this) instance = nullptr;
}

// A null rail description leaves the power untouched.
void CImageSensorIMX405::PowerOnSequence(const sPowerRailInfo* rails) {
  if (rails != nullptr) PowerOnRails(*rails);
}

void CImageSensorIMX405::PowerOffSequence(const sPowerRailInfo* rails) {
  if (rails != nullptr) PowerOffRails(*rails);
}

// The stored powerRails is read as an sPowerRailInfo, so whatever fills it has to keep that
// layout.
void CImageSensorIMX405::PowerOn() {
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}
void CImageSensorIMX405::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

uint32_t CImageSensorIMX405::IDGet() const { return chip.number; }
uint32_t CImageSensorIMX405::InterfaceType() const { return 1; }

uint32_t CImageSensorIMX405::RegOneByteUpdate(uint16_t r, uint8_t value) {
  return regs.Write8(r, value);
}
uint32_t CImageSensorIMX405::RegOneWordUpdate(uint16_t r, uint16_t value) {
  return regs.Write16(r, value);
}

// The link is turned off before the reset bit goes up, and the reset is held for two ticks. A
// second wait follows its release, before the access registers are written. The write results are
// dropped and the answer is 0, so a bus failure does not show here.
uint32_t CImageSensorIMX405::Reset() {
  (void)regs.Write8(reg::kLinkOutput, 0);
  (void)regs.Write8(reg::kLinkEnable, 0);
  (void)regs.Write8(reg::kSoftwareReset, 1);
  KS_delay(0, 2);
  (void)regs.Write8(reg::kSoftwareReset, 0);
  KS_delay(0, 2);
  (void)regs.Write8(reg::kAccessCode, 0x05);
  (void)regs.Write8(reg::kAccessCode, 0x0C);
  (void)regs.Write8(reg::kAccessA, 0xFF);
  (void)regs.Write8(reg::kAccessB, 0xFF);
  return 0;
}

// The argument is ignored: either value puts the sensor in standby and turns the link off.
uint32_t CImageSensorIMX405::Standby(bool) {
  (void)regs.Write8(reg::kStandby, 1);
  (void)regs.Write8(reg::kLinkOutput, 0);
  (void)regs.Write8(reg::kLinkEnable, 0);
  return 0;
}

// Initialisation.

uint32_t CImageSensorIMX405::InitSettingsSet(unsigned int settings) {
  (void)Reset();
  const auto send = [this](const sSensorRegCfgSet& set) { sendSensorConfig(set.count, set.pairs); };
  // NVM bytes 37 and 38 form a big-endian module number, so 0x12 and 0x34 give 0x1234. It is used
  // in the log lines only.
  const unsigned module = static_cast<unsigned>(nvm[37] << 8 | nvm[38]);
  // The index is used on both the ES1 and the ES2 pointer table, so this one check has to hold for
  // each of them.
  if (settings >= kIMX405RegCfgSets) {
    // Beyond the table: the mode is refused before anything is sent.
    CLogger::Error("ERR: ", kLogSource, __LINE__, "IMX405 register set %u beyond the table\n",
                   settings);
    // ConfigSet turns this into its own failure and skips the window, size and thumbnail steps.
    return 1;
  }
  // The chip revision picks the register tables. In both branches the common set goes out before
  // the mode's set, so where the two write the same register the mode's value is the one that
  // stays.
  if (chipRevision < 2) {
    send(_sSensorRegCfgIMX405_Preamble);
    const sSensorRegCfgVersion v = RegCfgVersionOf(kIMX405Es1Version);
    CLogger::Print("IMX%x ES1 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", 0x405U, module,
                   v.major, v.minor, v.patch, static_cast<int>(settings));
    send(_sSensorRegCfgIMX405_Ptrs[kIMX405CommonSet]);
    send(_sSensorRegCfgIMX405_Ptrs[settings]);
  } else {
    send(_sSensorRegCfgIMX405_ES2_Ptrs[kIMX405CommonSet]);
    send(_sSensorRegCfgIMX405_ES2_Ptrs[settings]);
    // Bit 30 of boot argument 0 marks a 24 MHz input clock. The two clock writes come after the
    // register sets, because a set sent later could overwrite them.
    if ((BootArgument(0) & k24MHzBit) != 0) {
      const sSensorRegCfgVersion v = RegCfgVersionOf(_IMX405_VERSION_24MHZ_ES2);
      CLogger::Print("IMX%x ES2 Sensor 24MHz C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", 0x405U,
                     module, v.major, v.minor, v.patch, static_cast<int>(settings));
      (void)regs.Write16(reg::kInputClockSetting, 0x1800);
      (void)regs.Write8(reg::kPllPreDivider, 2);
    } else {
      const sSensorRegCfgVersion v = RegCfgVersionOf(_IMX405_VERSION_ES2);
      CLogger::Print("IMX%x ES2 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", 0x405U, module,
                     v.major, v.minor, v.patch, static_cast<int>(settings));
    }
  }
  SetHSOutputReg(hsLevel);
  // The link rate is written before the agile enable. A non-zero overrideCode takes precedence
  // over the chip's table, and the modulo keeps the selected index below kAgileRates. An
  // agileEnable of 0xFF is written as 1, while other non-zero values go out unchanged.
  if (agileEnable != 0) {
    (void)regs.Write16(
        reg::kLinkRate,
        static_cast<uint16_t>(overrideCode != 0 ? overrideCode
                                                : chip.linkRates[agile.selected % kAgileRates]));
    (void)regs.Write8(reg::kAgileEnable, agileEnable == 0xFF ? 1 : agileEnable);
  } else {
    (void)regs.Write8(reg::kAgileEnable, 0);
  }
  // The offset is read back from the chip after the tables are sent, so it matches what the mode
  // has just loaded. ReceiverLineValue adds it in SIFR modes.
  secondOffset = regs.ReadWide(reg::kSecondOffset, 3);
  const uint32_t end = regs.ReadWide(reg::kWindowFirst + 2, 2);
  const uint32_t start = regs.ReadWide(reg::kWindowFirst, 2);
  // Both ends belong to the window, hence the added 1: a start of 16 and an end of 3047 make 3032
  // lines.
  readoutHeight = end - start + 1;
  (void)regs.Write8(reg::kPostInit, 0);
  const uint32_t board = sensor_kit::BoardId();
  // These two boards receive the 24 MHz clock setting whatever the chip revision or boot argument,
  // and so late that it replaces the values from the tables.
  if (board == 194 || board == 195) {
    (void)regs.Write16(reg::kInputClockSetting, 0x1800);
    (void)regs.Write8(reg::kPllPreDivider, 2);
    CLogger::Print("IMX405 running on 24.000MHz\n");
  }
  return 0;
}

// Modes.

const sCImageSensorConfig* CImageSensorIMX405::ConfigGet(unsigned long mode) const {
  // An invalid mode gives null, so the caller has to test the result before reading the row.
  return ModeValid(mode) ? &chip.modes[mode] : nullptr;
}

// Caches everything derived from the mode's row and touches no register. An invalid mode leaves
// the previous state as it was.
void CImageSensorIMX405::ConfigUpdate(unsigned long mode) {
  if (!ModeValid(mode)) return;
  const sCImageSensorConfig& row = chip.modes[mode];
  currentConfig = static_cast<int16_t>(mode);
  totalH = static_cast<uint16_t>(row.lineLength);
  totalV = row.frameLength;
  mainClock = row.pixelClock;
  // The line time is in microseconds: 4224 clocks at 422,400,000 Hz make 10. FlashOutPulseConfig
  // divides by it to turn times into lines.
  lineTime = static_cast<float>(row.lineLength) * 1'000'000.0F / static_cast<float>(row.pixelClock);
  inputClock = InputClockOf(row.masterClock);
  // Forgetting the last gain codes makes the next gain update reach the sensor even if its code
  // equals the one used in the previous mode.
  lastCodes[0] = lastCodes[1] = kNoCode;
  // ReadOutSizeSet aligns its start to 16, so a start can never equal 0xFFFF and the first window
  // of a new mode is written in full.
  lastWindowStart = lastWindowEnd = 0xFFFF;
  sifrOn = static_cast<uint8_t>(IsSifrOnGet(mode));
  // The ratio restarts at 1 in a SIFR mode and at 0 in the others, which drops a ratio set for the
  // previous mode.
  sifrSkipRatio = IsSifrOnGet(mode);
}

// Returns 1 for an invalid mode or a refused register set, and 0 otherwise. The order matters:
// InitSettingsSet resets the chip, so a window or size written before it would be lost to the
// reset or the tables.
uint32_t CImageSensorIMX405::ConfigSet(unsigned long mode) {
  if (!ModeValid(mode)) return 1;
  const sCImageSensorConfig& row = chip.modes[mode];
  ConfigUpdate(mode);
  if (InitSettingsSet(row.settingsIndex) != 0) return 1;
  // With window false the four coordinates are ignored and the full readout is computed from the
  // mode's row.
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  (void)OutputSizeSet(row.width, row.height);
  SizeSet(streamInfo.entries[0], row.width, row.height);
  streamInfo.entries[0].enabled = 1;
  sifrOn = static_cast<uint8_t>(IsSifrOnGet(mode));
  SifrSkipRatioSet(sifrSkipRatio);
  // The decimation factors are kept over a mode change, but the thumbnail sizes depend on the row
  // and have to be computed again.
  ThumbnailSet(thumbnailH, thumbnailV);
  (void)regs.Queue(reg::kThumbnail1Enable, 0, 1);
  (void)regs.Queue(reg::kThumbnail2Enable, 0, 1);
  // This is the line length counted in input clocks: 4224 × 24,000,000 / 422,400,000 gives 240.
  // The product is about 101 billion in that case, which is why it is formed in 64 bits.
  const uint64_t product = uint64_t{row.lineLength} * inputClock;
  (void)regs.Write8(reg::kStrobeDelayMode, static_cast<uint8_t>(base::DivideRoundingUp<uint64_t>(
                                               product, row.pixelClock)));
  return 0;
}

// A SIFR mode reports half of the row's height, so 3024 lines become 1512. Other modes, and a null
// region, go to the base class.
void CImageSensorIMX405::ImageDataRegionGet(unsigned long mode, q6isp::wire::sBTRect* region) {
  if (IsSifrMode(mode) && region != nullptr) {
    const sCImageSensorConfig& row = chip.modes[mode];
    region->x = 0;
    region->y = 0;
    region->width = row.width;
    region->height = row.height / 2;
    return;
  }
  CImageSensor::ImageDataRegionGet(mode, region);
}

// In a SIFR mode the height register takes half of the given height, so callers pass the full
// height of the row. The width is written as given.
uint32_t CImageSensorIMX405::OutputSizeSet(unsigned short width, unsigned short height) {
  const bool sifr = currentConfig >= 0 && IsSifrMode(currentConfig);
  (void)regs.Write16(reg::kOutputWidth, width);
  (void)regs.Write16(reg::kOutputHeight, sifr ? height / 2 : height);
  return 0;
}

uint32_t CImageSensorIMX405::StartPositionSet(unsigned short x, unsigned short y) {
  (void)regs.Write16(reg::kStartX, x);
  (void)regs.Write16(reg::kStartY, y);
  return 0;
}

// Adds a fixed lead to the line count b. In the formula b is the mean of the full readout height
// and the window height: a full window of 3000 lines gives 3000, and a window of 1000 within it
// gives 2000. With the lead of 97 the results are 3097 and 2097. The receiver mode uses 120 and
// halves b, and a SIFR mode uses 113 plus secondOffset.
uint32_t CImageSensorIMX405::ReceiverLineValue(bool exact, uint32_t start, uint32_t end) const {
  const bool receiver = static_cast<uint32_t>(currentConfig) == chip.receiverMode;
  if (exact) return receiver ? 4 : 2;
  const bool sifr = IsSifrMode(currentConfig);
  // The sums are signed 64-bit because start − end − 1 is negative for an ordinary window.
  const int64_t a = (sifr ? int64_t{secondOffset} : 0) + (sifr ? 113 : receiver ? 120 : 97);
  const int64_t height = readoutHeight;
  int64_t b = height - (int64_t{start} - end - 1 + height) / 2;
  if (receiver) b /= 2;
  return static_cast<uint32_t>(a + b);
}

// Programs either a requested window of lines or, with window false, the full readout of the
// current mode. The horizontal arguments are unused. Nothing happens before a mode is chosen.
void CImageSensorIMX405::ReadOutSizeSet(bool window, unsigned short, unsigned short,
                                        unsigned short yStart, unsigned short yEnd, bool exact) {
  if (currentConfig < 0) return;
  const sCImageSensorConfig& row = chip.modes[currentConfig];
  const sIMX405ReadoutWindow& w = chip.windows[currentConfig];
  const bool binned = row.hBinning != 0 || row.vBinning != 0;
  const bool sifr = IsSifrMode(currentConfig);
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t height = 0;
  if (window) {
    // A binned mode keeps its full readout, and the request is dropped without an error.
    if (binned) return;
    start = yStart & ~15U;
    end = ((yEnd + 8U) & ~15U) + 7;
    // An exact request outputs just the lines asked for, 801 for 100 to 900. Otherwise the aligned
    // window less the crop at both edges is output: 808 lines with a cropY of 4 leave 800.
    height = exact ? uint32_t{yEnd} - yStart + 1 : end - start - 2U * w.cropY + 1;
  } else {
    uint32_t windowHeight = row.height;
    // The window is counted in sensor lines, and a binned output line stands for two of them. A
    // SIFR mode takes half the row's height.
    if (binned) windowHeight *= 2;
    if (sifr) windowHeight /= 2;
    height = sifr ? row.height / 2U : row.height;
    const uint32_t startY = uint32_t{row.readoutY} + chip.centreY;
    start = startY & ~15U;
    // With 3024 lines starting at 20, the start is 16 and the end is 3040 + 7 = 3047. The 4 lines
    // lost by aligning the start go to the grid offset, which is halved in a binned mode.
    end = ((windowHeight + startY + 7) & ~15U) + 7;
    (void)regs.Queue(reg::kGridOffset, (startY % 16) / (binned ? 2 : 1), 2);
    // This is updated for the full readout only, so ReceiverLineValue can compare a later window
    // with the full height.
    readoutHeight = end - start + 1;
    // With a centre shift the computed window differs from the table, so both are logged for
    // comparison.
    if (chip.centreY != 0) {
      CLogger::Print("%s: yAddSta: expected %u, actual %u\n", NameGet(), unsigned{w.yStart}, start);
      CLogger::Print("%s: yAddEnd: expected %u, actual %u\n", NameGet(), unsigned{w.yEnd}, end);
      CLogger::Print("%s: digScopeYSta: expected %u, actual %u\n", NameGet(), unsigned{w.cropY},
                     startY % 16);
    }
  }
  // An unchanged window is not sent again. ConfigUpdate clears the remembered values to force a
  // write after a mode change.
  if (start == lastWindowStart && end == lastWindowEnd) return;
  (void)regs.Queue(reg::kOutputHeight, height, 2);
  // Start and end travel as one 32-bit value with the start in the upper half, the same layout
  // InitSettingsSet reads back. A requested window changes the second window register and leaves
  // the first at the full readout.
  if (!window) (void)regs.Queue(reg::kWindowFirst, start << 16 | end, 4);
  (void)regs.Queue(reg::kWindowSecond, start << 16 | end, 4);
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
  if (!sifr) {
    (void)regs.Queue(reg::kReceiverLine, ReceiverLineValue(exact, start, end) & 0xFF'FFFF, 3);
  }
  (void)regs.Trigger(true, kI2CUpdateNoCheck);
  lastWindowStart = static_cast<uint16_t>(start);
  lastWindowEnd = static_cast<uint16_t>(end);
}

// Streaming.

uint32_t CImageSensorIMX405::StreamingStart() {
  // Clearing the codes makes the next gain update write its value rather than take it for a
  // repeat.
  lastCodes[0] = lastCodes[1] = kNoCode;
  uint32_t word = 0;
  if (syncMode == kSyncSlave || syncMode == kSyncExternalFrame) word = 0x0300;
  if (syncMode == kSyncMaster) word = 0x0201;
  (void)regs.Queue(reg::kSyncMode, word, 2);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
  // A slave returns with its sync word set but without the mode-select write that starts the other
  // modes.
  if (syncMode == kSyncSlave) return 0;
  (void)regs.Write8(reg::kModeSelect, 1);
  streaming = 1;
  return 0;
}

uint32_t CImageSensorIMX405::StreamingStart(unsigned int frameLength, unsigned int exposure,
                                            unsigned int gain) {
  (void)ExposureWithTotalVUpdate(frameLength, exposure);
  // AnalogGainUpdate skips a repeated code, so the history is cleared first to make sure that this
  // gain is sent. Exposure, frame length and gain all go out before the mode-select write.
  lastCodes[0] = lastCodes[1] = kNoCode;
  uBTColorEntry16 entry{};
  entry.channel[0] = static_cast<uint16_t>(gain);
  // The gain update's status becomes the result of the whole call.
  const uint32_t result = AnalogGainUpdate(entry);
  (void)regs.Write8(reg::kModeSelect, 1);
  streaming = 1;
  return result;
}

uint32_t CImageSensorIMX405::StreamingStop() {
  (void)regs.Write8(reg::kModeSelect, 0);
  (void)regs.Write8(reg::kStandby, 1);
  (void)regs.Write8(reg::kLinkOutput, 0);
  (void)regs.Write8(reg::kLinkEnable, 0);
  const sCImageSensorConfig* row = CurrentConfig();
  if (row != nullptr) {
    const uint64_t clocks = uint64_t{totalH} * (totalV + row->height) * 1000;
    // The wait covers one frame plus the row's height in lines, in milliseconds, with one added
    // for the rounding. At 10 microseconds a line, 3176 + 3024 lines take 62, so the delay is 63.
    // The streaming flag falls after the wait.
    KS_delay(0, static_cast<TICKS>(base::DivideOrZero(clocks, mainClock) + 1));
  }
  streaming = 0;
  return 0;
}

// Small answers.

uint32_t CImageSensorIMX405::InfoGet(sCImageSensorInfo* info) const {
  if (info == nullptr) return 1;
  // The serial text goes into the module record first, because the record is copied into info
  // further down.
  std::memcpy(moduleRecord->serialNumber, serialText, sizeof serialText);
  info->i2cAddress = chip.address;
  info->i2cSpeed = kBusSpeed;
  info->driverWords[0] = 9;
  info->driverWords[1] = 1;
  info->word2048 = 2048;
  // Before a mode is chosen, row 0 stands in, so the frame duration still has a source.
  const sCImageSensorConfig& row = chip.modes[currentConfig >= 0 ? currentConfig : 0];
  // Frame rates are held in 1/256 frames per second, so this gives microseconds: a minimum rate of
  // 1280, or 5 frames per second, yields 200,000.
  info->maxFrameDuration =
      static_cast<uint32_t>(base::DivideOrZero(256'000'000U, row.minFrameRate));
  info->module = *moduleRecord;
  info->driverPair[0] = 0x0178;
  info->driverPair[1] = 0x00E6;
  info->sensorKind = 0;
  return 0;
}

uint32_t CImageSensorIMX405::LatchPointLineCountGet(eImageSensorUpdateType) { return 1; }
uint32_t CImageSensorIMX405::IsHDRConfiguration(unsigned int) { return 0; }
uint32_t CImageSensorIMX405::SifrBinningFactorGet(unsigned long) { return 1; }
uint32_t CImageSensorIMX405::OffsetForSifrRDHeightGet() const { return 113; }
// Rounds up to an even count, so 113 becomes 114.
uint32_t CImageSensorIMX405::SifrReadoutOffsetQuery(unsigned int lines) {
  return (lines + 1) & ~1U;
}

// An odd count goes up or down to an even one: 3177 becomes 3178 or 3176. Rounding down also
// limits the result to 19 bits, the form in which the frame length is queued.
uint32_t CImageSensorIMX405::FrameSizeQuery(unsigned int lines, bool up) const {
  if (up) return (lines + 1) & ~1U;
  return lines & ~1U & 0x7FFFF;
}

// Each mode has one bit in photoModes. With a mask of binary 101, modes 0 and 2 answer 1.
uint32_t CImageSensorIMX405::IsPhotoConfiguration(unsigned int mode) const {
  return ModeValid(mode) ? (chip.photoModes >> mode) & 1 : 0;
}

uint32_t CImageSensorIMX405::IsSifrOnGet(unsigned long mode) const {
  return IsSifrMode(mode) ? 1 : 0;
}

// Accepts types 1 and 2 by returning 0 and refuses the rest with 1. No register or field changes.
uint32_t CImageSensorIMX405::SetBinningMode(eImageSensorBinningType type) {
  return (type == 1 || type == 2) ? 0 : 1;
}

void CImageSensorIMX405::BinningModeSupportGet(unsigned int mode, unsigned int* supported) {
  if (supported != nullptr) *supported = IsBinned(mode) ? 3 : 0;
}

uint32_t CImageSensorIMX405::SIFRRatioGet() { return sifrOn != 0 ? activeHdrRatio : 256; }
int CImageSensorIMX405::SifrSkipRatioGet() { return static_cast<int>(sifrSkipRatio); }

// The SIFR flag needs both a SIFR mode and a non-zero ratio. A ratio of 0 therefore also stops the
// one-gain updates from writing the short-exposure registers.
void CImageSensorIMX405::SifrSkipRatioSet(unsigned int ratio) {
  sifrSkipRatio = ratio;
  sifrOn = (currentConfig >= 0 && IsSifrMode(currentConfig) && ratio != 0) ? 1 : 0;
}

// The maximum pixel value is returned even when info is null. Both white levels are the same and
// the ratio is 256.
uint32_t CImageSensorIMX405::HDRConfigGet(unsigned int mode, unsigned int, sSensorHDRInfo* info) {
  const uint32_t maximum = CImageSensor::PixelMaxValueGet(mode);
  if (info != nullptr) {
    info->kind = 0;
    info->ratio = 256;
    info->blackLevel = ModeValid(mode) ? chip.modes[mode].blackLevel : 0;
    info->whiteLevel = maximum;
    info->secondWhiteLevel = maximum;
  }
  return maximum;
}

uint32_t CImageSensorIMX405::FineIntegrationGet(unsigned int mode) const {
  return ModeValid(mode) ? chip.fineIntegration[mode] : 0;
}

// The shortest exposure is four lines plus the fine integration, in pixel clocks: 500 + 4 × 4224 =
// 17,396. SensorShutterValueQuery uses the same four-line floor.
uint32_t CImageSensorIMX405::MinEITGet(unsigned int mode) {
  if (!ModeValid(mode)) return 0;
  return chip.fineIntegration[mode] + 4 * chip.modes[mode].lineLength;
}

// Before a mode is chosen both crops are 0, and the message appears from debug level 10 upwards.
void CImageSensorIMX405::SensorDigitalCropGet(unsigned short* x, unsigned short* y) {
  const bool known = currentConfig >= 0 && ModeValid(currentConfig);
  if (!known && DbgLevelGet() >= 10) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "Sensor readout info not available (confg = %d)!",
                   static_cast<int>(currentConfig));
  }
  if (x != nullptr) *x = known ? chip.windows[currentConfig].cropX : 0;
  if (y != nullptr) *y = known ? chip.windows[currentConfig].cropY : 0;
}

void CImageSensorIMX405::GetBasicModuleInfo(bool* a, bool* b, eSensorType* type, bool* d) {
  if (type != nullptr) *type = static_cast<eSensorType>(0);
  if (a != nullptr) *a = true;
  if (b != nullptr) *b = true;
  if (d != nullptr) *d = true;
}

int CImageSensorIMX405::GetFrameCount() { return regs.Read8(reg::kFrameCounter); }

void CImageSensorIMX405::FrameSkipIntervalSet(unsigned int interval) {
  (void)regs.Queue(reg::kFrameSkip, interval, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

// Stores the inverse in units of 1/256: a factor of 64 becomes 1024, since 256 × 256 / 64 = 1024.
// Any other factor except 256 keeps the stored inverse and sets just the kind to 1.
uint32_t CImageSensorIMX405::InverseBinningGainFactorSet(unsigned short factor) {
  if (factor == 256) {
    inverseBinningGainFactor = 256;
    binningGainKind = 1;
  } else if (factor == 64) {
    inverseBinningGainFactor = 1024;
    binningGainKind = 2;
  } else {
    binningGainKind = 1;
  }
  inverseBinningGainFlag = binningGainKind;
  return 0;
}
