// The core group wrapper's task over four camera doubles on channels 0, 1, 4 and 5: commands,
// bindings and waits name a camera by its host channel, pipe 12 c + p reaches camera c at port p,
// a channel without a camera of the group is refused with an error and never blocks the task,
// the zoom of channel 4 waits for the synchronised frame. The doubles note what reaches them.
#include <array>
#include <cstring>

#include "q6isp/filters/IC/CImageCaptureMultiCamWrapper.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr char kLogSource[] = "core_wrapper_image";
constexpr int kPriority = 60;

using q6isp::ic::CWrappedCamera;
using q6isp::ic::sMultiCamSessionEntry;

class CameraDouble final : public CWrappedCamera {
 public:
  explicit CameraDouble(uint32_t channel) {
    signal_ = os::AcquireSemaphore();
    VRN_ASSERT(signal_ != 0 && CSignalPool::instance->Acquire());
    entry_.channel = channel;
  }

  CICBase* CaptureChannelGet() override { return nullptr; }
  std::span<const os::Semaphore> SignalListGet() const override { return {&signal_, 1}; }
  int CameraCmdProcessor(int kind, size_t, size_t, void* arguments) override {
    lastKind = kind;
    std::memcpy(&lastWord, arguments, sizeof(lastWord));
    return 0;
  }
  void CameraBufferProcessor(size_t pin, std::span<CBuffer*>, std::span<std::byte>) override {
    lastPin = pin;
  }
  void CameraDataProcessor(size_t pin, std::span<std::byte> payload) override {
    lastPin = pin;
    lastData = payload.empty() ? 0 : std::to_integer<uint8_t>(payload[0]);
  }
  int CameraSignalProcessor(os::Semaphore signal) override { return signal == signal_ ? 0 : 1; }
  int CameraConsumers(size_t pin, CPipe* pipe) override {
    lastPin = pin;
    lastPipe = pipe;
    return 0;
  }
  int CameraBufferPool(size_t pin, CBufferPool*) override {
    lastPin = pin + 100;
    return 0;
  }
  void CameraSetupExecute() override { ++setups; }
  void CameraStarted() override {}
  void CameraStopped() override {}
  void CameraTearDownExecute() override {}
  uint32_t SensorBootInProgressGet() const override { return 0; }
  bool StreamingGet() const override { return streaming; }
  const sMultiCamSessionEntry& SessionEntryGet() const override { return entry_; }
  void ProcessZoomUpdate(const q6isp::sZoomParam& zoom) override {
    ++zooms;
    lastZoomSeq = zoom.zoomUpdateSeq.get();
  }
  int AttachDevice(eDeviceType, CDeviceDriver*) override { return 0; }

  int lastKind = 0;
  uint64_t lastWord = 0;
  size_t lastPin = 99;
  uint8_t lastData = 0;
  CPipe* lastPipe = nullptr;
  int setups = 0;
  bool streaming = false;
  int zooms = 0;
  uint32_t lastZoomSeq = 0;

 private:
  os::Semaphore signal_ = 0;
  sMultiCamSessionEntry entry_{};
};

/// The core wrapper base with the four doubles as its cameras.
class RearGroup final : public q6isp::ic::CImageCaptureMultiCamWrapper {
 public:
  RearGroup() : CImageCaptureMultiCamWrapper("RearGroup", nullptr, kPriority, 0, 4) {
    ShowCmdSendWarnMsg(false);
  }
  int ChannelReset(size_t) override { return 0; }
  CDistMultiDrv* DistMultiDrvGet() override { return nullptr; }

  CameraDouble& Camera(size_t k) { return *cameras_[k]; }
  void Command(int kind, uint32_t channel) {
    sCIOObjectCmd command(NextCommandSequence(), kind, 16);
    const uint64_t word = channel;
    std::memcpy(command.arguments, &word, sizeof(word));
    (void)Cmd(&command, os::kForever);
  }
  void Zoom(std::span<const q6isp::sMultiCamZoomCmdParam> entries) {
    struct {
      uint64_t channel = 0;
      uint64_t applyNow = 1;
      uint8_t count;
      std::byte pad[7];
      const q6isp::sMultiCamZoomCmdParam* entries;
    } arguments{.count = static_cast<uint8_t>(entries.size()), .entries = entries.data()};
    sCIOObjectCmd command(NextCommandSequence(), 96, sizeof(arguments));
    std::memcpy(command.arguments, &arguments, sizeof(arguments));
    (void)Cmd(&command, os::kForever);
  }
  int RunOnTask(void (*action)(RearGroup&)) {
    action_ = action;
    return Call(kRunAction);
  }
  void SyncModeSet(uint32_t mode) { syncState_ = mode; }

 protected:
  void InstallDevices() override {
    for (size_t k = 0; k < q6isp::ic::kRearCameras; ++k) {
      cameras_[k] = new CameraDouble(static_cast<uint32_t>(q6isp::ic::kRearCameraChannels[k]));
      CameraSet(k, cameras_[k]);
    }
  }
  int CmdProcessor(int kind, size_t length, size_t reply, void* arguments) override {
    if (kind == kRunAction) {
      action_(*this);
      return 0;
    }
    return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, reply, arguments);
  }

 private:
  static constexpr int kRunAction = 900;
  void (*action_)(RearGroup&) = nullptr;
  std::array<CameraDouble*, q6isp::ic::kRearCameras> cameras_{};
};

template <typename Condition>
bool Eventually(Condition condition) {
  for (int tries = 0; tries < 200; ++tries) {
    if (condition()) return true;
    os::Sleep(1);
  }
  return condition();
}

void ChannelsMapToTheirCameraIndex() {
  SELF_CHECK(RearGroup::MapToRCAMId(0) == 0 && RearGroup::MapToRCAMId(1) == 1);
  SELF_CHECK(RearGroup::MapToRCAMId(4) == 2 && RearGroup::MapToRCAMId(5) == 3);
  SELF_CHECK(RearGroup::MapToRCAMId(2) == -1 && RearGroup::MapToRCAMId(3) == -1);
  SELF_CHECK(RearGroup::MapToRCAMId(6) == -1);
}

void CommandsReachTheCameraOfTheirChannel() {
  RearGroup group;
  group.Run(false);
  group.Command(42, 4);
  SELF_CHECK(group.Camera(2).lastKind == 42 && group.Camera(2).lastWord == 4);
  group.Command(43, 5);
  SELF_CHECK(group.Camera(3).lastKind == 43);
  // The front channels and channel 6 reach no camera, and the task goes on.
  group.Command(44, 2);
  group.Command(45, 3);
  group.Command(46, 6);
  for (size_t k = 0; k < 4; ++k) SELF_CHECK(group.Camera(k).lastKind != 44);
  group.Command(47, 0);
  SELF_CHECK(group.Camera(0).lastKind == 47 && group.Camera(1).lastKind == 0);
}

void PipeTwentyFiveIsCameraTwoPortOne() {
  RearGroup group;
  group.Run(false);
  CPipe pipe("In", nullptr, 4);
  // The core filter of channel 4 binds its port 1.
  SELF_CHECK(group.BindInput(4, 0, 1, &pipe) == 0);
  SELF_CHECK(group.ChannelStartAsync(2) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(4) == 0);
  SELF_CHECK(group.Camera(2).setups == 1);
  const std::byte payload[] = {std::byte{0x25}};
  SELF_CHECK(pipe.Post(vrnMsg::Data(0, payload), os::kForever) == 0);
  SELF_CHECK(Eventually([&] { return group.Camera(2).lastData == 0x25; }));
  SELF_CHECK(group.Camera(2).lastPin == 1);
  CPipe out("Out", nullptr, 4);
  SELF_CHECK(group.BindOutput(5, 0, 13, &out) == 0);
  SELF_CHECK(group.Camera(3).lastPipe == &out && group.Camera(3).lastPin == 13);
  SELF_CHECK(group.BindBufferPool(1, 0, 4, nullptr) == 0 && group.Camera(1).lastPin == 104);
  // A binding for a channel without a camera is refused.
  SELF_CHECK(group.BindOutput(2, 0, 0, &out) == -1);
  (void)group.BindInput(4, 0, 1, nullptr);
}

void AWaitForAStartNeverPostedIsRefused() {
  RearGroup group;
  group.Run(false);
  SELF_CHECK(group.WaitForAsyncStartDone(5) == -1);
  SELF_CHECK(group.WaitForAsyncStartDone(2) == -1);
  // The task still serves a start and its wait, once.
  SELF_CHECK(group.ChannelStartAsync(3) == 0 && group.WaitForAsyncStartDone(5) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(5) == -1);
}

q6isp::sMultiCamZoomCmdParam ZoomFor(uint8_t channel, uint8_t applyNow, uint32_t seq) {
  q6isp::sMultiCamZoomCmdParam entry{};
  entry.channel = channel;
  entry.zoom.configApply = applyNow;
  entry.zoom.zoomUpdateSeq = seq;
  return entry;
}

void ZoomOfChannelFourWaitsForTheSynchronisedFrame() {
  RearGroup group;
  group.Run(false);
  const q6isp::sMultiCamZoomCmdParam now[] = {ZoomFor(4, 0, 1), ZoomFor(2, 0, 9)};
  group.Zoom(now);
  SELF_CHECK(group.Camera(2).zooms == 1 && group.Camera(2).lastZoomSeq == 1);
  (void)group.RunOnTask([](RearGroup& g) { g.SyncModeSet(1); });
  const q6isp::sMultiCamZoomCmdParam held[] = {ZoomFor(4, 0, 2), ZoomFor(4, 0, 3)};
  group.Zoom(held);
  SELF_CHECK(group.Camera(2).zooms == 1);
  (void)group.RunOnTask([](RearGroup& g) { g.ApplySynchronizedZoom(); });
  SELF_CHECK(group.Camera(2).zooms == 2 && group.Camera(2).lastZoomSeq == 3);
}

void SessionStatusListsOnlyStreamingCameras() {
  RearGroup group;
  group.Run(false);
  sCIspCmdMultiCamSessionStatus status{};
  group.CmdSessionStatusGet(&status);
  SELF_CHECK(status.count.get() == 0);
  group.Camera(2).streaming = true;
  group.CmdSessionStatusGet(&status);
  SELF_CHECK(status.count.get() == 1 && status.entry[0].channel.get() == 4);
}

constexpr self_test::Case kCases[] = {
    {"rcam ids", ChannelsMapToTheirCameraIndex},
    {"commands", CommandsReachTheCameraOfTheirChannel},
    {"pipes", PipeTwentyFiveIsCameraTwoPortOne},
    {"wait without start", AWaitForAStartNeverPostedIsRefused},
    {"zoom", ZoomOfChannelFourWaitsForTheSynchronisedFrame},
    {"session status", SessionStatusListsOnlyStreamingCameras},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
