// An image that does what the system configurator will do for the camera PMUs of board 172: it
// creates the SPMI controllers "Spmi0" and "Spmi1" from the host's address table of boot argument
// 15, then runs one job a boot over their transactions and interrupt lines and prints what it saw.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "hal/cpu.h"
#include "hal/registers.h"
#include "q6isp/drivers/ADC-DAC/CCD3710.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/drivers/GPIO/CGPIODriverISP.h"
#include "q6isp/drivers/GPIO/CGPIODriverPemberk.h"
#include "q6isp/drivers/GPIO/CGPIODriverYiv.h"
#include "q6isp/drivers/GPIO/wire/pemberk.h"
#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
#include "q6isp/drivers/SPMI/CSpmiControllerQ7.h"
#include "q6isp/tests/camera_pmu_jobs.h"
#include "q6isp/tests/support/CSystemConfiguratorDouble.h"
#include "q6isp/tests/support/heap_operations.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

using namespace pmu_test;
namespace spmi = q6isp::wire::spmi;

namespace {

constexpr hal::Window kScratch{
    hal::Address(bsp::wire::kHostInterfaceBase + bsp::wire::host_interface::kScratch)};
constexpr int kSpmiPriority = 20;
/// The time code's mode, as the image sets it: six counts a microsecond.
constexpr uint32_t kTimeCodeMode = 2;
constexpr unsigned kControllers = 2;

void AwaitStep(uint32_t step) {
  while (kScratch.read32(kStepRegister * sizeof(uint32_t)) < step) os::Sleep(1);
}

constinit CSpmiControllerQ8* controllers[kControllers] = {};

/// Free kernel resources and semaphores, and the heap bytes allocated.
struct KernelObjects {
  size_t resources = CResourcePool::instance->Available();
  size_t semaphores = CSemaphorePool::instance->Available();
  size_t heapBytes = heap_space_allocated();
};
constinit KernelObjects* beforeControllers = nullptr;

bool CreateControllers() {
  beforeControllers = new KernelObjects;
  uint32_t table = 0;
  if (CEnvironment::instance->BootArg(spmi::kAddressBootArgument, &table) != 0 || table == 0) {
    CLogger::Print("no SPMI addresses\n");
    return false;
  }
  const hal::Window words{hal::Address(table)};
  const uint32_t configuration = words.read32(spmi::kConfigurationWord * 4);
  for (unsigned bus = 0; bus < kControllers; ++bus) {
    const uint32_t registers = words.read32((spmi::kFirstBusWord + bus) * 4);
    char name[8] = "Spmi0";
    name[4] = static_cast<char>('0' + bus);
    controllers[bus] = new CSpmiControllerQ8(name, CRoot::Instance(), configuration, registers,
                                             spmi::kFirstLine + int(bus), kSpmiPriority);
  }
  // The start-up handshake left its descriptor size in the step register.
  kScratch.write32(kStepRegister * sizeof(uint32_t), 0);
  CLogger::Print("controllers ready, hardware %d %d\n", controllers[0]->SpmiHwOK(),
                 controllers[1]->SpmiHwOK());
  return true;
}

void PrintBytes(const char* what, const uint8_t* bytes, size_t count) {
  CLogger::Print("%s:", what);
  for (size_t index = 0; index < count; ++index) CLogger::Print(" %02x", bytes[index]);
  CLogger::Print("\n");
}

void Transactions(CSpmiController& spmi) {
  const uint8_t register_write[] = {0x05}, value[] = {0x80};
  CLogger::Print("register write %d\n", spmi.Write(kPmuSlave, register_write, 1, value, 1, 10));
  const uint8_t zero[] = {0x00}, seven_bits[] = {0x7F};
  CLogger::Print("register 0 write %d\n", spmi.Write(kPmuSlave, zero, 1, seven_bits, 1, 10));
  const uint8_t long_address[] = {0x12, 0x34};
  uint8_t twenty[20] = {};
  CLogger::Print("long read %d\n", spmi.Read(kPmuSlave, long_address, 2, twenty, 20, 10));
  PrintBytes("long read bytes", twenty, sizeof(twenty));
  const uint8_t at_40[] = {0x40};
  uint8_t seventeen[17];
  for (uint8_t index = 0; index < sizeof(seventeen); ++index) seventeen[index] = 0x60 + index;
  CLogger::Print("extended write %d\n", spmi.Write(kPmuSlave, at_40, 1, seventeen, 17, 10));
  const uint8_t at_1f[] = {0x1F}, at_20[] = {0x20};
  uint8_t one = 0, other = 0;
  CLogger::Print("short reads %d %d\n", spmi.Read(kPmuSlave, at_1f, 1, &one, 1, 10),
                 spmi.Read(kPmuSlave, at_20, 1, &other, 1, 10));
  CLogger::Print("short read bytes %02x %02x\n", one, other);
  CLogger::Print("Write16 %d\n", spmi.Write16(kPmuSlave, 0x6200, 0xBEEF));
  CLogger::Print("no semaphore %d\n",
                 spmi.ReadInternal(true, 0, 10, kPmuSlave, at_20, 1, &one, 1, true));
  CLogger::Print("free slots %zu\n", spmi.freeSlots());
}

void LateAnswer(CSpmiController& spmi) {
  const uint8_t address[] = {0x01};
  uint8_t canary = kCanary;
  CLogger::Print("late read %d\n", spmi.Read(kPmuSlave, address, 1, &canary, 1, 10));
  // The answer comes 15 ms after the request, 5 ms after the time-out.
  os::Sleep(10);
  CLogger::Print("after the late answer: canary %02x, signalled %d, free slots %zu\n", canary,
                 os::IsSignalled(spmi.doneSemaphore()), spmi.freeSlots());
  uint8_t next = 0;
  CLogger::Print("next read %d %02x\n", spmi.Read(kPmuSlave, address, 1, &next, 1, 10), next);
}

/// More requests than the pool holds: 65 of 8 bytes.
void OversizedRead(CSpmiController& spmi) {
  const uint8_t address[] = {0x00, 0x00};
  static uint8_t bytes[65 * 8];
  CLogger::Print("oversized read %d, free slots %zu\n",
                 spmi.Read(kPmuSlave, address, 2, bytes, sizeof bytes, 10), spmi.freeSlots());
}

void AbsentSlave(CSpmiController& spmi) {
  const uint32_t before = spmi.faultCount();
  const uint8_t address[] = {0x10, 0x00};
  uint8_t byte = 0;
  CLogger::Print("absent read %d\n", spmi.Read(kAbsentSlave, address, 2, &byte, 1, 10));
  os::Sleep(2);
  CLogger::Print("faults +%u, free slots %zu\n", spmi.faultCount() - before, spmi.freeSlots());
  CLogger::Print("suspend %d, free slots %zu, faults %u\n", spmi.Suspend(), spmi.freeSlots(),
                 spmi.faultCount());
}

void InterruptLines(CSpmiController& spmi) {
  os::OwnedSemaphore semaphores[5];
  for (int index = 0; index < 5; ++index) {
    CLogger::Print("register %d: %d\n", index,
                   spmi.ExternalInterruptSemaRegister(kPmuSlave, kTestLine, semaphores[index]));
    // Before the line is full: a second copy would leave no room for the fourth.
    if (index != 1) continue;
    CLogger::Print("register again: %d\n",
                   spmi.ExternalInterruptSemaRegister(kPmuSlave, kTestLine, semaphores[1]));
  }
  CLogger::Print("unregister 0: %d, again: %d\n",
                 spmi.ExternalInterruptSemaUnregister(kTestLine, semaphores[0]),
                 spmi.ExternalInterruptSemaUnregister(kTestLine, semaphores[0]));
  CLogger::Print("lines bound\n");
  AwaitStep(1);
  for (int index = 1; index < 4; ++index) {
    CLogger::Print("semaphore %d: %d\n", index, os::Wait(semaphores[index], os::Milliseconds(5)));
  }
  for (int index = 1; index < 4; ++index) {
    (void)spmi.ExternalInterruptSemaUnregister(kTestLine, semaphores[index]);
  }
  CLogger::Print("lines free\n");
  spmi.ExternalInterruptEnable(3, true);
  spmi.ExternalInterruptEnable(0, false);
  spmi.ExternalInterruptEnable(0, false);
  spmi.ExternalInterruptDisable(0, false);
  spmi.ExternalInterruptEnable(16, true);
  CLogger::Print("enables set\n");
  AwaitStep(2);
  spmi.ExternalInterruptDisable(0, false);
  CLogger::Print("common enable off\n");
}

void IspPins() {
  CGPIODriverISP pins("GPIODrvISP", CRoot::Instance());
  CLogger::Print("instance %d\n", CGPIODriverISP::Instance() == &pins);
  CLogger::Print("set %u %u %u %u %u\n", pins.GpioSet(1, true), pins.GpioSet(2, true),
                 pins.GpioSet(4, false), pins.GpioSet(17, false), pins.GpioSet(20, true));
  CLogger::Print("read %u %u %u %u %u\n", pins.GpioRead(1), pins.GpioRead(2), pins.GpioRead(4),
                 pins.GpioRead(17), pins.GpioRead(20));
  (void)pins.GpioSet(17, true);
  (void)pins.GpioSet(2, false);
  CLogger::Print("read again %u %u, configure %u\n", pins.GpioRead(17), pins.GpioRead(2),
                 pins.Configure(5, 0xFFFF'FFFF));
}

void StrayLine() {
  uint32_t table = 0;
  (void)CEnvironment::instance->BootArg(spmi::kAddressBootArgument, &table);
  const hal::Window words{hal::Address(table)};
  CSpmiControllerQ8 stray("SpmiStray", CRoot::Instance(),
                          words.read32(spmi::kConfigurationWord * 4),
                          words.read32((spmi::kFirstBusWord + 2) * 4), kStrayLine, kSpmiPriority);
  CLogger::Print("stray hardware %d\n", stray.SpmiHwOK());
}

/// Scenario 10's PMU part: PMU1 (B0) from reset to active and its outputs, PMU2 (A0) refusing
/// slot 2. The scenario enables each PMU when asked, as board GPIO 4 will.
void PmuStart() {
  CGPIODriverPemberk pmu1("GPIODrvPMU1", CRoot::Instance(), controllers[0]);
  CLogger::Print("enable PMU1\n");
  AwaitStep(1);
  CLogger::Print("PMU1 initialize %u\n", pmu1.Initialize(false));
  const uint32_t set = pmu1.GpioSet(21, true);
  const uint32_t voltage = pmu1.SetVoltage(19, 2850);
  const uint32_t clock4 = pmu1.ClockConfigure(1, true, 4);
  const uint32_t clock6 = pmu1.ClockConfigure(1, true, 6);
  const uint32_t slot = pmu1.PowerOnOffSlotConfigure(5, 2);
  CLogger::Print("PMU1 set %u voltage %u clock %u %u slot %u\n", set, voltage, clock4, clock6,
                 slot);
  CLogger::Print("PMU1 temperature %.4f\n", static_cast<double>(pmu1.GetOutputs(90, false)));
  CGPIODriverPemberk pmu2("GPIODrvPMU2", CRoot::Instance(), controllers[1]);
  CLogger::Print("enable PMU2\n");
  AwaitStep(2);
  const uint32_t initialized = pmu2.Initialize(false);
  CLogger::Print("PMU2 initialize %u slot %u\n", initialized, pmu2.PowerOnOffSlotConfigure(5, 2));
}

/// The A0 PMU's operations one by one; the scenario judges the registers.
void PmuOperations() {
  CGPIODriverPemberk pmu("GPIODrvPMU", CRoot::Instance(), controllers[0]);
  CLogger::Print("not enabled %u\n", pmu.Initialize(false));
  CLogger::Print("enable PMU\n");
  AwaitStep(1);
  const uint32_t initialized = pmu.Initialize(true);
  CLogger::Print("initialize %u powered %d\n", initialized, pmu.IsPoweredOn());
  const uint32_t refused = pmu.Configure(3, 0);
  const uint32_t input = pmu.Configure(4, 0x40 | 0x400);
  CLogger::Print("configure %u %u %u\n", refused, input, pmu.Configure(5, 1));
  CLogger::Print("read %u %u\n", pmu.GpioRead(5), pmu.GpioRead(4));
  (void)pmu.GpioSet(2, true);
  (void)pmu.GpioSet(5, true);
  for (const auto& [index, millivolts] :
       {std::pair{18u, 1800}, {25u, 1000}, {17u, 1500}, {24u, 5000}, {27u, 1000}}) {
    CLogger::Print("voltage %u %d: %u\n", index, millivolts, pmu.SetVoltage(index, millivolts));
  }
  const uint32_t first_clock = pmu.ClockConfigure(1, true, 4);
  const uint32_t again = pmu.ClockConfigure(1, true, 4);
  CLogger::Print("clock %u %u %u\n", first_clock, again, pmu.ClockConfigure(4, true, 4));
  const uint32_t clock_slot = pmu.PowerOnOffSlotConfigure(2, 1);
  const uint32_t slot3 = pmu.PowerOnOffSlotConfigure(4, 3);
  CLogger::Print("slots %u %u %u\n", clock_slot, slot3, pmu.PowerOnOffSlotConfigure(4, 1));
  int first = 0, second = 0;
  const uint32_t rail = pmu.GetAdcChannel(17, first, second);
  CLogger::Print("adc channels %u %d %d", rail, first, second);
  CLogger::Print(" %u", pmu.GetAdcChannel(28, first, second));
  CLogger::Print(" %d %d", first, second);
  CLogger::Print(" %u %d %d\n", pmu.GetAdcChannel(29, first, second), first, second);
  for (const unsigned channel : {18u, 155u, 7u}) {
    CLogger::Print("adc %u %.3f\n", channel, static_cast<double>(pmu.GetOutputs(channel, true)));
  }
  os::OwnedSemaphore semaphore;
  const uint32_t rail_line = pmu.GpioInterruptRegister(17, semaphore);
  const uint32_t output_line = pmu.GpioInterruptRegister(5, semaphore);
  CLogger::Print("interrupts %u %u %u\n", rail_line, output_line,
                 pmu.GpioInterruptRegister(4, semaphore));
  CLogger::Print("input bound\n");
  const bool woken = os::Wait(semaphore, os::Milliseconds(20));
  const uint32_t cleared = pmu.GpioInterruptClear(4);
  CLogger::Print("input line %d clear %u unbind %u\n", woken, cleared,
                 pmu.GpioInterruptUnregister(4, semaphore));
}

/// What the configurator will do for a PMU's bridge of I2C bus `bus`: the class by the PMU's
/// revision, then the set-up.
CSMBusControllerPemberkBridge* CreateBridge(unsigned bus, const CGPIODriverPemberk& pmu) {
  char name[8] = {};
  snprintf(name, sizeof(name), "Smb%u", bus);
  const uint8_t controller = static_cast<uint8_t>(bus / 4 - 1), bridge = bus % 4;
  CSMBusControllerPemberkBridge* created =
      q6isp::wire::pemberk::IsB0(pmu.ChipRevisionGet())
          ? new CSMBusControllerPemberkBridgeB0(name, CRoot::Instance(), bridge, controller, 20)
          : new CSMBusControllerPemberkBridge(name, CRoot::Instance(), bridge, controller, 20);
  created->SetSMBRegisters(bridge, false);
  return created;
}

/// Scenario 11's bridge part: "Smb5" (B0) with the expander and an absent chip, "Smb10" (base).
void Bridges() {
  CSystemConfiguratorDouble configurator(CRoot::Instance());
  configurator.SpmiInstanceSet(0, controllers[0]);
  configurator.SpmiInstanceSet(1, controllers[1]);
  const KernelObjects controllersDone;
  CLogger::Print("controllers took %zu resources %zu semaphores\n",
                 beforeControllers->resources - controllersDone.resources,
                 beforeControllers->semaphores - controllersDone.semaphores);
  CGPIODriverPemberk pmu1("GPIODrvPMU1", CRoot::Instance(), controllers[0]);
  CGPIODriverPemberk pmu2("GPIODrvPMU2", CRoot::Instance(), controllers[1]);
  const uint32_t first = pmu1.Initialize(true);
  CLogger::Print("PMUs %u %u\n", first, pmu2.Initialize(true));
  const KernelObjects before;
  CSMBusControllerPemberkBridge* smb5 = CreateBridge(5, pmu1);
  const KernelObjects after;
  CLogger::Print("bridge took %zu resources %zu semaphores\n", before.resources - after.resources,
                 before.semaphores - after.semaphores);
  CSMBusControllerPemberkBridge* smb10 = CreateBridge(10, pmu2);
  CSMBusControllerPemberkBridge refused("Smb16", CRoot::Instance(), 4, 2, 20);
  CLogger::Print("bridges ready %d %d %d\n", smb5->SmbHwOK(), smb10->SmbHwOK(), refused.IsInert());
  AwaitStep(1);

  CGPIODriverYiv expander("GPIODrvYiv", CRoot::Instance(), smb5);
  CLogger::Print("expander initialize %u\n", expander.Initialize(false));
  CLogger::Print("expander voltage %u\n", expander.SetVoltage(0, 1800));
  CLogger::Print("expander pending %zu\n", smb5->PendingCountGet(kPemberkSibPriorityLP));
  CLogger::Print("expander outputs %.1f pending %zu\n",
                 static_cast<double>(expander.GetOutputs(0, false)),
                 smb5->PendingCountGet(kPemberkSibPriorityLP));
  const uint32_t errors = smb5->ErrorCountGet();
  const uint8_t at[] = {0x00};
  uint8_t byte = 0;
  const uint32_t absent =
      smb5->Read(0x52, at, sizeof(at), &byte, 1, CSMBusController::kDefaultTimeout);
  CLogger::Print("absent %u errors +%u\n", absent, smb5->ErrorCountGet() - errors);

  const uint8_t sensorAt[] = {0x00, 0x16};
  uint8_t four[4] = {};
  const uint32_t read = smb10->Read(0x1A, sensorAt, sizeof(sensorAt), four, sizeof(four),
                                    CSMBusController::kDefaultTimeout);
  CLogger::Print("Smb10 read %u: %02x %02x %02x %02x\n", read, four[0], four[1], four[2], four[3]);
  CLogger::Print("Smb10 pool %zu trigger queue %zu\n", smb10->PoolAvailableGet(),
                 smb10->TriggerQueueCountGet());
  (void)smb10->Info();
  delete smb10;
  delete smb5;
  const KernelObjects deleted;
  CLogger::Print("bridges gave back %zu resources %zu semaphores\n",
                 deleted.resources - after.resources, deleted.semaphores - after.semaphores);
}

using Bridge = CSMBusControllerPemberkBridge;

/// Both PMUs up and the configurator double serving their controllers.
struct PmuPair {
  PmuPair() {
    configurator.SpmiInstanceSet(0, controllers[0]);
    configurator.SpmiInstanceSet(1, controllers[1]);
    (void)pmu1.Initialize(true);
    (void)pmu2.Initialize(true);
  }
  CSystemConfiguratorDouble configurator{CRoot::Instance()};
  CGPIODriverPemberk pmu1{"GPIODrvPMU1", CRoot::Instance(), controllers[0]};
  CGPIODriverPemberk pmu2{"GPIODrvPMU2", CRoot::Instance(), controllers[1]};
};

/// The chip that answers the bridge cases' writes, and what they write.
constexpr uint16_t kCaseDevice = 0x30;
constinit uint8_t payload[200] = {};

/// Queues one write of `bytes` bytes on the command FIFO: a one-byte sub-address and the data,
/// both read when the batch is sent.
void QueueWrite(Bridge& smb, unsigned bytes, unsigned priority) {
  static constexpr uint8_t kSub[] = {0x00};
  (void)smb.EnqueueWrite(kCaseDevice, kSub, sizeof(kSub), payload, bytes - 4, priority);
}

/// Sends `bytes` in writes of at most 50 bytes, one batch each, a millisecond apart.
void SendWrites(Bridge& smb, unsigned bytes, unsigned priority) {
  for (unsigned chunk = 0; bytes > 0; bytes -= chunk) {
    chunk = std::min(bytes, 50u);
    QueueWrite(smb, chunk, priority);
    (void)smb.Trigger(false, kI2CUpdateNoCheck, 0);
    os::Sleep(1);
  }
}

/// Counters, occupancies and FIFOs from zero, as after the configurator's set-up.
void Fresh(Bridge& smb, bool noInterrupts = false) {
  (void)smb.Reset();
  smb.SetSMBRegisters(smb.BridgeGet(), noInterrupts);
}

uint32_t MarginOf(void* context, eDeviceI2CUpdateType) { return *static_cast<uint32_t*>(context); }

/// The Trigger cases on "Smb5" while the scenario holds its bus.
void TriggerCases(Bridge& smb) {
  uint32_t margin = 0;
  for (size_t index = 0; index < std::size(kTriggerCases); ++index) {
    const TriggerCase& trigger = kTriggerCases[index];
    AwaitStep(static_cast<uint32_t>(index + 1));
    Fresh(smb);
    margin = trigger.marginUs;
    smb.RegisterVBlankMargin(margin != 0 ? &MarginOf : nullptr, &margin);
    SendWrites(smb, trigger.heldLp, kPemberkSibPriorityLP);
    SendWrites(smb, trigger.heldHp, kPemberkSibPriorityHP);
    QueueWrite(smb, trigger.batch, trigger.batchHp ? kPemberkSibPriorityHP : kPemberkSibPriorityLP);
    const uint32_t result = smb.Trigger(margin != 0, kI2CUpdateExposure, 0);
    os::Sleep(1);
    CLogger::Print("trigger case %zu: %u queue %zu pool %zu\n", index, result,
                   smb.TriggerQueueCountGet(),
                   smb.PoolAvailableGet() + smb.PendingCountGet(kPemberkSibPriorityLP) +
                       smb.PendingCountGet(kPemberkSibPriorityHP));
  }
  smb.RegisterVBlankMargin(nullptr, nullptr);
}

/// The same six LP writes without a semaphore, then five with one.
void Flags(Bridge& smb) {
  Fresh(smb);
  for (int index = 0; index < 6; ++index) QueueWrite(smb, 5, kPemberkSibPriorityLP);
  (void)smb.Trigger(false, kI2CUpdateNoCheck, 0);
  os::Sleep(2);
  for (int index = 0; index < 5; ++index) QueueWrite(smb, 5, kPemberkSibPriorityLP);
  const os::OwnedSemaphore done;
  (void)smb.Trigger(false, kI2CUpdateNoCheck, done);
  CLogger::Print("%s flags %d\n", smb.NameGet(), os::Wait(done, os::Milliseconds(10)));
}

/// `count` LP writes without interrupt lines, the last with a semaphore, so that the last id is
/// 0 under the id mask; then a polled completion.
void RetireAll(Bridge& smb, unsigned count, unsigned batch) {
  Fresh(smb, true);
  const os::OwnedSemaphore done;
  for (unsigned sent = 0; sent < count; sent += batch) {
    for (unsigned index = 0; index < batch; ++index) QueueWrite(smb, 5, kPemberkSibPriorityLP);
    (void)smb.Trigger(false, kI2CUpdateNoCheck, sent + batch == count ? long{done} : 0);
    os::Sleep(2);
  }
  const size_t pending = smb.PendingCountGet(kPemberkSibPriorityLP);
  const uint32_t waited = smb.Wait(5, kPemberkSibPriorityLP);
  CLogger::Print("%s retire: pending %zu, wait %u, pending %zu, pool %zu, signalled %d\n",
                 smb.NameGet(), pending, waited, smb.PendingCountGet(kPemberkSibPriorityLP),
                 smb.PoolAvailableGet(), os::IsSignalled(done));
  Fresh(smb);
}

/// The bridges' edges, each judged by the scenario against the bridge models.
void BridgeCases() {
  PmuPair pmus;
  Bridge* smb5 = CreateBridge(5, pmus.pmu1);
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  CLogger::Print("bridges ready\n");
  TriggerCases(*smb5);

  AwaitStep(kErrorStep);
  Fresh(*smb5);
  SendWrites(*smb5, 10, kPemberkSibPriorityLP);
  os::Sleep(1);
  CLogger::Print("error case ready\n");
  AwaitStep(kEmptyErrorStep);
  Fresh(*smb5);
  CLogger::Print("empty error case ready\n");

  AwaitStep(kReleasedStep);
  const uint8_t b0 = smb5->CmdFifoOccupancyGet(kPemberkSibPriorityLP);
  CLogger::Print("occupancy %u %u\n", b0, smb10->CmdFifoOccupancyGet(kPemberkSibPriorityLP));
  CLogger::Print("warn %u\n", smb5->WarnProcess());
  CLogger::Print("wait %u\n", smb5->Wait(5, kPemberkSibPriorityHP));
  (void)smb5->SpecialFn(0, 0x1A, 0, 0);
  Flags(*smb5);
  RetireAll(*smb10, 16, 1);
  RetireAll(*smb5, 64, 8);
  delete smb10;
  delete smb5;
}

/// Posted packet writes of whole LP command FIFOs: one 191-byte write through the base revision's
/// "Smb10"; then a full FIFO's batch on each of the B0 bridges "Smb4" and "Smb5" at once, which
/// check no readiness between their packets: twice as much as the SPMI master holds, the second
/// sent before the first has drained.
void PostedBatches() {
  PmuPair pmus;
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  for (size_t index = 0; index < sizeof(payload); ++index) {
    payload[index] = static_cast<uint8_t>(3 * index + 1);
  }
  static constexpr uint8_t kSub[] = {0x00};
  constexpr unsigned kFullFifo = 191;
  const uint32_t single = smb10->Write(kCaseDevice, kSub, sizeof(kSub), payload, kFullFifo - 4,
                                       CSMBusController::kDefaultTimeout);
  CLogger::Print("posted %u B: %u\n", kFullFifo, single);
  delete smb10;
  AwaitStep(1);
  Bridge* smb4 = CreateBridge(4, pmus.pmu1);
  Bridge* smb5 = CreateBridge(5, pmus.pmu1);
  // B0 packets carry at most 64 bytes of sub-address and data.
  constexpr unsigned kPackets[] = {64, 64, 63};
  for (Bridge* smb : {smb4, smb5}) {
    for (const unsigned bytes : kPackets) QueueWrite(*smb, bytes, kPemberkSibPriorityLP);
  }
  const uint32_t first = smb4->Trigger(false, kI2CUpdateNoCheck, 0);
  const uint32_t second = smb5->Trigger(false, kI2CUpdateNoCheck, 0);
  CLogger::Print("burst of 2 x %u B: %u %u\n", kFullFifo, first, second);
  os::Sleep(5);
  delete smb5;
  delete smb4;
}

/// Three queued writes and an asynchronous read on "Smb10" while the scenario holds its bus: the
/// first packet waits in the command FIFO, so the readiness check keeps the rest off it. Then, with
/// the bus let go, one synchronous write.
void DroppedPackets() {
  PmuPair pmus;
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  Fresh(*smb10);
  // Sub-addresses and data are read when the batch is sent.
  static constexpr uint8_t kRegisters[] = {kDroppedFirst, kDroppedFirst + 1, kDroppedFirst + 2};
  static_assert(std::size(kRegisters) == std::size(kDroppedValues));
  for (size_t index = 0; index < std::size(kDroppedValues); ++index) {
    (void)smb10->EnqueueWrite(kCaseDevice, &kRegisters[index], 1, &kDroppedValues[index], 1,
                              kPemberkSibPriorityLP);
  }
  CLogger::Print("queued trigger %u\n", smb10->Trigger(false, kI2CUpdateNoCheck, 0));
  const os::OwnedSemaphore readDone;
  uint8_t readByte = 0x5A;
  CLogger::Print("async read %u\n", smb10->ReadAsync(kCaseDevice, &kRegisters[0], 1, &readByte, 1,
                                                     readDone, kPemberkSibPriorityLP));
  AwaitStep(1);
  os::Sleep(1);
  const uint8_t reg[] = {kAfterDropped};
  const uint32_t written = smb10->Write(kCaseDevice, reg, sizeof(reg), &kAfterDroppedValue, 1,
                                        CSMBusController::kDefaultTimeout);
  CLogger::Print("write after %u pool %zu\n", written,
                 smb10->PoolAvailableGet() + smb10->PendingCountGet(kPemberkSibPriorityLP));
  CLogger::Print("async read signalled %d byte %02x\n", os::IsSignalled(readDone), readByte);
  delete smb10;
}

/// Scenario 11's bias supply "VSPAD" behind the base revision's bridge "Smb10".
void Bias() {
  PmuPair pmus;
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  const uint32_t errors = smb10->ErrorCountGet();
  CCD3710 bias("VSPAD", CRoot::Instance(), smb10);
  CLogger::Print("bias errors +%u\n", smb10->ErrorCountGet() - errors);
  const uint32_t vpos = bias.SetVoutLevel(CCD3710::kOutputVpos, 6020);
  CLogger::Print("vpos %u %u\n", vpos, bias.SetVoutLevel(CCD3710::kOutputVpos, 6020));
  const uint32_t vneg = bias.SetVoutLevel(CCD3710::kOutputVneg, -23000);
  CLogger::Print("vneg %u %u\n", vneg, bias.SetVoutLevel(CCD3710::kOutputVneg, -23000));
  delete smb10;
}

/// The bench's steps: each woken by a slave line, its operation in the step register, its end
/// answered in the done register. Nothing here logs.
void Bench() {
  PmuPair pmus;
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  const os::OwnedSemaphore go, idle;
  (void)controllers[0]->ExternalInterruptSemaRegister(kPmuSlave, kBenchLine, go);
  (void)controllers[0]->ExternalInterruptSemaRegister(kPmuSlave, kIdleLine, idle);
  CLogger::Print("bench ready\n");
  const uint8_t pmuAt[] = {0x00, 0x01};
  const uint8_t chipAt[] = {0x00};
  uint8_t byte = 0;
  for (uint32_t done = 1;; ++done) {
    os::Wait(go);
    switch (static_cast<BenchOperation>(kScratch.read32(kStepRegister * sizeof(uint32_t)))) {
      case BenchOperation::kNothing:
        break;
      case BenchOperation::kSpmiRead:
        (void)controllers[0]->Read(kPmuSlave, pmuAt, sizeof(pmuAt), &byte, 1, 10);
        break;
      case BenchOperation::kBridgeRead:
        (void)smb10->Read(kBenchDevice, chipAt, sizeof(chipAt), &byte, 1,
                          CSMBusController::kDefaultTimeout);
        break;
    }
    kScratch.write32(kDoneRegister * sizeof(uint32_t), done);
  }
}

/// The whole image set up as the configurator will (both controllers, both PMUs, the bridges of
/// buses 5 and 10, the expander behind "Smb5" and the bias supply behind "Smb10"), its devices
/// used once, then what that took and left: kernel objects and heap bytes, the heap operations of
/// an SPMI read and a bridge read, and the task pool's list of stacks.
void Budget() {
  const KernelObjects controllersDone;
  CLogger::Print("controllers took %zu heap bytes\n",
                 controllersDone.heapBytes - beforeControllers->heapBytes);
  PmuPair pmus;
  const KernelObjects before;
  Bridge* smb5 = CreateBridge(5, pmus.pmu1);
  const KernelObjects after;
  CLogger::Print("bridge took %zu heap bytes\n", after.heapBytes - before.heapBytes);
  Bridge* smb10 = CreateBridge(10, pmus.pmu2);
  CGPIODriverYiv expander("GPIODrvYiv", CRoot::Instance(), smb5);
  CCD3710 bias("VSPAD", CRoot::Instance(), smb10);
  const KernelObjects setUp;
  CLogger::Print("set-up took %zu resources %zu semaphores, leaves %zu resources %zu semaphores\n",
                 beforeControllers->resources - setUp.resources,
                 beforeControllers->semaphores - setUp.semaphores, setUp.resources,
                 setUp.semaphores);
  const uint32_t initialized = expander.Initialize(false);
  const uint32_t voltage = expander.SetVoltage(0, 1800);
  const float outputs = expander.GetOutputs(0, false);
  const uint32_t vpos = bias.SetVoutLevel(CCD3710::kOutputVpos, 6020);
  const uint32_t vneg = bias.SetVoutLevel(CCD3710::kOutputVneg, -23000);
  CLogger::Print("devices %u %u %.1f %u %u\n", initialized, voltage, static_cast<double>(outputs),
                 vpos, vneg);

  const uint8_t pmuAt[] = {0x00, 0x01}, chipAt[] = {0x00};
  uint8_t byte = 0;
  heap_operations::Start();
  const uint32_t spmiRead = controllers[0]->Read(kPmuSlave, pmuAt, sizeof(pmuAt), &byte, 1, 10);
  const size_t spmiOperations = heap_operations::Stop();
  heap_operations::Start();
  const uint32_t bridgeRead = smb10->Read(kBenchDevice, chipAt, sizeof(chipAt), &byte, 1,
                                          CSMBusController::kDefaultTimeout);
  const size_t bridgeOperations = heap_operations::Stop();
  CLogger::Print("heap operations: SPMI read %u: %zu, bridge read %u: %zu\n", spmiRead,
                 spmiOperations, bridgeRead, bridgeOperations);
  CTaskPool::instance->List(&CLogger::Print, nullptr, false);
  delete smb10;
  delete smb5;
}

/// NACKs that must not touch "Smb5"'s pending write: its state after each of the scenario's.
void NackEdges() {
  PmuPair pmus;
  Bridge* smb5 = CreateBridge(5, pmus.pmu1);
  const os::OwnedSemaphore done;
  QueueWrite(*smb5, 5, kPemberkSibPriorityLP);
  (void)smb5->Trigger(false, kI2CUpdateNoCheck, done);
  const uint32_t errors = smb5->ErrorCountGet();
  for (uint32_t step = 1; step <= 3; ++step) {
    CLogger::Print("nack edge %u ready\n", step);
    AwaitStep(step);
    os::Sleep(5);
    CLogger::Print("nack edge %u: pending %zu signalled %d errors +%u\n", step,
                   smb5->PendingCountGet(kPemberkSibPriorityLP), os::IsSignalled(done),
                   smb5->ErrorCountGet() - errors);
  }
  delete smb5;
}

/// With the processor's interrupts masked, nothing serves the lines the scenario raises, so the
/// controller's vector is read as the handler would see it, enables changed in between.
void VectorOrder(CSpmiController& spmi) {
  const uint32_t low = spmi::SlaveLineVector(kLowLine), high = spmi::SlaveLineVector(kHighLine);
  const hal::InterruptGuard masked;
  (void)spmi.IRQEnableVector(low, 1);
  (void)spmi.IRQEnableVector(high, 1);
  CLogger::Print("vectors enabled, masked\n");
  while (kScratch.read32(kStepRegister * sizeof(uint32_t)) < 1) hal::relax();
  const uint32_t both = spmi.IRQGetVector();
  // A vector beside the low one stays enabled and is never pending: the low word is still looked
  // at, and only its enabled bits count.
  const uint32_t beside = low + 2;
  (void)spmi.IRQEnableVector(beside, 1);
  (void)spmi.IRQEnableVector(low, 0);
  const uint32_t highOnly = spmi.IRQGetVector();
  (void)spmi.IRQEnableVector(high, 0);
  const uint32_t none = spmi.IRQGetVector();
  (void)spmi.IRQEnableVector(low, 1);
  const uint32_t lowAgain = spmi.IRQGetVector();
  (void)spmi.IRQEnableVector(low, 0);
  (void)spmi.IRQEnableVector(beside, 0);
  spmi.IRQClearVector(low);
  spmi.IRQClearVector(high);
  CLogger::Print("vector both %u, high only %u, none %u, low again %u\n", both, highOnly, none,
                 lowAgain);
}

}  // namespace

void target_task() {
  CConfigDrvQ8::Instance()->TimerConfig(true, kTimeCodeMode);
  uint32_t job = 0;
  (void)CEnvironment::instance->BootArg(kJobArgument, &job);
  if (CreateControllers()) {
    CSpmiController& spmi = *controllers[0];
    switch (static_cast<Job>(job)) {
      case Job::kTransactions:
        Transactions(spmi);
        break;
      case Job::kLateAnswer:
        LateAnswer(spmi);
        break;
      case Job::kAbsentSlave:
        AbsentSlave(spmi);
        break;
      case Job::kInterruptLines:
        InterruptLines(spmi);
        break;
      case Job::kIspPins:
        IspPins();
        break;
      case Job::kStrayLine:
        StrayLine();
        break;
      case Job::kPmuStart:
        PmuStart();
        break;
      case Job::kPmuOperations:
        PmuOperations();
        break;
      case Job::kBridges:
        Bridges();
        break;
      case Job::kOversizedRead:
        OversizedRead(spmi);
        break;
      case Job::kBridgeCases:
        BridgeCases();
        break;
      case Job::kBias:
        Bias();
        break;
      case Job::kPostedBatches:
        PostedBatches();
        break;
      case Job::kBench:
        Bench();
        break;
      case Job::kBudget:
        Budget();
        break;
      case Job::kVectorOrder:
        VectorOrder(spmi);
        break;
      case Job::kNackEdges:
        NackEdges();
        break;
      case Job::kDroppedPackets:
        DroppedPackets();
        break;
    }
  }
  CLogger::Print("job %u over\n", job);
  os::Terminate(os::kThisTask);
}
