// The IMX414's LPDP link: training, the AUX read, output level, rates and the charge pump.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/CImageSensorIMX414";

namespace link = imx414::link;

constexpr uint32_t kLaneStatus = 0x00202;
constexpr unsigned kLaneStatusBytes = 6;
constexpr int kLaneStatusReads = 1002;

}  // namespace

uint32_t CImageSensorIMX414::LPDPAuxRead(uint32_t address, uint8_t length, uint8_t* data) {
  return link.AuxRead(address, length, data);
}

uint32_t CImageSensorIMX414::FullLinkTraining() {
  const sCImageSensorConfig* mode = Mode(static_cast<unsigned long>(currentConfig));
  if (CSystemConfigurator::instance != nullptr) {
    (void)CSystemConfigurator::instance->ConnectivitiesGet(
        static_cast<unsigned long>(powerDeviceId));
  }
  (void)port.Write(link::kConfiguration,
                   imx4x4::LinkConfiguration(mode != nullptr ? mode->modeFlags : 4));
  uint8_t operation[4] = {};
  (void)port.Read(imx414::reg::kOperationMode, operation, sizeof(operation));
  // Every table but the last (the IMX514 has a second one), the level, then the enable table.
  const auto tables = link.Tables();
  for (size_t i = 0; i + 1 < tables.size(); ++i) sendSensorConfig(tables[i].count, tables[i].pairs);
  if (hsOutputLevel != 0xFFFF) (void)link.HsOutputSet(hsOutputLevel);
  ISP_delay(0, 20);
  if (tables.size() > 1) sendSensorConfig(tables.back().count, tables.back().pairs);
  ISP_delay(0, 60);
  uint8_t status[4] = {};
  (void)port.Read(link::kStatus, status, sizeof(status));
  uint8_t ready = 0;
  (void)port.Read(link::kAuxReady, &ready, 1);
  if (ready != 1) {
    (void)port.Read(imx414::reg::kOperationMode, operation, sizeof(operation));
    const char* chip = link.Variant().chip;
    VRN_ERROR("%s LPDP FL No AuxReady():%d %s_OPERATION_MODE:  0x%02x%02x%02x%02x\n", chip, ready,
              chip, operation[0], operation[1], operation[2], operation[3]);
    StatusRegistersDump();
    return 0;
  }
  uint8_t lanes[kLaneStatusBytes] = {};
  const imx4x4::LinkVariant& variant = link.Variant();
  bool done = false;
  for (int read = 0; read < kLaneStatusReads && !done; ++read) {
    if (link.AuxRead(kLaneStatus, kLaneStatusBytes, lanes) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", kLaneStatus);
      continue;
    }
    done = (lanes[0] & variant.laneMask) == variant.laneDone;
  }
  if (done) {
    CLogger::Print("LPDP full link training done. %02x\n", lanes[0]);
  } else {
    VRN_ERROR("LPDP full link training had failed: 0x%02x\n", lanes[0]);
    StatusRegistersDump();
  }
  return 0;
}

uint32_t CImageSensorIMX414::SensorHsOutputLevelSet(unsigned short level) {
  if (link.HsOutputSet(level)) hsOutputLevel = level;
  return 0;
}

uint32_t CImageSensorIMX414::MipiFreqConfigSet(unsigned long selection) {
  return link.RateSelect(selection, streaming != 0);
}

uint64_t CImageSensorIMX414::LpdpFreqGet(unsigned long entry) { return link.LpdpFreqGet(entry); }

uint32_t CImageSensorIMX414::MipiFreqGet(unsigned long entry) {
  const sCImageSensorConfig* mode = Mode(static_cast<unsigned long>(currentConfig));
  return link.MipiFreqGet(entry, mode != nullptr ? mode->pixelFormat : 0);
}

uint32_t CImageSensorIMX414::ChargePumpFreqGet(unsigned long index) {
  const auto pumps = link.Variant().chargePumps;
  return index < pumps.size() ? pumps[index].hz : 0;
}

uint32_t CImageSensorIMX414::ChargePumpFreqConfigSet(unsigned long index) {
  const auto pumps = link.Variant().chargePumps;
  if (index >= pumps.size()) return 1;
  uint32_t result = 0;
  if (streaming != 0) {
    (void)port.Queue(link::kChargePumpA, pumps[index].divider);
    (void)port.Queue(link::kChargePumpB, pumps[index].divider);
    result = port.Trigger(false, kI2CUpdateNoCheck);
  }
  chargePump.selected = static_cast<uint16_t>(index);
  return result;
}
