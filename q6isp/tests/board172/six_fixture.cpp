#include "q6isp/tests/board172/six_fixture.h"

#include "q6isp/wire/command.h"

namespace six_test {
namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;

/// What "ISP" logs once it can take commands.
constexpr std::string_view kReady = "[ISP] CTRL READY\n";
/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;

}  // namespace

SixChannels::SixChannels() : camera(board, "q6isp", rig::board172::Settings()) {
  // The multi-scale back end takes its set-up at once: its busy bits stay 0.
  camera.configuration().OnGo(kMsBESetupSource,
                              [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
}

void SixChannels::Boot() {
  camera.Boot();
  client.AwaitReady();
  board.RunUntil([&] { return log().find(kReady) != std::string::npos; }, 10s,
                 "the controller's ready line");
  frames_.emplace(host);
  streams_.emplace(fitting, client, *frames_);
}

void SixChannels::StartSystem(uint32_t trace_mask) {
  ASSERT_EQ(client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status, Status::kDone);
  if (trace_mask != 0) {
    ASSERT_EQ(client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = trace_mask}).status,
              Status::kDone);
  }
  ASSERT_EQ(client.Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone) << log();
}

void SixChannels::StreamChannel(uint32_t channel) {
  ASSERT_EQ(streams().Stream(channel), "") << log();
}

size_t SixChannels::Occurrences(std::string_view text, size_t from) {
  size_t count = 0;
  for (size_t at = log().find(text, from); at != std::string::npos; at = log().find(text, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace six_test
