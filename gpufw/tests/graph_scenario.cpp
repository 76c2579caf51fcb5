// A random graph of compute jobs on eight channels, joined by linked and polled barriers, long
// enough to wrap the slots, the entry buffers and the rings. The model's log of starts and ends
// is the reference: every job runs once and after the jobs it waits for, and no stamp gets ahead
// of the work it stands for.
#include <random>

#include "gpufw/tests/work_fixture.h"

namespace gpufw_test {
namespace {

class RandomGraph : public Work {};
INSTANTIATE_TEST_SUITE_P(Images, RandomGraph, kImages);

constexpr uint32_t kChannels = 8, kJobs = 2000, kFirstStamp = 40;
/// The host keeps within these: ring entries not given back, stamps not yet reached.
constexpr uint32_t kRingBudget = 200, kEntryBudget = 100, kWorkRingBudget = 200;
/// A barrier waits on one of the last jobs pushed.
constexpr uint32_t kRecent = 48;

struct Planned {
  uint32_t channel;
  uint32_t value;
  std::vector<uint32_t> producers;  ///< Job numbers.
};

TEST_P(RandomGraph, EveryJobRunsOnceAfterItsProducersAndNoStampRunsAhead) {
  Start();
  std::mt19937 random(static_cast<uint32_t>(board.options().seed));
  std::vector<GpuWork::Channel*> channels;
  for (uint32_t c = 0; c < kChannels; ++c)
    channels.push_back(&work.AddChannel(2, c % 4, kFirstStamp + c));

  std::vector<Planned> jobs;
  std::vector<std::vector<uint32_t>> job_of(kChannels);  // By stamp value - 1.
  std::vector<bool> ended;
  std::vector<uint32_t> seen(kChannels, 0);
  size_t logged = 0;
  uint32_t kicks = 0;
  uint32_t barriers = 0, polled = 0;
  size_t stamp_events = 0;

  // Every stamp only grows, and each value it passes stands for a job that has ended.
  const auto check = [&] {
    // As the host's driver does: the event ring is read, or the firmware waits for room.
    stamp_events += StampBits().size();
    const auto& runs = model().runs();
    for (; logged < runs.size(); ++logged) {
      const uint32_t tag = static_cast<uint32_t>(runs[logged].work >> 32);
      if (tag < ended.size()) ended[tag] = true;
    }
    for (uint32_t c = 0; c < kChannels; ++c) {
      const uint32_t stamp = work.Stamp(kFirstStamp + c);
      EXPECT_GE(stamp, seen[c]) << "channel " << c;
      for (uint32_t v = seen[c] + 1; v <= stamp && v <= job_of[c].size(); ++v)
        EXPECT_TRUE(ended[job_of[c][v - 1]]) << "stamp " << v << " of channel " << c << " ahead";
      seen[c] = std::max(seen[c], stamp);
    }
  };

  for (uint32_t j = 0; j < kJobs; ++j) {
    const uint32_t c = random() % kChannels;
    GpuWork::Channel& channel = *channels[c];
    Planned planned{.channel = c, .value = static_cast<uint32_t>(job_of[c].size()) + 1};
    const uint32_t wanted = random() % 3;
    for (uint32_t n = 0; n < wanted && j > 0; ++n) {
      const uint32_t producer = j - 1 - random() % std::min(j, kRecent);
      if (jobs[producer].channel != c) planned.producers.push_back(producer);
    }
    board.RunUntil(
        [&] {
          check();
          return work.InRing(channel) + 4 < kRingBudget &&
                 planned.value - work.Stamp(channel.stamp_index) < kEntryBudget &&
                 (kicks - driver().RingRead(2)) % 256 < kWorkRingBudget;
        },
        1s, "room for the next job");
    for (const uint32_t producer : planned.producers) {
      const bool poll = random() % 2 == 0;
      polled += poll;
      ++barriers;
      work.Push(channel, work.Barrier(channel, planned.value, kFirstStamp + jobs[producer].channel,
                                      jobs[producer].value, poll));
    }
    work.Push(channel, work.Compute(channel, {.value = planned.value,
                                              .work_us = 1 + static_cast<uint32_t>(random() % 50),
                                              .tag = j}));
    work.Kick(channel);
    ++kicks;
    job_of[c].push_back(j);
    jobs.push_back(planned);
    ended.push_back(false);
  }
  board.RunUntil(
      [&] {
        check();
        for (uint32_t c = 0; c < kChannels; ++c) {
          if (seen[c] != job_of[c].size()) return false;
        }
        return true;
      },
      10s, "every channel's last stamp");

  std::vector<const DataMasters::Run*> run_of(kJobs, nullptr);
  for (const DataMasters::Run& run : model().runs()) {
    const uint32_t tag = static_cast<uint32_t>(run.work >> 32);
    ASSERT_LT(tag, kJobs);
    EXPECT_EQ(run_of[tag], nullptr) << "job " << tag << " ran twice";
    run_of[tag] = &run;
  }
  for (uint32_t j = 0; j < kJobs; ++j) {
    ASSERT_NE(run_of[j], nullptr) << "job " << j << " never ran";
    for (const uint32_t producer : jobs[j].producers)
      EXPECT_GE(run_of[j]->start, run_of[producer]->end) << "job " << j << " before " << producer;
  }
  EXPECT_GT(barriers, 1000u);
  EXPECT_GT(polled, 400u);
  for (uint32_t c = 0; c < kChannels; ++c) EXPECT_GT(job_of[c].size(), 128u) << "entries wrap";
  EXPECT_GT(stamp_events, 255u) << "the event ring wraps";
}

}  // namespace
}  // namespace gpufw_test
