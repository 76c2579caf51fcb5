// IMX356: the probe (an IMX356, or an IMX353 die of module revision 3 or 4), construction, the
// module data with both parsers, the register snapshot, and the register set-up by fab variant
// with its 12 MHz input clock.
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV6.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/IMX356/CImageSensorIMX356.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "CImageSensorIMX356";
// Lowest first NVM byte of the block layout. With a second byte of 0, first bytes 254 and 255 both
// select it.
constexpr uint8_t kBlockLayoutMark = 254;
constexpr uint16_t kDefectMarginColumns = 8, kDefectMarginRows = 12;
constexpr uint8_t kProcess = 5;
constexpr uint16_t kLevel = 0x202;
constexpr auto kOutputSourceLink = static_cast<ePowerOutputSrc>(3);
// The register takes MHz × 256, so 12 MHz is 12 × 256 = 3072 = 0x0C00.
constexpr uint16_t kInputClock12MHz = 0x0C00;

// Gives 0.0 while the timestamp frequency is still zero, which keeps the log line from dividing by
// zero.
double Seconds() {
  const uint32_t hz = IspTimestampFrequency();
  return hz == 0 ? 0.0 : static_cast<double>(IspTimeCodeGet()) / hz;
}

}  // namespace

// Probe.

CImageSensor* CImageSensorIMX356::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char, unsigned long) {
  // A null module or an expected id of 0 accepts whatever the bus reports. Another chip's id ends
  // the probe here, before any bus traffic.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx356::kChipId) {
    return nullptr;
  }
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx353::kAddress, imx353::reg::kIdentity, id, 2)) {
    return nullptr;
  }
  if (id[0] != imx353::kIdentityHigh ||
      (id[1] != imx353::kIdentityLow356 && id[1] != imx353::kIdentityLow353)) {
    return nullptr;
  }
  if (!NVMDataAccessible(imx353::kAddress, bus)) return nullptr;
  // The driver has to exist before the module revision can be read, because the NVM read is a
  // member function. On success it passes to the caller; on refusal it is deleted below.
  auto* driver = new CImageSensorIMX356(name, parent, bus, module);
  // The read's result is ignored. If the byte is left unwritten it stays 0, which gives revision
  // 0, and an IMX353 die is then refused.
  uint8_t project = 0;
  (void)driver->NVMReadByteFromSensor(imx353::kModuleRevisionByte, &project);
  // An IMX356 die is accepted whatever its module revision; the revision test below is for IMX353
  // dies alone.
  if (id[1] == imx353::kIdentityLow356) return driver;
  // Bits 4-2 of the byte: 0x0C gives revision 3 and 0x10 gives 4, the two that are accepted.
  const unsigned revision = project >> 2 & 7;
  CLogger::Print("IMX356: CAMPROJ : 0x%x sensor rev 0x%x\n", unsigned{project}, revision);
  if (revision == 3 || revision == 4) return driver;
  delete driver;
  return nullptr;
}

// Construction.

CImageSensorIMX356::CImageSensorIMX356(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX353(name, parent, bus, module) {
  // Zero-filled, so a module image shorter than the NVM leaves zeros behind it; a longer one is
  // cut to kNvmBytes.
  auto* buffer = new uint8_t[imx343::kNvmBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(
        buffer, module->nvmImage,
        module->nvmImageBytes < imx343::kNvmBytes ? module->nvmImageBytes : imx343::kNvmBytes);
  }
  nvm = buffer;
  NVMDataSet(nvm, imx343::kNvmBytes);
  // The base constructor has already run, so the snapshot it may have left is released before this
  // class puts its own size in place. GetRegisterValues writes kSnapshotValues words for each of
  // the kModes modes into it.
  delete[] registerSnapshot;
  registerSnapshot = new uint16_t[kSnapshotWords]{};
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
  newLayout = 1;
  // Unset makes LinkAndReadBack write 1 to both transmitter registers and still send the link
  // frequency word.
  lpdpTransmitter525 = kLpdpUnset;
  lpdpTransmitter550 = kLpdpUnset;
  lpdpLinkList = imx356::IMX356_ALPDP_Freq.link;
  lpdpLinkCount = imx356::kLinkPairs;
  dualCameraParser = nullptr;
  testPatternCount = imx356::kModes;
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::RE_IMX353_2x1HHC);
}

// The IMX353's destructor releases the parsers and the snapshot, once each.
CImageSensorIMX356::~CImageSensorIMX356() = default;

// Reports the IMX356 for an accepted IMX353 die too, so code that asks for the id can't tell the
// two dies apart.
uint32_t CImageSensorIMX356::IDGet() const { return imx356::kChipId; }

// Module information.

uint32_t CImageSensorIMX356::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  rawGeneration = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  // The second revision byte goes above the low four bits of the first: 0xC0 and 3 give 0xC003.
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | rawGeneration;
  // Raised to at least 2, so a raw 0 or 1 becomes 2 while 3 stays 3. The raw value remains
  // available through RawGenerationGet.
  generation = rawGeneration < 2 ? 2 : rawGeneration;
  uint8_t second = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &second, 1);
  // The top two bits choose the fab: 0x00 is kFabN, 0x80 is kFabO and 0xC0 is kFabY. 0x40 gives 1,
  // which has no row in kFabRows.
  fabId = static_cast<uint8_t>(second >> 6 & 3);
  CLogger::Print("356: IMX%x %s sensorFabID: 0x%x  Line: %d\n", IDGet(), "ModuleInfoGet",
                 unsigned{fabId}, 936);

  NVMDataLoadFromSensor(0, imx343::kNvmBytes);
  // Parsers from an earlier call go first, because both pointers are overwritten below.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  dualCameraParser =
      CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
  if (dualCameraParser != nullptr) (void)dualCameraParser->Info();
  nvmParser = new CNVMParserV6(NameAppend("NVM").text, this, nvm);
  // The snapshot follows the pixel-frequency index selected at this moment, because
  // GetRegisterValues takes its lists from RepSet.
  if (registerSnapshot != nullptr) GetRegisterValues(registerSnapshot);
  pixelFrequency.count = 2;
  mipi.count = imx356::kLinkFrequencies;

  if (nvm[0] >= kBlockLayoutMark && nvm[1] == 0) {
    newLayout = 1;
    ModuleInfoGet_New();
  } else {
    newLayout = 0;
    CImageSensorIMX353::ModuleInfoGet_Old();
  }
  LoadDefectTable(0, 36, kDefectMarginColumns, kDefectMarginRows);
  const sChannelConnectivity* record = CSystemConfigurator::instance != nullptr
                                           ? CSystemConfigurator::instance->ConnectivitiesGet(1)
                                           : nullptr;
  // Without a configurator or a connectivity record the earlier voltage stays. LinkAndReadBack
  // later passes it to SetHSOutputReg.
  if (record != nullptr) sensorHsOutputVoltage = static_cast<uint16_t>(record->hsLevel);
  if (dualCameraParser != nullptr) {
    imx343::parsers::FocusPixelData(nullptr, dualCameraParser, &focusPixelGainMap,
                                    &focusPixelXtalk);
    DecodeFocusUnit();
  }
  imx343::module_info::SetProcess(*moduleRecord, kProcess);
  CLogger::Print("IMX356:colorFilterType = %d process = %d\n", 0, int{kProcess});
  return 0;
}

// Must make the same choice as ConfigTable: the plain lists go with table A and the 198 lists with
// table B. Otherwise the registers would run a different timing from the mode record.
const sSensorRegCfgSet* CImageSensorIMX356::RepSet() const {
  return pixelFrequency.selected == 1 ? sSensorRegCfgREPN_Ptrs : sSensorRegCfgREPN_198_Ptrs;
}

// Builds the register values of every mode from the lists, without reading the chip. `out` must
// have room for kSnapshotValues * kModes words.
void CImageSensorIMX356::GetRegisterValues(uint16_t* out) {
  if (out == nullptr) return;
  const sSensorRegCfgSet* set = RepSet();
  const sSensorRegCfgSet& common = set[imx356::kCommonEntry];
  for (size_t mode = 0; mode < imx356::kModes; ++mode) {
    uint8_t bytes[imx356::kSearchEntries] = {};
    // The common list is searched before the mode's list, in the order in which the set-up sends
    // them.
    RegisterListSearch(imx356::IMX356_ALPDP_Freq.search, imx356::kSearchEntries, common.pairs,
                       common.count, bytes, true);
    RegisterListSearch(imx356::IMX356_ALPDP_Freq.search, imx356::kSearchEntries, set[mode].pairs,
                       set[mode].count, bytes, false);
    for (size_t i = 0; i < imx353::kSnapshotValues; ++i) {
      // Two neighbouring bytes form one word, high byte first, and mode m's words start at
      // kSnapshotValues * m.
      out[imx353::kSnapshotValues * mode + i] =
          static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
  }
}

// Register set-up.

uint16_t CImageSensorIMX356::SetUpSensorCode() const {
  // Format 2 takes precedence over the layout, so its code comes from offset 50 in either layout.
  // The code itself is stored high byte first.
  const size_t at = nvm[2] == 2 ? 50 : (newLayout != 0 ? 37 : 4);
  return static_cast<uint16_t>(nvm[at] << 8 | nvm[at + 1]);
}

namespace {

/// A fab variant's log texts (index 1, other index), version words and fab list.
struct FabRow {
  uint8_t fab;
  const char* format;
  const char* format198;
  uint32_t version, version198;
  // The set-up sends entry 0 alone, after the REP lists.
  const sSensorRegCfgSet* list;
};
// SendSetAndLog passes the same five arguments to every format here: the sensor code, three
// version bytes and the mode. A new row's formats must take them in that order and with those
// types.
constexpr FabRow kFabRows[] = {
    {CImageSensorIMX356::kFabN, "REPN Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "REPN 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", REPN_VERSION, REPN_198_VERSION,
     sSensorRegCfgREPN_PSRR_Ptrs},
    {CImageSensorIMX356::kFabY, "REPY Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "REPY 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", REPY_VERSION, REPY_198_VERSION,
     sSensorRegCfgREPY_PSRR_Ptrs},
    {CImageSensorIMX356::kFabO, "REPO Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "REPO 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", REPO_VERSION, REPO_198_VERSION,
     sSensorRegCfgREPO_PSRR_Ptrs},
};

// Returns null for a fab id without a row, such as 1; the set-up then leaves out the fab list.
const FabRow* FabRowOf(uint8_t fab) {
  for (const FabRow& row : kFabRows) {
    if (row.fab == fab) return &row;
  }
  return nullptr;
}

}  // namespace

// The common list goes out first, so where both lists write a register the mode's value stands.
// The version is split into bytes for the log: 0x040207 prints as 4.2.7.
void CImageSensorIMX356::SendSetAndLog(const sSensorRegCfgSet* set, unsigned int mode,
                                       const char* format, uint32_t version) {
  sendSensorConfig(set[imx356::kCommonEntry].count, set[imx356::kCommonEntry].pairs);
  // A mode past the set's end gets the common list and an error line, and the family's log line is
  // still printed.
  if (mode < imx356::kSetEntries) {
    sendSensorConfig(set[mode].count, set[mode].pairs);
  } else {
    VRN_ERROR("%s: %s: no register list for mode %u\n", NameGet(), "InitSettingsSet", mode);
  }
  CLogger::Print(format, unsigned{SetUpSensorCode()}, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                 version & 0xFF, static_cast<int>(mode));
}

void CImageSensorIMX356::LogUnknownFab() const {
  CLogger::Print(pixelFrequency.selected == 1 ? "%s ERROR: Unknown Sensor FAB ID: 0x%x n"
                                              : "%s ERROR: 198 Unknown Sensor FAB ID: 0x%x \n",
                 NameGet(), unsigned{fabId});
}

// Brings the chip from reset to a configured mode. `mode` indexes the register lists: ConfigSet
// passes the record's settingsIndex, which can differ from the mode the host asked for. All fabs
// get the same REP lists; fab 3 at index 1, for example, gets the plain REPN lists, the REPY log
// text and then the REPY fab list.
uint32_t CImageSensorIMX356::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  const bool plain = pixelFrequency.selected == 1;
  // The log line and the fab list follow the REP lists: an unknown fab gets the lists alone.
  if (const FabRow* fab = FabRowOf(fabId); fab != nullptr) {
    SendSetAndLog(RepSet(), mode, plain ? fab->format : fab->format198,
                  plain ? fab->version : fab->version198);
    sendSensorConfig(fab->list[0].count, fab->list[0].pairs);
  } else {
    const sSensorRegCfgSet* set = RepSet();
    sendSensorConfig(set[imx356::kCommonEntry].count, set[imx356::kCommonEntry].pairs);
    if (mode < imx356::kSetEntries) sendSensorConfig(set[mode].count, set[mode].pairs);
    LogUnknownFab();
  }
  // Follows the lists so that these clock values stand even where a list writes the same
  // registers.
  InputClockFreqSet();
  LinkAndReadBack(mode);
  return 0;
}

void CImageSensorIMX356::InputClockFreqSet() {
  CLogger::Print("%s IMX356: running at 12mHz\n", "InputClockFreqSet");
  (void)RegOneWordUpdate(imx353::reg::kInputClock, kInputClock12MHz);
  (void)RegOneByteUpdate(imx353::reg::kPllInputDivider, 1);
}

// Has to run after the lists are sent, because it reads the SIFR frame length and the read-out
// window back from the chip and keeps them as the driver's state.
void CImageSensorIMX356::LinkAndReadBack(unsigned int mode) {
  // The two transmitter registers get 2 and the low byte of 0x202, which is also 2.
  lpdpTransmitterLevel = kLevel;
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter551, 2);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter552,
                         static_cast<uint8_t>(lpdpTransmitterLevel));
  // The settings stay unset (0xFF) here: 1 is written while they are.
  (void)RegOneByteUpdate(imx343::reg::kLpdpFrequencyUpdate,
                         lpdpTransmitter525 == kLpdpUnset ? 1 : lpdpTransmitter525);
  (void)RegOneByteUpdate(imx343::reg::kLpdpTransmitter550,
                         lpdpTransmitter550 == kLpdpUnset ? 1 : lpdpTransmitter550);
  if (CPowerSupply::instance != nullptr) {
    (void)CPowerSupply::instance->MiscOutputSet(kOutputSourceLink, 0.0F,
                                                mode == 3 || mode == 8 ? 1 : 0, 1);
  }
  // Unset is not 0, so the word is written in that state too; a setting of 0 leaves it out.
  if (lpdpTransmitter550 != 0) (void)RegOneWordUpdate(imx343::reg::kLpdpFrequency, LinkWord());
  uint8_t sifr[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kSifrFrameLength, sifr, 3);
  // 24 bits, high byte first: 0x00, 0x0A, 0x54 give 2644.
  sifrFrameLength = uint32_t{sifr[0]} << 16 | uint32_t{sifr[1]} << 8 | sifr[2];
  uint8_t end[2] = {};
  uint8_t start[2] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYEnd, end, 2);
  (void)imx343::bus::Read(busController, address, imx343::reg::kReadoutYStart, start, 2);
  readoutStart = static_cast<uint16_t>(start[0] << 8 | start[1]);
  readoutHeight = static_cast<uint32_t>(end[0] << 8 | end[1]) - readoutStart + 1;
  firstReadoutLine = readoutStart;
  SetHSOutputReg(sensorHsOutputVoltage);
  (void)RegOneByteUpdate(imx343::reg::kOutputSetting, 0x00);
  CLogger::Print("%s:%s DONE: TS: %f\n", NameGet(), "InitSettingsSet", Seconds());
}

// An unknown mode returns 1 before anything changes. Otherwise the exposure limits and the mode
// state are set, the registers are loaded, and the sizes, window, SIFR and thumbnail settings
// follow, since a later reset and list load would overwrite them.
uint32_t CImageSensorIMX356::ConfigSet(unsigned long mode) {
  const sCImageSensorConfig* record = ConfigGet(mode);
  if (record == nullptr) return 1;
  if (record->hBinning != 0 && record->vBinning != 0) {
    exposureMargin = 20;
    alignmentMask = kMaskBinned;
  } else if (mode == 7) {
    exposureMargin = 32;
    alignmentMask = kMaskBinned;
  } else {
    exposureMargin = 14;
    alignmentMask = kMaskUnbinned;
  }
  ConfigUpdate(mode);
  StreamEntry& main = streamInfo.entries[0];
  main.enabled = 1;
  (void)InitSettingsSet(record->settingsIndex);
  (void)OutputSizeSet(record->width, record->height);
  // Width and height are stored low byte first, unlike in the sensor's registers: 4224 (0x1080)
  // becomes 0x80, 0x10.
  main.driverBytes[0] = static_cast<uint8_t>(record->width);
  main.driverBytes[1] = static_cast<uint8_t>(record->width >> 8);
  main.driverBytes[2] = static_cast<uint8_t>(record->height);
  main.driverBytes[3] = static_cast<uint8_t>(record->height >> 8);
  // With `manual` false the zeros are ignored and the window comes from the mode's record.
  ReadOutSizeSet(false, 0, 0, 0, 0, false);
  SifrSkipRatioSet(static_cast<unsigned int>(sifrSkipValue));
  ThumbnailSet(thumbnailHDiv, thumbnailVDiv);
  (void)OneByteUpdateQueue(imx343::reg::kThumbnailEnable, 0x00);
  (void)OneByteUpdateQueue(imx343::reg::kSecondStreamEnable, 0x00);
  FlashHiPeriod1Line();
  MultiDeviceSyncConfig();
  return 0;
}
