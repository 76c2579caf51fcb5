// Steps over the front end as the capture filter will use it for a sensor: an LPDP channel
// trained, and a sensor interface's output DMA writing unpacked RAW10 frames into a host buffer.
// The MIPI ports are the driver image's step group, which runs here too.
#include <array>
#include <cstdint>

#include "q6isp/IspEngine/wire/register_banks.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/Q8/CSensorInterfaceQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CObject.h"

namespace {

namespace block = q6isp::wire::config_block;

constexpr uint32_t kUnpacked = 1;
constexpr uint32_t kCompanderOff = 0;
constexpr uint32_t kBytesPerSample = 2;

constinit std::array<CSensorInterfaceQ8*, q6isp::wire::kSensorInterfaceCount> interfaces = {};

CLPDPQ8& Lpdp() {
  if (CLPDPQ8::instance == nullptr) {
    new CLPDPQ8("LPDP", CSystemConfigurator::instance,
                hal::Window(hal::Address(q6isp::wire::lpdp::kBase)));
  }
  return *CLPDPQ8::instance;
}

/// a: channel. The LPDP receiver's LinkTraining for the channel's record.
uint64_t LpdpUpStep(uint64_t channel, uint64_t, uint64_t) {
  return static_cast<uint64_t>(Lpdp().LinkTraining(static_cast<int>(channel), 0, 0));
}

hal::Window At(uint32_t bank, uint32_t offset) {
  return hal::Window(hal::Address(q6isp::wire::BankBase(bank) + offset));
}

/// a: SIF, b: host address (64-byte aligned), c: width | height << 16. The interface's output
/// channel writes unpacked RAW10 lines of width x 2 bytes (rounded up to 64) from the address.
uint64_t SifOutStep(uint64_t sif, uint64_t address, uint64_t size) {
  if (sif >= interfaces.size()) return 1;
  if (interfaces[sif] == nullptr) {
    const uint32_t offset = block::SensorInterface(static_cast<unsigned>(sif));
    interfaces[sif] =
        new CSensorInterfaceQ8("SIF", CRoot::Instance(), At(0, offset), At(1, offset));
  }
  CDMADrv* dma = interfaces[sif]->OutputDMAGet();
  const auto width = static_cast<uint32_t>(size & 0xFFFF);
  const auto height = static_cast<uint32_t>(size >> 16 & 0xFFFF);
  dma->Config(width, height, kDMARaw10, kUnpacked, kCompanderOff);
  dma->DMAConfigBaseStride(address, (width * kBytesPerSample + 63) / 64 * 64);
  dma->Enable(true);
  return 0;
}

constexpr DrvStep kSteps[] = {
    {"lpdpup", LpdpUpStep},
    {"sifout", SifOutStep},
};

}  // namespace

DRV_STEPS(frontend, kSteps);
