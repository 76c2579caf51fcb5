// The bridge master's construction, set-up, reset and debug operations.
#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "vrn/core/CFifo.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"

namespace {

// Builds and tears down the bridge master, brings its PMU bridge into service and supplies the
// SPMI register access on which the rest of the class rests. Construction ends either with the bus
// task running or with an inert controller, marked by a null pool_; the operations here that use
// spmi_, the locks or the queues test for that first. Reset unbinds the interrupt lines and
// SetSMBRegisters binds them, so a Reset must be followed by SetSMBRegisters before completions
// can wake the task again. Set-up, reset, standby and the margin callback are serialised by the
// transaction lock.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusControllerPemberkBridge";

namespace sib = q6isp::wire::pemberk_bridge;
using q6isp::smb::ResourceLock;

constexpr uint32_t kInitialSpeed = 400'000;
constexpr uint32_t kMostSpeed = 1'000'000;
constexpr uint8_t kPemberkSlave = 9;

}  // namespace

// Shared code reads these limits through revision_ instead of testing the silicon. countLessOne
// does double duty: it shapes the length fields and also selects the B0 id field in Header.
const CSMBusControllerPemberkBridge::sRevision CSMBusControllerPemberkBridge::kBaseRevision{
    .idMask = sib::kIdMask, .countLessOne = false, .retireAllAt = 16, .busyPolls = 30};
const CSMBusControllerPemberkBridge::sRevision CSMBusControllerPemberkBridge::kB0Revision{
    .idMask = sib::kIdMaskB0, .countLessOne = true, .retireAllAt = 64, .busyPolls = 10};

// Both refusals return before this class acquires a lock, semaphore, queue or task, so a refused
// controller has none of them and its null pool_ makes IsInert true.
CSMBusControllerPemberkBridge::CSMBusControllerPemberkBridge(const char* name, CObject* parent,
                                                             uint8_t bridge, uint8_t spmiIndex,
                                                             PRIORITY priority)
    : CSMBusController(name, parent), bridge_(bridge) {
  interruptLine = bridge;
  if (bridge >= kBridges) {
    VRN_ERROR("%s:%s SMB %u invalid for Pemberk on SPMI controller %u", NameGet(),
              "CSMBusControllerPemberkBridge", unsigned{bridge}, unsigned{spmiIndex});
    return;
  }
  if (CSystemConfigurator::instance != nullptr) {
    spmi_ = CSystemConfigurator::instance->SpmiInstanceGet(spmiIndex);
  }
  if (spmi_ == nullptr) {
    VRN_ERROR("%s:%s SPMI_%u missing", NameGet(), "CSMBusControllerPemberkBridge",
              unsigned{spmiIndex});
    return;
  }
  i2cDumpAddrs = 0;
  marginCallback = nullptr;
  hardwareOK = 1;
  busSpeed = kInitialSpeed;
  transactionLock_ = CResourcePool::instance->Acquire();
  KS_defres(transactionLock_, 1);
  queueLock_ = CResourcePool::instance->Acquire();
  KS_defres(queueLock_, 1);
  syncSema_ = CSemaphorePool::instance->Acquire();
  // The sizes belong together: two pending FIFOs of 64 entries account for all 128 records, and
  // the trigger queue can hold all 128 at once. Changing one constant means checking the other
  // two.
  pool_ = new CPool(kPoolRecords, sizeof(sSMBRequest), alignof(sSMBRequest));
  pending_[kPemberkSibPriorityLP] = new CFifo(kPendingEntries);
  pending_[kPemberkSibPriorityHP] = new CFifo(kPendingEntries);
  triggerQueue_ = new CFifo(kTriggerEntries);
  // One signal is acquired with each of these five semaphores; the destructor's last loop must
  // give back the same number.
  for (SEMA* semaphore : {&lpDoneSema_, &hpDoneSema_, &errorSema_, &warningSema_, &nackSema_}) {
    (void)CSignalPool::instance->Acquire();
    *semaphore = CSemaphorePool::instance->Acquire();
  }
  // Queues, locks and semaphores must exist before this, because the task may run at once and its
  // Reset uses them. If the spawn fails the wait is skipped, as no task would signal syncSema_.
  task = CTaskPool::instance->Spawn(NameGet(), priority, kStackBytes, &SmbTaskEntry, this, true);
  // The task's first act is Reset, which unbinds the lines: SetSMBRegisters must come after it.
  if (task != 0) (void)KS_wait(syncSema_);
}

CSMBusControllerPemberkBridge::~CSMBusControllerPemberkBridge() {
  if (task == 0) return;
  UnbindLines();
  KS_pend(syncSema_);
  CSemaphorePool::instance->Return(syncSema_);
  // Records still pending return to the pool while it exists; a null from Get ends the drain of
  // each FIFO.
  for (CFifo* pending : pending_) {
    while (void* request = pending->Get()) (void)pool_->Return(request);
  }
  delete triggerQueue_;
  delete pending_[kPemberkSibPriorityLP];
  delete pending_[kPemberkSibPriorityHP];
  delete pool_;
  CResourcePool::instance->Return(transactionLock_);
  CResourcePool::instance->Return(queueLock_);
  CTaskPool::instance->Terminate(task);
  task = 0;
  for (SEMA semaphore : {lpDoneSema_, hpDoneSema_, errorSema_, warningSema_, nackSema_}) {
    CSemaphorePool::instance->Return(semaphore);
    CSignalPool::instance->Return();
  }
}

CSMBusControllerPemberkBridgeB0::CSMBusControllerPemberkBridgeB0(const char* name, CObject* parent,
                                                                 uint8_t bridge, uint8_t spmiIndex,
                                                                 PRIORITY priority)
    : CSMBusControllerPemberkBridge(name, parent, bridge, spmiIndex, priority) {
  // The base constructor has already waited for the task's first Reset, which therefore ran under
  // kBaseRevision. Code reached from that Reset must not depend on the revision.
  revision_ = &kB0Revision;
}

CSMBusControllerPemberkBridgeB0::~CSMBusControllerPemberkBridgeB0() = default;

// Registers.

uint16_t CSMBusControllerPemberkBridge::RegisterOf(uint8_t offset) const {
  return sib::Register(bridge_, offset);
}

uint32_t CSMBusControllerPemberkBridge::ReadRegister(uint8_t offset, uint8_t* value,
                                                     uint32_t bytes) {
  // The register address travels high byte first: 0x1234 is sent as 0x12, 0x34. A result of 0
  // means success, and value must have room for bytes bytes.
  const uint16_t reg = RegisterOf(offset);
  const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
  return spmi_->Read(kPemberkSlave, address, sizeof(address), value, bytes, kDefaultTimeoutMs);
}

uint32_t CSMBusControllerPemberkBridge::WriteRegister(uint8_t offset, uint8_t value) {
  return spmi_->Write8(kPemberkSlave, RegisterOf(offset), value);
}

// Takes a complete register address, where WriteRegister takes an offset within this bridge.
uint32_t CSMBusControllerPemberkBridge::WriteShared(uint16_t reg, uint8_t value) {
  return spmi_->Write8(kPemberkSlave, reg, value);
}

// A failed read counts as not idle and uses up a poll. The caller should initialise *busy, since
// it is logged even when no read succeeded. With the base revision's 30 polls a stuck bridge holds
// the caller for at least about 30 ms, with B0's 10 about 10 ms.
bool CSMBusControllerPemberkBridge::AwaitIdle(unsigned most, const char* operation, uint8_t* busy) {
  for (unsigned poll = 0; poll < most; ++poll) {
    if (ReadRegister(sib::kBusy, busy) == 0 && *busy == 0) return true;
    os::Sleep(1);
  }
  VRN_ERROR("%s: %s bridge busy %#02x after %u try, can't recover", NameGet(), operation,
            unsigned{*busy}, most);
  return false;
}

// Callers may pass a time-out where a priority is expected: 0 and 1 select a FIFO, while 10, for
// example, falls through to the default.
ePemberkSibPriority CSMBusControllerPemberkBridge::PriorityOf(unsigned long value) const {
  if (value == kPemberkSibPriorityLP) return kPemberkSibPriorityLP;
  if (value == kPemberkSibPriorityHP) return kPemberkSibPriorityHP;
  return defaultPriority_;
}

const char* CSMBusControllerPemberkBridge::PriorityName(uint32_t priority) {
  return priority == kPemberkSibPriorityLP   ? "LP"
         : priority == kPemberkSibPriorityHP ? "HP"
                                             : "INVALID";
}

// Set-up.

void CSMBusControllerPemberkBridge::UnbindLines() {
  (void)spmi_->ExternalInterruptSemaUnregister(sib::kNackLine, nackSema_);
  (void)spmi_->ExternalInterruptSemaUnregister(sib::ErrorLine(bridge_), errorSema_);
  (void)spmi_->ExternalInterruptSemaUnregister(sib::HpDoneLine(bridge_), hpDoneSema_);
  (void)spmi_->ExternalInterruptSemaUnregister(sib::LpDoneLine(bridge_), lpDoneSema_);
}

// Each step runs inside its own condition, so the first failure ends the chain and later steps
// never start. The parameter bridge only selects the configurator's entry; the registers touched
// are those of bridge_.
void CSMBusControllerPemberkBridge::SetSMBRegisters(unsigned long bridge, bool noInterrupts) {
  if (IsInert()) return;
  ResourceLock transaction(transactionLock_);
  // Each message needs exactly two %s, because the single VRN_ERROR below supplies the name and
  // the operation.
  const char* failure = nullptr;
  // Flushing comes first, so bytes left in the FIFOs from earlier use are gone before the bridge
  // is enabled.
  if (WriteRegister(sib::kManualFifoControl, sib::kFlushAll) != 0) {
    failure = "%s: %s: SIB fifo flush failed";
  } else if (WriteRegister(sib::kCommandIdCheck, sib::kCommandIdCheckValue) != 0) {
    failure = "%s: %s: SIB CMD ID check disable failed";
  } else if (!noInterrupts && spmi_->ExternalInterruptSemaRegister(
                                  kPemberkSlave, sib::LpDoneLine(bridge_), lpDoneSema_) != 0) {
    failure = "%s: %s: Spmi IRQ_LP_CMD register failed";
  } else if (!noInterrupts && spmi_->ExternalInterruptSemaRegister(
                                  kPemberkSlave, sib::HpDoneLine(bridge_), hpDoneSema_) != 0) {
    failure = "%s: %s: Spmi IRQ_HP_CMD register failed";
  } else if (!noInterrupts && spmi_->ExternalInterruptSemaRegister(
                                  kPemberkSlave, sib::ErrorLine(bridge_), errorSema_) != 0) {
    failure = "%s: %s: Spmi IRQ_SIB_ERR register failed";
  } else if (!noInterrupts &&
             spmi_->ExternalInterruptSemaRegister(kPemberkSlave, sib::kNackLine, nackSema_) != 0) {
    failure = "%s: %s: Spmi IRQ_SIB_NACK register failed";
  } else {
    // The watermarks go out as one multi-byte write starting at this register, so the address is
    // split by hand as in ReadRegister.
    const uint16_t reg = RegisterOf(sib::kFifoWatermark);
    const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
    if (spmi_->Write(kPemberkSlave, address, sizeof(address), sib::kWatermarks,
                     sizeof(sib::kWatermarks), kDefaultTimeoutMs) != 0) {
      failure = "%s: %s: FIFO_WATERMARK set failed";
    } else if (WriteRegister(sib::kControl, sib::kControlEnable) != 0) {
      failure = "%s: %s: SIB enable failed";
    }
  }
  if (failure != nullptr) {
    VRN_ERROR(failure, NameGet(), "SetSMBRegisters");
    // Undoes whatever was bound before the failure. Lines that were not reached are unregistered
    // too, with the results ignored.
    UnbindLines();
    return;
  }
  // When the lookup fails busSpeed keeps its value, 400,000 after construction. A speed above
  // 1,000,000 is logged and kept.
  if (CSystemConfigurator::instance != nullptr &&
      CSystemConfigurator::instance->GetDeviceSMBRegisterMap(bridge, &setupRegs) == 0) {
    busSpeed = setupRegs.speed;
    if (busSpeed > kMostSpeed) {
      CLogger::Log("I2C speed (%d) may not be supported\n", static_cast<int>(busSpeed));
    }
  }
}

// Changes setupRegs only; busSpeed and the bridge's registers stay as they are.
void CSMBusControllerPemberkBridge::SetOutputClockFrequency(uint32_t hz) {
  setupRegs.speed = hz;
  CLogger::Print("%s:%s: speed: 0x%x\n", NameGet(), "SetOutputClockFrequency", hz);
}

void CSMBusControllerPemberkBridge::RegisterVBlankMargin(SMBVBlankMarginFn callback,
                                                         void* context) {
  if (IsInert()) return;
  // The lock makes callback and context change as a pair for anyone holding it.
  ResourceLock transaction(transactionLock_);
  marginCallback = callback;
  marginContext = context;
}

bool CSMBusControllerPemberkBridge::SmbHwOK() { return hardwareOK != 0; }

// Reset and standby.

uint32_t CSMBusControllerPemberkBridge::Reset() {
  if (IsInert()) return 0;
  {
    // The lines are unbound before the queues are flushed and the counters cleared, so new
    // interrupts do not signal the task for requests that are being dropped.
    ResourceLock transaction(transactionLock_);
    UnbindLines();
    (void)QueueFlush(kPemberkSibPriorityLP);
    (void)QueueFlush(kPemberkSibPriorityHP);
    powerState = 0;
    // Zeroing restarts the id counters and the occupancy together, matching the pending FIFOs just
    // flushed.
    state_[kPemberkSibPriorityLP] = {};
    state_[kPemberkSibPriorityHP] = {};
  }
  hardwareOK = 1;
  errDetected = 0;
  return 0;
}

uint32_t CSMBusControllerPemberkBridge::Standby(bool standby) {
  if (IsInert()) return 0;
  ResourceLock transaction(transactionLock_);
  // Only the state is recorded; no bridge register is written.
  powerState = standby ? kPowerStandby : kPowerActive;
  return 0;
}

// Debug.

size_t CSMBusControllerPemberkBridge::PendingCountGet(ePemberkSibPriority priority) const {
  // An inert controller has no FIFOs, hence the test. No lock is taken, so the count is a snapshot
  // for debugging.
  return IsInert() ? 0 : pending_[priority]->CountGet();
}

size_t CSMBusControllerPemberkBridge::TriggerQueueCountGet() const {
  return IsInert() ? 0 : triggerQueue_->CountGet();
}

size_t CSMBusControllerPemberkBridge::PoolAvailableGet() const {
  return IsInert() ? 0 : pool_->AvailableGet();
}

void CSMBusControllerPemberkBridge::PrintHelp() const {
  InfoPrint("%s: %s Help [param] [arg1] [arg2] [arg3]\n", NameGet(), "SpecialFnHelpPrint");
  InfoPrint("    [0] [0] [0] [0]: Print help\n");
  InfoPrint("    [0] [0] [-] [-]: Clear I2C dump addresses\n");
  InfoPrint("    [0] [-] [-] [guard]: Raise the debug level to 30\n");
  InfoPrint("    [0] [addrs] [-] [-]: Set I2C dump addresses in 8 bits, upto 8 addrs\n");
  InfoPrint("                         addrs MSB set dump reads MSB unset dumps writes\n");
  InfoPrint("    [1] [-] [-] [-]: Print the I2C dump addresses and the debug level\n");
}

int CSMBusControllerPemberkBridge::Info() const {
  int printed = CSMBusController::Info();
  // PrintHelp returns nothing, so its text is not part of the returned count.
  PrintHelp();
  printed += InfoPrint("  errDetected = %d\n", static_cast<int>(errDetected));
  printed += InfoPrint("  Default priority = %s\n", PriorityName(defaultPriority_));
  printed += InfoPrint("  LP requeust queue size = %d\n",
                       static_cast<int>(PendingCountGet(kPemberkSibPriorityLP)));
  printed += InfoPrint("  HP requeust queue size = %d\n",
                       static_cast<int>(PendingCountGet(kPemberkSibPriorityHP)));
  printed += InfoPrint("  Trigger queue size = %d\n", static_cast<int>(TriggerQueueCountGet()));
  printed += InfoPrint("  Request pool avalibility = %d\n", static_cast<int>(PoolAvailableGet()));
  return printed;
}

uint64_t CSMBusControllerPemberkBridge::SpecialFn(uint64_t param, uint64_t arg1, uint64_t arg2,
                                                  uint64_t arg3) {
  if (param == 0) {
    if (arg1 == 0 && arg2 == 0 && arg3 == 0) PrintHelp();
    // This return also protects the loop below, which shifts until the top byte is non-zero and
    // would never end for 0.
    if (arg1 == 0) {
      i2cDumpAddrs = 0;
      return 0;
    }
    if (arg3 == sib::kDebugLevelGuard) DbgLevelSet(30);
    while ((arg1 & 0xFF00'0000'0000'0000) == 0) arg1 <<= 8;
    // The addresses now sit against the top end: 0x50A0 has been shifted six times to
    // 0x50A0000000000000, so the first address is always the most significant byte.
    i2cDumpAddrs = arg1;
  }
  InfoPrint("  i2cDumpAddrs = %llx, %d\n", static_cast<unsigned long long>(i2cDumpAddrs),
            DbgLevelGet());
  return 0;
}
