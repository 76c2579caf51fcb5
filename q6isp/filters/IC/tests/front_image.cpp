// The front pair's wrapper over two camera doubles with simulated sensors: the sync properties and
// what the sensors are told, the stop that keeps the sync state, the session entries of free
// running frames and a frame-done timeout.
#include <array>
#include <cstring>

#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"
#include "q6isp/filters/IC/tests/sync_doubles.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"
#include "vrn/os/pools.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr int kPriority = 60;

using q6isp::ic::CSyncCamera;
using q6isp::ic::CWrapperLink;
using sync_doubles::Camera;
using sync_doubles::Configurator;

// MakeCamera fills this by channel: channel 2 goes to slot 0 and channel 3 to slot 1. A later
// Front overwrites both slots, so a case may look only at the cameras of its own wrapper.
std::array<Camera*, 2> cameras{};

// The factory handed to the wrapper. It keeps a second pointer to the double so that a case can
// inspect what the wrapper did to it. The channel must be 2 or 3, because the index is the
// unsigned difference to 2.
CSyncCamera* MakeCamera(const char*, CWrapperLink*, int, size_t channel, uint32_t) {
  Camera* const camera = new Camera();
  cameras[channel - 2] = camera;
  return camera;
}

// Each case builds its own Front, so sync state and the doubles' counters start anew. Only one may
// be alive at a time, since Cam() looks through the shared camera array.
class Front {
 public:
  Front() : wrapper_("ICWrapperDualFront", nullptr, kPriority, 2, 2, &MakeCamera) {
    wrapper_.ShowCmdSendWarnMsg(false);
    wrapper_.Run(false);
  }
  q6isp::ic::CImageCaptureQ8DualFront& Wrapper() { return wrapper_; }
  Camera& Cam(size_t k) { return *cameras[k]; }

  /// Posts capture command `kind` for `camera` with two argument words; answers the second one
  /// as it comes back.
  uint32_t Command(int kind, uint64_t camera, uint32_t first = 0, uint32_t second = 0) {
    // Two 64-bit words followed by two 32-bit ones pack into 24 bytes without padding, and the
    // block is copied bytewise into the command's argument area.
    struct {
      uint64_t camera;
      uint64_t applyNow;
      uint32_t first;
      uint32_t second;
    } arguments{camera, 1, first, second};
    sCIOObjectCmd command(0, kind, sizeof(arguments));
    std::memcpy(command.arguments, &arguments, sizeof(arguments));
    (void)wrapper_.Cmd(&command, os::kForever);
    // The answer comes back in the command's own arguments, so this copy has to follow Cmd.
    std::memcpy(&arguments, command.arguments, sizeof(arguments));
    return arguments.second;
  }
  void PropertyWrite(uint32_t property, uint32_t value) { (void)Command(89, 0, property, value); }
  // The second word goes out as 0xFFFF, so a read that nobody answers shows as 0xFFFF and cannot
  // pass for a real 0, 1 or 2.
  uint32_t PropertyRead(uint32_t property) { return Command(90, 0, property, 0xFFFF); }

 private:
  q6isp::ic::CImageCaptureQ8DualFront wrapper_;
};

// Polls for the effect of a signal, sleeping at most 200 times. The condition is tested once more
// after the loop, so one that turns true during the last sleep still counts.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int tries = 0; tries < 200 && !condition(); ++tries) os::Sleep(1);
  return condition();
}

void InstallationMakesBothCamerasAndDiscoversTheirSensors() {
  Front front;
  SELF_CHECK(front.Cam(0).sensor != nullptr && front.Cam(1).sensor != nullptr);
  SELF_CHECK(front.Cam(0).sif == 7);
  SELF_CHECK(front.Wrapper().ImageCaptureChannelGet(2) == nullptr);
  // ChannelReset takes the channel number, not the slot: 3 reaches the second camera and answers
  // 1, while 1 lies outside the pair, answers 0 and resets nothing in the first.
  SELF_CHECK(front.Wrapper().ChannelReset(3) == 1 && front.Cam(1).resets == 1);
  SELF_CHECK(front.Wrapper().ChannelReset(1) == 0 && front.Cam(0).resets == 0);
}

void SyncStartTellsTheMasterAndTheSlave() {
  Front front;
  front.Cam(1).sync.afSkipConfiguredPeriod = 3;
  // The value written is a request and the value read is the resulting state: 3 reads back as 1, 2
  // as 0 and 4 as 2.
  front.PropertyWrite(0x533, 3);
  SELF_CHECK(front.PropertyRead(0x533) == 1);
  SELF_CHECK(front.Cam(0).sensor->count == 1 && front.Cam(0).sensor->modes[0] == kSyncMaster);
  SELF_CHECK(front.Cam(1).sensor->count == 1 && front.Cam(1).sensor->modes[0] == kSyncSlave);
  SELF_CHECK(front.Cam(0).sync.afSkipPeriod == 1 && front.Cam(1).sync.afSkipPeriod == 3);
  // The capture start triggers again; the machines are past their trigger.
  (void)front.Command(7, 0);
  // The start command itself reaches the camera, but the sensor's mode count stays at 1, so no
  // mode is sent twice.
  SELF_CHECK(front.Cam(0).sensor->count == 1 && front.Cam(0).lastKind == 7);
  // A stop leaves the sync state, and the sensors leave their modes.
  (void)front.Command(9, 0);
  SELF_CHECK(front.PropertyRead(0x533) == 1);
  SELF_CHECK(front.Cam(0).sensor->modes[1] == kSyncFreeRunning);
  SELF_CHECK(front.Cam(1).sensor->modes[1] == kSyncFreeRunning);
  SELF_CHECK(front.Cam(1).sync.afSkipPeriod == 1);
  front.PropertyWrite(0x533, 2);
  SELF_CHECK(front.PropertyRead(0x533) == 0);
  (void)front.Command(7, 0);
  // The stop already made the second entry, so neither switching synchronisation off nor the next
  // start adds a third.
  SELF_CHECK(front.Cam(0).sensor->count == 2);
  front.PropertyWrite(0x533, 4);
  SELF_CHECK(front.PropertyRead(0x533) == 2 && front.Cam(0).sensor->modes[2] == kSyncMaster);
}

void PropertiesTheWrapperKeepsOrRewrites() {
  Front front;
  front.PropertyWrite(0x535, 5);  // Logged; the clock master stays 0.
  front.PropertyWrite(0x536, 3);
  SELF_CHECK(front.PropertyRead(0x536) == 1 && front.Wrapper().StatsMasterGet() == 1);
  front.PropertyWrite(0x53D, 7);
  SELF_CHECK(front.PropertyRead(0x53D) == 1);
  // Cleared so that the check below shows that none of the next three writes reached the first
  // camera. That check reads lastKind before PropertyRead sends a command of its own.
  front.Cam(0).lastKind = 0;
  front.PropertyWrite(0x545, 1);
  front.PropertyWrite(0x534, 512);
  front.PropertyWrite(0x533, 9);  // Logged; nothing changes.
  SELF_CHECK(front.Cam(0).lastKind == 0 && front.PropertyRead(0x533) == 0);
  front.PropertyWrite(0x509, 0);
  SELF_CHECK(front.Cam(0).lastProperty == 0x509 && front.Cam(0).lastValue == 0);
  front.PropertyWrite(0x533, 3);
  front.PropertyWrite(0x509, 0);  // While synchronised 0 becomes 1.
  SELF_CHECK(front.Cam(0).lastValue == 1);
  front.PropertyWrite(0x777, 5);
  SELF_CHECK(front.Cam(0).lastProperty == 0x777 && front.Cam(0).lastValue == 5);
  // A group capture request is the wrapper's alone.
  front.Cam(0).lastKind = 0;
  (void)front.Command(154, q6isp::ic::kGroupCameraBit, 1);
  // Camera 1 is only compared with 154 because its lastKind was not cleared beforehand.
  SELF_CHECK(front.Cam(0).lastKind == 0 && front.Cam(1).lastKind != 154);
}

void FreeRunningFrameEndsKeepTheFirstFramesRoles() {
  Front front;
  front.Cam(1).streaming = true;
  os::Signal(front.Cam(1).Signal(1));  // Frame end.
  SELF_CHECK(Eventually([&] { return front.Cam(1).handled == 1; }));
  const q6isp::ic::sMultiCamSessionEntry& entry = front.Cam(1).sync.session;
  SELF_CHECK(entry.channel.get() == 3 && entry.statsMaster == 0xFF && entry.clockMaster == 0xFF);
  SELF_CHECK(entry.sensorConfig == 4 && entry.afSkipPeriod.get() == 1);
  front.Cam(1).frames = 5;
  front.Cam(1).sync.afSkipPeriod = 3;
  // A planted channel number: with the frame count at 5 the next frame end refreshes the count and
  // the skip period but must leave this 9 alone.
  front.Cam(1).sync.session.channel = 9;
  os::Signal(front.Cam(1).Signal(1));
  SELF_CHECK(Eventually([&] { return front.Cam(1).handled == 2; }));
  SELF_CHECK(entry.frameCount.get() == 5 && entry.afSkipPeriod.get() == 3);
  SELF_CHECK(entry.channel.get() == 9);  // Written only while the count is 0.

  sCIspCmdMultiCamSessionStatus status{};
  front.Wrapper().CmdSessionStatusGet(&status);
  // Only camera 1 was set streaming, so its entry is packed into slot 0. The planted 9 shows that
  // the status copies the stored entry instead of working it out again.
  SELF_CHECK(status.count.get() == 1 && status.entry[0].channel.get() == 9);
}

void AFrameDoneTimeoutIsHandedOnLoggedAndDumped() {
  Front front;
  os::Signal(front.Cam(0).Signal(3));
  SELF_CHECK(Eventually([&] { return front.Cam(0).dumps == 1; }));
  // The wait was for the dump only, so this check also relies on the timeout being handed to the
  // camera before the dump is made.
  SELF_CHECK(front.Cam(0).handled == 1 && front.Cam(1).dumps == 0);
}

constexpr self_test::Case kCases[] = {
    {"installation", InstallationMakesBothCamerasAndDiscoversTheirSensors},
    {"sync start", SyncStartTellsTheMasterAndTheSlave},
    {"properties", PropertiesTheWrapperKeepsOrRewrites},
    {"session entries", FreeRunningFrameEndsKeepTheFirstFramesRoles},
    {"frame done timeout", AFrameDoneTimeoutIsHandedOnLoggedAndDumped},
};

}  // namespace

// The configurator is installed before any case builds a wrapper, and its pointer is cleared again
// because the object lives on this task's stack.
void target_task() {
  Configurator configurator;
  CSystemConfigurator::instance = &configurator;
  self_test::Run(kCases);
  CSystemConfigurator::instance = nullptr;
  os::Terminate(os::kThisTask);
}
