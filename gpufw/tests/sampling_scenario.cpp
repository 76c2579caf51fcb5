// Counter-sampling configuration through device control: the host's register-write list, applied
// when sampling starts, and the hardware sampler's programming and stop.
#include "gpufw/tests/fixture.h"
#include "gpufw/wire/registers.h"

namespace gpufw_test {
namespace {

// Registers of the main window that nothing else uses, for the host's list to change.
constexpr uint64_t kCounted = 0x1D004, kApplied = 0x1D008, kPreWrite = 0x1D100, kGroup = 0x1D200;
// Lies above the 32-bit range, so a firmware that dropped the upper half of the address would fail
// the checks on 0x1FA40 and 0x1FA48.
constexpr uint64_t kBuffer = 0x12'3456'7890;

class Sampling : public GpuScenario {
 protected:
  uint64_t Register(uint64_t offset) { return gpu.gpu().main().Read(offset, 8); }
  // Needed for list targets that sit four bytes apart: an eight-byte read at kCounted (0x1D004)
  // would also take in kApplied (0x1D008).
  uint32_t Register32(uint64_t offset) {
    return static_cast<uint32_t>(gpu.gpu().main().Read(offset, 4));
  }

  /// Kinds 0, 1 and 5: only the last one is applied.
  void LayRegisterList() {
    using wire::GfxRegWrite;
    wire::GfxControlRecord& control = driver().control();
    // The entry holds its target as an index of 32-bit words, so kApplied becomes 0x1D008 / 4 =
    // 0x7402.
    const auto entry = [](uint32_t kind, uint64_t target) {
      GfxRegWrite write{};
      write.control = GfxRegWrite::kKind.of(kind) | GfxRegWrite::kWordIndex.of(target / 4);
      return write;
    };
    control.register_writes[0] = entry(GfxRegWrite::kEmpty, kApplied);
    control.register_writes[1] = entry(GfxRegWrite::kCountedOnly, kCounted);
    // A reference into the control record, so the fields set below land in the entry itself and
    // not in a copy.
    GfxRegWrite& applied = control.register_writes[2] = entry(5, kApplied);
    applied.control = applied.control | GfxRegWrite::kAuxiliaryGroup.of(kGroup);
    applied.set = 0x3;
    applied.clear = 0xF0;
    applied.pre_write = kPreWrite;
    applied.auxiliary_value = 0x77;
    applied.auxiliary_writes = 3;
    control.register_write_count = 3;
    // Starting value that shows both masks at work: 0xF0F0 without the clear bits 0xF0 is 0xF000,
    // and with the set bits 0x3 it is 0xF003.
    gpu.gpu().main().Write(kApplied, 4, 0xF0F0);
  }

  // Runs the whole start sequence. The descriptor and the register list must be in memory before
  // the requests that make the firmware read them, and type 6, which starts sampling, goes last,
  // after ring, mode and groups are known.
  void Configure(uint8_t options) {
    const rig::HostBuffer page = gpu.host().Allocate(wire::kMapPageSize);
    if (!guarded()) driver().AddRegion(driver().FirmwareAddress(page), page.address, 1, true);
    Start();
    auto& descriptor = board.bus().At<wire::GfxCounterGroupDescriptor>(page.address);
    descriptor.buffer = kBuffer;
    descriptor.size = 0x1000;
    LayRegisterList();

    driver().DeviceControl(wire::ValueArguments{.type = 8});
    wire::SamplingBufferArguments buffer{};
    buffer.type = 4;
    // One allocation serves both uses: the descriptor at its start, the ring 0x1000 bytes further
    // on.
    buffer.ring = driver().FirmwareAddress(page) + 0x1000;
    buffer.ring_size = 256;
    driver().DeviceControl(buffer);
    wire::SamplingModeArguments mode{};
    mode.type = 5;
    mode.interval_us = 10;
    mode.mode = 1;
    mode.tracking = 1;
    mode.options = options;
    driver().DeviceControl(mode);
    wire::CounterGroupArguments groups{};
    groups.type = 9;
    groups.descriptors = driver().FirmwareAddress(page);
    groups.count = 1;
    driver().DeviceControl(groups);
    driver().DeviceControl(wire::ValueArguments{.type = 6});
    // The requests are handled asynchronously; without this wait the tests could read registers
    // and root state too early.
    driver().AwaitRingDrained(wire::kDeviceControlRing);
  }
};
INSTANTIATE_TEST_SUITE_P(Images, Sampling, kImages);

TEST_P(Sampling, StartAppliesTheHostsRegisterListAndProgramsTheHardwareSampler) {
  Configure(/*options=*/0);
  EXPECT_EQ(driver().root().unapplied_or_descriptors, 1u) << "3 entries, 2 present";
  EXPECT_EQ(Register32(kApplied), 0xF003u);
  // The counted-only entry is one of the two present, yet its register keeps its value.
  EXPECT_EQ(Register32(kCounted), 0u);
  EXPECT_EQ(Register32(kPreWrite), 0x100u);
  EXPECT_EQ(Register32(kGroup), 0x77u);
  // The first of the three writes carries auxiliary_value; the others put 4 into the next
  // registers, eight bytes apart.
  EXPECT_EQ(Register32(kGroup + 8), 4u);
  EXPECT_EQ(Register32(kGroup + 16), 4u);
  EXPECT_EQ(Register32(kGroup + 24), 0u) << "three auxiliary writes";
  for (const uint64_t offset : {0x100E0, 0x100E8, 0x100F0}) EXPECT_EQ(Register(offset), 0x100u);
  for (const uint64_t offset : {0x10278, 0x10048, 0x1A468})
    EXPECT_EQ(Register(offset), 0x3FFF0000u);
  // The mask 0x1D also takes in bit 2, which has to be clear; bit 1 is ignored.
  EXPECT_EQ(Register(0x11300) & 0x1D, 0x19u) << "set-up bits 3 and 4, and run in mode 1";

  EXPECT_EQ(Register(0x1FA40), kBuffer & 0xFFFFFFFFF0);
  // The last 16-byte unit of the buffer, not its end: 0x1234567890 + 0x1000 - 0x10 = 0x1234568880.
  EXPECT_EQ(Register(0x1FA48), (kBuffer + 0x1000 - 0x10) & 0xFFFFFFFFF0);
  EXPECT_EQ(Register(0x108A8), 0xFEED000000000000u);
  EXPECT_EQ(driver().root().counter_groups[0].configured, 1u);
  EXPECT_EQ(driver().root().sampling_enabled, 1u);
  // 10 µs at 24 ticks each.
  EXPECT_EQ(driver().root().sampling_interval, 240u) << "µs become ticks";

  driver().DeviceControl(wire::ValueArguments{.type = 7});
  driver().AwaitRingDrained(wire::kDeviceControlRing);
  EXPECT_EQ(driver().root().counter_groups[0].configured, 0u);
  EXPECT_EQ(driver().root().sampling_enabled, 0u);
  EXPECT_EQ(Register(0x11300) & 1, 0u);
}

TEST_P(Sampling, FirmwareOnlySamplingCountsEveryEntryAndLeavesTheHardwareAlone) {
  // With this option the host's list is still applied, but the group sent with type 9 stays
  // unconfigured.
  Configure(/*options=*/4);
  EXPECT_EQ(driver().root().unapplied_or_descriptors, 3u);
  EXPECT_EQ(Register32(kApplied), 0xF003u);
  EXPECT_EQ(Register(0x108A8), 0u);
  EXPECT_EQ(driver().root().counter_groups[0].configured, 0u);
  EXPECT_EQ(driver().root().sampling_enabled, 1u);
}

TEST_P(Sampling, RegisterListLongerThanTheRecordIsCutToItsEntries) {
  Start();
  driver().control().register_write_count = 500;
  driver().DeviceControl(wire::ValueArguments{.type = 8});
  driver().AwaitRingDrained(wire::kDeviceControlRing);
  EXPECT_EQ(driver().root().register_write_count, wire::kMaxRegWrites);
}

TEST_P(Sampling, SelectionListsAreCopiedPerGroupAndCutTo256) {
  Start();
  wire::GfxControlRecord& control = driver().control();
  control.selection_lists[0].count = 1000;
  // Index 255 is the last that survives the cut from 1000, so it shows that the copy reaches the
  // end.
  control.selection_lists[0].selections[255] = 0xABC;
  control.selection_lists[1].count = 2;
  control.selection_lists[1].selections[1] = 8;
  driver().DeviceControl(wire::ValueArguments{.type = 10});
  driver().AwaitRingDrained(wire::kDeviceControlRing);
  const auto& slots = driver().root().counter_groups;
  EXPECT_EQ(slots[0].selection_count, 256u);
  EXPECT_EQ(slots[0].selections[255], 0xABCu);
  EXPECT_EQ(slots[1].selection_count, 2u);
  EXPECT_EQ(slots[1].selections[1], 8u);
}

}  // namespace
}  // namespace gpufw_test
