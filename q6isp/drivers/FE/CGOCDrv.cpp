// The gain-offset-clip and lens-shading bases' register banks and dumps.
#include "q6isp/drivers/FE/CGOCDrv.h"

namespace {

// The %p conversion expects a void pointer, so the address value is widened or narrowed to pointer
// size first.
void* Pointer(const hal::Window& window) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window.base().value()));
}

}  // namespace

void RegisterBanks::Select(eRegisterBankSelection bank) {
  if (bank == kRegisterBank0) {
    inUse_ = bank0_;
  } else if (bank == kRegisterBank1) {
    inUse_ = bank1_;
  } else {
    // An unknown bank changes nothing, so the recorded bank still matches the window in use.
    return;
  }
  bankInUse_ = bank;
}

int RegisterBanks::Print(vrn::Outputter print) const {
  // With no window in use nothing is printed, and Info's total is CObject's alone.
  if (inUse_.base().value() == 0) return 0;
  return print("  Base addr: %p (bank0 %p, bank1 %p)\n", Pointer(inUse_), Pointer(bank0_),
               Pointer(bank1_)) +
         print("  Register bank in use: %d\n", static_cast<int>(bankInUse_));
}

int CGOCDrv::Info() const { return CObject::Info() + banks.Print(InfoOutputterGet()); }

int CLSCDrv::DMAInfo() { return dma != nullptr ? dma->Info() : 0; }
