// General processing and output geometry on channel 0, through the host's protocol: a session
// starts, its requests reach the frame history's general-process path with the host's buffers,
// the strip throttle and the argument checks refuse what they must; an output configuration
// reaches the back end, the colour stage and the buffer pools.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/tests/isp_channels/isp_channels_rig.h"
#include "q6isp/wire/general_process_commands.h"
#include "q6isp/wire/output_commands.h"
#include "q6isp/wire/stream_commands.h"

namespace {

using q6isp::wire::CISP_CMD_CH_GENERAL_PROCESS;
using q6isp::wire::CISP_CMD_CH_GENERAL_PROCESS_START;
using q6isp::wire::sCIspCmdChGeneralProcess;
using q6isp::wire::sCIspCmdChGeneralProcessStart;
using q6isp::wire::Status;
using Client = rig::CameraClient;

constexpr uint32_t kChannel0 = Client::ChannelWord(0);

class GeneralProcess : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(BootAndStart());
    input_ = camera.memory().Allocate(kImageBytes);
    params_ = camera.memory().Allocate(kParamBytes);
    output_ = camera.memory().Allocate(kImageBytes);
    // No operation list until a test writes one.
    camera.memory().Write(params_ + kListOffsetWord, base::Le<uint32_t>{0});
  }

  /// Session `type`; its id.
  uint16_t SessionStart(uint16_t type) {
    sCIspCmdChGeneralProcessStart start{};
    start.sessionType = type;
    const auto answer = Command(CISP_CMD_CH_GENERAL_PROCESS_START, kChannel0, start);
    EXPECT_EQ(answer.status, Status::kDone);
    return answer.As<sCIspCmdChGeneralProcessStart>().sessionId;
  }

  /// Input format 1 at A, parameters at P, no metadata, one output of format 1 at O.
  sCIspCmdChGeneralProcess Request(uint16_t session) const {
    sCIspCmdChGeneralProcess request{};
    request.sessionId = session;
    request.inputFormat = 1;
    request.input.plane0Address = input_;
    request.input.plane0Size = kImageBytes;
    request.input.plane0Word = kStride;
    request.input.handle = 0xA;
    request.paramAddress = params_;
    request.paramSize = kParamBytes;
    request.paramHandle = 0xB;
    request.outputCount = 1;
    request.outputs[0].words[5] = 1;
    request.outputs[0].buffer.plane0Address = output_;
    request.outputs[0].buffer.plane0Size = kImageBytes;
    request.outputs[0].buffer.plane0Word = kStride;
    request.outputs[0].buffer.handle = 0xC;
    return request;
  }

  Client::ChannelAnswer Send(const sCIspCmdChGeneralProcess& request) {
    return Command(CISP_CMD_CH_GENERAL_PROCESS, kChannel0, request);
  }
  static uint16_t Flags(const Client::ChannelAnswer& answer) {
    return answer.At<uint16_t>(offsetof(sCIspCmdChGeneralProcess, errorFlags));
  }

  static constexpr uint32_t kStride = 1024;
  static constexpr uint32_t kImageBytes = 64 * kStride;
  static constexpr uint32_t kParamBytes = 4096;
  static constexpr uint32_t kListOffsetWord = 16;
  uint32_t input_ = 0;
  uint32_t params_ = 0;
  uint32_t output_ = 0;
};

TEST_F(GeneralProcess, ARequestOfAStripSessionIsAccepted) {
  const uint16_t session = SessionStart(1);
  EXPECT_EQ(session, 0);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel,
                  graph_test::doubles::Op::kGeneralProcessSessionStart),
            1u);
  const auto answer = Send(Request(session));
  EXPECT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(Flags(answer), 0);
}

TEST_F(GeneralProcess, TheRequestReachesTheFrameHistoryWithItsBuffers) {
  const uint16_t session = SessionStart(1);
  const auto answer = Send(Request(session));
  ASSERT_EQ(answer.status, Status::kDone);
  EXPECT_EQ(Flags(answer), 0);
  ASSERT_EQ(GeneralProcessMessages(0), 1u);
  // Input at A, parameters at P, no metadata, then the I/O descriptor.
  EXPECT_EQ(Step("qagpaddr", 0, 0, 0), input_);
  EXPECT_EQ(Step("qagpaddr", 0, 0, 1), params_);
  EXPECT_FALSE(GeneralProcessBuffer(0, 0, 2));
  ASSERT_TRUE(GeneralProcessBuffer(0, 0, 3));
  // The descriptor: session 0, no strip posted before, one output, linked at O.
  EXPECT_EQ(GeneralProcessData(0, 0, 3, 0) & 0xFFFF, 0u);
  EXPECT_EQ(GeneralProcessData(0, 0, 3, 4) & 0xFFFFFFFF, 0u);
  EXPECT_EQ(GeneralProcessData(0, 0, 3, 48) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Step("qagpout", 0, 0, 0), output_);
}

TEST_F(GeneralProcess, SevenStripsMayBeOutstanding) {
  const uint16_t session = SessionStart(1);
  for (int n = 0; n < 7; ++n) {
    const auto answer = Send(Request(session));
    ASSERT_EQ(answer.status, Status::kDone) << "request " << n;
  }
  // No strip is done: the eighth is refused for want of room, and nothing more is posted.
  const auto eighth = Send(Request(session));
  EXPECT_EQ(eighth.status, Status::kFailed);
  EXPECT_EQ(Flags(eighth), sCIspCmdChGeneralProcess::kFlagResource);
  EXPECT_EQ(GeneralProcessMessages(0), 7u);
}

TEST_F(GeneralProcess, OtherSessionsAreNotThrottled) {
  const uint16_t session = SessionStart(0);
  for (int n = 0; n < 8; ++n) {
    const auto answer = Send(Request(session));
    EXPECT_EQ(answer.status, Status::kDone) << "request " << n;
    EXPECT_EQ(Flags(answer), 0) << "request " << n;
  }
}

TEST_F(GeneralProcess, RefusedRequestsPostNothing) {
  const uint16_t session = SessionStart(0);
  struct Case {
    const char* what;
    sCIspCmdChGeneralProcess request;
    uint16_t flags;
  };
  sCIspCmdChGeneralProcess outside = Request(session);
  // An input below the host window: the link fails.
  outside.input.plane0Address = 0x1000;
  sCIspCmdChGeneralProcess sixOutputs = Request(session);
  sixOutputs.outputCount = 6;
  sCIspCmdChGeneralProcess format9 = Request(session);
  format9.inputFormat = 9;
  sCIspCmdChGeneralProcess badOutput = Request(session);
  badOutput.outputs[0].words[5] = 2;
  const Case cases[] = {
      {"input outside the host window", outside, sCIspCmdChGeneralProcess::kFlagResource},
      {"six outputs", sixOutputs, sCIspCmdChGeneralProcess::kFlagInvalid},
      // Invalid, and then no input was linked.
      {"input format 9", format9, 3},
      // Invalid, and then the output was not linked.
      {"output format 2", badOutput, 3},
  };
  for (const Case& c : cases) {
    const auto answer = Send(c.request);
    EXPECT_EQ(answer.status, Status::kFailed) << c.what;
    EXPECT_EQ(Flags(answer), c.flags) << c.what;
  }
  EXPECT_EQ(GeneralProcessMessages(0), 0u);
}

TEST_F(GeneralProcess, AParameterListIsCheckedAgainstTheEnginesTables) {
  const uint16_t session = SessionStart(0);
  constexpr uint32_t kListOffset = 64;
  camera.memory().Write(params_ + kListOffsetWord, base::Le<uint32_t>{kListOffset});
  // 33 entries: one more than the engine takes.
  camera.memory().Write(params_ + kListOffset, uint8_t{33});
  const auto tooMany = Send(Request(session));
  EXPECT_EQ(tooMany.status, Status::kFailed);
  EXPECT_EQ(Flags(tooMany), sCIspCmdChGeneralProcess::kFlagInvalid);

  // Two entries, the second of a size the engine does not take.
  camera.memory().Write(params_ + kListOffset, uint8_t{2});
  camera.memory().Write(params_ + kListOffset + 20, base::Le<uint16_t>{3});
  camera.memory().Write(params_ + kListOffset + 22, base::Le<uint16_t>{32});
  camera.memory().Write(params_ + kListOffset + 40, base::Le<uint16_t>{4});
  camera.memory().Write(params_ + kListOffset + 42, base::Le<uint16_t>{48});
  const auto badSize = Send(Request(session));
  EXPECT_EQ(Flags(badSize), sCIspCmdChGeneralProcess::kFlagInvalid);
  // The firmware wrote the formats for the engine: input 1, output 1.
  EXPECT_EQ(camera.memory().Read<uint8_t>(params_ + kListOffset + 2), 1);
  EXPECT_EQ(camera.memory().Read<uint8_t>(params_ + kListOffset + 3), 1);

  camera.memory().Write(params_ + kListOffset + 42, base::Le<uint16_t>{64});
  const auto good = Send(Request(session));
  EXPECT_EQ(good.status, Status::kDone);
  EXPECT_EQ(Flags(good), 0);
}

TEST_F(GeneralProcess, SessionsOfAKnownTypeStartAndStop) {
  sCIspCmdChGeneralProcessStart unknown{};
  unknown.sessionType = 3;
  EXPECT_EQ(Command(CISP_CMD_CH_GENERAL_PROCESS_START, kChannel0, unknown).status, Status::kFailed);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel,
                  graph_test::doubles::Op::kGeneralProcessSessionStart),
            0u);
  const uint16_t first = SessionStart(0);
  const uint16_t second = SessionStart(2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  q6isp::wire::sCIspCmdChGeneralProcessStop stop{};
  stop.sessionId = first;
  EXPECT_EQ(Command(q6isp::wire::CISP_CMD_CH_GENERAL_PROCESS_STOP, kChannel0, stop).status,
            Status::kDone);
  stop.sessionId = second;
  EXPECT_EQ(Command(q6isp::wire::CISP_CMD_CH_GENERAL_PROCESS_STOP, kChannel0, stop).status,
            Status::kDone);
  EXPECT_EQ(Calls(graph_test::doubles::Target::kChronel,
                  graph_test::doubles::Op::kGeneralProcessSessionStop),
            2u);
}

TEST_F(GeneralProcess, AChannelPastTheCountIsRefused) {
  const uint16_t session = SessionStart(0);
  const auto answer =
      Command(CISP_CMD_CH_GENERAL_PROCESS, Client::ChannelWord(7), Request(session));
  EXPECT_NE(answer.status, Status::kDone);
  EXPECT_EQ(GeneralProcessMessages(0), 0u);
}

}  // namespace

namespace {

using q6isp::wire::sCIspCmdChOutputConfigSet;

class ChannelOutputs : public channels_test::ChannelsScenario {
 protected:
  void SetUp() override { BootAndStart(); }
  /// 1280 x 720, range 2, format 0, strides 1280/1280, padding 4, buffer 1280 x `bufferHeight`.
  static sCIspCmdChOutputConfigSet Preview(uint32_t bufferHeight) {
    sCIspCmdChOutputConfigSet record{};
    record.width = 1280;
    record.height = 720;
    record.range = 2;
    record.format = 0;
    record.strides[0] = 1280;
    record.strides[1] = 1280;
    record.paddingRows = 4;
    record.bufferHeight = bufferHeight;
    record.bufferWidth = 1280;
    return record;
  }
};

/// "size = N" of the pool's plane `plane`, as the debug agent describes it; 0 without one.
uint64_t PlaneSize(const std::string& description, int plane) {
  const std::string key = "block[" + std::to_string(plane) + "] size = ";
  const size_t at = description.find(key);
  return at == std::string::npos ? 0 : std::stoull(description.substr(at + key.size()));
}

TEST_F(ChannelOutputs, AnOutputConfigurationReachesThePools) {
  // Buffer height 736 over 720 lines: 8 rows of pad above, and 4 of padding.
  const uint64_t luma = 1280 * (720 + (736 - 720) / 2 + 4);
  const auto answer = Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel0, Preview(736));
  ASSERT_EQ(answer.status, Status::kDone);
  const std::string preview = Describe("MSCPreview00");
  EXPECT_EQ(PlaneSize(preview, 0), luma);
  EXPECT_EQ(PlaneSize(preview, 1), luma / 2);
  EXPECT_NE(preview.find("alignment = 64, stride = 1280"), std::string::npos) << preview;

  // A buffer lower than the image has no pad (it would wrap in unsigned arithmetic).
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel0, Preview(700)).status,
            Status::kDone);
  const std::string low = Describe("MSCPreview00");
  EXPECT_EQ(PlaneSize(low, 0), 1280u * (720 + 4));
  EXPECT_EQ(PlaneSize(low, 1), 1280u * (720 + 4) / 2);
}

TEST_F(ChannelOutputs, TheBackEndTakesTheOutputAndStartsItsStream) {
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel0, Preview(736)).status,
            Status::kDone);
  // What algorithm control keeps for output 0 of channel 0.
  const auto kept = [this](algo_command::Code code) { return Step("qaacval", code, 0, 0); };
  const auto next = [this](algo_command::Code code) { return Step("qaacval2", code, 0, 0); };
  // Host format 0 is the back end's format 4, packed, without compression.
  const uint64_t format = kept(algo_command::kOutputFormatSet);
  EXPECT_EQ(format & 0xFFFFFFFF, 4u);
  EXPECT_EQ(format >> 32, 1u);
  EXPECT_EQ(next(algo_command::kOutputFormatSet) & 0xFF, 0u);
  // 1280 x 720, then the buffer's 1280 x 736 and 4 padding rows.
  const uint64_t size = kept(algo_command::kOutputSizeSet);
  EXPECT_EQ(size & 0xFFFF, 1280u);
  EXPECT_EQ((size >> 16) & 0xFFFF, 720u);
  EXPECT_EQ(size >> 32, 1280u);
  EXPECT_EQ(next(algo_command::kOutputSizeSet), 736u | uint64_t{4} << 32);
  // Output 0 on, with sequence 0 while the channel does not stream.
  const uint64_t stream = kept(algo_command::kOutputStreamEnable);
  EXPECT_EQ(stream & 0xFF, 1u);
  EXPECT_EQ(stream >> 32, 0u);
}

TEST_F(ChannelOutputs, TheSecondScalerAndTheReadBack) {
  // The same record for the second scaler sizes its own pool: 1280 x (720 + 8) = 931,840 bytes
  // and half that.
  ASSERT_EQ(
      Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SCL1_SET, kChannel0, Preview(736)).status,
      Status::kDone);
  const std::string scaler1 = Describe("MSCPreviewScl100");
  EXPECT_EQ(PlaneSize(scaler1, 0), 931840u) << scaler1;
  EXPECT_EQ(PlaneSize(scaler1, 1), 465920u) << scaler1;

  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel0, Preview(736)).status,
            Status::kDone);
  const auto answer = Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_GET, kChannel0,
                              q6isp::wire::sCIspCmdChOutputConfigGet{});
  ASSERT_EQ(answer.status, Status::kDone);
  const auto got = answer.As<q6isp::wire::sCIspCmdChOutputConfigGet>();
  EXPECT_EQ(uint32_t{got.width}, 1280u);
  EXPECT_EQ(uint32_t{got.height}, 720u);
  EXPECT_EQ(uint32_t{got.format}, 0u);
  EXPECT_EQ(uint32_t{got.range}, 2u);
  EXPECT_EQ(uint32_t{got.strides[0]}, 1280u);
  EXPECT_EQ(uint32_t{got.strides[1]}, 1280u);
  EXPECT_EQ(uint32_t{got.paddingRows}, 4u);
  EXPECT_EQ(uint32_t{got.bufferHeight}, 736u);
  EXPECT_EQ(uint32_t{got.bufferWidth}, 1280u);
}

TEST_F(ChannelOutputs, AShortOutputRecordChangesNothing) {
  const auto answer =
      Command(q6isp::wire::CISP_CMD_CH_OUTPUT_CONFIG_SET, kChannel0, Preview(736), 19);
  EXPECT_EQ(answer.status, Status::kFailed);
  EXPECT_EQ(PlaneSize(Describe("MSCPreview00"), 0), 0u);
}

}  // namespace
