// From the loader to the running image: patches, the header, placement and processor settings.
#include <cstring>

#include "hal/wire/system_registers.h"
#include "kernel/arch/tests/fixture.h"

namespace ktest {
namespace {

using enum ArchCommand;
using testing::HasSubstr;

using Boot = SomeConfigs;
using HubBoot = OneConfig<Config::kAop>;
using EncoderBoot = OneConfig<Config::kCendro>;
using GpuBoot = OneConfig<Config::kGpu>;
INSTANTIATE_TEST_SUITE_P(Every, Boot, testing::ValuesIn(kAllConfigs),
                         testing::PrintToStringParamName());

TEST_P(Boot, RunsWithTheLoadersPatchesAndAWorkingHeap) {
  image.Boot();
  EXPECT_EQ(image.Run(kReadSoc), 0xFFFFFFFF);
  EXPECT_EQ(image.Run(kCheckAllocator), 0);

  image.loader().Patch("SOC_", 0x8030);
  image.Boot();
  EXPECT_EQ(image.Run(kReadSoc), 0x8030);
}

TEST_F(HubBoot, PatchAreaStartsWithTheStackGuardAndTheImagesOwnEntries) {
  // The sensor hub's area: 45 entries, with 261 bytes of values.
  constexpr size_t kHubPatchbaySize = 0x26D;
  const rig::Extent area = image.core().Section("_mrl_patchbay");
  EXPECT_EQ(area.size, kHubPatchbaySize);
  const auto bytes = board.bus().Bytes(area.address, 28);
  EXPECT_EQ(
      std::memcmp(bytes.data(), "GKTS\x08\0\0\0\xFF\x0A\0\0\0\0\0\0c2ir\x04\0\0\0\0\0\0\0", 28), 0);
  image.loader().Patch("none", 1);
  EXPECT_THAT(rig::FailureOf([&] { image.Start(); }), HasSubstr("no patch entry 'none'"));
}

TEST_F(HubBoot, HeaderDescribesTheImageArm64Only) {
  const uint64_t base = image.core().image().load_address;
  const auto text_at = [&](uint64_t offset) { return &board.bus().At<char>(base + offset); };
  const auto header = image.loader().header();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->version, 4);
  EXPECT_STREQ(text_at(header->kernel_version_offset), "Marlo-1.0.0");
  EXPECT_STREQ(text_at(header->client_version_offset), "ktest_aop");
  EXPECT_EQ(base + header->patchbay_offset, image.core().Section("_mrl_patchbay").address);
  EXPECT_EQ(header->patchbay_size, image.core().Section("_mrl_patchbay").size);
  EXPECT_EQ(base + header->data_offset, image.core().Section("__data").address);
  EXPECT_EQ(header->uuid.back(), 0xFB);
}

TEST_F(HubBoot, DataRunsWhereTheLoaderPutsItAndIsRefreshedOnRequestArm64Only) {
  constexpr uint32_t kScribble = 0xBAD;
  const rig::Extent data = image.core().Section("__data");
  const uint64_t moved = image.core().image().load_address + 4 * base::kMiB;
  const uint64_t marker_offset = image.core().Symbol("ktest_marker").address - data.address;
  const auto boot_scribbled = [&] {
    image.PowerOff();
    image.host().Reset();
    image.loader().Load();
    board.bus().Write32(moved + marker_offset, kScribble);
    image.Wake();
    return image.Run(kReadMarker);
  };

  image.loader().PlaceData(moved);
  image.loader().Patch("DSCL", marker_offset + sizeof(uint32_t));
  EXPECT_EQ(boot_scribbled(), kScribble);
  image.Sleep(rig::PowerValue::kSleep);
  image.Wake();

  image.loader().Patch("DSRL", 1);
  EXPECT_EQ(boot_scribbled(), wire::kLinkedMarker);
}

TEST_F(HubBoot, DoesNotRelyOnClearedMemoryArm64Only) {
  const uint64_t first = image.core().Section("_mrl_page_tables").address;
  const rig::Extent last = image.core().Section("__zerofill");
  const uint64_t length = last.address + last.size - first;
  const rig::ImageInfo& info = image.core().image();

  // First the default range, then one that holds the boot tables and the stack in use.
  for (const uint64_t start : {uint64_t{0}, first - info.load_address + info.virtual_base}) {
    image.loader().Patch("DSZS", start);
    image.loader().Patch("DSZL", length);
    image.PowerOff();
    image.host().Reset();
    image.loader().Load();
    std::ranges::fill(board.bus().Bytes(first, length), std::byte{0xA5});
    image.Wake();
    EXPECT_EQ(image.Run(kCheckAllocator), 0);
  }
}

class Processor : public rig::Scenario {
 protected:
  static rig::CoprocessorLayout WithMidr(Config config, uint64_t midr) {
    rig::CoprocessorLayout layout = LayoutOf(config);
    layout.image.midr = midr;
    return layout;
  }
};

TEST_F(Processor, GetsItsModelsSettings) {
  ArchBoard image(board, WithMidr(Config::kAop, 0x761F00E2));
  const auto setting = [&](uint8_t crm, uint8_t op2) {
    return image.core().KeptRegister(hal::SystemRegister{3, 0, 15, crm, op2}.encoding());
  };
  image.loader().Patch("IGNT", 1);
  image.Boot();
  EXPECT_EQ(setting(10, 0), uint64_t{1} << 50);
  EXPECT_EQ(setting(1, 3), uint64_t{1} << 46);
  EXPECT_EQ(setting(1, 2), uint64_t{1} << 34);
}

TEST_F(Processor, OfAnUnknownModelStopsTheBoot) {
  ArchBoard image(board, WithMidr(Config::kAop, 0x410FD0B1));
  image.core().ExpectStop();
  image.Start();
  board.RunUntil([&] { return image.core().state() == rig::Core::State::kStopped; }, 1s,
                 "the stop");
  EXPECT_EQ(image.halt_code(), 4);
  EXPECT_EQ(image.host().management().hello_count(), 0);
}

TEST_F(EncoderBoot, HeapSlidesByTheStackGuardArm64Only) {
  const auto block_with_guard = [&](uint64_t guard) {
    image.loader().Patch("STKG", guard);
    image.Boot();
    EXPECT_EQ(image.Run(kCheckAllocator), 0);
    return image.Run(kHeapBlockAddress);
  };
  const uint64_t unmoved = block_with_guard(3);
  image.loader().Patch("HSLD", 16);
  const uint64_t three_pages_in = block_with_guard(3);
  EXPECT_EQ(block_with_guard(16 + 8), three_pages_in + 5 * 16 * base::kKiB);
  EXPECT_EQ(image.Run(kTranslate, unmoved), UINT64_MAX);
}

TEST_F(GpuBoot, MapsBootArgumentsThatCarryTheMagic) {
  const rig::HostBuffer block = image.host().Allocate(64);
  image.loader().SetArgument(block.address);
  std::memcpy(block.bytes.data(), "1LRM\x04\0\0\0\x78\x56\x34\x12", 12);
  image.Boot();
  EXPECT_EQ(image.Run(kPeek, image.Run(kBootArgumentsAddress)), 0x12345678);

  block.bytes[0] = std::byte{'2'};
  image.Boot();
  EXPECT_EQ(image.Run(kBootArgumentsAddress), 0);
}

}  // namespace
}  // namespace ktest
