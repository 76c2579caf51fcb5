// The core capture filter's frames on the real image, board 174: the wide camera streams in
// pipeline mode 3 and every frame reaches the host as [host metadata, raw] on pin 0, in order and
// equal to the sensor model's rendering; each frame's host metadata carries the header, the
// capture fields, the exposure of the model's frame and the power block; a held stream times out
// once; SIF errors are counted. Expected values are closed forms of the models' truth.
#include <cstring>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"

namespace {

using namespace core_test;
using rig::FrameHost;

/// The header and directory of a host-metadata buffer as the host reads it.
struct HostMetadata {
  std::span<const std::byte> bytes;

  template <typename T>
  T At(size_t offset) const {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
  }
  uint32_t SectionOffset(unsigned section) const { return At<uint32_t>(20 + 4 * section); }
  template <typename T>
  T InSection(unsigned section, size_t offset) const {
    return At<T>(SectionOffset(section) + offset);
  }
};

/// The model's frame's analogue gain as the capture line reports it, in 8.8.
uint32_t AnalogueGain88(const rig::camera::sensors::FrameRecord& frame) {
  return 65536 / (256 - frame.analogue_code);
}

class CoreFrames : public CoreScenario {
 protected:
  HostMetadata MetadataOf(const FrameHost::Frame& frame) {
    return {frames().Plane(frame, Kind::kMetadata)};
  }
};

TEST_F(CoreFrames, FirstFramesArriveWholeInOrderWithTheirHostMetadata) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(14);
  const std::vector<FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  ASSERT_GE(got.size(), 10u) << log();

  // Each filled message on pin 0 carries the host metadata, then the raw frame, with the 40-byte
  // record. Buffers given back unused (before the first frame) come without a frame.
  for (const rig::BufferLender::Delivery& delivery : frames().deliveries()) {
    if (delivery.pin != 0 || delivery.kind != vrn::wire::BufferMessageKind::kFilled) continue;
    ASSERT_EQ(delivery.buffers.size(), 2u);
    EXPECT_EQ(delivery.attached.size(), FrameHost::kRecordBytes);
  }
  uint64_t previous = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const FrameHost::Frame& frame = got[i];
    ASSERT_TRUE(frame.metadata && frame.raw) << "frame " << i;
    const rig::camera::sensors::FrameTruth* truth = TruthOf(wide_mode8::kChannel, frame);
    ASSERT_NE(truth, nullptr) << "frame " << i;
    // The first armed frame is model frame 1 or 2; from it on none is lost.
    if (i == 0) {
      EXPECT_TRUE(truth->frame.frame == 1 || truth->frame.frame == 2) << truth->frame.frame;
    } else {
      EXPECT_EQ(truth->frame.frame, previous + 1) << "frame " << i;
    }
    previous = truth->frame.frame;
    EXPECT_TRUE(MatchesTruth(wide_mode8::kChannel, frame, Kind::kRaw)) << "frame " << i;

    const HostMetadata meta = MetadataOf(frame);
    EXPECT_EQ(meta.At<uint16_t>(0), 0x0A03);
    EXPECT_EQ(meta.At<uint16_t>(2), 11);
    EXPECT_EQ(uint64_t{meta.At<uint32_t>(4)} | (uint64_t{meta.At<uint32_t>(8)} << 32),
              truth->time_code);
    EXPECT_EQ(meta.At<uint32_t>(12), truth->frame.frame + 1);
    EXPECT_EQ(meta.At<uint32_t>(16), 62u);
    // The host metadata's layout: the header, then sections 0 to 10 and 29 and 33, each rounded
    // to 4.
    EXPECT_EQ(meta.SectionOffset(0), 268u);
    EXPECT_EQ(meta.SectionOffset(1), 268u + 760);
    EXPECT_EQ(meta.SectionOffset(11), 0u);
    // Section 0.
    EXPECT_EQ(meta.InSection<uint16_t>(0, 458), 0);
    EXPECT_EQ(meta.InSection<uint8_t>(0, 46), wide_mode8::kConfiguration);
    EXPECT_EQ(meta.InSection<uint32_t>(0, 392), 6'000'000u);
    EXPECT_EQ(meta.InSection<uint32_t>(0, 648), 0u);
    // Section 2: the exposure asked of the sensor for the model's frame, which integrates it as
    // the driver's update writes it (at most half the frame length), and the frame's gain.
    EXPECT_EQ(wide_mode8::ExposureUpdateLines(meta.InSection<uint32_t>(2, 0)),
              truth->frame.exposure_lines)
        << "frame " << i;
    EXPECT_EQ(meta.InSection<uint16_t>(2, 4), AnalogueGain88(truth->frame)) << "frame " << i;
    // Section 33: 0.0 and seven values not measured, scaled by 32 and 10,000.
    ASSERT_NE(meta.SectionOffset(33), 0u);
    EXPECT_EQ(meta.InSection<uint32_t>(33, 0), 0x11000u);
    EXPECT_EQ(uint64_t{meta.InSection<uint32_t>(33, 4)} |
                  (uint64_t{meta.InSection<uint32_t>(33, 8)} << 32),
              truth->time_code);
    EXPECT_EQ(meta.InSection<int32_t>(33, 12), 0);
    for (size_t v = 1; v < 4; ++v) EXPECT_EQ(meta.InSection<int32_t>(33, 12 + 4 * v), -32'000);
    for (size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(meta.InSection<int32_t>(33, 28 + 4 * c), -10'000'000);
    }
  }
}

TEST_F(CoreFrames, AHeldStreamTimesOutOnceAndResumes) {
  constexpr uint16_t kFrameDoneTimeout = 0x0E00;
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(6);
  const size_t before = frames().frames(wide_mode8::kChannel).size();
  ASSERT_TRUE(back_channel.RecordsOf(kFrameDoneTimeout).empty());
  // The sensor holds its frames 200 ms.
  wide.StopAfter(0);
  board.RunFor(std::chrono::milliseconds(200));
  const std::vector<const rig::camera::BackChannelHost::Record*> timeouts =
      back_channel.RecordsOf(kFrameDoneTimeout);
  ASSERT_EQ(timeouts.size(), 1u) << log();
  uint32_t value = 1;
  ASSERT_GE(timeouts[0]->bytes.size(), 12u);
  std::memcpy(&value, timeouts[0]->bytes.data() + 8, sizeof(value));
  EXPECT_EQ(value, 0u);  // The channel.
  // Four frame periods of 256,000 / 15,362 ms after the last frame start, truncated once: 66 ms.
  const rig::camera::sensors::FrameTruth& last = wide_feed().truths().back();
  using Ms = std::chrono::duration<double, std::milli>;
  const double after = Ms(timeouts[0]->arrival - last.frame.start).count();
  EXPECT_NEAR(after, 66.0, 1.0);
  wide.Resume();
  RunFrames(8);
  EXPECT_EQ(back_channel.RecordsOf(kFrameDoneTimeout).size(), 1u);
  // Logged once; the LPDP sensor has no MIPI receiver to recover.
  size_t logged = 0;
  for (size_t at = log().find(": Frame done timeout! "); at != std::string::npos;
       at = log().find(": Frame done timeout! ", at + 1)) {
    ++logged;
  }
  EXPECT_EQ(logged, 1u);
  EXPECT_GT(frames().frames(wide_mode8::kChannel).size(), before);
}

TEST_F(CoreFrames, SifErrorsAreCountedAndEveryHundredAndTwentyEighthIsAMipiError) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(4);
  const size_t before = frames().frames(wide_mode8::kChannel).size();
  // Status 0x20 with each of 130 consecutive frames.
  wide_feed().RaiseWithFrames(0x20, 130);
  RunFrames(134);
  const auto count = [&](uint16_t source) {
    q6isp::wire::sCIspCmdChErrCountGet query{};
    query.source = source;
    const Answer answer = Command(0x0121, wide_mode8::kChannel, query);
    return answer.At<uint32_t>(offsetof(q6isp::wire::sCIspCmdChErrCountGet, count));
  };
  EXPECT_EQ(count(2), 130u);
  EXPECT_EQ(count(5), 0u);
  EXPECT_EQ(count(0), 0u);
  // The host drains the image's log as it runs.
  RunFrames(1);
  EXPECT_THAT(log(),
              testing::HasSubstr("src = 0 when MIPI is not available, return errorCount = 0!!!\n"));
  // The 128th error only logs: the sensor has no MIPI receiver.
  size_t mipi = 0;
  for (size_t at = log().find("Got mipiError!"); at != std::string::npos;
       at = log().find("Got mipiError!", at + 1)) {
    ++mipi;
  }
  EXPECT_EQ(mipi, 1u);
  // Every frame of the stretch was armed in time.
  EXPECT_THAT(log(), testing::Not(testing::HasSubstr(": missed arm ")));
  // No frame is lost: every frame start of the errors' stretch reached the host.
  EXPECT_GE(frames().frames(wide_mode8::kChannel).size(), before + 130);
}

}  // namespace
