// Boots the camera image, asks it the first questions that a host driver asks, and shows the
// objects that its debug agent reports. Leaves the log and the objects' descriptions behind.
#include <cstdio>
#include <fstream>

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

using namespace q6isp::wire;

void Boot(Run& run, CameraBoard& camera, CameraClient& client) {
  camera.Boot();
  client.AwaitReady();
  const size_t channels = camera.host().channel_count();
  run.Check("boot and host handshake", Format("%zu host channels, controller ready", channels),
            channels == 7);
}

void AskConfiguration(Run& run, CameraClient& client, std::string_view what) {
  const ConfigGetCommand config = client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{}).record;
  const uint32_t cameras = config.channel_count;
  const uint32_t hz = config.timestamp_frequency;
  run.Check(what, Format("%u cameras, time stamps at %u Hz", cameras, hz),
            cameras == 6 && hz == 6'000'000);
}

void AskBuild(Run& run, CameraClient& client) {
  const BuildInfoCommand build = client.Call(CISP_CMD_BUILDINFO, BuildInfoCommand{}).record;
  run.Check(
      "build information",
      Format("%.32s, %.32s %.32s", build.platform, build.toolchain_name, build.toolchain_version),
      build.platform == std::string_view("TAMBRO"));
}

void StartAndReset(Run& run, CameraClient& client) {
  const Status start = client.Call(CISP_CMD_START, StartStopCommand{}).status;
  const Status reset = client.Call(CISP_CMD_RESET).status;
  run.Check("start, then a reset out of turn", Format("status %d, then %d", int(start), int(reset)),
            start == Status::kDone && reset == Status::kRejected);
}

/// Prints the subtree, oldest child first, and answers the number of its objects.
size_t PrintTree(DebugClient& debug, const DebugClient::Object& object, int depth) {
  std::printf("%*s%s\n", 2 * depth, "", object.name.c_str());
  const std::vector<DebugClient::Object> children = debug.Children(object.handle);
  size_t count = 1;
  for (auto child = children.rbegin(); child != children.rend(); ++child)
    count += PrintTree(debug, *child, depth + 1);
  return count;
}

void ShowObjects(Run& run, DebugClient& debug) {
  std::ofstream descriptions(run.OutputPath("objects.txt"));
  size_t count = 0;
  for (const DebugClient::Object& top : {debug.Environment(), debug.Root()}) {
    count += PrintTree(debug, top, 1);
    descriptions << debug.Text(DebugClient::Command::kObjectInfoRecursive, top.handle);
  }
  run.Check("object tree from the debug agent",
            Format("%zu objects, described in objects.txt", count),
            debug.Find("ISPPoolMan").has_value());
}

}  // namespace

void Job(Run& run) {
  CameraBoard camera(run.board());
  CameraClient client(camera.host());
  DebugClient debug(camera.host());

  Boot(run, camera, client);
  AskConfiguration(run, client, "configuration");
  AskBuild(run, client);
  StartAndReset(run, client);
  ShowObjects(run, debug);

  client.Call(CISP_CMD_SUSPEND);
  camera.PowerOffWhenStopped();
  camera.Resume();
  AskConfiguration(run, client, "the same after suspend and resume");

  std::ofstream(run.OutputPath("log.txt")) << camera.host().log().text();
}

}  // namespace rig
