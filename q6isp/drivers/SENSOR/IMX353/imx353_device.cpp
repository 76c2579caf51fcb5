// IMX353: the probe, construction and destruction, and the module data: the NVM with its
// version-6 (or I65) parser, the old layout's reader, the register snapshot, the static defect
// list by project and the high-speed output level of the second channel record.
#include <cstring>
#include <new>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV1/CNVMParserV6.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_module_info.h"
#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint8_t kBlockLayoutMark = 254;
constexpr size_t kOldFocusPixelGainMap = 0x7C0;
constexpr size_t kOldFocusPixelXtalk = 0x900;
constexpr uint16_t kDefectMarginColumns = 8, kDefectMarginRows = 12;
constexpr uint8_t kProcessBlockLayout = 3;
constexpr uint32_t kLinkFrequencies = 4;

}  // namespace

// Probe.

CImageSensor* CImageSensorIMX353::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char position, unsigned long) {
  return IsAttached(bus, name, parent, module, position);
}

CImageSensor* CImageSensorIMX353::IsAttached(CSMBusController* bus, const char* name,
                                             CObject* parent, const sSensorModuleDeviceData* module,
                                             unsigned char) {
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx353::kChipId) {
    return nullptr;
  }
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx353::kAddress, imx353::reg::kIdentity, id, 2)) {
    return nullptr;
  }
  if (id[0] != imx353::kIdentityHigh || id[1] != imx353::kIdentityLow353 ||
      !NVMDataAccessible(imx353::kAddress, bus)) {
    return nullptr;
  }
  return new CImageSensorIMX353(name, parent, bus, module);
}

// Construction.

CImageSensorIMX353::CImageSensorIMX353(const char* name, CObject* parent, CSMBusController* bus,
                                       const sSensorModuleDeviceData* module)
    : CImageSensorIMX343(name, parent, bus, module, false) {
  address = imx353::kAddress;
  i2cAddress = imx353::kAddress;
  // The module NVM buffer again, of the same size and filled the same way.
  auto* buffer = new uint8_t[imx343::kNvmBytes]{};
  if (module != nullptr && module->nvmImage != nullptr) {
    std::memcpy(
        buffer, module->nvmImage,
        module->nvmImageBytes < imx343::kNvmBytes ? module->nvmImageBytes : imx343::kNvmBytes);
  }
  nvm = buffer;
  NVMDataSet(nvm, imx343::kNvmBytes);
  delete[] registerSnapshot;
  registerSnapshot = new uint16_t[kSnapshotWords]{};
  thumbnailHDiv = 8;
  thumbnailVDiv = 8;
  lpdpTransmitter525 = kLpdpUnset;
  lpdpTransmitter550 = kLpdpUnset;
  lpdpLinkList = imx353::IMX353_ALPDP_Freq.link;
  lpdpLinkCount = imx353::kLinkPairs;
  pdafDescriptor = PDAF::SensorDescr::Get(PDAF::RE_IMX353_2x1HHC);
}

// The parsers and the register snapshot are released once, here; the base then finds them gone.
CImageSensorIMX353::~CImageSensorIMX353() {
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  delete[] registerSnapshot;
  registerSnapshot = nullptr;
}

uint32_t CImageSensorIMX353::IDGet() const { return imx353::kChipId; }

// Module information.

uint32_t CImageSensorIMX353::ModuleInfoGet() {
  uint8_t revision = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision, &revision, 1);
  generation = revision & 0x0F;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &revision2, 1);
  moduleRecord->nvmRevision = uint32_t{revision2} << 8 | generation;
  uint8_t second = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kRevision2, &second, 1);
  subVersion = static_cast<uint8_t>(second >> 6 & 3);

  NVMDataLoadFromSensor(0, imx343::kNvmBytes);
  // A second call builds its parsers again rather than leaking the first ones.
  imx343::parsers::Delete(nvmParser, dualCameraParser);
  if (imx343::parsers::IsI65Layout(nvm)) {
    imx343::parsers::CreateI65(*this, nvm, nvmParser);
  } else {
    dualCameraParser =
        CNVMParserDualCamera::IsSupported(NameAppend("NVMV2").text, this, nvm, IDGet());
    if (dualCameraParser != nullptr) (void)dualCameraParser->Info();
    nvmParser = new CNVMParserV6(NameAppend("NVM").text, this, nvm);
  }
  // The snapshot follows the family that InitSettingsSet will choose, and the layout says where
  // the module id lies: the layout is known before the snapshot is taken.
  const bool blockLayout = nvm[0] >= kBlockLayoutMark && nvm[1] == 0;
  newLayout = blockLayout ? 1 : 0;
  if (registerSnapshot != nullptr) GetRegisterValues(registerSnapshot);

  testPatternCount = imx353::kModes;
  pixelFrequency.count = generation < 2 ? 1 : 2;
  mipi.count = kLinkFrequencies;

  if (blockLayout) {
    ModuleInfoGet_New();
  } else {
    ModuleInfoGet_Old();
  }

  switch (GetProjectID()) {
    case 24:
    case 26:
      LoadDefectTable(0, 0, kDefectMarginColumns, kDefectMarginRows);
      break;
    case 36:
      LoadDefectTable(0, 36, kDefectMarginColumns, kDefectMarginRows);
      break;
    default:
      break;
  }

  const sChannelConnectivity* second1 = CSystemConfigurator::instance != nullptr
                                            ? CSystemConfigurator::instance->ConnectivitiesGet(1)
                                            : nullptr;
  if (second1 != nullptr) sensorHsOutputVoltage = static_cast<uint16_t>(second1->hsLevel);

  // The focus-pixel data of the block-directory parser where it exists, else at the old offsets.
  if (dualCameraParser != nullptr) {
    imx343::parsers::FocusPixelData(nullptr, dualCameraParser, &focusPixelGainMap,
                                    &focusPixelXtalk);
  } else {
    focusPixelGainMap = nvm + kOldFocusPixelGainMap;
    focusPixelXtalk = nvm + kOldFocusPixelXtalk;
  }
  DecodeFocusUnit();

  if (dualCameraParser != nullptr) {
    imx343::module_info::SetProcess(*moduleRecord, kProcessBlockLayout);
    CLogger::Print("IMX353:colorFilterType = %d process = %d\n", 0, int{kProcessBlockLayout});
  }
  return 0;
}

void CImageSensorIMX353::ModuleInfoGet_Old() {
  using namespace imx343::module_info;
  sCImageSensorModuleInfo& info = *moduleRecord;
  ModuleInfoGetKA();
  info.moduleId = nvm[3] >> 3;
  info.actuator = {1, static_cast<uint16_t>(nvm[9] >> 5)};
  info.lens = {1, static_cast<uint16_t>(nvm[10] >> 5)};
  info.irFilter = {1, nvm[6]};
  info.focus = {1, kFocusId};
  info.led = {1, kLedId};
  info.config0 = nvm[11];
  uint8_t build[kBuildStringBytes] = {nvm[3],  nvm[19], nvm[20], nvm[21],
                                      nvm[22], nvm[23], nvm[24], nvm[25]};
  SetBuildString(info, build);
  const uint8_t* color = nvm + ((nvm[80] & 1) != 0 ? 81 : 71);
  uint16_t abs[4];
  for (size_t i = 0; i < 4; ++i) {
    abs[i] = static_cast<uint16_t>(((color[2 * i] & 0x0F) << 8 | color[2 * i + 1]) * 8);
  }
  SetAbsColor(info, abs);
  // The focus words as the module stores them, 2047 for a missing macro word.
  const uint8_t* limits = nvm + ((nvm[80] & 2) != 0 ? 89 : 64);
  const auto infinity = static_cast<uint16_t>(limits[0] << 8 | limits[1]);
  const auto macro = static_cast<uint16_t>(limits[2] << 8 | limits[3]);
  SetFocusLimits(info, infinity, macro == 0 ? 2047 : macro);
  (void)getSensorSerialNumString();
  SetDates(info);
}
