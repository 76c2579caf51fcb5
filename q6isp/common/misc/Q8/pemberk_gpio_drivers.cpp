// The board wrappers of the camera-PMU and expander GPIO drivers: the board GPIOs each switches
// around its chip's set-up, reset and shut-down.
#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "rtxc/rtxc.h"

namespace {

/// The PMU register whose non-zero byte says the chip kept its configuration.
constexpr uint16_t kConfiguredRegister = 0x103;
constexpr uint32_t kReadTimeoutMs = 10;
/// Kernel ticks after a PMU's reset line goes low.
constexpr TICKS kResetSettle = 25;
/// Kernel ticks after the T8Q expander's supply comes on.
constexpr TICKS kExpanderSupplySettle = 10;

// Board GPIO indices of Z7v and W905 (their GPIO tables).
constexpr int kZ7vPmu1Clock = 0, kZ7vPmu2Clock = 1, kZ7vPmu1Reset = 4, kZ7vPmu2Reset = 5,
              kZ7vPvddReset = 24;
constexpr int kW905PmuClock = 0, kW905PmuReset = 1, kW905PvddReset = 17, kW905IrcamAvdd = 22;
constexpr int kT8QExpanderSupply = 8;

void Gpio(int index, bool on) {
  if (CSystemConfigurator::instance != nullptr) CSystemConfigurator::instance->GpioSet(index, on);
}

bool Configured(CGPIODriverPemberk& pmu) {
  uint8_t value = 0;
  return pmu.SpmiByteRead(kConfiguredRegister, &value, kReadTimeoutMs) == 0 && value != 0;
}

}  // namespace

// Z7v PMU1.

CGPIODriverPemberkPMU1::CGPIODriverPemberkPMU1(const char* name, CObject* parent,
                                               CSpmiController* spmi)
    : CGPIODriverPemberk(name, parent, spmi) {
  instance_ = this;
}

CGPIODriverPemberkPMU1::~CGPIODriverPemberkPMU1() {
  if (instance_ == this) instance_ = nullptr;
}

bool CGPIODriverPemberkPMU1::OneTimeConfigDone() { return Configured(*this); }

uint32_t CGPIODriverPemberkPMU1::Reset() {
  Gpio(kZ7vPmu1Clock, true);
  const bool configured = OneTimeConfigDone();
  if (!configured) Gpio(kZ7vPmu1Reset, true);
  const uint32_t result = CGPIODriverPemberk::Reset(configured);
  Gpio(kZ7vPvddReset, true);
  return result;
}

uint32_t CGPIODriverPemberkPMU1::OneTimeConfig() {
  const bool configured = OneTimeConfigDone();
  if (!configured) Gpio(kZ7vPmu1Reset, true);
  const uint32_t result = Initialize(configured);
  Gpio(kZ7vPvddReset, true);
  return result;
}

uint32_t CGPIODriverPemberkPMU1::DeInitialize() {
  const uint32_t result = CGPIODriverPemberk::DeInitialize();
  Gpio(kZ7vPmu1Reset, false);
  KS_delay(SELFTASK, kResetSettle);
  return result;
}

// Z7v PMU2.

CGPIODriverPemberkPMU2::CGPIODriverPemberkPMU2(const char* name, CObject* parent,
                                               CSpmiController* spmi)
    : CGPIODriverPemberk(name, parent, spmi) {
  instance_ = this;
}

CGPIODriverPemberkPMU2::~CGPIODriverPemberkPMU2() {
  if (instance_ == this) instance_ = nullptr;
}

bool CGPIODriverPemberkPMU2::OneTimeConfigDone() { return Configured(*this); }

uint32_t CGPIODriverPemberkPMU2::Reset() {
  Gpio(kZ7vPmu2Clock, true);
  const bool configured = OneTimeConfigDone();
  if (!configured) Gpio(kZ7vPmu2Reset, true);
  return CGPIODriverPemberk::Reset(configured);
}

uint32_t CGPIODriverPemberkPMU2::OneTimeConfig() {
  const bool configured = OneTimeConfigDone();
  if (!configured) Gpio(kZ7vPmu2Reset, true);
  return Initialize(configured);
}

uint32_t CGPIODriverPemberkPMU2::DeInitialize() {
  const uint32_t result = CGPIODriverPemberk::DeInitialize();
  Gpio(kZ7vPmu2Reset, false);
  KS_delay(SELFTASK, kResetSettle);
  return result;
}

// W905 PMU.

CGPIODriverPemberkPMU::CGPIODriverPemberkPMU(const char* name, CObject* parent,
                                             CSpmiController* spmi)
    : CGPIODriverPemberk(name, parent, spmi) {
  instance_ = this;
}

CGPIODriverPemberkPMU::~CGPIODriverPemberkPMU() {
  if (instance_ == this) instance_ = nullptr;
}

bool CGPIODriverPemberkPMU::OneTimeConfigDone() { return Configured(*this); }

uint32_t CGPIODriverPemberkPMU::Reset() {
  Gpio(kW905PmuClock, true);
  Gpio(kW905PmuReset, true);
  const uint32_t result = CGPIODriverPemberk::Reset(false);
  Gpio(kW905PvddReset, true);
  return result;
}

uint32_t CGPIODriverPemberkPMU::OneTimeConfig() {
  Gpio(kW905PmuReset, true);
  const uint32_t result = Initialize(false);
  Gpio(kW905PvddReset, true);
  return result;
}

uint32_t CGPIODriverPemberkPMU::DeInitialize() {
  Gpio(kW905IrcamAvdd, false);
  const uint32_t result = CGPIODriverPemberk::DeInitialize();
  Gpio(kW905PmuReset, false);
  KS_delay(SELFTASK, kResetSettle);
  return result;
}

// T8Q expander.

uint32_t CGPIODriverYivT8Q::Initialize(bool reset) {
  Gpio(kT8QExpanderSupply, true);
  KS_delay(SELFTASK, kExpanderSupplySettle);
  return CGPIODriverYiv::Initialize(reset);
}

uint32_t CGPIODriverYivT8Q::Reset(bool reset) {
  Gpio(kT8QExpanderSupply, true);
  KS_delay(SELFTASK, kExpanderSupplySettle);
  // The expander's reset is its set-up; called here directly, so the supply is switched once.
  return CGPIODriverYiv::Initialize(reset);
}
