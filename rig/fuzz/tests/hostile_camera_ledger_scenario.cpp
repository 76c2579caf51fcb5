// The host memory that commands other than a raw frame name, on board 174 with channel 0
// streaming: each buffer that the image links from a record under the host's tag comes back once,
// in the pool the command's rules give it, with the planes the record named, and the host's books
// take it as named (they once took each for a buffer the image did not hold): a generic request's
// lists and outputs, a failed general-process request's buffers, which the next request releases,
// an offline face detection's image and output, and a replay's frame from host memory. A raw frame
// for reprocessing is rejected while its channel streams, and the stream goes on.
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/face_detection_commands.h"
#include "q6isp/wire/general_process_commands.h"
#include "rig/fuzz/named_memory.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::BufferLender;
using rig::CameraClient;
using rig::CameraStream;

constexpr uint32_t kPlane = 16 * 1024;

class HostileCameraLedger : public rig::HostileCameraFixture {
 protected:
  /// `count` planes of host memory, one after another, cleared (a parameter buffer then holds no
  /// operation list).
  uint32_t Planes(uint32_t count) {
    const uint32_t block = camera.memory().Allocate(count * kPlane);
    for (uint32_t plane = 0; plane < count; ++plane)
      camera.memory().Write(block + plane * kPlane, std::array<std::byte, kPlane>{});
    return block;
  }

  /// Names what `record` names as command `id`, and sends it to `channel`.
  template <typename Record>
  CameraClient::ChannelAnswer Send(uint16_t id, uint32_t channel, Record record) {
    std::span<std::byte> bytes = std::as_writable_bytes(std::span(&record, 1));
    (void)base::Store(bytes, base::Le<uint16_t>(id), offsetof(CommandHeader, id));
    stream.NameBuffersOf(bytes);
    return stream.client().Channel(id, CameraClient::ChannelWord(channel), record);
  }

  /// Each of `named` came back once since delivery `from`, in its pool, with its planes.
  void ExpectBackOnce(size_t from, const std::vector<BufferLender::Buffer>& named) {
    const auto& deliveries = stream.frames().deliveries();
    for (const BufferLender::Buffer& buffer : named) {
      SCOPED_TRACE("tag " + std::to_string(buffer.tag));
      size_t returns = 0;
      for (size_t d = from; d < deliveries.size(); ++d) {
        for (const BufferLender::Returned& back : deliveries[d].buffers) {
          if (back.tag != buffer.tag) continue;
          ++returns;
          EXPECT_EQ(back.pool, buffer.pool);
          EXPECT_EQ(back.planes, buffer.planes);
        }
      }
      EXPECT_EQ(returns, 1u);
    }
  }

  /// Sends `record` as command `id` to channel 0 and gives the image 100 ms: each of `named` came
  /// back once since, as named. The command's answer.
  template <typename Record>
  CameraClient::ChannelAnswer SendAndExpectBackOnce(
      uint16_t id, const Record& record, const std::vector<BufferLender::Buffer>& named) {
    const size_t from = stream.frames().deliveries().size();
    const CameraClient::ChannelAnswer answer = Send(id, kWide, record);
    board.RunFor(100ms);
    ExpectBackOnce(from, named);
    return answer;
  }

  /// No buffer came back to the pool of named memory since delivery `from`.
  void ExpectNoneNamedBack(size_t from, const char* why) {
    const auto& deliveries = stream.frames().deliveries();
    for (size_t d = from; d < deliveries.size(); ++d) {
      for (const BufferLender::Returned& back : deliveries[d].buffers)
        EXPECT_NE(back.pool, rig::named_memory::kPool) << why;
    }
  }
};

// A generic request whose third output has a type of no planes sets its invalid bit and releases
// all it linked: both lists and the metadata in the pool of named memory, tagged with their
// addresses; the outputs of one and two planes in the video pool, the second plane right after
// the first.
TEST_F(HostileCameraLedger, AGenericRequestsListsAndOutputsComeBackOnceAsNamed) {
  using Generic = sCIspCmdChGeneralProcessGenericRequest;
  const uint32_t block = Planes(6);
  Generic request{};
  request.outputCount = uint16_t{3};
  request.operationList = {.size = kPlane, .stride = kPlane, .address = {block, 0}};
  request.actionList = {.size = kPlane, .stride = kPlane, .address = {block + kPlane, 0}};
  request.outputMetaData = {.size = kPlane, .stride = kPlane, .address = {block + 2 * kPlane, 0}};
  request.outputs[0].type = uint16_t{1};
  request.outputs[0].plane0 = {.size = kPlane, .stride = kPlane, .word = 0};
  request.outputs[0].address = {block + 3 * kPlane, 0};
  request.outputs[1].type = uint16_t{0};
  request.outputs[1].plane0 = {.size = kPlane, .stride = kPlane, .word = 0};
  request.outputs[1].plane1 = {.size = kPlane, .stride = kPlane, .word = 0};
  request.outputs[1].address = {block + 4 * kPlane, 0};
  request.outputs[2].type = uint16_t{2};
  const std::vector<BufferLender::Buffer> named = {
      {rig::named_memory::kPool, block, {block}},
      {rig::named_memory::kPool, block + kPlane, {block + kPlane}},
      {rig::named_memory::kPool, block + 2 * kPlane, {block + 2 * kPlane}},
      {rig::named_memory::kVideoPool, block + 3 * kPlane, {block + 3 * kPlane}},
      {rig::named_memory::kVideoPool, block + 4 * kPlane, {block + 4 * kPlane, block + 5 * kPlane}},
  };
  const auto reply =
      SendAndExpectBackOnce(CISP_CMD_CH_GENERAL_PROCESS_GENERIC_REQUEST, request, named);
  EXPECT_EQ(reply.status, Status::kDone);
  EXPECT_EQ(reply.At<uint16_t>(offsetof(Generic, flags)), Generic::kFlagInvalid);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A general-process request whose second output has a format of no planes fails with its invalid
// bit, and keeps what it linked (the parameters, the metadata, the input of one plane and the first
// output of two) until the next request, here one of six outputs that links nothing, releases it.
TEST_F(HostileCameraLedger, AFailedGeneralProcessRequestsBuffersComeBackOnceWithTheNext) {
  using Request = sCIspCmdChGeneralProcess;
  const uint32_t block = Planes(5);
  Request request{};
  request.inputFormat = uint16_t{1};
  request.input = {.plane0Address = block, .plane0Size = kPlane, .handle = next_tag_++};
  request.paramAddress = block + kPlane;
  request.paramSize = kPlane;
  request.paramHandle = next_tag_++;
  request.metaAddress = block + 2 * kPlane;
  request.metaSize = kPlane;
  request.metaHandle = next_tag_++;
  request.outputCount = uint16_t{2};
  request.outputs[0].words[5] = 0u;
  request.outputs[0].buffer = {.plane0Address = block + 3 * kPlane,
                               .plane0Size = kPlane,
                               .handle = next_tag_++,
                               .plane1Address = block + 4 * kPlane,
                               .plane1Size = kPlane};
  request.outputs[1].words[5] = 7u;
  request.outputs[1].buffer = {.plane0Address = block, .plane0Size = kPlane, .handle = next_tag_++};
  const std::vector<BufferLender::Buffer> named = {
      {rig::named_memory::kPool, request.input.handle, {block}},
      {rig::named_memory::kPool, request.paramHandle, {block + kPlane}},
      {rig::named_memory::kPool, request.metaHandle, {block + 2 * kPlane}},
      {rig::named_memory::kPool,
       request.outputs[0].buffer.handle,
       {block + 3 * kPlane, block + 4 * kPlane}},
  };
  const size_t from = stream.frames().deliveries().size();
  const auto failed = Send(CISP_CMD_CH_GENERAL_PROCESS, kWide, request);
  EXPECT_EQ(failed.status, Status::kFailed);
  // The format of no planes is invalid, and the output it leaves unlinked is missing too.
  EXPECT_EQ(failed.At<uint16_t>(offsetof(Request, errorFlags)),
            Request::kFlagInvalid | Request::kFlagResource);
  board.RunFor(50ms);
  ExpectNoneNamedBack(from, "given back before the next request");
  Request next{};
  next.outputCount = uint16_t{6};
  EXPECT_EQ(Send(CISP_CMD_CH_GENERAL_PROCESS, kWide, next).status, Status::kFailed);
  board.RunFor(100ms);
  ExpectBackOnce(from, named);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// An offline face detection of a two-plane image links the image and the output under their tags
// and posts them to the channel's offline pipe; they come back once, as named.
TEST_F(HostileCameraLedger, AnOfflineFaceDetectionsImageAndOutputComeBackOnceAsNamed) {
  using Offline = sCIspCmdChFaceDetectionOffline;
  const uint32_t block = Planes(3);
  Offline request{};
  request.imageKind = 0u;
  request.plane0 = {.address = block, .size = kPlane, .stride = 64};
  request.plane1 = {.address = block + kPlane, .size = kPlane, .stride = 64};
  request.imageTag = next_tag_++;
  request.outputAddress = block + 2 * kPlane;
  request.outputSize = kPlane;
  request.outputTag = next_tag_++;
  const std::vector<BufferLender::Buffer> named = {
      {rig::named_memory::kPool, request.imageTag, {block, block + kPlane}},
      {rig::named_memory::kPool, request.outputTag, {block + 2 * kPlane}},
  };
  EXPECT_EQ(SendAndExpectBackOnce(CISP_CMD_CH_FACE_DETECTION_OFFLINE, request, named).status,
            Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A raw frame for reprocessing sent to channel 0 while it streams live is rejected and links
// nothing; the stream goes on, 60 frames a second (the frame once took the live frame's place in
// the capture filter, which then had no host metadata or raw buffer for any frame and delivered
// nothing until the channel stopped).
TEST_F(HostileCameraLedger, ARawFrameSentToTheStreamingChannelIsRejectedAndTheStreamGoesOn) {
  const uint32_t block = Planes(2);
  sCIspCmdChRawFrameProcess frame{};
  frame.raw = {.address = block, .size = kPlane, .third = 0};
  frame.rawTag = next_tag_++;
  frame.metaAddress = block + kPlane;
  frame.metaSize = kPlane;
  frame.metaTag = next_tag_++;
  board.RunFor(100ms);
  const size_t from = stream.frames().deliveries().size();
  EXPECT_EQ(Send(CISP_CMD_CH_RAW_FRAME_PROCESS, kWide, frame).status, Status::kRejected);
  const size_t before = stream.frames().frames(kWide).size();
  board.RunFor(1s);
  EXPECT_NEAR(static_cast<double>(stream.frames().frames(kWide).size() - before), 60.0, 1.0);
  ExpectNoneNamedBack(from, "a buffer of the rejected frame");
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A replay from host memory of no frames on the stopped channel 0 links the raw frame and its
// metadata under the tags beside them and ends at once; both come back once, as named (the
// replay once kept them for good).
TEST_F(HostileCameraLedger, AReplayFromHostMemoryThatEndsAtOnceGivesItsFrameBackOnce) {
  const uint32_t block = Planes(2);
  sCIspCmdChReplay request{};
  request.inputOption = 2u;
  request.rawData = {.buffer = block, .size = kPlane, .third = 0, .address = next_tag_++};
  request.metaData = {.buffer = block + kPlane, .size = kPlane, .third = 1, .address = next_tag_++};
  const std::vector<BufferLender::Buffer> named = {
      {rig::named_memory::kPool, request.rawData.address, {block}},
      {rig::named_memory::kPool, request.metaData.address, {block + kPlane}},
  };
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  EXPECT_EQ(SendAndExpectBackOnce(CISP_CMD_CH_REPLAY, request, named).status, Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
