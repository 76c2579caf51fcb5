/*
 * Defines the encoder block's device record and maps it on demand, so callers need no setup step
 * before they ask for the window.
 */
#include "cendro2/pipe/encoder_window.h"

#include "cendro2/wire/encoder_registers.h"
#include "vrn/core/CLogger.h"

constinit MRL_dev_gpr _MRL_DEV_GPR_CONTROL({hal::BusAddress(cendro::wire::kEncoderWindowBase),
                                            cendro::wire::kEncoderWindowSize});

namespace cendro {
namespace {
constexpr char kLogSource[] = "encoder_window";
}

hal::Window EncoderRegisters() {
  if (!MRL_dev_is_mapped(MRL_DEV_GPR_CONTROL)) {
    VRN_ASSERT(MRL_dev_control(MRL_DEV_GPR_CONTROL, MRL_DEV_INIT) == MRL_ST_OK);
  }
  return MRL_DEV_GPR_CONTROL->registers();
}

void PulseBits(hal::Window window, uint32_t offset, uint32_t mask) {
  window.write32(offset, window.read32(offset) | mask);
  // Reads afresh, so bits that changed after the first write are not put back.
  window.write32(offset, window.read32(offset) & ~mask);
}

}  // namespace cendro
