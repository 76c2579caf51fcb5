// The group wrapper's task over two camera doubles: routing by camera, bindings, asynchronous
// starts with a booting sensor, the zoom held for the synchronised frame, session status and
// commands that name no camera. The doubles note what reaches them.
#include <array>
#include <cstring>
#include <optional>

#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "vrn/core/CPipe.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr char kLogSource[] = "wrapper_image";
constexpr int kPriority = 60;
constexpr size_t kStack = 4096;
constexpr size_t kFirstChannel = 2;

using q6isp::ic::CWrappedCamera;
using q6isp::ic::CWrapperLink;
using q6isp::ic::sMultiCamSessionEntry;

/// A camera filter that notes what the wrapper hands it.
class CameraDouble final : public CWrappedCamera {
 public:
  explicit CameraDouble(size_t index) : index_(index) {
    for (os::Semaphore& signal : signals_) {
      signal = os::AcquireSemaphore();
      VRN_ASSERT(signal != 0 && CSignalPool::instance->Acquire());
    }
    entry_.channel = static_cast<uint32_t>(kFirstChannel + index);
  }
  // The signals went to the wrapper's task, which returns them.

  CICBase* CaptureChannelGet() override { return nullptr; }
  std::span<const os::Semaphore> SignalListGet() const override { return signals_; }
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
  int CameraSignalProcessor(os::Semaphore signal) override {
    ++offered;
    if (signal == signals_[0]) return 0;
    if (signal == signals_[1]) {
      // The sensor boot ends: the deferred wait is acknowledged.
      booting = 0;
      if (link != nullptr) link->GroupCmdAcknowledge();
      return 0;
    }
    return 7;
  }
  int CameraConsumers(size_t pin, CPipe* pipe) override {
    lastPin = pin;
    lastPipe = pipe;
    return 0;
  }
  int CameraBufferPool(size_t pin, CBufferPool*) override {
    lastPin = pin + 100;
    return 0;
  }
  void CameraSetupExecute() override { self_test::Note(index_ == 0 ? 's' : 'S'); }
  void CameraStarted() override { self_test::Note(index_ == 0 ? 'r' : 'R'); }
  void CameraStopped() override { self_test::Note(index_ == 0 ? 'p' : 'P'); }
  void CameraTearDownExecute() override { self_test::Note(index_ == 0 ? 't' : 'T'); }
  uint32_t SensorBootInProgressGet() const override { return booting; }
  bool StreamingGet() const override { return streaming; }
  const sMultiCamSessionEntry& SessionEntryGet() const override { return entry_; }
  void ProcessZoomUpdate(const q6isp::sZoomParam& zoom) override {
    ++zooms;
    lastZoomSeq = zoom.zoomUpdateSeq.get();
  }
  int AttachDevice(eDeviceType kind, CDeviceDriver*) override {
    attachOrder[attached++] = static_cast<uint8_t>(kind);
    return 0;
  }

  os::Semaphore Signal(size_t k) const { return signals_[k]; }

  CWrapperLink* link = nullptr;
  int lastKind = 0;
  uint64_t lastWord = 0;
  size_t lastPin = 99;
  uint8_t lastData = 0;
  CPipe* lastPipe = nullptr;
  int offered = 0;
  uint32_t booting = 0;
  bool streaming = false;
  int zooms = 0;
  uint32_t lastZoomSeq = 0;
  std::array<uint8_t, 8> attachOrder{};
  size_t attached = 0;

 private:
  const size_t index_;
  std::array<os::Semaphore, 3> signals_{};
  sMultiCamSessionEntry entry_{};
};

/// The base over the front face, with the two doubles as its cameras.
class Group final : public q6isp::ic::CImageCaptureWrapper<::CImageCaptureQ8DualFront> {
 public:
  Group() : CImageCaptureWrapper("Group", nullptr, kPriority, kFirstChannel, 2) {
    ShowCmdSendWarnMsg(false);
  }
  int ChannelReset(size_t) override { return 0; }
  void AllChannelsReady() override { self_test::Note('A'); }

  CameraDouble& Camera(size_t k) { return *static_cast<CameraDouble*>(CameraGet(k)); }
  void SyncStateSet(uint32_t state) { syncState_ = state; }
  /// Sends a command with `word` as its camera word and waits.
  void Command(int kind, uint64_t word) {
    sCIOObjectCmd command(NextCommandSequence(), kind, 16);
    std::memcpy(command.arguments, &word, sizeof(word));
    (void)Cmd(&command, os::kForever);
  }
  void Zoom(std::span<const q6isp::sMultiCamZoomCmdParam> entries) {
    struct {
      uint64_t camera = 0;
      uint64_t applyNow = 1;
      uint8_t count;
      std::byte pad[7];
      const q6isp::sMultiCamZoomCmdParam* entries;
    } arguments{.count = static_cast<uint8_t>(entries.size()), .entries = entries.data()};
    sCIOObjectCmd command(NextCommandSequence(), 96, sizeof(arguments));
    std::memcpy(command.arguments, &arguments, sizeof(arguments));
    (void)Cmd(&command, os::kForever);
  }
  int RunOnTask(void (*action)(Group&)) {
    action_ = action;
    return Call(kRunAction);
  }

 protected:
  void InstallDevices() override {
    for (size_t k = 0; k < 2; ++k) {
      auto* camera = new CameraDouble(k);
      camera->link = this;
      CameraSet(k, camera);
    }
  }
  int CmdProcessor(int kind, size_t length, size_t reply, void* arguments) override {
    if (kind == kRunAction) {
      action_(*this);
      return 0;
    }
    return CImageCaptureWrapper::CmdProcessor(kind, length, reply, arguments);
  }

 private:
  static constexpr int kRunAction = 900;
  void (*action_)(Group&) = nullptr;
};

/// Waits until `condition` holds, a millisecond at a time.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int tries = 0; tries < 200; ++tries) {
    if (condition()) return true;
    os::Sleep(1);
  }
  return condition();
}

/// A waiting call from a task of its own, so that the caller can see whether it returned.
class Waiter {
 public:
  Waiter(Group& group, size_t camera) : group_(group), camera_(camera) {
    const auto wait = [] {
      auto& self = *static_cast<Waiter*>(os::TaskArgument());
      self.result_ = self.group_.WaitForAsyncStartDone(self.camera_);
      os::Signal(self.done_);
      os::Terminate(os::kThisTask);
    };
    VRN_ASSERT(os::Spawn("waiter", kPriority, kStack, wait, this) != 0);
  }
  ~Waiter() { os::Wait(done_); }
  bool Returned() const { return os::IsSignalled(done_); }
  int Result() {
    os::Wait(done_);
    os::Signal(done_);
    return result_;
  }

 private:
  Group& group_;
  const size_t camera_;
  const os::OwnedSemaphore done_;
  int result_ = 1;
};

void RunStartsOneTaskForEveryCamerasSignals() {
  Group group;
  group.Run(false);
  SELF_CHECK(group.TaskGet() != 0);
  // The second camera's own signal is offered to camera 0 first, which declines it.
  os::Signal(group.Camera(1).Signal(0));
  SELF_CHECK(Eventually([&] { return group.Camera(1).offered == 1; }));
  SELF_CHECK(group.Camera(0).offered == 1);
  // A signal that no camera claims is offered to both.
  os::Signal(group.Camera(1).Signal(2));
  SELF_CHECK(Eventually([&] { return group.Camera(1).offered == 2; }));
  SELF_CHECK(group.Camera(0).offered == 2);
}

void InputsReachTheirCameraByPin() {
  Group group;
  group.Run(false);
  CPipe pipe("In", nullptr, 4);
  SELF_CHECK(group.BindInput(1, 0, 5, &pipe) == 0);
  SELF_CHECK(group.ChannelStartAsync(1) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(1) == 0);
  const std::byte payload[] = {std::byte{0x5A}};
  SELF_CHECK(pipe.Post(vrnMsg::Data(0, payload), os::kForever) == 0);
  SELF_CHECK(Eventually([&] { return group.Camera(1).lastData == 0x5A; }));
  SELF_CHECK(group.Camera(1).lastPin == 5 && group.Camera(0).lastPin == 99);

  CPipe out("Out", nullptr, 4);
  SELF_CHECK(group.BindOutput(0, 0, 3, &out) == 0);
  SELF_CHECK(group.Camera(0).lastPipe == &out && group.Camera(0).lastPin == 3);
  SELF_CHECK(group.BindBufferPool(1, 0, 4, nullptr) == 0 && group.Camera(1).lastPin == 104);
  SELF_CHECK(group.BindOutput(3, 0, 0, &out) == -1);
  (void)group.BindInput(1, 0, 5, nullptr);
}

void StartsRunInTheGroupsTaskAndReadyWaitsForBoth() {
  Group group;
  group.Run(false);
  self_test::events = {};
  SELF_CHECK(group.ChannelStartAsync(0) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(0) == 0);
  SELF_CHECK(self_test::Happened("sr"));
  SELF_CHECK(group.ChannelStartAsync(1) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(1) == 0);
  SELF_CHECK(self_test::Happened("SRA"));
  SELF_CHECK(group.ChannelStop(0, os::kForever) == 0);
  SELF_CHECK(self_test::Happened("pt"));
  // Ready again only when the last of the two has started again.
  SELF_CHECK(group.ChannelStartAsync(0) == 0 && group.WaitForAsyncStartDone(0) == 0);
  SELF_CHECK(self_test::Happened("srA"));
}

void AWaitWithoutAStartIsRefusedAtOnce() {
  Group group;
  group.Run(false);
  SELF_CHECK(group.WaitForAsyncStartDone(1) == -1);
  SELF_CHECK(group.WaitForAsyncStartDone(5) == -1);
  // The task still serves a start and its wait afterwards, once.
  SELF_CHECK(group.ChannelStartAsync(1) == 0 && group.WaitForAsyncStartDone(1) == 0);
  SELF_CHECK(group.WaitForAsyncStartDone(1) == -1);
}

void ABootingSensorHoldsTheWaitUntilItsFilterAcknowledges() {
  Group group;
  group.Run(false);
  group.Camera(0).booting = 1;
  SELF_CHECK(group.ChannelStartAsync(0) == 0);
  Waiter waiter(group, 0);
  os::Sleep(5);
  SELF_CHECK(!waiter.Returned());
  // Other commands are served meanwhile.
  group.Command(42, 1);
  SELF_CHECK(group.Camera(1).lastKind == 42);
  os::Signal(group.Camera(0).Signal(1));
  SELF_CHECK(waiter.Result() == 0);
}

void CommandsGoToTheCameraTheirWordNames() {
  Group group;
  group.Run(false);
  group.Command(77, 1);
  SELF_CHECK(group.Camera(1).lastKind == 77 && group.Camera(0).lastKind == 0);
  group.Command(78, 0x5'0000);  // Only the low 16 bits name the camera.
  SELF_CHECK(group.Camera(0).lastKind == 78);
  // A group command that nobody takes, and a camera outside the group, reach no camera and
  // still return.
  group.Command(79, q6isp::ic::kGroupCameraBit);
  group.Command(80, 4);
  group.Command(81, 2);
  SELF_CHECK(group.Camera(0).lastKind == 78 && group.Camera(1).lastKind == 77);
}

q6isp::sMultiCamZoomCmdParam ZoomFor(uint8_t channel, uint8_t applyNow, uint32_t seq) {
  q6isp::sMultiCamZoomCmdParam entry{};
  entry.channel = channel;
  entry.zoom.configApply = applyNow;
  entry.zoom.zoomUpdateSeq = seq;
  return entry;
}

void ZoomWaitsForTheSynchronisedFrameOnlyWhileSynchronised() {
  Group group;
  group.Run(false);
  // A channel outside the group changes nothing; unsynchronised, a change applies at once.
  const q6isp::sMultiCamZoomCmdParam first[] = {ZoomFor(0, 0, 1), ZoomFor(3, 0, 2)};
  group.Zoom(first);
  SELF_CHECK(group.Camera(0).zooms == 0 && group.Camera(1).zooms == 1);
  SELF_CHECK(group.Camera(1).lastZoomSeq == 2);

  (void)group.RunOnTask([](Group& g) { g.SyncStateSet(1); });
  const q6isp::sMultiCamZoomCmdParam held[] = {ZoomFor(2, 0, 3), ZoomFor(2, 0, 4),
                                               ZoomFor(3, 1, 5)};
  group.Zoom(held);
  // Apply-now still applies; the second held change replaced the first.
  SELF_CHECK(group.Camera(0).zooms == 0 && group.Camera(1).zooms == 2);
  (void)group.RunOnTask([](Group& g) { g.ApplySynchronizedZoom(); });
  SELF_CHECK(group.Camera(0).zooms == 1 && group.Camera(0).lastZoomSeq == 4);
  (void)group.RunOnTask([](Group& g) { g.ApplySynchronizedZoom(); });
  SELF_CHECK(group.Camera(0).zooms == 1);
}

void SessionStatusAppendsStreamingCamerasUpToSix() {
  Group group;
  group.Run(false);
  sCIspCmdMultiCamSessionStatus status{};
  status.count = 1;
  status.entry[0].channel = 0x77;
  group.CmdSessionStatusGet(&status);
  SELF_CHECK(status.count.get() == 1 && status.entry[1].channel.get() == 0);

  group.Camera(1).streaming = true;
  group.CmdSessionStatusGet(&status);
  SELF_CHECK(status.count.get() == 2 && status.entry[1].channel.get() == 3);
  SELF_CHECK(status.entry[0].channel.get() == 0x77);

  group.Camera(0).streaming = true;
  status.count = 5;
  group.CmdSessionStatusGet(&status);
  SELF_CHECK(status.count.get() == 6 && status.entry[5].channel.get() == 2);
  // A count that claims the record full, or more, writes nothing past it.
  struct Guarded {
    sCIspCmdMultiCamSessionStatus status;
    std::array<std::byte, 64> after;
  } guarded{};
  guarded.status.count = 9;
  group.CmdSessionStatusGet(&guarded.status);
  SELF_CHECK(guarded.status.count.get() == 9);
  for (const std::byte b : guarded.after) SELF_CHECK(b == std::byte{0});
}

void InterfacesAttachInTheirKindOrder() {
  Group group;
  group.Run(false);
  CameraDouble& camera = group.Camera(0);
  q6isp::ic::CameraInterfaceSelect(camera, q6isp::ic::cameraInterface{});
  const std::array<uint8_t, 7> kinds = {0, 2, 8, 1, 3, 4, 9};
  SELF_CHECK(camera.attached == 7);
  for (size_t k = 0; k < kinds.size(); ++k) SELF_CHECK(camera.attachOrder[k] == kinds[k]);
}

constexpr self_test::Case kCases[] = {
    {"run", RunStartsOneTaskForEveryCamerasSignals},
    {"inputs", InputsReachTheirCameraByPin},
    {"starts", StartsRunInTheGroupsTaskAndReadyWaitsForBoth},
    {"wait without start", AWaitWithoutAStartIsRefusedAtOnce},
    {"booting sensor", ABootingSensorHoldsTheWaitUntilItsFilterAcknowledges},
    {"commands", CommandsGoToTheCameraTheirWordNames},
    {"zoom", ZoomWaitsForTheSynchronisedFrameOnlyWhileSynchronised},
    {"session status", SessionStatusAppendsStreamingCamerasUpToSix},
    {"interfaces", InterfacesAttachInTheirKindOrder},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
