// Steps over port 0 of the Q8 MIPI receiver on the board's model: the stream-start order, the
// error count and the report, which a task woken by the port's callback asks for.
#include "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.h"
#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CObject.h"

namespace {

namespace csi2 = q6isp::wire::csi2_q8;

constinit CMipiCsi2_Q8* port = nullptr;
constinit uint32_t callbacks = 0;

void Woken(void*, uint32_t, uint32_t) { callbacks += 1; }

/// a: lanes code, b: rate in bit/s. Brings port 0 up as a capture filter does at stream start.
uint64_t StartStep(uint64_t lanes, uint64_t rate, uint64_t) {
  if (port == nullptr) {
    port = new CMipiCsi2_Q8("CaptureMipi", CObject::GetByName("SystemConfigurator"),
                            hal::Window(hal::Address(csi2::ControllerBase(0))),
                            hal::Window(hal::Address(csi2::WrapperBase(0))), csi2::kLine);
    port->InstallCallback(&Woken, nullptr);
  }
  const auto count = static_cast<eCSO2LaneCnt>(lanes);
  (void)port->Reset();
  port->DataFormatSet(kFEPixelFormatRaw10);
  port->ResolSet(1920, 1080);
  port->InterruptEnable(kCSI2AllSources);
  port->DataLaneCountSet(count);
  port->DphyControl(true, count, 0, static_cast<uint32_t>(rate));
  port->DphyPolarityControlData(0);
  port->DphyPolarityControlClock(0);
  port->OnOff(true);
  return 0;
}

/// Waits for the a-th callback, then reports. The error count.
uint64_t ReportStep(uint64_t wanted, uint64_t, uint64_t) {
  for (int tick = 0; tick < 100 && callbacks < wanted; ++tick) KS_delay(SELFTASK, 1);
  port->ErrorReport();
  return port->ErrorCountGet();
}

/// The range code of a lane rate.
uint64_t RangeStep(uint64_t rate, uint64_t, uint64_t) {
  return CMipiCsi2_Q8::RangeCode(static_cast<uint32_t>(rate));
}

constexpr DrvStep kRows[] = {
    {"mq8start", &StartStep},
    {"mq8rept", &ReportStep},
    {"mq8range", &RangeStep},
};

}  // namespace

DRV_STEPS(mipiq8, kRows);
