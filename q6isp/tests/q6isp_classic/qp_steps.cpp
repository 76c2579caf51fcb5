// Steps of the capture filter's properties and debug entry: a classic Q8 capture filter of its own
// (no task: the steps call its command processor as its task would), with a simulated sensor and
// a projector driver double attached by hand in place of discovery.
//
//   qpnew (ch)                   makes the filter for camera channel `ch`; 0.
//   qpsens ()                    attaches a simulated sensor; 0.
//   qpstrb ()                    attaches a projector driver double (type 4); 0.
//   qpbus (k)                    attaches the configurator's bus controller k as the filter's; 0.
//   qpprop (property, value, write)
//                                command 89 (write != 0) or 90 with the property record: a write
//                                answers the command's result, a read the value it returns.
//   qpwhich ()                   which of the configurator's buses the filter's controller is:
//                                its index, kNothingYet without one, kBadArgument for another.
//   qpdev (type)                 1 when a device of `type` (eDeviceType) is attached, else 0.
//   qpprjon ()                   starts the projector control over the attached driver; qpprj.
//   qpprj ()                     the projector control's state: bit 0 running, bit 1 holds a timer.
//   qpsfn (a, b, c)              SpecialFn (0, a, b, c): its answer.
//   qpword (which)               0 the stream-debug word, 1 the projector's window word, 2 the
//                                capture debug word (property 0x521).
//   qpboot (address, length)     command 123 (the sensor's secure-boot sequence): its result.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/CImageSensorDummy.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/q6isp_classic/strobe_double.h"

namespace {

using classic_test::kBadArgument;
using classic_test::kNothingYet;

constexpr int kPropertyWriteCode = 89;
constexpr int kPropertyReadCode = 90;
/// The property record of commands 89 and 90: the id at byte 16, the value at byte 20.
constexpr size_t kPropertyIdAt = 16;
constexpr size_t kPropertyValueAt = 20;
constexpr size_t kPropertyRecordBytes = 24;

CImageCaptureQ8* filter = nullptr;

uint64_t FilterMake(uint64_t ch, uint64_t, uint64_t) {
  if (filter != nullptr || ch >= classic_test::kChannels) return kBadArgument;
  filter = new CImageCaptureQ8("qpCapture", nullptr, 0, ch, false);
  return 0;
}

uint64_t SensorAttach(uint64_t, uint64_t, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  return static_cast<uint32_t>(
      filter->AttachDevice(kDeviceImageSensor, new CImageSensorDummy("qpSensor", nullptr)));
}

uint64_t StrobeAttach(uint64_t, uint64_t, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  return static_cast<uint32_t>(
      filter->AttachDevice(kDeviceStrobe, new classic_test::StrobeDouble("qpProjector", nullptr)));
}

uint64_t BusAttach(uint64_t k, uint64_t, uint64_t) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (filter == nullptr || configurator == nullptr) return kBadArgument;
  CSMBusController* bus = configurator->SMBInstanceGet(static_cast<uint32_t>(k));
  if (bus == nullptr) return kBadArgument;
  return static_cast<uint32_t>(filter->AttachDevice(kDeviceI2C, bus));
}

uint64_t Property(uint64_t id, uint64_t value, uint64_t write) {
  if (filter == nullptr) return kBadArgument;
  std::array<std::byte, kPropertyRecordBytes> record{};
  const auto property = static_cast<uint32_t>(id);
  auto word = static_cast<uint32_t>(value);
  std::memcpy(record.data() + kPropertyIdAt, &property, sizeof property);
  std::memcpy(record.data() + kPropertyValueAt, &word, sizeof word);
  const int result = filter->CmdProcessor(write != 0 ? kPropertyWriteCode : kPropertyReadCode,
                                          record.size(), record.size(), record.data());
  if (write != 0) return static_cast<uint32_t>(result);
  std::memcpy(&word, record.data() + kPropertyValueAt, sizeof word);
  return word;
}

uint64_t WhichBus(uint64_t, uint64_t, uint64_t) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  if (filter == nullptr || configurator == nullptr) return kBadArgument;
  const CDeviceDriver* bus = filter->DeviceGet(kDeviceI2C);
  if (bus == nullptr) return kNothingYet;
  for (uint32_t k = 0; k < CSystemConfigurator::kISPBuses; ++k) {
    if (configurator->SMBInstanceGet(k) == bus) return k;
  }
  return kBadArgument;
}

uint64_t DeviceAttached(uint64_t type, uint64_t, uint64_t) {
  if (filter == nullptr || type >= kDeviceTypes) return kBadArgument;
  return filter->DeviceGet(static_cast<eDeviceType>(type)) != nullptr ? 1 : 0;
}

uint64_t ProjectorState(uint64_t, uint64_t, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  const q6isp::projector::CaptureProjector& control = filter->projector;
  const bool running = control.State() != q6isp::projector::RunState::kStopped;
  return (running ? 1u : 0u) | (control.Timer() != nullptr ? 2u : 0u);
}

uint64_t ProjectorRun(uint64_t, uint64_t, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  filter->projector.ProjectorInit();
  filter->projector.ProjectorStart();
  return ProjectorState(0, 0, 0);
}

uint64_t Special(uint64_t a, uint64_t b, uint64_t c) {
  if (filter == nullptr) return kBadArgument;
  return filter->SpecialFn(0, a, b, c);
}

uint64_t Word(uint64_t which, uint64_t, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  switch (which) {
    case 0:
      return filter->projector.StreamDebug();
    case 1:
      return filter->projector.WindowThreshold();
    case 2:
      return filter->PropertyAccess(0x521, 0, false);
    default:
      return kBadArgument;
  }
}

uint64_t SecureBootSequence(uint64_t address, uint64_t length, uint64_t) {
  if (filter == nullptr) return kBadArgument;
  // The command's record from its camera channel on: the length at byte 68, the address at 72.
  constexpr size_t kAreaStart = 52;
  std::array<std::byte, 80 - kAreaStart> area{};
  const auto channel = static_cast<uint64_t>(filter->CameraChannelGet());
  const auto bytes = static_cast<uint32_t>(length);
  const auto where = static_cast<uint32_t>(address);
  std::memcpy(area.data(), &channel, sizeof channel);
  std::memcpy(area.data() + (68 - kAreaStart), &bytes, sizeof bytes);
  std::memcpy(area.data() + (72 - kAreaStart), &where, sizeof where);
  constexpr int kSecureBootCode = 123;
  return static_cast<uint32_t>(
      filter->CmdProcessor(kSecureBootCode, area.size(), area.size(), area.data()));
}

constexpr DrvStep kRows[] = {
    {"qpnew", FilterMake},     {"qpsens", SensorAttach},  {"qpstrb", StrobeAttach},
    {"qpbus", BusAttach},      {"qpprop", Property},      {"qpwhich", WhichBus},
    {"qpdev", DeviceAttached}, {"qpprjon", ProjectorRun}, {"qpprj", ProjectorState},
    {"qpsfn", Special},        {"qpword", Word},          {"qpboot", SecureBootSequence},
};

}  // namespace

DRV_STEPS(qp, kRows);
