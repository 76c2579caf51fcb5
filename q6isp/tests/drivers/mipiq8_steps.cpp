// Steps over the Q8 MIPI receiver ports on the board's model: the stream-start order, the format
// and size words, the error count, the check and the report, which a task woken by the port's
// callback asks for.
#include <array>

#include "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.h"
#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

namespace {

namespace csi2 = q6isp::wire::csi2_q8;

/// What a port's callback saw.
struct Seen {
  uint32_t calls = 0;
  uint32_t status = 0;
  bool nonZeroAddress = false;
  SEMA woken = 0;
};

constinit std::array<CMipiCsi2_Q8*, csi2::kPorts> ports = {};
constinit std::array<Seen, csi2::kPorts> seen = {};

void Woken(void* context, uint32_t statusAddress, uint32_t status) {
  Seen& port = *static_cast<Seen*>(context);
  port.calls += 1;
  port.status = status;
  port.nonZeroAddress |= statusAddress != 0;
  KS_ISRsignal(port.woken);
}

/// Bits of the start step's third argument.
constexpr uint64_t kDataPolarityMask = 0xFF;
constexpr uint64_t kClockInverted = 1u << 8;
constexpr unsigned kPortShift = 16;
/// The driver is given the other port's wrapper base, which it only keeps.
constexpr uint64_t kOtherWrapper = 1u << 20;

/// Port `p`'s driver, created on first use with the name the capture filter gives it.
CMipiCsi2_Q8& Port(unsigned p, bool otherWrapper) {
  if (ports[p] == nullptr) {
    const unsigned wrapperPort = otherWrapper ? 1 - p : p;
    ports[p] =
        new CMipiCsi2_Q8("CaptureMipi", CObject::GetByName("SystemConfigurator"),
                         hal::Window(hal::Address(csi2::ControllerBase(p))),
                         hal::Window(hal::Address(csi2::WrapperBase(wrapperPort))), csi2::kLine);
    seen[p].woken = CSemaphorePool::instance->Acquire();
    ports[p]->InstallCallback(&Woken, &seen[p]);
  }
  return *ports[p];
}

/// a: lanes code, b: rate in bit/s, c: polarity and port bits above. Brings the port up as a
/// capture filter does at stream start.
uint64_t StartStep(uint64_t lanes, uint64_t rate, uint64_t options) {
  CMipiCsi2_Q8& port = Port(options >> kPortShift & 1, (options & kOtherWrapper) != 0);
  const auto count = static_cast<eCSO2LaneCnt>(lanes);
  (void)port.Reset();
  port.DataFormatSet(kFEPixelFormatRaw10);
  port.ResolSet(1920, 1080);
  port.InterruptEnable(kCSI2AllSources);
  port.DataLaneCountSet(count);
  port.DphyControl(true, count, 0, static_cast<uint32_t>(rate));
  port.DphyPolarityControlData(static_cast<uint32_t>(options & kDataPolarityMask));
  port.DphyPolarityControlClock((options & kClockInverted) != 0);
  port.OnOff(true);
  return 0;
}

/// a: pixel format. Port 0's format words.
uint64_t FormatStep(uint64_t format, uint64_t, uint64_t) {
  Port(0, false).DataFormatSet(static_cast<eFEPixelFormat>(format));
  return 0;
}

/// a: width, b: height. Port 0's picture size.
uint64_t ResolutionStep(uint64_t width, uint64_t height, uint64_t) {
  Port(0, false).ResolSet(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  return 0;
}

/// Waits, woken by port 0's callback, until it has been called a times, then reports. The error
/// count, or all ones when the callback never came.
uint64_t ReportStep(uint64_t wanted, uint64_t, uint64_t) {
  Seen& port = seen[0];
  while (port.calls < wanted) {
    if (KS_waitt(port.woken, 100) != RC_GOOD) return ~uint64_t{0};
  }
  ports[0]->ErrorReport();
  return ports[0]->ErrorCountGet();
}

/// Port 0's callbacks: their number above bit 32, the last status below; bit 63 when one was
/// given a non-zero address.
uint64_t SeenStep(uint64_t, uint64_t, uint64_t) {
  const Seen& port = seen[0];
  return uint64_t{port.nonZeroAddress} << 63 | uint64_t{port.calls} << 32 | port.status;
}

/// ErrorCheck's answer above bit 32, the error count below.
uint64_t CheckStep(uint64_t, uint64_t, uint64_t) {
  const uint64_t found = ports[0]->ErrorCheck();
  return found << 32 | ports[0]->ErrorCountGet();
}

/// A driver on a controller base that is no port's: it works on port 0's wrapper.
uint64_t IllegalBaseStep(uint64_t, uint64_t, uint64_t) {
  auto* stray = new CMipiCsi2_Q8("StrayMipi", CObject::GetByName("SystemConfigurator"),
                                 hal::Window(hal::Address(csi2::ControllerBase(csi2::kPorts))),
                                 hal::Window(hal::Address(csi2::WrapperBase(1))), csi2::kLine);
  stray->ClearAllInt();
  delete stray;
  return 0;
}

constexpr DrvStep kRows[] = {
    {"mq8start", &StartStep},       {"mq8fmt", &FormatStep}, {"mq8resol", &ResolutionStep},
    {"mq8rept", &ReportStep},       {"mq8seen", &SeenStep},  {"mq8check", &CheckStep},
    {"mq8stray", &IllegalBaseStep},
};

}  // namespace

DRV_STEPS(mipiq8, kRows);
