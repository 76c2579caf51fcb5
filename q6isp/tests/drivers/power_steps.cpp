// Steps over the ISP pins, the GPIO expander and the power supply of board 174. The supply is a
// test board class on CPowerSupplyPemberk: camera position p is device bit p whatever the rail
// group, and position 0 has a power-on script and rail lists (clock on board GPIO 0, shutdown on
// GPIO 2, focus supply on GPIO 8, the expander's output).
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "vrn/os/pools.h"

namespace {

/// The expander's bus on board 174.
constexpr uint32_t kExpanderBus = 3;

CGPIODriverYiv& Expander() {
  if (CGPIODriverYiv::Instance() == nullptr) {
    new CGPIODriverYiv("GPIODrvYiv", CRoot::Instance(),
                       CSystemConfigurator::instance->SMBInstanceGet(kExpanderBus));
  }
  return *CGPIODriverYiv::Instance();
}

CGPIODriverISP& Pins() {
  if (CGPIODriverISP::Instance() == nullptr) new CGPIODriverISP("GPIODrvISP", CRoot::Instance());
  return *CGPIODriverISP::Instance();
}

/// Initialize's result.
uint64_t YivInitStep(uint64_t, uint64_t, uint64_t) { return Expander().Initialize(false); }

/// a: mV. SetVoltage(0, a)'s result.
uint64_t YivVoltStep(uint64_t millivolts, uint64_t, uint64_t) {
  return Expander().SetVoltage(0, static_cast<int>(millivolts));
}

/// GetOutputs in tenths of a mV.
uint64_t YivOutStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Expander().GetOutputs(0, false) * 10.0f);
}

/// a: level. GpioSet(0, a), then GpioRead(0): set << 8 | read.
uint64_t YivSetStep(uint64_t level, uint64_t, uint64_t) {
  const uint32_t set = Expander().GpioSet(0, level != 0);
  return uint64_t{set} << 8 | Expander().GpioRead(0);
}

/// a: pin, b: level. GpioSet, then GpioRead: set << 8 | read.
uint64_t IspSetStep(uint64_t pin, uint64_t level, uint64_t) {
  const uint32_t set = Pins().GpioSet(static_cast<unsigned>(pin), level != 0);
  return uint64_t{set} << 8 | Pins().GpioRead(static_cast<unsigned>(pin));
}

constexpr sConfigScript kChannel0Script[] = {
    {0, 1, kScriptGpioSet}, {0, 2, kScriptWaitMs},  {2, 1, kScriptGpioSet},
    {0, 1, kScriptWaitMs},  {8, 1, kScriptGpioSet}, {0, 0, kScriptEnd},
};
constexpr sPowerRailDescr kChannel0Sensor[] = {
    {kRailTokenClock, 0}, {kRailTokenShutdown, 2}, {kRailTokenEnd, 0xFFFF'FFFF}};
constexpr sPowerRailDescr kChannel0Focus[] = {{kRailTokenAf, 8}, {kRailTokenEnd, 0xFFFF'FFFF}};

class CPowerSupplyTestBoard final : public CPowerSupplyPemberk {
 public:
  using CPowerSupplyPemberk::CPowerSupplyPemberk;

  uint32_t ConvertPowerRailBitfields(unsigned long position, ePowerRail) override {
    return 1u << position | static_cast<uint32_t>(position) << 24;
  }
  uint32_t CmdTurnOnDevicePower(uint32_t mask) override {
    if ((mask & 1) != 0) sendScript(std::size(kChannel0Script), kChannel0Script);
    return CPowerSupplyPemberk::CmdTurnOnDevicePower(mask);
  }
  uint32_t CmdTurnOffDevicePower(uint32_t mask) override {
    CLogger::Log("%s: devices off %#x\n", NameGet(), mask);
    if ((mask & 1) != 0) {
      ForceTurnOnPowerRail(false, kChannel0Focus);
      ForceTurnOnPowerRail(false, kChannel0Sensor);
    }
    return CPowerSupplyPemberk::CmdTurnOffDevicePower(mask);
  }
  void CmdInit(bool reset) override { CLogger::Log("%s: init %d\n", NameGet(), int{reset}); }
  int GetPowerRail(unsigned long position, ePowerRail group, void** list) override {
    if (position != 0 || list == nullptr) return 0;
    switch (group) {
      case kPowerRailSensor:
      case kPowerRailSensorAlt:
        *list = const_cast<sPowerRailDescr*>(kChannel0Sensor);
        return 1;
      case kPowerRailFocus:
        *list = const_cast<sPowerRailDescr*>(kChannel0Focus);
        return 1;
      default:
        return 0;
    }
  }
};

CPowerSupply& Supply() { return *CPowerSupply::instance; }

CSystemConfiguratorDouble& Configurator() {
  return *static_cast<CSystemConfiguratorDouble*>(CSystemConfigurator::instance);
}

ePowerRail Group(uint64_t group) { return static_cast<ePowerRail>(group); }

/// Free kernel objects: resources << 8 | semaphores.
uint64_t FreeObjects() {
  return uint64_t{CResourcePool::instance->Available()} << 8 |
         CSemaphorePool::instance->Available();
}

/// Creates the pins and the expander for the configurator's GPIO map, and the supply. The kernel
/// objects that the supply took: resources << 8 | semaphores.
uint64_t SupplyNewStep(uint64_t, uint64_t, uint64_t) {
  Configurator().GpioDriversSet(&Pins(), &Expander());
  if (CPowerSupply::instance != nullptr) return 0;
  const uint64_t free = FreeObjects();
  auto* supply = new CPowerSupplyTestBoard("PowerSupply", CRoot::Instance());
  supply->WaitTaskReady();
  return free - FreeObjects();
}

/// Deletes the supply: the kernel objects it gave back (as above) << 16 | whether instance is
/// null.
uint64_t SupplyDeleteStep(uint64_t, uint64_t, uint64_t) {
  const uint64_t free = FreeObjects();
  delete CPowerSupply::instance;
  return (FreeObjects() - free) << 16 | (CPowerSupply::instance == nullptr ? 1 : 0);
}

/// a: position, b: group.
uint64_t SupplyOnStep(uint64_t position, uint64_t group, uint64_t) {
  return Supply().TurnOnPower(position, Group(group));
}
uint64_t SupplyOffStep(uint64_t position, uint64_t group, uint64_t) {
  return Supply().TurnOffPower(position, Group(group));
}
uint64_t SupplyIsOnStep(uint64_t position, uint64_t group, uint64_t) {
  return Supply().IsPowerOn(position, Group(group)) ? 1 : 0;
}

uint64_t SupplyReadyStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Supply().WaitHWReady());
}

/// a: device bit.
uint64_t SupplyTimeStep(uint64_t bit, uint64_t, uint64_t) {
  return Supply().GetPowerOnTimeCode(static_cast<uint32_t>(bit));
}

/// a: position mask, b: count.
uint64_t SupplySelectStep(uint64_t mask, uint64_t count, uint64_t) {
  return static_cast<uint64_t>(Supply().TurnOffSelRail(static_cast<uint32_t>(mask), count));
}

/// a: device mask, b: on. Posts the command; the time code at posting.
uint64_t SupplyDeviceStep(uint64_t mask, uint64_t on, uint64_t) {
  const uint64_t posted = IspTimeCodeGet();
  const uint32_t result = on != 0 ? Supply().TurnOnDevicePower(static_cast<uint32_t>(mask))
                                  : Supply().TurnOffDevicePower(static_cast<uint32_t>(mask));
  return result == 1 ? posted : 0;
}

/// a: on. TurnOnAllRail or TurnOffAllRail.
uint64_t SupplyAllStep(uint64_t on, uint64_t, uint64_t) {
  return static_cast<uint64_t>(on != 0 ? Supply().TurnOnAllRail() : Supply().TurnOffAllRail());
}

/// a: 0 Reset, 1 Init.
uint64_t SupplyInitStep(uint64_t init, uint64_t, uint64_t) {
  return init != 0 ? static_cast<uint64_t>(Supply().Init()) : Supply().Reset();
}

/// a: channel, b: its power-redirect word.
uint64_t RedirectStep(uint64_t channel, uint64_t word, uint64_t) {
  Configurator().PowerRedirectSet(static_cast<unsigned>(channel), static_cast<uint32_t>(word));
  return 0;
}

/// Rail-token lists of the rail-record steps.
constexpr sPowerRailDescr kFocusOnly[] = {{kRailTokenAf, 57}, {kRailTokenEnd, 0xFFFF'FFFF}};
constexpr sPowerRailDescr kRearWide[] = {{kRailTokenClock, 11}, {kRailTokenShutdown, 20},
                                         {kRailTokenAvdd1, 51}, {kRailTokenAvdd2, 35},
                                         {kRailTokenDvdd, 19},  {kRailTokenEnd, 0xFFFF'FFFF}};
/// An unknown token in the middle, a GPIO wider than 16 bits and a token given twice.
constexpr sPowerRailDescr kOdd[] = {{kRailTokenAux1, 0x1'0006}, {0x1234'5678, 3},
                                    {kRailTokenAux4, 10},       {kRailTokenAux1, 6},
                                    {kRailTokenAux3, 9},        {kRailTokenEnd, 0xFFFF'FFFF}};
/// Board GPIOs 7 and 3 (the strobe enable, ISP pin 17, and channel 2's enable, pin 5).
constexpr sPowerRailDescr kForced[] = {
    {kRailTokenAux2, 7}, {0xAA55'0000, 1}, {kRailTokenDvdd, 3}, {kRailTokenEnd, 0xFFFF'FFFF}};
constexpr const sPowerRailDescr* kLists[] = {kFocusOnly, kRearWide, kOdd, kForced};

/// a: list, b: 0 to fill the record with 0xFFFF first (else 0x7777). The record's field c, in
/// field order.
uint64_t RailMapStep(uint64_t list, uint64_t prefill, uint64_t field) {
  sPowerRailInfo info;
  const uint16_t fill = prefill == 0 ? kNoPowerRail : 0x7777;
  for (uint16_t* entry = &info.avdd1Gpio; entry <= &info.shutdownGpio; ++entry) *entry = fill;
  Supply().PowerRailMapping(kLists[list], &info);
  return (&info.avdd1Gpio)[field];
}

/// a: list, b: on.
uint64_t RailForceStep(uint64_t list, uint64_t on, uint64_t) {
  Supply().ForceTurnOnPowerRail(on != 0, kLists[list]);
  return 0;
}

/// a: position, b: group. GetPowerRail, then PowerRailMapping as a sensor probe does: the
/// record's clock << 16 | shutdown, or afGpio for the focus group; all ones for no list.
uint64_t RailProbeStep(uint64_t position, uint64_t group, uint64_t) {
  sPowerRailInfo info;
  for (uint16_t* entry = &info.avdd1Gpio; entry <= &info.shutdownGpio; ++entry) {
    *entry = kNoPowerRail;
  }
  void* list = nullptr;
  if (Supply().GetPowerRail(position, Group(group), &list) == 0) return ~uint64_t{0};
  Supply().PowerRailMapping(list, &info);
  return group == kPowerRailFocus ? info.afGpio
                                  : uint64_t{info.clockGpio} << 16 | info.shutdownGpio;
}

/// The scripts of the script step, each run with a count of 4.
constexpr sConfigScript kScripts[][4] = {
    // A wait with a target; the end before a GPIO that must stay off.
    {{20, 1, kScriptWaitMs}, {0, 0, kScriptEnd}, {7, 1, kScriptGpioSet}, {0, 0, kScriptNop}},
    // An unknown command, then the strobe enable (board GPIO 7).
    {{0, 0, 5}, {7, 1, kScriptGpioSet}, {0, 0, kScriptNop}, {0, 0, kScriptNop1}},
    // The reset and clock maps.
    {{0, 0x5A, kScriptResetMapWrite}, {3, 0x3C, kScriptClockMapWrite}, {0, 0, kScriptEnd}},
};

/// a: script, b: count. The microseconds it took.
uint64_t ScriptStep(uint64_t script, uint64_t count, uint64_t) {
  const uint64_t start = IspTimeCodeGet();
  Supply().sendScript(count, kScripts[script]);
  return ClockToMicroSecondConvert(static_cast<uint32_t>(IspTimeCodeGet() - start));
}

/// a: selector.
uint64_t MeasureStep(uint64_t selector, uint64_t, uint64_t) {
  sPowerSupplyMeasurements record{.selector = static_cast<uint32_t>(selector), .values = {}};
  return static_cast<uint64_t>(Supply().MeasurementsReadGet(&record));
}

/// The board operations that the base does not support: the sum of their results.
uint64_t UnsupportedStep(uint64_t, uint64_t, uint64_t) {
  CPowerSupply& supply = Supply();
  uint32_t word = 0, other = 0;
  void* list = nullptr;
  int sum = supply.GetState(&word) + supply.CPowerSupply::GetBoardInfo(&word, &other) +
            supply.MiscOutputSet(kPowerOutputSpadBias, -23000.0f, -1, ~0ul) +
            supply.MiscOutputParamGet(0, &word) + supply.ManualConversionRead(1, 2) +
            supply.CPowerSupply::GetPowerRail(0, kPowerRailSensor, &list);
  return static_cast<uint64_t>(sum) | (list == nullptr ? 0 : 0x100);
}

uint64_t SupplyInfoStep(uint64_t, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Supply().Info());
}

/// a: position, b: group. RegisterDevice of the expander's driver.
uint64_t RegisterStep(uint64_t position, uint64_t group, uint64_t) {
  return Supply().RegisterDevice(&Expander(), position, Group(group));
}

/// Nine senders that each wait for one command, while the task is busy with channel 0's script.
struct Sender {
  unsigned long position;
  ePowerRail group;
  bool answered;  ///< The command had been handled when TurnOnPower returned.
  bool done;
};
constexpr unsigned kSenders = 9;
Sender senders[kSenders];

void SenderTask() {
  Sender& sender = *static_cast<Sender*>(CTaskPool::instance->InqTaskArg());
  (void)Supply().TurnOnPower(sender.position, sender.group);
  sender.answered = Supply().IsPowerOn(sender.position, sender.group);
  sender.done = true;
  CTaskPool::instance->Terminate(0);
}

/// The senders that were answered << 8 | those that finished, within 100 ms.
uint64_t SendersStep(uint64_t, uint64_t, uint64_t) {
  constexpr int kSenderPriority = 60;
  constexpr size_t kSenderStack = 2048;
  (void)Supply().TurnOnDevicePower(1);
  for (unsigned n = 0; n < kSenders; ++n) {
    senders[n] = {.position = 1 + n / 5, .group = Group(n % 5), .answered = false, .done = false};
    char name[vrn::kNameSize];
    std::snprintf(name, sizeof name, "PowerSender%u", n);
    (void)CTaskPool::instance->Spawn(name, kSenderPriority, kSenderStack, &SenderTask, &senders[n],
                                     false);
  }
  unsigned done = 0, answered = 0;
  for (int ms = 0; ms < 100 && done < kSenders; ++ms) {
    ISP_delay(0, 1);
    done = 0;
    answered = 0;
    for (const Sender& sender : senders) {
      done += sender.done ? 1 : 0;
      answered += sender.answered ? 1 : 0;
    }
  }
  return answered << 8 | done;
}

constexpr DrvStep kRows[] = {
    {"yivinit", &YivInitStep},     {"yivvolt", &YivVoltStep},      {"yivout", &YivOutStep},
    {"yivset", &YivSetStep},       {"ispset", &IspSetStep},        {"psunew", &SupplyNewStep},
    {"psudel", &SupplyDeleteStep}, {"psuon", &SupplyOnStep},       {"psuoff", &SupplyOffStep},
    {"psuis", &SupplyIsOnStep},    {"psuready", &SupplyReadyStep}, {"psutime", &SupplyTimeStep},
    {"psusel", &SupplySelectStep}, {"psudev", &SupplyDeviceStep},  {"psuall", &SupplyAllStep},
    {"psuinit", &SupplyInitStep},  {"redirect", &RedirectStep},    {"railmap", &RailMapStep},
    {"railforc", &RailForceStep},  {"railprob", &RailProbeStep},   {"script", &ScriptStep},
    {"psumeas", &MeasureStep},     {"psunone", &UnsupportedStep},  {"psuinfo", &SupplyInfoStep},
    {"psureg", &RegisterStep},     {"senders", &SendersStep},
};

}  // namespace

DRV_STEPS(power, kRows);
