#include "q6isp/tests/camera_modules/module_power.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace modules_test {
namespace {

/// The GPIO expander's bus on board 174.
constexpr uint32_t kExpanderBus = 3;

constexpr sPowerRailDescr kWideSensor[] = {
    {kRailTokenClock, 0}, {kRailTokenShutdown, 2}, {kRailTokenEnd, 0xFFFF'FFFF}};
constexpr sPowerRailDescr kWideFocus[] = {{kRailTokenAf, 8}, {kRailTokenEnd, 0xFFFF'FFFF}};
constexpr sPowerRailDescr kFrontSensor[] = {
    {kRailTokenClock, 1}, {kRailTokenShutdown, 3}, {kRailTokenEnd, 0xFFFF'FFFF}};
/// Board 172's tele camera: its clock and shutdown on channel 0's pins, its supplies on the
/// rig's other switched lines (aux1 and avdd1 on channel 2's clock and enable, dvdd on the
/// strobe enable, avdd2 on GPIO 43's pin).
constexpr sPowerRailDescr kTeleSensor[] = {{kRailTokenClock, 0},        {kRailTokenShutdown, 2},
                                           {kRailTokenAux1, 1},         {kRailTokenAvdd1, 3},
                                           {kRailTokenDvdd, 7},         {kRailTokenAvdd2, 43},
                                           {kRailTokenEnd, 0xFFFF'FFFF}};

/// Which rail list a board's camera position has, by group.
struct RailRow {
  uint32_t board;
  unsigned long position;
  const sPowerRailDescr* sensor;
  const sPowerRailDescr* focus;
};
constexpr RailRow kRailRows[] = {
    {174, 0, kWideSensor, kWideFocus},
    {174, 2, kFrontSensor, nullptr},
    {224, 0, kWideSensor, nullptr},
    {175, 2, kFrontSensor, nullptr},
    {172, 5, kWideSensor, nullptr},
    // ---- s2: board 175's wide and super-wide positions, on channel 0's pins.
    {175, 0, kWideSensor, nullptr},
    {175, 4, kWideSensor, nullptr},
    // ---- s2 end.
    // ---- The IMX353 family's: board 172's tele camera.
    {172, 1, kTeleSensor, nullptr},
};

class CPowerSupplyModules final : public CPowerSupplyPemberk {
 public:
  using CPowerSupplyPemberk::CPowerSupplyPemberk;

  uint32_t ConvertPowerRailBitfields(unsigned long position, ePowerRail) override {
    return 1u << position | static_cast<uint32_t>(position) << 24;
  }
  void CmdInit(bool reset) override { CLogger::Log("%s: init %d\n", NameGet(), int{reset}); }
  int GetPowerRail(unsigned long position, ePowerRail group, void** list) override {
    if (list == nullptr) return 0;
    for (const RailRow& row : kRailRows) {
      if (row.board != CEnvironment::instance->PlatformId() || row.position != position) continue;
      const sPowerRailDescr* rails = group == kPowerRailFocus ? row.focus : row.sensor;
      if (rails == nullptr) return 0;
      *list = const_cast<sPowerRailDescr*>(rails);
      return 1;
    }
    return 0;
  }
};

}  // namespace

void PowerSupplyCreate(CObject* parent) {
  auto* configurator = static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
  CSystemConfiguratorDouble::T8QGpioMapAlsoFor(CEnvironment::instance->PlatformId());
  auto* pins = new CGPIODriverISP("GPIODrvISP", parent);
  CGPIODriverYiv* expander = nullptr;
  if (CSMBusController* bus = configurator->SMBInstanceGet(kExpanderBus);
      bus != nullptr && CEnvironment::instance->PlatformId() == 174) {
    expander = new CGPIODriverYiv("GPIODrvYiv", parent, bus);
  }
  configurator->GpioDriversSet(pins, expander);
  auto* supply = new CPowerSupplyModules("PowerSupply", parent);
  supply->WaitTaskReady();
}

}  // namespace modules_test
