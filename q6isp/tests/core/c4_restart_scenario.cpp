// The wide camera stopped and started again on the real image: the stop is answered within three
// frames; with the host's buffer return that follows it, within three more every buffer the host
// lent is back on "BUF_T2H" (delivered or empty), every frame that reached memory is at the host,
// and both flows have given their DMA managers back; a second start streams the model's frames
// again with the frame-start count begun anew and both flows holding their seven DMA managers again
// (the engine client has fourteen, so they came back at the stop). Judged against the sensor
// model's truth, the frame host's books and the flows' own report.
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "q6isp/tests/core/core_fixture.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/host_metadata.h"

namespace {

using namespace core_test;
using q6isp::wire::Status;

constexpr uint64_t kFrames = 10;

class C4Restart : public CoreScenario {
 protected:
  rig::Duration Frames(uint64_t count) const {
    return count * std::chrono::duration_cast<rig::Duration>(wide_mode8::kFramePeriod);
  }

  /// The DMA managers that a flow reports holding for `channel` (its generation's report line).
  std::vector<int> FlowManagers(const char* flow, uint32_t channel) {
    const size_t from = log().size();
    (void)debug.Info(flow);
    RunFrames(1);  // The report goes to the image's log, which the host drains as it runs.
    const std::string text = log().substr(from);
    const std::regex line("flow=\\d+,ch=" + std::to_string(channel) +
                          ",inFrameQSize=\\d+,ispJobQSize=\\d+,pplInfoQSize=\\d+\\(2nd:\\d+\\), "
                          "dmaMgrQSize=(\\d+)");
    std::vector<int> sizes;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it) {
      sizes.push_back(std::stoi((*it)[1]));
    }
    return sizes;
  }

  /// Every frame from the `from`th on is the model's rendering of its frame, and its host
  /// metadata counts the frame starts of this streaming: n + 1 for model frame n.
  void ExpectModelFramesCountedFrom(size_t from) {
    const auto& got = frames().frames(wide_mode8::kChannel);
    ASSERT_GT(got.size(), from + 3);
    for (size_t i = from; i < got.size(); ++i) {
      const auto* truth = TruthOf(wide_mode8::kChannel, got[i]);
      ASSERT_NE(truth, nullptr) << "frame " << i;
      EXPECT_TRUE(MatchesTruth(wide_mode8::kChannel, got[i], Kind::kRaw)) << "frame " << i;
      EXPECT_EQ(frames().Header(got[i]).frameStartCount.get(), truth->frame.frame + 1)
          << "frame " << i;
    }
  }
};

TEST_F(C4Restart, AStopReturnsEveryBufferAndASecondStartStreamsAgain) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(kFrames);
  ASSERT_NO_FATAL_FAILURE(ExpectModelFramesCountedFrom(0));
  EXPECT_EQ(FlowManagers("FlowVFlow", wide_mode8::kChannel), std::vector<int>{7});
  EXPECT_EQ(FlowManagers("FlowSFlow", wide_mode8::kChannel), std::vector<int>{7});

  // The stop: answered within three frames; the host's buffer return after it, and within three
  // frames of the stop every lent buffer is back, the frames in flight delivered.
  frames().LendAgain(false);
  const rig::Time sent = board.now();
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_STOP, wide_mode8::kChannel).status, Status::kDone);
  const rig::Time answered = board.now();
  EXPECT_LE(answered - sent, Frames(3));
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_BUFFER_RETURN, wide_mode8::kChannel).status,
            Status::kDone);
  board.RunFor(Frames(3) - (board.now() - answered));
  EXPECT_EQ(frames().outstanding(), 0u) << "buffers the image still holds after the stop";
  EXPECT_FALSE(wide.streaming());
  // The frames in flight at the stop were delivered: every model frame that reached memory is at
  // the host.
  std::set<const rig::camera::sensors::FrameTruth*> delivered;
  for (const auto& frame : frames().frames(wide_mode8::kChannel)) {
    delivered.insert(TruthOf(wide_mode8::kChannel, frame));
  }
  for (const auto& truth : wide_feed().truths()) {
    if (truth.written)
      EXPECT_TRUE(delivered.contains(&truth)) << "model frame " << truth.frame.frame;
  }
  EXPECT_EQ(FlowManagers("FlowVFlow", wide_mode8::kChannel), std::vector<int>{0});
  EXPECT_EQ(FlowManagers("FlowSFlow", wide_mode8::kChannel), std::vector<int>{0});

  // The second start: lent again, streaming again, counted from its own first frame.
  const size_t before = frames().frames(wide_mode8::kChannel).size();
  frames().LendAgain(true);
  LendStreamingBuffers(wide_mode8::kChannel, wide_mode8::kRawBytes);
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_START, wide_mode8::kChannel).status, Status::kDone);
  RunFrames(kFrames);
  ASSERT_NO_FATAL_FAILURE(ExpectModelFramesCountedFrom(before));
  const auto* first = TruthOf(wide_mode8::kChannel, frames().frames(wide_mode8::kChannel)[before]);
  ASSERT_NE(first, nullptr);
  EXPECT_LE(first->frame.frame, 2u) << "the second streaming's first delivered frame";
  EXPECT_EQ(FlowManagers("FlowVFlow", wide_mode8::kChannel), std::vector<int>{7});
  EXPECT_EQ(FlowManagers("FlowSFlow", wide_mode8::kChannel), std::vector<int>{7});
}

}  // namespace
