// A rear pair's wrapper over two camera doubles with simulated sensors: the second pair's sync
// start that leaves the sync state 0 and lets the machines leave at the next frame end, the
// lens pair's calibration once both channels run, the distortion info the host asks for, and
// distortion data records outside the host's memory that are never written.
#include <array>
#include <cstring>
#include <memory>

#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "q6isp/filters/IC/Q8/dual_distortion.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/filters/IC/tests/sync_doubles.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr int kPriority = 60;

using q6isp::ic::CSyncCamera;
using q6isp::ic::CWrapperLink;
using sync_doubles::Camera;
using sync_doubles::Configurator;

std::array<Camera*, 2> cameras{};
size_t firstChannel = 0;

CSyncCamera* MakeCamera(const char*, CWrapperLink*, int, size_t channel, uint32_t) {
  Camera* const camera = new Camera();
  cameras[channel - firstChannel] = camera;
  return camera;
}

class Prime {
 public:
  explicit Prime(size_t first)
      : wrapper_(
            (firstChannel = first, first == 0 ? "ICWrapperDualPrime" : "ICWrapperDualPrimeNew"),
            nullptr, kPriority, first, 2, &MakeCamera) {
    wrapper_.ShowCmdSendWarnMsg(false);
    wrapper_.Run(false);
  }
  q6isp::ic::CImageCaptureQ8DualPrime& Wrapper() { return wrapper_; }
  Camera& Cam(size_t k) { return *cameras[k]; }

  uint32_t Command(int kind, uint64_t camera, uint64_t first = 0, uint32_t second = 0) {
    struct {
      uint64_t camera;
      uint64_t applyNow;
      uint64_t first;
      uint32_t second;
    } arguments{camera, 1, first, second};
    sCIOObjectCmd command(0, kind, sizeof(arguments));
    std::memcpy(command.arguments, &arguments, sizeof(arguments));
    (void)wrapper_.Cmd(&command, os::kForever);
    std::memcpy(&arguments, command.arguments, sizeof(arguments));
    return arguments.second;
  }
  /// A property's id at 16 and its value at 20.
  void PropertyWrite(uint32_t property, uint32_t value) {
    (void)Command(89, 0, uint64_t{value} << 32 | property);
  }
  uint32_t PropertyRead(uint32_t property) {
    struct {
      uint64_t camera;
      uint64_t applyNow;
      uint32_t property;
      uint32_t value;
    } arguments{0, 1, property, 0xFFFF};
    sCIOObjectCmd command(0, 90, sizeof(arguments));
    std::memcpy(command.arguments, &arguments, sizeof(arguments));
    (void)wrapper_.Cmd(&command, os::kForever);
    std::memcpy(&arguments, command.arguments, sizeof(arguments));
    return arguments.value;
  }

 private:
  q6isp::ic::CImageCaptureQ8DualPrime wrapper_;
};

template <typename Condition>
bool Eventually(Condition condition) {
  for (int tries = 0; tries < 200 && !condition(); ++tries) os::Sleep(1);
  return condition();
}

void TheSecondPairsSyncStartLeavesTheStateZero() {
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(4);  // Too large for the task's stack.
  Prime& prime = *owned;
  SELF_CHECK(prime.Wrapper().DistortionDriverGet() != nullptr);
  SELF_CHECK(std::strcmp(prime.Wrapper().DistortionDriverGet()->NameGet(), "DistDrvUnsupported") ==
             0);
  prime.PropertyWrite(0x533, 3);
  SELF_CHECK(prime.PropertyRead(0x533) == 0);
  SELF_CHECK(prime.Cam(0).sensor->count == 1 && prime.Cam(0).sensor->modes[0] == kSyncMaster);
  SELF_CHECK(prime.Cam(1).sensor->count == 1 && prime.Cam(1).sensor->modes[0] == kSyncSlave);
  // Without counted frames the master leaves at its next frame end, and its sensor runs free.
  os::Signal(prime.Cam(0).Signal(1));
  SELF_CHECK(Eventually([&] { return prime.Cam(0).sensor->count == 2; }));
  SELF_CHECK(prime.Cam(0).sensor->modes[1] == kSyncFreeRunning);
  SELF_CHECK(prime.Cam(0).sync.aeMaster == 1 && prime.Cam(0).sync.statsMaster == 1);
}

void TheFirstPairSynchronisesAndReadsItsProperties() {
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(0);  // Too large for the task's stack.
  Prime& prime = *owned;
  SELF_CHECK(std::strcmp(prime.Wrapper().DistortionDriverGet()->NameGet(), "DistDrv") == 0);
  prime.PropertyWrite(0x533, 3);
  SELF_CHECK(prime.PropertyRead(0x533) == 1);
  prime.PropertyWrite(0x533, 1);
  SELF_CHECK(prime.PropertyRead(0x533) == 3);
  prime.PropertyWrite(0x536, 1);
  SELF_CHECK(prime.PropertyRead(0x536) == 1);
  prime.PropertyWrite(0x53D, 2);
  SELF_CHECK(prime.PropertyRead(0x53D) == 1);
  prime.PropertyWrite(0x509, 0);  // Synchronised: passed on as 3.
  SELF_CHECK(prime.Cam(0).lastProperty == 0x509 && prime.Cam(0).lastValue == 3);
  prime.PropertyWrite(0x533, 2);
  SELF_CHECK(prime.PropertyRead(0x533) == 0 && prime.Cam(1).sensor->modes[1] == kSyncFreeRunning);
  (void)prime.Command(9, 7);  // Logged: no such camera.
}

void ASlaveSensorNotYetStreamingIsStartedInSlaveModeOnce() {
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(0);  // Too large for the task's stack.
  Prime& prime = *owned;
  for (size_t k = 0; k < 2; ++k) prime.Cam(k).streaming = true;
  prime.Cam(0).sensor->streaming = 1;
  prime.Cam(0).working.exposure = 5000;
  prime.Cam(0).working.analogGain = 256;
  // Both read out a second time; the master skips every second such readout, and the slave
  // leads the statistics, so that it keeps the master's skip value.
  prime.Cam(0).working.sifrOn = 1;
  prime.Cam(0).working.sifrSkip = 2;
  prime.Cam(1).working.sifrOn = 1;
  prime.Cam(0).sync.syncFrameLength = 0;
  prime.PropertyWrite(0x536, 1);
  prime.PropertyWrite(0x533, 3);
  // The master's frame end: the slave starts at the master's working exposure, and the master's
  // matched length is its sensor's frame length.
  os::Signal(prime.Cam(0).Signal(1));
  SELF_CHECK(Eventually([&] { return prime.Cam(1).slaveStarts == 1; }));
  SELF_CHECK(prime.Cam(0).sync.syncFrameLength == 1264);
  // The slave's working metadata takes the skip value its sensor was given: the master's.
  SELF_CHECK(prime.Cam(1).working.sifrSkip == 2);
  // Until the slave's first frame start nothing more is matched, and no second start follows.
  prime.Cam(1).sensor->streaming = 1;
  os::Signal(prime.Cam(0).Signal(1));
  os::Sleep(5);
  SELF_CHECK(prime.Cam(1).slaveStarts == 1);
  prime.PropertyWrite(0x533, 2);
  prime.PropertyWrite(0x536, 0);
}

void AMatchedUpdateReachesTheSlaveAsItsOwn() {
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(0);  // Too large for the task's stack.
  Prime& prime = *owned;
  // Both in the simulated sensor's mode 0: one clock, one line length.
  for (size_t k = 0; k < 2; ++k) {
    prime.Cam(k).config = 0;
    prime.Cam(k).streaming = true;
    prime.Cam(k).sensor->streaming = 1;
  }
  // The master's result: 5,000 ticks at unity gain, smoothed, read out split, with a second
  // readout weight the slave does not share (neither camera reads out a second time).
  q6isp::sAEMetaData& result = prime.Cam(0).stored;
  result.status = 0x8002;
  result.exposure = 5000;
  result.analogGain = 256;
  result.digitalGain = 256;
  result.vFrameSize = 1264;
  result.splitPDOn = 1;
  result.sifrWeight = 0.5F;
  // The slave applies 21,000 ticks at 2x, all of it in the sensor's digital gain.
  q6isp::sAEMetaData& applied = prime.Cam(1).working;
  applied.exposure = 21000;
  applied.analogGain = 256;
  applied.digitalGain = 256;
  q6isp::CaptureBlockOf(applied).sensorDigitalGain = 512;
  prime.PropertyWrite(0x533, 3);
  os::Signal(prime.Cam(0).Signal(1));
  SELF_CHECK(Eventually([&] { return prime.Cam(1).enqueues == 1; }));
  const q6isp::sAEMetaData& update = prime.Cam(1).enqueued;
  // Ratio 2.8286 at a split ratio of 1: 5,000 ticks at gain 724 (x 2.828125), against the
  // applied 21,000 at x 2: avg = (42,000 + 14,140.625) / 2 = 28,070.3125 > 21,000, so the change
  // is smoothed with 28,070.3125 x 256 / 21,000 = 342.19.
  SELF_CHECK(update.exposure == 5000 && update.analogGain == 724);
  SELF_CHECK(update.status == (0x8000 | 0xFE) && update.intermediateGain == 342);
  SELF_CHECK(update.splitPDOn == 0 && update.sifrWeight == 0.0F);
  prime.PropertyWrite(0x533, 2);
}

/// A calibration of the 0xC304 layout whose double k is k + 1.5, at 25.5 degrees.
q6isp::sDistortionCalData Calibration() {
  std::array<std::byte, sizeof(q6isp::sDistortionCalData)> bytes{};
  const uint32_t version = 0xC304;
  std::memcpy(bytes.data(), &version, 4);
  for (size_t k = 0; 4 + 8 * k + 8 <= 1724; ++k) {
    const double value = static_cast<double>(k) + 1.5;
    std::memcpy(bytes.data() + 4 + 8 * k, &value, 8);
  }
  const double temperature = 25.5;
  std::memcpy(bytes.data() + 1724, &temperature, 8);
  q6isp::sDistortionCalData record;
  std::memcpy(&record, bytes.data(), sizeof(record));
  return record;
}

void DistortionInfoFollowsTheCalibration() {
  static const q6isp::sDistortionCalData calibration = Calibration();
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(0);  // Too large for the task's stack.
  Prime& prime = *owned;
  prime.Cam(0).sensor->calibration = &calibration;
  q6isp::sCICCmdDistortionInfo info;
  std::memset(&info, 0x5A, sizeof(info));
  (void)prime.Command(178, 0, reinterpret_cast<uintptr_t>(&info));
  SELF_CHECK(info.efl.get() == 3'500'000 && info.dis_oc_y.get() == 8'500'000);
  SELF_CHECK(info.temperature.get() == 25 && info.base_inverse_order_2.get() == 9'500'000);
  SELF_CHECK(info.base_inverse_order_0.get() == 0x5A5A5A5A);
  // No calibration: nothing written.
  q6isp::sCICCmdDistortionInfo none;
  std::memset(&none, 0x5A, sizeof(none));
  (void)prime.Command(178, 1, reinterpret_cast<uintptr_t>(&none));
  SELF_CHECK(none.efl.get() == 0x5A5A5A5A);
}

void DistortionDataOutsideTheHostsMemoryIsNeverWritten() {
  static const q6isp::sDistortionCalData calibration = Calibration();
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(0);  // Too large for the task's stack.
  Prime& prime = *owned;
  prime.Cam(0).sensor->calibration = &calibration;
  static q6isp::sDistortionCalData ownCalibration{};
  static std::array<std::byte, 384> ownExtrinsic{};
  q6isp::sCICCmdDistortionData data{&ownCalibration, nullptr,
                                    reinterpret_cast<q6isp::sExtBaseCalData*>(ownExtrinsic.data())};
  (void)prime.Command(183, 0, reinterpret_cast<uintptr_t>(&data));
  SELF_CHECK(ownCalibration.version.get() == 0);
  for (const std::byte b : ownExtrinsic) SELF_CHECK(b == std::byte{0});
}

/// An exposure result with update flags 2, from `pool`.
CBuffer* Result(CBufferPool& pool) {
  CBuffer* const buffer = pool.Get(os::kForever);
  const uint16_t flags = 2;
  std::memcpy(buffer->DataGet(0).data(), &flags, sizeof(flags));
  return buffer;
}

void AHeldResultReplacesAndReleasesTheEarlierOne() {
  const std::unique_ptr<Prime> owned =
      std::make_unique<Prime>(4);  // Too large for the task's stack.
  Prime& prime = *owned;
  const vrn::PlaneFormat plane{.size = 64};
  CBufferPoolStatic pool("Results", nullptr, 3, std::span(&plane, 1));
  CPipe pipe("AE", nullptr, 4);
  SELF_CHECK(prime.Wrapper().BindInput(0, 0, 0, &pipe) == 0);
  SELF_CHECK(prime.Wrapper().ChannelStartAsync(0) == 0);
  SELF_CHECK(prime.Wrapper().WaitForAsyncStartDone(0) == 0);
  // Started but unsynchronised: the machines run until the next frame end, and hold results.
  prime.PropertyWrite(0x533, 3);
  for (int n = 0; n < 2; ++n) {
    CBuffer* buffer = Result(pool);
    SELF_CHECK(pipe.Post(vrnMsg::Buffers(0, std::span(&buffer, 1)), os::kForever) == 0);
    buffer->Release();  // The message holds its own reference.
  }
  SELF_CHECK(Eventually([&] { return pool.BufferInPoolGet() == 2; }));
  SELF_CHECK(prime.Cam(0).buffersTaken == 0);
  // The master's frame end ends the machines: the held result reaches its filter.
  os::Signal(prime.Cam(0).Signal(1));
  SELF_CHECK(Eventually([&] { return prime.Cam(0).buffersTaken == 1; }));
  SELF_CHECK(prime.Cam(0).lastBufferPin == 0 && pool.BufferInPoolGet() == 3);
  (void)prime.Wrapper().BindInput(0, 0, 0, nullptr);
}

constexpr self_test::Case kCases[] = {
    {"second pair", TheSecondPairsSyncStartLeavesTheStateZero},
    {"first pair", TheFirstPairSynchronisesAndReadsItsProperties},
    {"slave start", ASlaveSensorNotYetStreamingIsStartedInSlaveModeOnce},
    {"slave match", AMatchedUpdateReachesTheSlaveAsItsOwn},
    {"distortion info", DistortionInfoFollowsTheCalibration},
    {"distortion data", DistortionDataOutsideTheHostsMemoryIsNeverWritten},
    {"held result", AHeldResultReplacesAndReleasesTheEarlierOne},
};

}  // namespace

void target_task() {
  Configurator configurator;
  CSystemConfigurator::instance = &configurator;
  self_test::Run(kCases);
  CSystemConfigurator::instance = nullptr;
  os::Terminate(os::kThisTask);
}
