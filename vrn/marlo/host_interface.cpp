// Both managers map the block at construction, through the MMU manager.
#include "vrn/marlo/host_interface.h"

#include "hal/cpu.h"
#include "vrn/marlo/port_config.h"
#include "vrn/os/mmu.h"
#include "vrn/wire/startup.h"

namespace {

// Gives access to the scratch registers and doorbells of the host interface block. Each manager
// maps the block for itself when constructed, so CMMU::instance must exist by then, and afterwards
// works through 32-bit reads and writes in its window. Set rings the host, while Read and Clear
// handle the rings that came from it.
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CPlatformIPIManager";

namespace registers = vrn::wire::host_interface;
using vrn::marlo::kPortConfig;

hal::Window MapBlock(size_t length) {
  const hal::Address mapped =
      CMMU::instance->MapDevice(hal::BusAddress(kPortConfig.board.host_interface_base), length);
  VRN_ASSERT(mapped);
  return hal::Window{mapped};
}

// Registers are 4 bytes apart, so index 3 lies 12 bytes past kScratch. The index is not checked
// here.
uint32_t ScratchRegister(size_t index) {
  return static_cast<uint32_t>(registers::kScratch + index * sizeof(uint32_t));
}

}  // namespace

CPlatformGPIOManager::CPlatformGPIOManager(const char* name, CObject* parent)
    : CGPIOManager(name, parent, vrn::wire::scratch::kCount),
      block_(MapBlock(CMMU::wiringPageSize)) {}

uint32_t CPlatformGPIOManager::Read(size_t index) { return block_.read32(ScratchRegister(index)); }
void CPlatformGPIOManager::Write(size_t index, uint32_t value) {
  block_.write32(ScratchRegister(index), value);
}

CPlatformIPIManager::CPlatformIPIManager(const char* name, CObject* parent)
    : CIPIManager(name, parent), block_(MapBlock(registers::kSize)) {}

void CPlatformIPIManager::Set(unsigned bit) {
  hal::DataBarrier();  // What the ring announces must be in memory first.
  WriteBit(registers::kRingHost, bit);
}

void CPlatformIPIManager::Clear(unsigned bit) { WriteBit(registers::kClearTarget, bit); }
// The register that Clear writes also reads back as the pending set.
uint32_t CPlatformIPIManager::Read() const { return block_.read32(registers::kClearTarget); }

int CPlatformIPIManager::InterruptOf(unsigned bit) const {
  // With a first number of 112, bit 2 is interrupt 114.
  return kPortConfig.first_doorbell_interrupt + static_cast<int>(bit);
}

// The quotient picks the register and the remainder the bit in it. The write carries a single one
// and no earlier value, so Clear does not acknowledge other pending doorbells.
void CPlatformIPIManager::WriteBit(uint32_t first_register, unsigned bit) const {
  block_.write32(first_register + bit / registers::kDoorbellsPerRegister * sizeof(uint32_t),
                 1u << bit % registers::kDoorbellsPerRegister);
}
