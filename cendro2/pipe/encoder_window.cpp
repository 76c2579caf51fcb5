#include "cendro2/pipe/encoder_window.h"

#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/mmu.h"

namespace cendro {
namespace {
constexpr char kLogSource[] = "encoder_window";
}

hal::Window EncoderRegisters() {
  static hal::Window window;
  if (!window) {
    const hal::Address mapped = CMMU::instance->MapDevice(hal::BusAddress(wire::kEncoderWindowBase),
                                                          wire::kEncoderWindowSize);
    VRN_ASSERT(mapped);
    window = hal::Window(mapped);
  }
  return window;
}

void PulseBits(hal::Window window, uint32_t offset, uint32_t mask) {
  window.write32(offset, window.read32(offset) | mask);
  window.write32(offset, window.read32(offset) & ~mask);
}

}  // namespace cendro
