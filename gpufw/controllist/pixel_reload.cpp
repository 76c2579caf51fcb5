// `PIXEL_RELOAD`: the end of a partial render's pixel work is counted in its parameter buffer;
// the reload form programs the pixel unit from the command record for the render's first or
// continued pass (A: a continuation, B: a reload already under way).
#include "gpufw/access.h"
#include "gpufw/controllist/list.h"
#include "gpufw/parambuf/parambuf.h"
#include "gpufw/wire/work_layout.h"

namespace gpufw::controllist {
namespace {

/// The pixel command record's fields that the reload reads.
namespace reload {
inline constexpr uint32_t kContinuation = 2056, kReloading = 2060;
inline constexpr uint32_t kSizeLow = 1716, kSizeHigh = 1720;
inline constexpr uint32_t kReloadA = 1568, kReloadB = 1576, kControl = 1584, kStoreB1 = 1592;
inline constexpr uint32_t kLoadA = 1608, kLoadB = 1616, kStoreB2 = 1624, kLoadC = 1632,
                          kLoadD = 1640, kLoadE = 1648;
inline constexpr uint32_t kFormat = 1732, kOnlyB = 2100, kOnlyA = 2096;
}  // namespace reload

namespace regs = wire::pixel_reload_regs;
constexpr uint64_t kSize = wire::start_regs::kPixelBlockA[0],
                   kSizeHigh = wire::start_regs::kPixelBlockA[1];
constexpr const uint64_t (&kReloadRegs)[2] = regs::kReload;
constexpr uint64_t kMode = wire::pixel_regs::kControl,
                   kCleared[2] = {regs::kCleared, wire::pixel_regs::kBufferLevel};
constexpr const uint64_t (&kLoadRegs)[4] = regs::kLoads;
constexpr uint64_t kFormatReg = regs::kFormat, kControlReg = regs::kControl;
constexpr base::Bit kModeBit = wire::pixel_regs::kReloadMode;
using regs::kControlCleared, regs::kFormatBit, regs::kLoadAOn, regs::kLoadDOn, regs::kLoadEnable,
    regs::kLoadEnableBit, regs::kStoreB1On, regs::kStoreB2On;

uint32_t U32(std::span<const std::byte> bytes, uint32_t offset) {
  return *base::Load<base::Le<uint32_t>>(bytes, offset);
}
uint64_t U64(std::span<const std::byte> bytes, uint32_t offset) {
  return *base::Load<base::Le<uint64_t>>(bytes, offset);
}

void Program(std::span<std::byte> record) {
  const bool a = U32(record, reload::kContinuation) != 0;
  const uint32_t b_first = U32(record, reload::kReloading);
  const bool b = b_first != 0;
  if (!a && !b) return;
  const Registers gpu = Gpu();
  if (a) {
    gpu.write32(kSize, U32(record, reload::kSizeLow));
    gpu.write32(kSizeHigh, U32(record, reload::kSizeHigh));
    (void)base::Store(record, base::Le<uint32_t>(b_first + 1), reload::kReloading);
  }
  if (b) {
    gpu.write64(kReloadRegs[0], U64(record, reload::kReloadA));
    gpu.write64(kReloadRegs[1], U64(record, reload::kReloadB));
  }
  bool mode = false;
  if (a && !b) {
    mode = U64(record, reload::kLoadA) != 0 || U64(record, reload::kLoadC) != 0 ||
           U32(record, reload::kOnlyA) != 0;
  } else if (b && !a) {
    mode = U32(record, reload::kOnlyB) != 0;
  }
  gpu.write32(kMode, kModeBit.with(gpu.read32(kMode), mode));
  for (const uint64_t reg : kCleared) gpu.write64(reg, 0);
  if (a) {
    gpu.write32(kLoadEnable, kLoadEnableBit.with(gpu.read32(kLoadEnable), true));
    const uint32_t loads[4] = {reload::kLoadA, reload::kLoadB, reload::kLoadD, reload::kLoadE};
    for (uint32_t i = 0; i < 4; ++i) gpu.write64(kLoadRegs[i], U64(record, loads[i]));
  }
  if (b) gpu.write32(kFormatReg, kFormatBit.with(U32(record, reload::kFormat), true));
  uint64_t control = U64(record, reload::kControl);
  // Bits are set where their address is non-zero; the word's own bits stay otherwise.
  const auto set_if = [&](base::Bit bit, uint32_t offset) {
    if (U64(record, offset) != 0) control |= bit.mask();
  };
  if (a) {
    set_if(kLoadAOn, reload::kLoadA);
    set_if(kLoadDOn, reload::kLoadD);
    control = kControlCleared.with(control, 0u);
  }
  if (b) {
    set_if(kStoreB1On, reload::kStoreB1);
    set_if(kStoreB2On, reload::kStoreB2);
  }
  gpu.write64(kControlReg, control);
}

}  // namespace

}  // namespace gpufw::controllist

namespace gpufw {

void OrvPixelPartialDone(uint64_t command) {
  const auto record = HostBytes(command, wire::kCommandLayouts[1].size);
  if (!record) return;
  const uint64_t buffer = controllist::U64(*record, wire::pixel_command::kParamBuffer);
  if (auto* pb = HostRecord<wire::GfxParamBuffer>(buffer)) ++pb->partials_done;
  (void)base::Store(*record, base::Le<uint32_t>(0), wire::pixel_command::kContinuation);
}

}  // namespace gpufw

namespace gpufw::controllist {

void PixelReloadProgram(uint64_t command) {
  if (const auto record = HostBytes(command, wire::kCommandLayouts[1].size)) Program(*record);
}

Flow PixelReload(Command& command) {
  if (!command.Fetch(12)) return Flow::kFault;
  const uint64_t address = command.U64(4);
  const auto record = HostBytes(address, wire::kCommandLayouts[1].size);
  if (!record) return Flow::kFault;
  if (base::Bit{31}.in(command.word)) {
    Program(*record);
    return Flow::kNext;
  }
  OrvPixelPartialDone(address);
  return Flow::kNext;
}

}  // namespace gpufw::controllist
