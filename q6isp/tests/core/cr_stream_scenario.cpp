// The wide camera streams to the host on the real image: the first frames in pipeline mode 3 and
// their host metadata, and the frames the engine copies in pipeline mode 5. Judged against the
// models' truth (the sensor interface's frames as latched and rendered), closed forms worked out
// here, and ffmpeg's framemd5 of the frame files.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_capture.h"
#include "rig/hosts/ffmpeg/ffmpeg.h"

namespace {

using namespace core_test;
using namespace q6isp::wire;
using rig::FrameHost;
using rig::camera::sensors::FrameTruth;

/// Frames streamed before the stop.
constexpr uint64_t kFrames = 30;
/// The host metadata's chip word and section count.
constexpr uint16_t kChip = 11;
/// The host metadata's layout with section 33.
constexpr uint32_t kLayoutBytes = 17'004;

class WideStream : public CoreScenario {
 protected:
  /// The test's own folder for frame files. The process id keeps apart the runs of one test that
  /// go at once (another seed, the other core, another checkout), which would overwrite the files.
  std::filesystem::path Folder() const {
    return std::filesystem::temp_directory_path() /
           (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
            std::to_string(getpid()));
  }
  /// The truth of each frame at the host, in order, or a failure.
  std::vector<const FrameTruth*> Truths(uint32_t channel) {
    std::vector<const FrameTruth*> truths;
    for (const FrameHost::Frame& frame : frames().frames(channel)) {
      const FrameTruth* truth = TruthOf(channel, frame);
      EXPECT_NE(truth, nullptr) << "a frame whose stamp no model frame latched";
      truths.push_back(truth);
    }
    return truths;
  }
  /// Every frame from the first armed one on, up to the last written, reached memory and the
  /// host, in order.
  void ExpectNoneLost(uint32_t channel, rig::camera::sensors::FrameFeed& feed) {
    const std::vector<const FrameTruth*> truths = Truths(channel);
    ASSERT_FALSE(truths.empty());
    const std::vector<FrameTruth>& model = feed.truths();
    const size_t first = static_cast<size_t>(truths.front() - model.data());
    for (size_t n = 0; n < truths.size(); ++n) {
      ASSERT_EQ(truths[n], &model[first + n]) << "frame " << n << " at the host";
      EXPECT_TRUE(model[first + n].written);
    }
    for (size_t n = first + truths.size(); n < model.size(); ++n) {
      EXPECT_FALSE(model[n].written) << "model frame " << n << " was written but not delivered";
    }
  }
  /// Scenario 1's road: the wide camera streams, the front camera is started on the classic line
  /// beside it with its reported pools lent, and both run for kFrames frames.
  void StreamBothCameras() {
    ASSERT_NO_FATAL_FAILURE(StreamWide());
    ASSERT_NO_FATAL_FAILURE(
        SelectConfiguration(front_mode0::kChannel, front_mode0::kConfiguration));
    ASSERT_NO_FATAL_FAILURE(LendReportedBuffers(front_mode0::kChannel));
    ASSERT_EQ(Command(CISP_CMD_CH_START, front_mode0::kChannel).status, Status::kDone);
    RunFrames(kFrames);
  }
  /// frame.raw and frame.truth (and copy.raw) are byte-equal, and ffmpeg hashes them alike; the
  /// files stay for a look where a check stops early.
  void ExpectFilesAgree(bool copy) {
    const std::filesystem::path folder = Folder();
    ASSERT_NO_FATAL_FAILURE(SaveFirstFrames(folder));
    std::vector<std::string> names = {"frame.raw", "frame.truth"};
    if (copy) names.push_back("copy.raw");
    std::vector<std::string> hashes;
    for (const std::string& name : names) {
      EXPECT_EQ(std::filesystem::file_size(folder / name), wide_mode8::kRawBytes) << name;
      const std::vector<std::string> md5 = rig::ffmpeg::FrameMd5(
          (folder / name).string(), "gray16le", wide_mode8::kWidth, wide_mode8::kHeight);
      ASSERT_EQ(md5.size(), 1u) << name;
      hashes.push_back(md5[0]);
    }
    for (const std::string& hash : hashes) EXPECT_EQ(hash, hashes[0]);
    std::filesystem::remove_all(folder);
  }
};

TEST_F(WideStream, FirstFramesInPipelineMode3AreTheModelsWithTheFrontCameraStreamingToo) {
  ASSERT_NO_FATAL_FAILURE(StreamBothCameras());
  ASSERT_NO_FATAL_FAILURE(StopChannel(wide_mode8::kChannel));
  RunFrames(3);

  const std::vector<FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  ASSERT_GE(got.size(), kFrames - 3);
  for (const FrameHost::Frame& frame : got) {
    EXPECT_TRUE(frame.metadata && frame.raw && !frame.preview) << "[host metadata, raw]";
    EXPECT_TRUE(MatchesTruth(wide_mode8::kChannel, frame, Kind::kRaw));
  }
  // The first go comes at a frame end: model frame 1 or 2 is the first armed.
  const size_t first =
      static_cast<size_t>(TruthOf(wide_mode8::kChannel, got[0]) - wide_feed().truths().data());
  EXPECT_TRUE(first == 1 || first == 2) << first;
  ExpectNoneLost(wide_mode8::kChannel, wide_feed());
  EXPECT_TRUE(camera.back_end().jobs().empty()) << "the flow started the engine in mode 3";
  ExpectFilesAgree(false);
  EXPECT_FALSE(frames().frames(front_mode0::kChannel).empty()) << "channel 2 delivered nothing";
}

// The front camera's frames reach the host on pin 16 with the classic line's host metadata, whose
// stamp is the frame's DMA done and not its start: each raw is found among the model's renderings
// by its samples, the model's frames in order.
TEST_F(WideStream, TheFrontCamerasFramesAreItsModelsInOrder) {
  ASSERT_NO_FATAL_FAILURE(StreamBothCameras());
  const std::vector<FrameHost::Frame>& front_frames = frames().frames(front_mode0::kChannel);
  ASSERT_FALSE(front_frames.empty()) << "channel 2 delivered nothing on pin 16";
  std::optional<uint64_t> previous;
  for (size_t n = 0; n < front_frames.size(); ++n) {
    const std::optional<uint64_t> rendered = RenderedAs(front_mode0::kChannel, front_frames[n]);
    ASSERT_TRUE(rendered.has_value())
        << "front frame " << n << " is none of the model's renderings";
    if (previous) EXPECT_GT(*rendered, *previous) << "front frame " << n;
    previous = rendered;
  }
}

TEST_F(WideStream, HostMetadataOfEachFrameIsItsModelFramesAndIssue1sLayout) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(kFrames);
  const std::vector<FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  ASSERT_GE(got.size(), kFrames - 3);
  for (const FrameHost::Frame& frame : got) {
    const FrameTruth* truth = TruthOf(wide_mode8::kChannel, frame);
    ASSERT_NE(truth, nullptr);
    const sCIspMetaDataShared header = frames().Header(frame);
    EXPECT_EQ(header.version, kHostMetaDataVersion);
    EXPECT_EQ(header.chip, kChip);
    EXPECT_EQ(uint64_t{header.timeCodeHigh} << 32 | header.timeCodeLow, truth->time_code);
    EXPECT_EQ(header.frameStartCount, truth->frame.frame + 1) << "n + 1 for model frame n";
    EXPECT_EQ(header.sectionCount, kHostMetaDataSectionCount);
    // Every enabled section in index order from the header's end, each rounded up to 4 bytes.
    uint32_t at = sizeof(sCIspMetaDataShared);
    for (unsigned s = 0; s < kHostMetaDataSectionCount; ++s) {
      if (header.sectionOffset[s] == 0) continue;
      EXPECT_EQ(header.sectionOffset[s], at) << "section " << s;
      at += (kHostMetaDataSectionSize[s] + 3) / 4 * 4;
    }
    EXPECT_EQ(at, kLayoutBytes);
    EXPECT_NE(header.sectionOffset[kSectionPowerMeasurements], 0u);

    const auto input =
        *base::Load<sCIspMetaDataSharedInput>(frames().Section(frame, kSectionInput));
    EXPECT_EQ(input.channel, wide_mode8::kChannel);
    EXPECT_EQ(input.configurationIndex, wide_mode8::kConfiguration);
    EXPECT_EQ(input.ispTimestampFrequency, 6'000'000u);
    EXPECT_EQ(input.captureKind, 0u);

    // The exposure asked of the sensor for the model's frame: the chip integrates the lines that
    // the driver's update writes for it (at most half the frame length less the margin). The
    // analogue gain of the model's frame: 256 / (256 - code) in 8.8.
    const auto ae = *base::Load<sCIspMetaDataSharedAE>(frames().Section(frame, kSectionAE));
    EXPECT_EQ(wide_mode8::ExposureUpdateLines(ae.exposureTime.get()), truth->frame.exposure_lines);
    EXPECT_NEAR(ae.analogGain, 65536.0 / (256 - truth->frame.analogue_code), 1.0);

    // T8Q's supply answers no measurement: the block's 0.0 and seven -1000.0.
    const auto power =
        *base::Load<sCIspMetaDataSharedPower>(frames().Section(frame, kSectionPowerMeasurements));
    EXPECT_EQ(uint32_t{power.tag} | uint32_t{power.valid} << 16, 0x11000u);
    EXPECT_EQ(power.timestamp, truth->time_code);
    EXPECT_EQ(power.voltage[0], 0);
    for (unsigned i = 1; i < 4; ++i) EXPECT_EQ(power.voltage[i], -32'000) << i;
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(power.current[i], -10'000'000) << i;
  }
}

TEST_F(WideStream, CopiedFramesInPipelineMode5AreTheRawOnesLineForLine) {
  ASSERT_NO_FATAL_FAILURE(StreamWide(/*copy=*/true));
  RunFrames(kFrames);
  const std::vector<FrameHost::Frame>& got = frames().frames(wide_mode8::kChannel);
  ASSERT_GE(got.size(), kFrames - 3);
  for (const FrameHost::Frame& frame : got) {
    ASSERT_TRUE(frame.metadata && frame.preview && frame.raw) << "[host metadata, preview, raw]";
    EXPECT_TRUE(MatchesTruth(wide_mode8::kChannel, frame, Kind::kRaw));
    EXPECT_TRUE(MatchesTruth(wide_mode8::kChannel, frame, Kind::kPreview));
  }
  // One direct-path copy of source 0x21 a frame, 1,512 lines of 4,224 bytes each.
  size_t copies = 0;
  for (const rig::camera::BackEndScaler::Job& job : camera.back_end().jobs()) {
    EXPECT_TRUE(job.direct && job.source == 0x21);
    EXPECT_EQ(std::tuple(job.lines, job.line_bytes),
              std::tuple(wide_mode8::kHeight, wide_mode8::kRawStride));
    copies += job.direct;
  }
  EXPECT_GE(copies, got.size());
  EXPECT_LE(copies, got.size() + 3) << "copies in flight at most";
  ExpectFilesAgree(true);
}

}  // namespace
