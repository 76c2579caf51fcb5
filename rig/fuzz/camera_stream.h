// Board 174's wide camera streaming on channel 0, as the hostile host keeps it and judges it: the
// IMX343A in configuration 8 (2112 x 1512 raw, 60.01 frames a second) before the grey card, the
// front IMX354 on channel 2 beside it, the frame host on "BUF_T2H".
//
// The main job, which the hostile host checks every so often and at the end: the commands on "IO"
// all answered; CISP_CMD_CONFIG_GET answering 6 channels; every channel stopped, its raw
// reprocessing and temporal filtering ended and its recycling stopped, gives back each buffer it
// was lent, once; then the kernel's pools hold no more of any kind, no task is there that was not,
// and the heap and shared memory are within 64 KiB of what they were after boot (when both cameras
// had started once); the system started and channel 0 set up again as a host sets it up (and
// started once more when its start asked the host for a file that it lacks and sent no frame), it
// delivers 60 +- 1 frames in a second, each header 0x0A03 with frame counts rising by 1, each raw
// plane the model's rendering. A channel 0 without the sensor it had after boot, which a host's
// sensor install takes away and which the image finds again only when it powers on, is powered
// down for a fresh boot instead; so is an image that the host's traffic suspended or shut down,
// which answers nothing more until its power goes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.h"
#include "rig/devices/camera/scene/grey_card.h"
#include "rig/devices/camera/sensors/imx314/imx314_model.h"
#include "rig/devices/camera/sensors/imx343/imx343_model.h"
#include "rig/fuzz/named_memory.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/frame_host.h"
#include "rig/hosts/camera/sensor_placement.h"
#include "rig/hosts/vrn/debug_client.h"

namespace rig {

class CameraStream {
 public:
  static constexpr uint32_t kWideChannel = 0, kFrontChannel = 2;
  /// Tags from here on are buffers that others lent, which a restart does not lend again.
  static constexpr uint64_t kFirstForeignTag = uint64_t{1} << 40;
  /// The image's pool of the host memory that commands name ("BPDummy"), in which it returns it.
  static constexpr uint32_t kNamedPool = named_memory::kPool;
  static_assert(kNamedPool == FrameHost::kPoolsPerChannel * kWideChannel + FrameHost::kNamedSlot);
  /// What the main job fails with once it has powered the camera down because channel 0 lost the
  /// sensor it had after boot, which the image finds again only at a fresh boot.
  static constexpr std::string_view kPoweredDownForTheSensor =
      "channel 0 lost the sensor it had after boot: the camera is powered down for a fresh boot";

  /// What the main job fails with once it has taken the power of an image that the host's traffic
  /// suspended or shut down.
  static constexpr std::string_view kStoppedAtTheHostsCommand =
      "the image suspended or shut down at the host's command and answers nothing more: its power "
      "is taken";

  explicit CameraStream(CameraBoard& camera);

  /// Boots the image, enables its back channel, starts the system, streams channel 0 and starts
  /// the front camera; then stops both once to learn what the image holds at rest, and streams
  /// channel 0 again.
  void Boot();
  /// Fails the run unless the image does its main job; channel 0 streams again after.
  void CheckMainJob();

  /// Waits until every command on "IO" is answered, holding both cameras' streams while a command
  /// waits for the back channel. An image that the host's traffic suspended or shut down answers
  /// nothing more: the wait ends there, the camera's power is taken, and the run fails as that
  /// stop. It also ends, unanswered commands left, once `answer_held` holds.
  void AwaitCommands(base::FunctionRef<bool()> answer_held = [] { return false; });
  /// Lets `span` pass with both cameras' streams held: the image waits without frames. It ends
  /// early, as AwaitCommands() does, at a stop.
  void Idle(Duration span);

  /// A task's stack as the kernel's task pool gave it and the most of it ever used, in bytes.
  struct Stack {
    uint32_t given = 0;
    uint32_t used = 0;
  };
  /// Each task's stack by its name, as the task pool lists them. Only the emulated core measures
  /// what a stack used; natively a task runs on a fiber and its use reads 0.
  std::map<std::string, Stack> Stacks();

  /// Books as named what the command `record` names of host memory that the image links and gives
  /// back as a lent buffer (named_memory.h), but for the buffers among `booked` (the same record
  /// as it was before a rewrite, of which the image takes one); returns all that it names. A
  /// record too short for its command names nothing.
  std::vector<BufferLender::Buffer> NameBuffersOf(
      std::span<const std::byte> record, std::span<const BufferLender::Buffer> booked = {});

  FrameHost& frames() { return *frames_; }
  CameraClient& client() { return client_; }
  /// The pool indexes that the host lends to, of both cameras.
  static std::vector<uint32_t> HostPools();

 private:
  /// What the image holds while no channel streams.
  struct Holdings {
    std::string pools;
    std::string tasks;
    uint64_t heap = 0;
    uint64_t shared = 0;
    /// The shared blocks by handle, to name those that a failed check finds.
    std::map<uint32_t, HostMemory::Block> blocks;
  };

  /// Channel 0's sensor as the image reports it: the id of the sensor in use, none without one.
  std::optional<uint32_t> WideSensor();
  /// Powers the camera down, the one way the host has to make the image find channel 0's sensor
  /// again, and fails the run with kPoweredDownForTheSensor.
  [[noreturn]] void PowerDownForTheSensor();
  void HoldStream();
  void ResumeStream();
  /// Once the image has suspended or shut down, which it says as it starts to spin until its power
  /// goes: takes its power and fails the run with kStoppedAtTheHostsCommand.
  void EndIfStopped();
  void CheckConfiguration();
  /// Stops every channel and waits until each lent buffer is back.
  void StopAll();
  /// Stops the general-process sessions that the traffic may have left open.
  void EndGeneralProcessing();
  /// Takes off the frame host's books the buffers that the image's log says it refused.
  void ForgetRefused();
  Holdings Measure();
  void CheckHoldings(const Holdings& now) const;
  /// The tags of the shared blocks of which `now` holds more than the image did at rest, a line
  /// each.
  std::string GrownTags(const Holdings& now) const;
  /// How channel 0 is set up before a start: as it stands; configuration 8 selected at its pixel
  /// frequency, as at boot; or selected so after a host's traffic, which also sets the exposure's
  /// frame-rate range back to the configuration's, the sensor interface's pixel format back to
  /// the one it started with, and gives the metadata and raw pools the planes of the buffers lent
  /// to them.
  enum class Setup { kAsItStands, kFirst, kAfterTraffic };
  /// Lends channel 0 its buffers with `lend` and starts it with exposure and white balance, set up
  /// as `setup` says.
  void StartWide(base::FunctionRef<void()> lend, Setup setup);
  void LendAgain();
  /// Waits for channel 0's first frame since its start. A start that asked the host for a file
  /// that it lacks (a replay that the host's traffic left for the next start) ends that replay
  /// before its first frame, with the camera's sensor started on the replay's dummy bus: the host
  /// stops the channel and starts it again, once.
  void AwaitFirstFrame();
  /// Runs a second of the stream and judges channel 0's frames of it.
  void CheckSecond();
  bool FrameMatchesModel(const FrameHost::Frame& frame);

  CameraBoard& camera_;
  Board& board_;
  CameraClient client_;
  DebugClient debug_;
  camera::GreyCard scene_;
  camera::sensors::Imx343 wide_;
  PlacedSensor wide_placed_;
  camera::sensors::Imx314Model front_;
  PlacedSensor front_placed_;
  std::optional<FrameHost> frames_;
  std::optional<Holdings> at_rest_;
  /// Channel 0's sensor after boot.
  std::optional<uint32_t> wide_sensor_;
  /// The buffers lent to channel 0 at each start, taken back at each stop.
  std::vector<BufferLender::Buffer> wide_buffers_;
  /// The frame host's buffers that came back unused since the last stop, not lent again.
  std::vector<BufferLender::Buffer> spare_;
  /// The file requests that the host had refused when channel 0 last started.
  size_t files_refused_at_start_ = 0;
};

}  // namespace rig
