// Boots the camera image, asks it the first questions that a host driver asks, and shows the
// objects that its debug agent reports. Leaves the log and the objects' descriptions behind.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "q6isp/wire/back_channel.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/runs/q6isp_aop.h"
#include "rig/runs/q6isp_flash.h"
#include "rig/runs/q6isp_ombrel.h"
#include "rig/runs/q6isp_six.h"
#include "rig/runs/q6isp_stream.h"
#include "rig/runs/run.h"

namespace rig {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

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

using Back = camera::BackChannelHost;

/// Channel commands before START, sent together: each answered in its turn. The buffer return
/// is done (it never fails), the output configuration fails and the two others are refused.
void ChannelCommandsBeforeStart(Run& run, CameraBoard& camera, CameraClient& client) {
  const uint16_t ids[] = {CISP_CMD_CH_BUFFER_RETURN, CISP_CMD_CH_OUTPUT_CONFIG_SET,
                          CISP_CMD_CH_AE_START, 0x0022};
  constexpr Status kExpected[] = {Status::kDone, Status::kFailed, Status::kRejected,
                                  Status::kRejected};
  std::vector<std::pair<uint32_t, Status>> answers;
  for (const uint16_t id : ids) {
    camera.host().Submit("IO", client.Encode(id, sCIspControllerCmdHdrCh{}),
                         sizeof(sCIspControllerCmdHdrCh), [&](const VrnHost::Reply& reply) {
                           const CommandHeader header = CameraClient::HeaderOf(reply);
                           answers.emplace_back(header.host_word, header.status);
                         });
  }
  camera.host().board().RunUntil([&] { return answers.size() == std::size(ids); }, 1s,
                                 "the channel commands' answers");
  std::string statuses;
  bool right = true;
  for (size_t i = 0; i < answers.size(); ++i) {
    statuses += Format("%s%d", i == 0 ? "" : ", ", int(answers[i].second));
    right = right && answers[i].second == kExpected[i] &&
            (i == 0 || answers[i].first == answers[i - 1].first + 1);
  }
  run.Check("channel commands before START", Format("answered in order: %s", statuses.c_str()),
            right);
}

void RpcCheck(Run& run, CameraClient& client, Back& back) {
  const Status status = client.Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 7}).status;
  // Served only once the host has answered the check's record.
  client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  const auto requests = back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC);
  const size_t length = requests.empty() ? 0 : requests[0]->bytes.size();
  run.Check(
      "RPC check of procedure 7",
      Format("answered %d, then %zu record of %zu bytes", int(status), requests.size(), length),
      status == Status::kDone && requests.size() == 1 && length == 196);
}

void StartOnBoard174(Run& run, CameraBoard& camera, CameraClient& client, Back& back) {
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0x100});
  const size_t log_start = camera.host().log().text().size();
  const Status start = client.Call(CISP_CMD_START, StartStopCommand{}).status;
  const Time started = camera.host().board().now();
  camera.host().board().RunFor(20ms);
  const std::string log = camera.host().log().text().substr(log_start);
  size_t warnings = 0;
  for (size_t at = log.find("sensor not available"); at != std::string::npos;
       at = log.find("sensor not available", at + 1)) {
    ++warnings;
  }
  size_t started_hardware = 0;
  double delay_ms = 0;
  for (const Back::Record* batch : back.RecordsOf(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP)) {
    const auto records = *base::Load<q6isp::wire::sTraceBatch>(batch->bytes);
    for (uint32_t i = 0; i < records.count; ++i) {
      started_hardware += records.records[i].event == 0x1A7;
    }
    delay_ms = std::chrono::duration<double, std::milli>(batch->arrival - started).count();
  }
  run.Check("START mode 0 on board 174",
            Format("%zu hardware starts, %zu channels without sensor", started_hardware, warnings),
            start == Status::kDone && started_hardware == 2 && warnings == 6);
  run.Check("trace batch after the last record", Format("%.1f ms later", delay_ms),
            delay_ms >= 9.0 && delay_ms <= 12.0);
  const Status reset = client.Call(CISP_CMD_RESET).status;
  run.Check("a reset out of turn", Format("status %d", int(reset)), reset == Status::kRejected);
}

void CommandLog(Run& run, DebugClient& debug) {
  const std::string info = debug.Info("ISP");
  const bool shown = info.find("  Command log [Last issued first]:\n") != std::string::npos &&
                     info.find("[CISP_CMD_RESET]\n") != std::string::npos;
  run.Check("command log from the debug agent", shown ? "newest first, with names" : "missing",
            shown);
}

void SuspendAndResume(Run& run, CameraBoard& camera, CameraClient& client, Back& back) {
  client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0x200});
  client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  const size_t before = back.RecordsOf(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP).size();
  client.Call(CISP_CMD_SUSPEND);
  const size_t flushed = back.RecordsOf(CISP_CMD_CH_SIGNPOST_NOTIFICATION_GROUP).size() - before;
  camera.PowerOffWhenStopped();
  const uint32_t suspended = camera.host().Scratch(6);
  camera.Resume();
  const uint32_t resumed = camera.host().Scratch(6);
  run.Check("SUSPEND, then the resume",
            Format("flushed %zu batch; marks %#x, %#x", flushed, suspended, resumed),
            flushed == 1 && suspended == 0x5A040500 && resumed == 0x5A060800);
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

/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;

/// The host driver's first questions and the system's start, suspend and resume on the run's board.
void FirstQuestions(Run& run) {
  CameraBoard camera(run.board());
  // The multi-scale back end takes its set-up at once.
  camera.configuration().OnGo(kMsBESetupSource,
                              [](const camera::ConfigurationBlock::LatchedGo&) {});
  CameraClient client(camera.host());
  DebugClient debug(camera.host());

  Back& back = camera.back_channel();

  Boot(run, camera, client);
  AskConfiguration(run, client, "configuration");
  AskBuild(run, client);
  ChannelCommandsBeforeStart(run, camera, client);
  RpcCheck(run, client, back);
  StartOnBoard174(run, camera, client, back);
  ShowObjects(run, debug);
  CommandLog(run, debug);
  SuspendAndResume(run, camera, client, back);
  AskConfiguration(run, client, "the same after suspend and resume");

  std::ofstream(run.OutputPath("log.txt")) << camera.host().log().text();
}

void Job(Run& run) {
  FirstQuestions(run);
  // A native image is loaded once at a time: the streams boot it afresh on boards of their own.
  StreamRows(run);
  // Board 174's rear flash, on boards of their own too.
  FlashRows(run);
  // The camera beside the neural engine's real image.
  OmbrelRows(run);
  // The camera on board 172 beside the real aopfw.
  AopRows(run);
  SixChannelRows(run);
}

}  // namespace rig
