// Counter-sample records from the host's side: marked compute work leaves a record at its begin
// and its end in the host's circular ring, and the sampler adds periodic records with the counter
// groups' block ahead of them.
#include <bit>
#include <vector>

#include "gpufw/tests/work_fixture.h"
#include "gpufw/wire/registers.h"

namespace gpufw_test {
namespace {

using wire::GfxCounterDescriptor;
namespace header = wire::sample_header;

// Registers of the main window that nothing else uses, which the descriptors read.
constexpr uint64_t kAbsolute = 0x1D300, kLatch = 0x1D308, kRaw = 0x1D310, kTrailing = 0x1D318;
constexpr uint32_t kRingBytes = 1024, kRingWords = kRingBytes / 8;
/// Descriptor type: what the compute data master's counters counted.
constexpr uint32_t kComputeCounted = 4;
/// Flags byte: sample on work; also mark the work, which wakes the sampler.
constexpr uint8_t kSampleWork = 2, kMarkBegin = 1;
/// Options byte: the extended block, and records in the ring.
constexpr uint8_t kExtended = 1, kRecording = 4;

class CounterSamples : public Work {
 protected:
  using Record = std::vector<uint64_t>;

  /// A derived count, an absolute register, a raw 16-bit register and, after the raw run has
  /// begun, a descriptor of kind 0 that reads as raw too. Slots are out of order.
  void LayDescriptors() {
    GfxCounterDescriptor list[4] = {};
    list[0].control = GfxCounterDescriptor::kDerived;
    list[0].source = kComputeCounted;
    list[0].slot = 2;
    list[1].control = GfxCounterDescriptor::kRegister;
    list[1].access = uint64_t{1} << 60 | kLatch << 24 | kAbsolute;
    list[1].slot = 0;
    list[2].control = 2 | GfxCounterDescriptor::kRawOffset.of(kRaw);
    list[2].width_code = 1;
    list[2].slot = 1;
    list[3].control = GfxCounterDescriptor::kRawOffset.of(kTrailing);
    list[3].width_code = 2;
    list[3].slot = 3;
    wire::GfxControlRecord& control = driver().control();
    for (uint32_t i = 0; i < 4; ++i)
      control.register_writes[i] = std::bit_cast<wire::GfxRegWrite>(list[i]);
    control.register_write_count = 4;
    gpu.gpu().main().Poke64(kAbsolute, 0x1234'5678'9ABC);
    gpu.gpu().main().Poke64(kRaw, 0xABCD'EF01);
    gpu.gpu().main().Poke64(kTrailing, 0x7'0000'0042);
  }

  void Configure(uint8_t flags, uint8_t options, uint32_t interval_us) {
    ring_ = work.Buffer(kRingBytes);
    const uint64_t previous = work.Buffer(64);
    LayDescriptors();
    driver().DeviceControl(wire::SamplingBufferArguments{.type = 4,
                                                         .ring = work.Fw(ring_),
                                                         .ring_size = kRingBytes,
                                                         .area = work.Fw(previous),
                                                         .area_size = 64});
    wire::SamplingModeArguments mode{};
    mode.type = 5;
    mode.interval_us = interval_us;
    mode.mode = 4;
    mode.tracking = flags;
    mode.options = options;
    driver().DeviceControl(mode);
    driver().DeviceControl(wire::ValueArguments{.type = 8});
    driver().DeviceControl(wire::ValueArguments{.type = 6});
    driver().AwaitRingDrained(wire::kDeviceControlRing);
  }

  /// Takes the records between the host's read offset and the firmware's write offset.
  void Drain() {
    wire::GfxControlRecord& control = driver().control();
    uint32_t read = control.sample_read_offset / 8;
    const uint32_t write = control.sample_write_offset / 8;
    while (read != write) {
      const uint64_t head = RingWord(read);
      ASSERT_EQ(header::kMagic.in(head), header::kMagicValue) << "at word " << read;
      Record record;
      for (uint64_t i = 0; i < 4 + header::kWords.in(head); ++i)
        record.push_back(RingWord((read + i) % kRingWords));
      read = (read + record.size()) % kRingWords;
      records_.push_back(std::move(record));
    }
    control.sample_read_offset = read * 8;
  }

  uint64_t RingWord(uint32_t index) { return board.bus().Read64(ring_ + index * 8); }

  uint64_t ring_ = 0;
  std::vector<Record> records_;
};
INSTANTIATE_TEST_SUITE_P(Images, CounterSamples, kImages);

TEST_P(CounterSamples, MarkedWorkLeavesABeginAndAnEndRecordWhoseCountsAddUp) {
  Start();
  Configure(kSampleWork, kRecording, 10);
  GpuWork::Channel& channel = work.AddChannel(2, 0, 7);
  const uint16_t before = 0xFF00;
  model().SetCounter(DataMasters::kCompute, 0, before);
  constexpr uint32_t kJobs = 24;
  uint32_t work_amount = 0;
  for (uint32_t i = 1; i <= kJobs; ++i) {
    work.Push(
        channel,
        work.Compute(channel, {.value = i, .work_us = 10 + i, .tag = 0x7A00 + i, .marked = true}));
    work_amount += 10 + i;
  }
  work.Kick(channel);
  board.RunUntil(
      [&] {
        Drain();
        return work.Stamp(7) == kJobs;
      },
      2s, "the last stamp");
  Drain();
  ASSERT_EQ(records_.size(), 2 * kJobs)
      << "two records a job, the ring wrapped " << 2 * kJobs * 8 / kRingWords << " times";
  const uint16_t after = model().counter(DataMasters::kCompute, 0);
  ASSERT_EQ(after, static_cast<uint16_t>(before + work_amount)) << "the counter wrapped";
  uint64_t counted = 0;
  for (uint32_t i = 0; i < records_.size(); ++i) {
    const Record& record = records_[i];
    const uint32_t job = i / 2 + 1;
    ASSERT_EQ(record.size(), 8u);
    EXPECT_EQ(header::kSource.in(record[0]), i % 2 == 0 ? 1u : 2u) << "began, then ended";
    EXPECT_EQ(header::kDataMaster.in(record[0]), 2u);
    EXPECT_EQ(header::kTag.in(record[0]), 0x7A00 + job);
    EXPECT_EQ(record[2] >> 32, job) << "the identifier";
    EXPECT_EQ(record[4], 0x1234'5678'9ABCu) << "slot 0: the absolute register";
    EXPECT_EQ(record[5], 0xEF01u) << "slot 1: 16 bits of the raw register";
    EXPECT_EQ(record[7], 0x42u) << "slot 3: a kind-0 descriptor among the raw ones is raw";
    counted += record[6];
    if (i > 0) EXPECT_GE(record[1], records_[i - 1][1]) << "time stamps";
  }
  // The first record counts from the firmware's start, when the counter read 0, to `before`;
  // the wrap then adds 0xFFFF, not 0x10000.
  EXPECT_EQ(counted, before + (uint64_t{after} + 0xFFFF - before));
  const auto& writes = gpu.gpu().main_writes();
  EXPECT_TRUE(std::ranges::any_of(writes, [](const rig::GpuBlock::Write& write) {
    return write.offset == kLatch && write.value == 257;
  })) << "the absolute register is latched first";
}

TEST_P(CounterSamples, SamplerRecordsCarryTheCounterGroupsAtTheirInterval) {
  driver().config().counter_groups = 3;
  Start();
  constexpr uint32_t kIntervalUs = 50;
  Configure(kSampleWork | kMarkBegin, kRecording | kExtended, kIntervalUs);
  // Group 1's first value is 0, so only groups 0 and 2 are in the block.
  model().SetGroup(0, {1, 2, 3, 4, 5, 6, 7, 8});
  model().SetGroup(1, {0, 9, 9, 9, 9, 9, 9, 9});
  model().SetGroup(2, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28});
  GpuWork::Channel& channel = work.AddChannel(2, 0, 8);
  work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 600, .marked = true}));
  work.Kick(channel);
  std::vector<Record> blocks;
  board.RunUntil(
      [&] {
        Drain();
        for (const Record& record : records_) {
          if (header::kSource.in(record[0]) == 3) blocks.push_back(record);
        }
        records_.clear();
        return blocks.size() >= 4;
      },
      2s, "four periodic blocks");
  const std::vector<uint32_t> expected = {1,    2,    3,    4,    5,    6,    7,    8,
                                          0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28};
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Record& block = blocks[i];
    EXPECT_EQ(header::kDataMaster.in(block[0]), 3u);
    EXPECT_EQ(header::kWords.in(block[0]), 8u) << "four words a group that is in";
    EXPECT_EQ(header::kTag.in(block[0]), 0xFFFFFFFFu);
    EXPECT_EQ(block[2], 0xFFFFFFFF00000000u) << "the identifier alone";
    std::vector<uint32_t> values;
    for (size_t w = 4; w < block.size(); ++w) {
      values.push_back(static_cast<uint32_t>(block[w]));
      values.push_back(static_cast<uint32_t>(block[w] >> 32));
    }
    EXPECT_EQ(values, expected);
    if (i > 0) EXPECT_GE(block[1] - blocks[i - 1][1], kIntervalUs * 24u) << "the interval";
  }
}

}  // namespace
}  // namespace gpufw_test
