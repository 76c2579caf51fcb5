// Steps over the MIPI CSI-2 receiver base on a register double: plain memory in the image, whose
// interrupt the step raises by calling the handler.
#include <array>
#include <cstddef>

#include "hal/registers.h"
#include "q6isp/drivers/MIPI/CMipiCsi2.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace {

/// A line that nothing on the board raises.
constexpr int kDoubleLine = 40;

alignas(64) constinit std::array<std::byte, 0x40> registers{};

struct Reports {
  uint32_t count;
  uint32_t address;
  uint32_t status;
};
constinit Reports reports{};

void Report(void* context, uint32_t address, uint32_t status) {
  auto& seen = *static_cast<Reports*>(context);
  seen.count += 1;
  seen.address = address;
  seen.status = status;
}

constinit CMipiCsi2* receiver = nullptr;

CMipiCsi2& Receiver() {
  if (receiver == nullptr) {
    receiver = new CMipiCsi2("Mipi", CObject::GetByName("SystemConfigurator"),
                             hal::Window::Over(registers), kDoubleLine);
    receiver->InstallCallback(&Report, &reports);
  }
  return *receiver;
}

hal::Window Registers() { return hal::Window::Over(registers); }

/// a: the operation, b, c: its arguments. Answers the register that it changed.
uint64_t MipiStep(uint64_t operation, uint64_t b, uint64_t c) {
  CMipiCsi2& mipi = Receiver();
  const hal::Window regs = Registers();
  switch (operation) {
    case 0:
      mipi.DataFormatSet(static_cast<eFEPixelFormat>(b));
      return regs.read32(CMipiCsi2::kFormat);
    case 1:
      mipi.DphyControl(b != 0, static_cast<eCSO2LaneCnt>(c & 0xFF), static_cast<uint8_t>(c >> 8),
                       0);
      return regs.read32(CMipiCsi2::kDphy);
    case 2:
      mipi.ResolSet(static_cast<uint32_t>(b), static_cast<uint32_t>(c));
      return regs.read32(CMipiCsi2::kFrameSize);
    case 3:
      mipi.InterruptEnable(static_cast<eCSI2IntSrc>(b));
      return regs.read32(CMipiCsi2::kInterruptEnable);
    case 4: {
      // The double raises its interrupt with status b.
      regs.write32(CMipiCsi2::kInterruptStatus, static_cast<uint32_t>(b));
      // Through a pointer, as the interrupt manager calls it.
      int (*volatile handler)(void*) = &CMipiCsi2::ISR;
      (void)handler(&mipi);
      const bool addressed =
          reports.address ==
          static_cast<uint32_t>(regs.at(CMipiCsi2::kInterruptStatus).base().value());
      return uint64_t{reports.count} << 40 | uint64_t{addressed} << 32 | reports.status;
    }
    case 5:
      regs.write32(CMipiCsi2::kControl, static_cast<uint32_t>(b));
      return mipi.ErrorRecover();
    case 6:
      mipi.AllRegRecover();
      return regs.read32(CMipiCsi2::kControl);
    case 7:
      mipi.DataLaneCountSet(static_cast<eCSO2LaneCnt>(b));
      return regs.read32(CMipiCsi2::kFormat);
    default:
      return mipi.ErrorCountGet();
  }
}

constexpr DrvStep kRows[] = {{"mipi", &MipiStep}};

}  // namespace

DRV_STEPS(mipi, kRows);
