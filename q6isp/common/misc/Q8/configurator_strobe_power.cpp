// The strobe driver that goes with a sensor, and the board's power-supply driver.
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/bases/probe_tables.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_power_supplies.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/STROBE/strobe_probe_table.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

/// The rows of the strobe probe table, and none.
constexpr eStrobeRow kStrobeDastro = kStrobeRowDastro;
constexpr eStrobeRow kStrobeLM3566 = kStrobeRowLM3566;
constexpr eStrobeRow kStrobeKelv = kStrobeRowKelv;
constexpr eStrobeRow kStrobeDisplay = kStrobeRowDisplay;
constexpr eStrobeRow kStrobeMoltane = kStrobeRowMoltane;
constexpr eStrobeRow kStrobeLM3567 = kStrobeRowLM3567;
// Stands for a row outside the probe table, which the bounds check in Probe answers with null.
constexpr auto kNoStrobe = static_cast<eStrobeRow>(0xFF);

/// A sensor family's strobes: the first row, the row tried when it finds nothing, the LED type.
struct sStrobeFamily {
  eStrobeRow first;
  eStrobeRow second;
  eFlashLEDType ledType;
};

// Without an environment the board is 0, which is none of the known boards, so the switches below
// take their default branch.
uint32_t Board() {
  return CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
}

/// The family of a sensor id; kNoStrobe rows for an unknown one (after its log line).
sStrobeFamily FamilyOf(uint16_t sensorId) {
  // The sensor id alone settles the family except for the front group, whose strobe also depends
  // on the board. Only the rear group names a second row.
  switch (sensorId) {
    case 0x337:
    case 0x343:
    case 0x353:
    case 0x356:
    case 0x372:
    case 0x403:
    case 0x405:
    case 0x503:
      return {kStrobeLM3566, kStrobeLM3567, kFlashLEDRear};
    case 0x190:
    case 0x314:
    case 0x354:
    case 0x414:
    case 0x514:
      // The same id leads to different hardware: 0x190 gives the Kelv row on T8Q and W905 but the
      // display row on both Z7v numbers. Another board gets no strobe and a log line.
      switch (Board()) {
        case CSystemConfigurator::kBoardT8Q:
        case CSystemConfigurator::kBoardW905:
          return {kStrobeKelv, kNoStrobe, kFlashLEDFront};
        case CSystemConfigurator::kBoardZ7v:
        case CSystemConfigurator::kBoardZ7vB:
          return {kStrobeDisplay, kNoStrobe, kFlashLEDFront};
        default:
          CLogger::Log("Unknown Sensor: 0x%x\n", unsigned{sensorId});
          return {kNoStrobe, kNoStrobe, kFlashLEDNone};
      }
    case 0x590:
      return {kStrobeMoltane, kNoStrobe, kFlashLEDTofLaser};
    case 0xD56:
      return {kStrobeDastro, kNoStrobe, kFlashLEDProjector};
    default:
      CLogger::Log("Unknown Strobe combination, 0x%x\n", unsigned{sensorId});
      return {kNoStrobe, kNoStrobe, kFlashLEDNone};
  }
}

CStrobeDriver* Probe(eStrobeRow row, CSMBusController* bus, const char* name, CObject* parent,
                     uint32_t channel) {
  // The range test has to come first, because kNoStrobe would otherwise index past the array. An
  // empty slot in the table also counts as nothing found.
  if (row >= kStrobeRows || _strobeArray[row] == nullptr) return nullptr;
  return _strobeArray[row](bus, name, parent, channel);
}

}  // namespace

// Returns null when neither row yields a driver. For sensor 0x337 the LM3566 row is probed first
// and the LM3567 row only if that gave null; for 0x590 the second row is kNoStrobe, so one probe
// decides.
CStrobeDriver* CSystemConfigurator::StrobeConfiguratorGet(uint32_t bus, const char* name,
                                                          uint16_t sensorId, uint32_t channel) {
  const sStrobeFamily family = FamilyOf(sensorId);
  CSMBusController* controller = SMBInstanceGet(bus);
  CStrobeDriver* strobe = Probe(family.first, controller, name, this, channel);
  if (strobe == nullptr) strobe = Probe(family.second, controller, name, this, channel);
  // The LED type comes from the sensor's family, not from the row that answered, so both rear
  // drivers are set to the rear type.
  if (strobe != nullptr) strobe->SetLEDType(family.ledType, 0);
  return strobe;
}

// No supply is looked for on the I2C buses; the boards' supplies are created in PowerDiscoverSPMI.
CPowerSupply* CSystemConfigurator::PowerDiscoverSMB(const char*, CObject*) { return nullptr; }

// Picks the supply by board number alone. A board outside the three families gets null and no log
// line, so the caller has to accept a missing supply.
CPowerSupply* CSystemConfigurator::PowerDiscoverSPMI(const char*, CObject* parent) {
  CPowerSupply* supply = nullptr;
  switch (Board()) {
    case kBoardZ7v:
    case kBoardZ7vB:
      supply = new CPowerSupplyZ7v("PowerSupplyDrvZ7v", parent);
      break;
    case kBoardT8Q:
      supply = new CPowerSupplyT8Q("PowerSupplyDrvT8Q", parent);
      break;
    case kBoardW905:
      supply = new CPowerSupplyW905("PowerSupplyDrvW905", parent);
      break;
    default:
      return nullptr;
  }
  CLogger::Log("%s: %p, TS: %f \n", "PowerDiscoverSPMI", static_cast<void*>(supply),
               static_cast<double>(ClockToSecondConvert(static_cast<uint32_t>(IspTimeCodeGet()))));
  return supply;
}
