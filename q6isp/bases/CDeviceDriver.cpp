// The driver bases' own behaviour: identity, error count, banks and register lists.
#include "q6isp/bases/CDeviceDriver.h"

#include <cstring>

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/bases/CDeviceDriver";

// The base value is widened to uintptr_t first because it goes to Info's %p conversions, which
// need a real pointer argument.
void* Pointer(hal::Window window) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window.base().value()));
}

bool IsNull(hal::Window window) { return window.base().value() == 0; }

/// 1 when `selected` lies at the higher address of the two banks, or both lie at one address.
uint32_t UpperBank(hal::Window selected, hal::Window other) {
  return selected.base().value() >= other.base().value() ? 1 : 0;
}

}  // namespace

// Only the two-bank constructor fills bank0Base and bank1Base. RegisterBankSelect copies one of
// them over registerBase, so a driver that switches banks must be built with that one.
CDeviceDriver::CDeviceDriver(const char* name, CObject* parent, hal::Window registerBase)
    : CObject(name, parent), id(kNoId), registerBase(registerBase) {}

CDeviceDriver::CDeviceDriver(const char* name, CObject* parent, hal::Window bank0,
                             hal::Window bank1)
    : CObject(name, parent),
      id(kNoId),
      registerBase(bank0),
      bank0Base(bank0),
      bank1Base(bank1),
      upperBankSelected(UpperBank(bank0, bank1)) {}

// For devices addressed by an id instead of a register window; these start in kPowerStandby.
CDeviceDriver::CDeviceDriver(const char* name, CObject* parent, unsigned long id)
    : CObject(name, parent), id(id), powerState(kPowerStandby) {}

CDeviceDriver::~CDeviceDriver() { delete[] nvmDataBuffer; }

int CDeviceDriver::Info() const {
  int printed = CObject::Info();
  // A null base means there is no register window to report, so both the address and bank lines
  // are skipped.
  if (!IsNull(registerBase)) {
    printed += InfoPrint("  Base addr: %p (bank0 %p, bank1 %p)\n", Pointer(registerBase),
                         Pointer(bank0Base), Pointer(bank1Base));
    printed += InfoPrint("  Register bank in use: %d\n", static_cast<int>(bankInUse));
  }
  if (id != kNoId) printed += InfoPrint("  ID: %#08x\n", static_cast<unsigned>(id));
  return printed;
}

// Returns a fixed all-ones value, not the id member, which Info prints.
uint32_t CDeviceDriver::IDGet() const { return 0xFFFF'FFFF; }
uint32_t CDeviceDriver::ReservedGet() { return 0xFFFF'FFFF; }
uint32_t CDeviceDriver::NVMDataSizeGet() { return nvmDataSize; }
uint8_t* CDeviceDriver::NVMDataBufferGet() { return nvmDataBuffer; }
uint32_t CDeviceDriver::ErrorCountGet() { return errorCount; }
void CDeviceDriver::ErrorCountAdd(int delta) {
  // A negative delta converts to a large unsigned value, so the sum still counts down: 5 plus -2
  // gives 3. Going below zero wraps, so 0 plus -1 gives 4294967295.
  errorCount += static_cast<uint32_t>(delta);  // modulo 2^32
}
void CDeviceDriver::ErrorCountClear() { errorCount = 0; }
hal::Window CDeviceDriver::RegisterBaseGet() { return registerBase; }
uint32_t CDeviceDriver::PowerStateGet() { return powerState; }

// Writes through the bank selected at the time of the call, so call RegisterBankSelect first.
void CDeviceDriver::RegisterSettingsLoad(const void* list, unsigned long bytes) {
  RegisterSettingsLoad(registerBase, list, bytes);
}

void CDeviceDriver::RegisterSettingsLoad(hal::Window base, const void* list, unsigned long bytes) {
  const auto* words = static_cast<const unsigned char*>(list);
  // Only whole pairs of 32-bit words count: 20 bytes give 2 pairs and the last 4 bytes are
  // ignored. Fewer than 8 bytes write nothing.
  const unsigned long pairs = bytes / 4 / 2;
  for (unsigned long i = 0; i < pairs; ++i) {
    uint32_t pair[2];
    // Copying avoids any alignment demand on the caller's list.
    std::memcpy(pair, words + i * sizeof pair, sizeof pair);
    base.write32(pair[0], pair[1]);
  }
}

void CDeviceDriver::RegisterBankSelect(eRegisterBankSelection bank) {
  // The choice below treats every value except kRegisterBank0 as bank 1, so the range is checked
  // first.
  VRN_ASSERT_TEXT(bank == kRegisterBank0 || bank == kRegisterBank1, "bank <= 1");
  bankInUse = bank;
  const bool first = bank == kRegisterBank0;
  registerBase = first ? bank0Base : bank1Base;
  // Uses the registerBase just assigned. With bank 0 at 0x1000 and bank 1 at 0x2000, selecting
  // bank 1 gives 1 and bank 0 gives 0.
  upperBankSelected = UpperBank(registerBase, first ? bank1Base : bank0Base);
}

// Takes ownership: the buffer must come from new[] or be null, and must not be the one already
// held, which is freed first. The size is stored unchecked.
void CDeviceDriver::NVMDataSet(uint8_t* buffer, uint32_t size) {
  delete[] nvmDataBuffer;
  nvmDataBuffer = buffer;
  nvmDataSize = size;
}

CDeviceDriverPeripheral::CDeviceDriverPeripheral(const char* name, CObject* parent,
                                                 hal::Window registerBase)
    : CDeviceDriver(name, parent, registerBase) {}

CDeviceDriverPeripheral::CDeviceDriverPeripheral(const char* name, CObject* parent,
                                                 unsigned long id)
    : CDeviceDriver(name, parent, id) {}

// Leaves constructionBusController alone, so SMBusControllerRestore can undo the change.
void CDeviceDriverPeripheral::SMBusControllerSet(CSMBusController* controller) {
  busController = controller;
}
void CDeviceDriverPeripheral::SMBusControllerRestore() {
  busController = constructionBusController;
}
void CDeviceDriverPeripheral::ReservedHook() {}
void CDeviceDriverPeripheral::PowerRailUpdate(const sPowerRailInfo*) {}
// Does nothing by default; in particular, powerState stays as it was.
void CDeviceDriverPeripheral::PowerOn() {}
void CDeviceDriverPeripheral::PowerOff() {}

CIOController::CIOController(const char* name, CObject* parent, hal::Window registerBase)
    : CDeviceDriver(name, parent, registerBase) {}

CGPIODriver::CGPIODriver(const char* name, CObject* parent, unsigned long id,
                         unsigned short pinCount)
    : CDeviceDriverPeripheral(name, parent, id), pinCount(pinCount) {}
