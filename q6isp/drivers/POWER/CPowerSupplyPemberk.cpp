// The supply of the camera power-management chip: the time codes of device bits 0-5. The board
// class switches the rails and calls these.
#include "base/bits.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"

namespace {

// Bits 0-5, so 0x3F. Masks can carry more than these, such as a camera position in bits 24-31, and
// the extra bits must not index a time code.
constexpr uint32_t kTimedBits = base::LowBits(CPowerSupplyPemberk::kTimedDeviceBits);

}  // namespace

CPowerSupplyPemberk::CPowerSupplyPemberk(const char* name, CObject* parent)
    : CPowerSupply(name, parent, 0) {
  // The task also sets instance once it runs; setting it here makes it valid when the constructor
  // returns, however late the task is scheduled.
  Run();
  instance = this;
}

int CPowerSupplyPemberk::Info() const {
  int printed = CPowerSupply::Info();
  printed += InfoPrint("  Class: CPowerSupplyPemberk\n");
  return printed + InfoPrint("   cameraPowerBitEnable = %08x\n", cameraPowerBitEnable);
}

uint32_t CPowerSupplyPemberk::Standby(bool) { return 1; }

uint32_t CPowerSupplyPemberk::CmdTurnOnDevicePower(uint32_t mask) {
  // Read once, so that all devices of one command share the same time code. A device already on
  // gets a new stamp.
  const uint64_t now = IspTimeCodeGet();
  for (const unsigned bit : base::SetBits(mask & kTimedBits)) powerOnTimeCodes[bit] = now;
  return 1;
}

uint32_t CPowerSupplyPemberk::CmdTurnOffDevicePower(uint32_t mask) {
  // For mask 0x02000003 this clears entries 0 and 1; the position byte is masked away.
  for (const unsigned bit : base::SetBits(mask & kTimedBits)) powerOnTimeCodes[bit] = kNotPowered;
  return 1;
}

int CPowerSupplyPemberk::MeasurementsReadGet(sPowerSupplyMeasurements* record) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (record == nullptr || record->selector != kMeasurementsGpioDump || configurator == nullptr) {
    return 0;
  }
  configurator->GpioInfo();
  return 1;
}
