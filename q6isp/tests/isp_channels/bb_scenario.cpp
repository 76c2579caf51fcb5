// The three layers of the channel-command switch on channel 0, as the host drives them: the
// two-channel generation's rows first, then the Q4 layer's, then the base's; an id that none
// serves is logged unknown, and a record shorter than its row reaches nothing.
#include <cstdint>
#include <regex>
#include <string>

#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/af_commands.h"
#include "q6isp/wire/channel_values.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/face_detection_commands.h"

namespace {

using q6isp::wire::sCIspCmdChValue;
using q6isp::wire::Status;
using Client = rig::CameraClient;

constexpr uint32_t kChannel0 = Client::ChannelWord(0);
constexpr uint64_t kNone = ~uint64_t{0};

class ThreeLayers : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart(); }

  /// Command `id` on channel 0 with a one-byte value, `length` bytes of it.
  Status Send(uint16_t id, uint8_t value = 0, size_t length = sizeof(sCIspCmdChValue<uint32_t>)) {
    sCIspCmdChValue<uint32_t> record{};
    record.value = value;
    return Command(id, kChannel0, record, length).status;
  }

  /// The offline face-detection pipe of channel 0 took `messages` messages with `buffers` buffers.
  bool Posted(size_t messages, size_t buffers) {
    const std::string pipe = Describe("MSCPipeOfflineFD00");
    const std::string counts = "messages:\n    posted = " + std::to_string(messages) + "\n";
    const std::string references =
        "buffer ref messages:\n    posted = " + std::to_string(buffers) + "\n";
    return pipe.find(counts) != std::string::npos && pipe.find(references) != std::string::npos;
  }

  /// What step `name` answers once the filter's task has taken the command (a few tries).
  uint64_t Settled(const char* name, uint64_t wanted) {
    uint64_t value = Step(name, 0);
    for (int tries = 0; value != wanted && tries < 50; ++tries) value = Step(name, 0);
    return value;
  }
};

/// Rows that only answer, each at the layer that holds the id first.
TEST_F(ThreeLayers, EachIdIsAnsweredByTheFirstLayerThatHoldsIt) {
  struct Case {
    uint16_t id;
    Status status;
    const char* layer;
  };
  static constexpr Case kCases[] = {
      {0x1004, Status::kFailed, "the generation's fixed failure"},
      {0x1000, Status::kDone, "the generation's answer hides Q4's failure"},
      {0xC104, Status::kFailed, "Q4's fixed failure"},
      {0xC117, Status::kDone, "Q4 accepts it without action"},
      {0x0112, Status::kDone, "the base's fixed answer"},
  };
  for (const Case& c : kCases) {
    ClearCalls();
    EXPECT_EQ(Send(c.id), c.status) << std::hex << c.id << ": " << c.layer;
    EXPECT_EQ(Step("bbcalls"), 0u) << std::hex << c.id << " called a stand-in";
  }
}

/// 0x0A31 has no Q4 row: it passes to the base, which sets the shading filter's modulation.
TEST_F(ThreeLayers, ShadingModulationPassesToTheBase) {
  ASSERT_EQ(Step("bblscmod", 0), 1u) << "the shading filter modulates from its start";
  EXPECT_EQ(Send(0x0A31, 0), Status::kDone);
  EXPECT_EQ(Settled("bblscmod", 0), 0u);
  EXPECT_EQ(Send(0x0A31, 1), Status::kDone);
  EXPECT_EQ(Settled("bblscmod", 1), 1u);
}

/// The channel's set-up turns its lens shading on.
TEST_F(ThreeLayers, TheChannelsSetUpTurnsItsShadingOn) { EXPECT_EQ(Settled("bblscon", 1), 1u); }

/// Q8's 0x2002 suspends the tone-mapping driver's updates; Q4's row (the frame history's lock)
/// is hidden.
TEST_F(ThreeLayers, TheGenerationsToneMappingSuspendHidesTheHistoryLock) {
  ASSERT_NE(Step("bbltmsus", 0), kNone) << "channel 0 has a tone-mapping filter with its driver";
  ASSERT_EQ(Step("bbltmsus", 0), 0u);
  ClearCalls();
  EXPECT_EQ(Send(0x2002), Status::kDone);
  EXPECT_EQ(Settled("bbltmsus", 1), 1u);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel, graph_test::doubles::Op::kLockLTM), 0u);
}

TEST_F(ThreeLayers, AnIdThatNoLayerServesIsUnknown) {
  EXPECT_EQ(Send(0x0C00), Status::kFailed);
  static const std::regex kLine(
      "ERR: \\./q6isp/common/controller/target/CDSControllerBaseChannelCmd, [0-9]+: "
      "\\[MSC\\] CMD = 0xc00: UNKNOWN COMMAND\n");
  EXPECT_TRUE(std::regex_search(log(), kLine)) << log();
}

/// A zoom set in the bare 12-byte header is refused before anything is called.
TEST_F(ThreeLayers, ARecordShorterThanItsRowReachesNothing) {
  ClearCalls();
  EXPECT_EQ(Send(0x0810, 0, 12), Status::kFailed);
  EXPECT_EQ(Step("bbcalls"), 0u);
  EXPECT_EQ(log().find("Set Zoom factor"), std::string::npos);
}

/// The focus filter keeps the matrix mode's five parameters that the host sets, and answers them.
TEST_F(ThreeLayers, TheFocusMatrixModeIsTheFocusFiltersOwn) {
  q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigSet set{};
  const uint16_t values[5] = {75, 3, 40, 120, 512};
  for (size_t n = 0; n < 5; ++n) set.values[n] = values[n];
  ASSERT_EQ(Command(0x840B, kChannel0, set).status, Status::kDone);
  const auto answer =
      Command(0x840C, kChannel0, q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigGet{});
  ASSERT_EQ(answer.status, Status::kDone);
  const auto got = answer.As<q6isp::wire::sCIspCmdVelmoChAFMatrixModeConfigGet>();
  for (size_t n = 0; n < 5; ++n) EXPECT_EQ(got.values[n].get(), values[n]) << "parameter " << n;
}

/// An offline detection posts one buffer message on the channel's offline pipe, with whatever
/// buffers it could link: an image outside the shared window links none, and it still posts.
TEST_F(ThreeLayers, AnOfflineDetectionPostsItsBuffersOnTheOfflinePipe) {
  constexpr uint32_t kImageBytes = 640 * 480;
  constexpr uint32_t kOutputBytes = 4096;
  q6isp::wire::sCIspCmdChFaceDetectionOffline record{};
  record.request = 7;
  record.imageKind = 1;
  record.plane0 = {host_memory().Allocate(kImageBytes), kImageBytes, 640};
  record.imageTag = 0x11;
  record.outputAddress = host_memory().Allocate(kOutputBytes);
  record.outputSize = kOutputBytes;
  record.outputTag = 0x22;
  // Image, metadata and output on the first message; no image on the second.
  EXPECT_EQ(Command(0x0D08, kChannel0, record).status, Status::kDone);
  EXPECT_TRUE(Posted(1, 3)) << Describe("MSCPipeOfflineFD00");
  record.plane0.address = 0xFFFFF000;
  EXPECT_EQ(Command(0x0D08, kChannel0, record).status, Status::kDone);
  EXPECT_TRUE(Posted(2, 5)) << Describe("MSCPipeOfflineFD00");
}

/// The size of a channel's synchronised group is its session group's mask; a channel in no group,
/// or in one beyond the three that the controller keeps, falls to the synchronised-pair mask of
/// the configurator (none on this board: the channel alone).
TEST_F(ThreeLayers, ChannelsInSyncCountTheSessionGroupsMask) {
  struct Case {
    uint64_t group;
    uint64_t mask;
    uint64_t count;
  };
  static constexpr Case kCases[] = {
      {255, 0, 1}, {0, 0x3, 2}, {1, 0x7, 3}, {2, 0, 1}, {3, 0x3F, 1}, {200, 0x3F, 1},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Step("bbsync", 0, c.group, c.mask), c.count) << "group " << c.group;
  }
  EXPECT_EQ(Step("bbsync", 0, 255, 0), 1u);
}

}  // namespace
