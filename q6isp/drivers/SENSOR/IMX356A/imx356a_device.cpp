// IMX356A: the probe that powers the module in its own rail order, the block-layout module data,
// the register set-up by fab variant at 24 MHz, the lens-shading grids and the link training
// that waits for both lane-status bytes.
#include <algorithm>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/IMX356A/CImageSensorIMX356A.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Takes the module from probe to trained link. IsAttached powers the rails, checks the identity
// and builds the driver; ModuleInfoGet then reads revision, fab and NVM and stores what later
// steps depend on. InitSettingsSet picks its register lists by fabId, the lens-shading methods
// pick their grid by lscRevision, and FullLinkTraining drives the lanes at sensorHsOutputVoltage,
// so ModuleInfoGet has to come before them. Probe, PowerOn and PowerOff share the same two static
// power sequences.
constexpr char kLogSource[] = "CImageSensorIMX356A";
constexpr uint8_t kBlockLayoutMark = 254;
constexpr uint16_t kDefectMarginColumns = 8, kDefectMarginRows = 12;
constexpr uint8_t kProcess = 5;
constexpr uint16_t kInputClock24MHz = 0x1800;
constexpr uint32_t kLaneStatusAddress = 0x00202;
constexpr uint8_t kLaneStatusBytes = 6;
constexpr int kTrainingPolls = 5;
constexpr int kErrorDebugLevel = 10;

// A rail the board lacks, or a missing configurator, is passed over silently, so the sequences
// below can name each rail without testing for it.
void SetGpio(uint16_t gpio, bool on) {
  if (gpio == kNoPowerRail || CSystemConfigurator::instance == nullptr) return;
  CSystemConfigurator::instance->GpioSet(gpio, on);
}

// Null without a configurator, so callers test the result before reading it and otherwise keep
// their defaults.
const sChannelConnectivity* SecondRecord() {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->ConnectivitiesGet(1)
             : nullptr;
}

}  // namespace

// Probe and power.

void CImageSensorIMX356A::PowerOnSequence(const sPowerRailInfo* info) {
  // The supplies rise in this order and PowerOffSequence drops them in the reverse one; a change
  // here needs its mirror there.
  for (const uint16_t gpio : {info->aux1Gpio, info->avdd1Gpio, info->dvddGpio, info->avdd2Gpio}) {
    SetGpio(gpio, true);
  }
  // The supplies get time to settle before the clock starts and the shutdown line is released.
  ISP_delay(0, 2);
  SetGpio(info->clockGpio, true);
  SetGpio(info->shutdownGpio, true);
  ISP_delay(0, 3);
}

// Puts the chip into shutdown first, then stops its clock, and only then removes the supplies, so
// it is not left running on partial power.
void CImageSensorIMX356A::PowerOffSequence(const sPowerRailInfo* info) {
  SetGpio(info->shutdownGpio, false);
  // The wait serves the clock alone, so a board without a clock rail skips both.
  if (info->clockGpio != kNoPowerRail) {
    SetGpio(info->clockGpio, false);
    ISP_delay(0, 1);
  }
  for (const uint16_t gpio : {info->avdd2Gpio, info->dvddGpio, info->avdd1Gpio, info->aux1Gpio}) {
    SetGpio(gpio, false);
  }
}

CImageSensor* CImageSensorIMX356A::IsAttached(CSMBusController* bus, const char* name,
                                              CObject* parent,
                                              const sSensorModuleDeviceData* module, unsigned char,
                                              unsigned long powerDeviceId) {
  sPowerRailInfo rails;
  if (sensor_kit::ProbeRailsGet(powerDeviceId, &rails)) PowerOnSequence(&rails);
  CLogger::Print("IMX356A: %s: Line:%d\n", "IsAttached", 96);
  // No module data, or an expected id of 0, means that any sensor may be probed for. Another
  // non-zero id than 0x356 ends the probe before the bus is touched.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx356::kChipId) {
    PowerOffSequence(&rails);
    return nullptr;
  }
  CLogger::Print("IMX356A: %s: Line:%d\n", "IsAttached", 113);
  uint8_t id[2] = {};
  // The first read wakes the chip's interface; only the second counts.
  (void)sensor_kit::ReadRegisters(*bus, imx353::kAddress, imx353::reg::kIdentity, id, 2);
  // The high byte must match, while the low byte may be that of the 356 or the 353. A failed read
  // or another id takes the power away again, so that a refused probe leaves the rails off.
  if (!sensor_kit::ReadIdentity(*bus, imx353::kAddress, imx353::reg::kIdentity, id, 2) ||
      id[0] != imx353::kIdentityHigh ||
      (id[1] != imx353::kIdentityLow356 && id[1] != imx353::kIdentityLow353)) {
    PowerOffSequence(&rails);
    return nullptr;
  }
  auto* driver = new CImageSensorIMX356A(name, parent, bus, module);
  driver->pdafDescriptor = PDAF::SensorDescr::Get(PDAF::RE_IMX353_2x1HHC);
  driver->PowerDeviceIdSet(powerDeviceId);
  driver->PowerRailUpdate(&rails);
  uint8_t project = 0;
  (void)driver->NVMReadByteFromSensor(imx353::kModuleRevisionByte, &project);
  // Bits 2 to 4 of the byte are shown as the sensor revision: 0x4D shifted right by 2 is 0x13, and
  // its low three bits give 3.
  CLogger::Print("IMX356A: CAMPROJ : 0x%x sensor rev 0x%x\n", unsigned{project},
                 unsigned{project >> 2 & 7U});
  return driver;
}

CImageSensorIMX356A::CImageSensorIMX356A(const char* name, CObject* parent, CSMBusController* bus,
                                         const sSensorModuleDeviceData* module)
    : CImageSensorIMX356(name, parent, bus, module) {}

CImageSensorIMX356A::~CImageSensorIMX356A() = default;

void CImageSensorIMX356A::PowerOn() {
  // powerRails is read in place as an sPowerRailInfo, so the two layouts must stay identical.
  PowerOnSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}
void CImageSensorIMX356A::PowerOff() {
  PowerOffSequence(reinterpret_cast<const sPowerRailInfo*>(powerRails));
}

// Does nothing and reports 0, as the next method does; neither hands the call on to the base
// class.
uint32_t CImageSensorIMX356A::BlackLevelClampEnable(bool) { return 0; }
uint32_t CImageSensorIMX356A::ExtBaseCalDataSet(q6isp::sExtBaseCalData*) { return 0; }
uint32_t CImageSensorIMX356A::ConfigSet(unsigned long mode) {
  return CImageSensorIMX356::ConfigSet(mode);
}

const uint16_t* CImageSensorIMX356A::LinkWords() const { return imx356a::IMX356A_ALPDP_Freq.words; }

// Module information.

uint32_t CImageSensorIMX356A::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  rawGeneration = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  // Revision2 goes above the low nibble of the first revision byte: 0x81 and 0x23 give 0x8103.
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | rawGeneration;
  // Raw generations 0 and 1 are treated as 2; rawGeneration keeps the value as read.
  generation = rawGeneration < 2 ? 2 : rawGeneration;
  uint8_t second = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &second, 1);
  // The top two bits choose the fab: 0x00 is kFabN, 0x80 kFabD and 0xC0 kFabY. 0x40 gives 1, which
  // has no row in kFabRows.
  fabId = static_cast<uint8_t>(second >> 6 & 3);
  CLogger::Print("IMX%x %s\n", IDGet(), "ModuleInfoGet");

  // Has to precede the parser and the defect list, as both work on the nvm buffer filled here.
  NVMDataLoadFromSensor(0, imx343::kNvmBytes);
  // Parsers from an earlier call go first, so the method can run again. Only the dual-camera
  // parser is built anew, which is why the helpers below get null for the other one.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  dualCameraParser =
      CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
  if (dualCameraParser != nullptr) (void)dualCameraParser->Info();
  if (registerSnapshot != nullptr) GetRegisterValues(registerSnapshot);
  pixelFrequency.count = 2;
  mipi.count = imx356a::kLinkFrequencies;

  // Accepts a first byte of 254 or 255 followed by 0; a blank FF FF start fails on the second
  // byte. Without newLayout, PerModuleLSCGet reports no valid table.
  if (nvm[0] >= kBlockLayoutMark && nvm[1] == 0) {
    newLayout = 1;
    ModuleInfoGet_New();
    const uint32_t build =
        imx343::parsers::BuildInfo(nullptr, dualCameraParser, imx343::parsers::kBuild);
    const uint32_t config =
        imx343::parsers::BuildInfo(nullptr, dualCameraParser, imx343::parsers::kConfig);
    // Only the low bytes count, build above config: 0x12 and 0x34 make 0x1234.
    imx343::module_info::SetSensorCode(
        *moduleRecord, static_cast<uint16_t>((build & 0xFF) << 8 | (config & 0xFF)));
  }
  // Needs the parser made above for the hermit lists. The margins are subtracted from stored
  // positions, so column 100, row 100 becomes column 92, row 88.
  LoadDefectTable(0, 0, kDefectMarginColumns, kDefectMarginRows);
  if (const sChannelConnectivity* record = SecondRecord(); record != nullptr) {
    sensorHsOutputVoltage = static_cast<uint16_t>(record->hsLevel);
  }
  if (dualCameraParser != nullptr) {
    imx343::parsers::FocusPixelData(nullptr, dualCameraParser, &focusPixelGainMap,
                                    &focusPixelXtalk);
    DecodeFocusUnit();
  }
  imx343::module_info::SetProcess(*moduleRecord, kProcess);
  CLogger::Print("IMX356A:colorFilterType = %d process = %d\n", 0, int{kProcess});
  if (dualCameraParser != nullptr) {
    uint8_t lsc = 0;
    (void)dualCameraParser->GetLSCRevision(&lsc);
    // Keeps the low five bits, so the signed field cannot turn negative: 0x22 gives 2. Without a
    // parser the field keeps its value, initially 0, which selects the small grid.
    lscRevision = static_cast<int8_t>(lsc & 0x1F);
  }
  moduleRecord->lscVersion = static_cast<uint8_t>(lscRevision);
  return 0;
}

// Builds the snapshot from the VUN lists rather than from the chip. The caller's buffer must hold
// kSnapshotValues words for each of the ten modes.
void CImageSensorIMX356A::GetRegisterValues(uint16_t* out) {
  if (out == nullptr) return;
  const sSensorRegCfgSet* set =
      pixelFrequency.selected == 1 ? sSensorRegCfgVUN_Ptrs : sSensorRegCfgVUN_198_Ptrs;
  const sSensorRegCfgSet& common = set[imx356a::kCommonEntry];
  for (size_t mode = 0; mode < imx356::kModes; ++mode) {
    uint8_t bytes[imx356a::kSearchEntries] = {};
    // Both searches fill the same bytes, the common list first and the mode's own list second,
    // matching the rule that a mode's settings come on top of the common ones.
    RegisterListSearch(imx356a::IMX356A_ALPDP_Freq.search, imx356a::kSearchEntries, common.pairs,
                       common.count, bytes, true);
    RegisterListSearch(imx356a::IMX356A_ALPDP_Freq.search, imx356a::kSearchEntries, set[mode].pairs,
                       set[mode].count, bytes, false);
    // Joins byte pairs, high byte first: bytes 2 and 3 form value 1, which for mode 3 lands at 3 *
    // kSnapshotValues + 1. The search list must therefore supply two bytes for each value.
    for (size_t i = 0; i < imx353::kSnapshotValues; ++i) {
      out[imx353::kSnapshotValues * mode + i] =
          static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    }
  }
}

// Register set-up.

namespace {

/// A fab variant's register sets (index 1, other index), log texts and version words.
struct FabRow {
  uint8_t fab;
  const sSensorRegCfgSet* set;
  const sSensorRegCfgSet* set198;
  const char* format;
  const char* format198;
  uint32_t version, version198;
};
constexpr FabRow kFabRows[] = {
    {CImageSensorIMX356A::kFabN, sSensorRegCfgVUN_Ptrs, sSensorRegCfgVUN_198_Ptrs,
     "VUN Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "VUN 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", VUN_VERSION, VUN_198_VERSION},
    {CImageSensorIMX356A::kFabY, sSensorRegCfgVUY_Ptrs, sSensorRegCfgVUY_198_Ptrs,
     "VUY Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "VUY 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", VUY_VERSION, VUY_198_VERSION},
    {CImageSensorIMX356A::kFabD, sSensorRegCfgVUD_Ptrs, sSensorRegCfgVUD_198_Ptrs,
     "VUD Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n",
     "VUD 198 Sensor C%04X Config FW Ver: %x.%x.%x, Cfg#: %d\n", VUD_VERSION, VUD_198_VERSION},
};

// Matches on the stored fab number, since the numbers 0, 3 and 2 are not row positions. Null means
// an unknown fab, which the caller has to handle.
const FabRow* FabRowOf(uint8_t fab) {
  for (const FabRow& row : kFabRows) {
    if (row.fab == fab) return &row;
  }
  return nullptr;
}

}  // namespace

uint32_t CImageSensorIMX356A::InitSettingsSet(unsigned int mode) {
  (void)Reset();
  // Index 1 takes the plain lists and any other index the 198 ones, the same split
  // GetRegisterValues makes.
  const bool plain = pixelFrequency.selected == 1;
  // An unknown fab sends no list at all; the rest of the set-up runs.
  if (const FabRow* fab = FabRowOf(fabId); fab != nullptr) {
    SendSetAndLog(plain ? fab->set : fab->set198, mode, plain ? fab->format : fab->format198,
                  plain ? fab->version : fab->version198);
    // This fab needs one more list, sent after the mode's set whichever frequency is selected.
    if (fab->fab == kFabD) {
      sendSensorConfig(sSensorRegCfgVUD_PSRR_Ptrs[0].count, sSensorRegCfgVUD_PSRR_Ptrs[0].pairs);
    }
  } else {
    LogUnknownFab();
  }
  // Comes after the lists so that the 24 MHz values stand over anything they wrote to the same
  // registers, and it runs for an unknown fab too.
  InputClockFreqSet();
  LinkAndReadBack(mode);
  return 0;
}

// 0x1800 carries 24 in its high byte. The PLL input divider belongs to that clock, so the two
// writes have to change together.
void CImageSensorIMX356A::InputClockFreqSet() {
  CLogger::Print("%s IMX356A: running at 24mHz\n", "InputClockFreqSet");
  (void)RegOneWordUpdate(imx353::reg::kInputClock, kInputClock24MHz);
  (void)RegOneByteUpdate(imx353::reg::kPllInputDivider, 2);
}

// Lens shading.

void CImageSensorIMX356A::PerModuleLSCInfoGet(unsigned char* columns, unsigned char* rows,
                                              unsigned short* size) {
  // PerModuleLSCGet repeats this test, and both must agree because callers size their buffers from
  // the answer here: revision 1 gives the small grid, 2 the large one.
  const bool large = lscRevision >= 2;
  if (columns != nullptr) *columns = large ? imx356a::kLargeColumns : imx356a::kSmallColumns;
  if (rows != nullptr) *rows = large ? imx356a::kLargeRows : imx356a::kSmallRows;
  if (size != nullptr) *size = large ? imx356a::kLargeBytes : imx356a::kSmallBytes;
}

void CImageSensorIMX356A::PerModuleLSCGet(unsigned char* valid, unsigned char* table, float* x,
                                          float* y) {
  const bool large = lscRevision >= 2;
  const imx356a::AlpdpFreq& grid = imx356a::IMX356A_ALPDP_Freq;
  // Positions are copied only when both pointers are given, and do not depend on a parser or on
  // the table being valid.
  if (x != nullptr && y != nullptr) {
    if (large) {
      std::copy(std::begin(grid.largeX), std::end(grid.largeX), x);
      std::copy(std::begin(grid.largeY), std::end(grid.largeY), y);
    } else {
      std::copy(std::begin(grid.smallX), std::end(grid.smallX), x);
      std::copy(std::begin(grid.smallY), std::end(grid.smallY), y);
    }
  }
  uint8_t ok = 0;
  // Calibration data exists only with a parser and the block layout; otherwise table is left
  // untouched and valid becomes 0.
  if (dualCameraParser != nullptr && newLayout != 0) {
    ok = imx343::parsers::Lsc(nullptr, dualCameraParser, table,
                              large ? imx356a::kLargeBytes : imx356a::kSmallBytes);
  }
  if (valid != nullptr) *valid = ok;
}

// Link training.

uint32_t CImageSensorIMX356A::FullLinkTraining() {
  // Settings 0 to 3 are written below as 0x81 to 0x84, so 2 becomes 0x83; anything higher falls
  // back to 0x80.
  const uint32_t setting = Mode().modeFlags;
  const sChannelConnectivity* record = SecondRecord();
  // Without a record the swap is 0, and then the polarity register is not written at all.
  const uint32_t swap = record != nullptr ? static_cast<uint32_t>(record->linkWord) : 0;
  if (swap != 0) {
    CLogger::Print("IMX356A::%s: Swap Pol: 0x%x,  Line: %d\n", "FullLinkTraining", swap, 414);
    (void)RegOneByteUpdate(imx353::reg::kLpdpLaneSwap, static_cast<uint8_t>(swap));
  }
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkSetting,
                         setting < 4 ? static_cast<uint8_t>(0x81 + setting) : 0x80);
  (void)RegOneByteUpdate(imx343::reg::kLinkPowerDown, 0x00);
  // Applied once the link's power-down is cleared and before the link list is sent, with the level
  // ModuleInfoGet took from the board record.
  SetHSOutputReg(sensorHsOutputVoltage);
  KS_delay(0, 1);
  sendInit(lpdpLinkCount, lpdpLinkList);
  KS_delay(0, 20);
  // Starts at zero so that a failed first read cannot pass for a trained link.
  uint8_t status[kLaneStatusBytes] = {};
  bool trained = false;
  // Polls follow each other without a pause, and a failed read uses one up; the settling time lies
  // in the delay before the loop.
  for (int poll = 0; poll < kTrainingPolls && !trained; ++poll) {
    if (LPDPAuxRead(kLaneStatusAddress, kLaneStatusBytes, status) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", kLaneStatusAddress);
    }
    // In DisplayPort's lane status each lane has a nibble, and 7 means clock recovery,
    // equalisation and symbol lock. 0x77 and 0x07 thus stand for lanes 0 to 2 locked and lane 3
    // idle; the exact comparison rejects any other lane count.
    trained = status[0] == 0x77 && status[1] == 0x07;
  }
  // Failure shows only in the log, from debug level 10 up; the return value is 0 on each path.
  if (!trained) {
    if (DbgLevelGet() >= kErrorDebugLevel) {
      VRN_ERROR("LPDP full link training had failed: 0x%02x%02x\n", unsigned{status[0]},
                unsigned{status[1]});
    }
    return 0;
  }
  // The receiver has locked by now, so this asks the sensor for its own verdict.
  uint8_t result[4] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kTrainingResult, result, 4);
  if (result[0] == 'M' && result[2] == 0 && result[3] == 0) {
    // The constants repeat what the condition has just established: two zero bytes and 'M', which
    // is 0x4D. Byte 1 is read but not judged.
    CLogger::Print("LPDP full link training passed!: 0x%02x%02x  0x%02X\n", 0U, 0U, 0x4DU);
  } else {
    CLogger::Print("LPDP full link training error: 0x%02x%02x  0x%02X\n", unsigned{result[2]},
                   unsigned{result[3]}, unsigned{result[0]});
  }
  return 0;
}
