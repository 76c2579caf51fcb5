// Mappings and cookies at both page sizes. What the tables mean is decided by the core's MMU.
#include <algorithm>

#include "kernel/arch/tests/fixture.h"
#include "kernel/status.h"

namespace ktest {
namespace {

using enum ArchCommand;

constexpr uint64_t kNoTranslation = UINT64_MAX;

class Memory : public SomeConfigs {
 protected:
  Memory() { image.Boot(); }

  uint64_t Register(const rig::HostBuffer& buffer, uint32_t kind) {
    image.Run(kSetKind, kind);
    return image.RunWith(kRegisterRemote, buffer.address, buffer.bytes.size());
  }

  const uint64_t page_shift = GetParam() == Config::kAop ? 12 : 14;
  const uint64_t page = uint64_t{1} << page_shift;
};
INSTANTIATE_TEST_SUITE_P(Some, Memory, testing::Values(Config::kAop, Config::kCendro, Config::kGpu),
                         testing::PrintToStringParamName());

TEST_P(Memory, HostBufferIsReachableOnlyWhileAssumed) {
  const rig::HostBuffer buffer = image.host().Allocate(3 * page);
  std::vector<std::byte> inverted;
  for (std::byte& byte : buffer.bytes) {
    byte = std::byte(board.random()());
    inverted.push_back(~byte);
  }

  const uint64_t cookie = Register(buffer, 1);
  const uint64_t address = image.Run(kCookieAddress, cookie);
  EXPECT_EQ(image.Run(kTranslate, address), kNoTranslation);
  EXPECT_EQ(image.RunWith(kCleanRange, cookie, 256), MRL_ST_NOT_READY);

  EXPECT_EQ(image.Run(kAssume, cookie), MRL_ST_OK);
  EXPECT_EQ(image.Run(kInvertBuffer, cookie), address);
  EXPECT_EQ(image.RunWith(kCleanRange, cookie, 256), MRL_ST_OK);
  EXPECT_EQ(image.RunWith(kCleanRange, cookie, 3), MRL_ST_BAD_ARGUMENT);
  EXPECT_EQ(image.Run(kRelease, cookie), MRL_ST_OK);
  EXPECT_TRUE(std::ranges::equal(buffer.bytes, inverted));

  EXPECT_EQ(uint64_t{image.Crash(kPeek, address + 2 * page).registers()->fault_address},
            address + 2 * page);
}

TEST_P(Memory, CookieKindsChooseTheMapping) {
  constexpr uint32_t kWithoutShareability = 0xFF3F;
  const rig::HostBuffer buffer = image.host().Allocate(page);
  const std::pair<uint32_t, uint32_t> kCases[] = {{0, 0x11B},      {2, 0x11B},     {4, 0x41B},
                                                  {8, 0x12D},      {0x101, 0x109}, {0x104, 0x409},
                                                  {0x202, 0x401B}, {0x301, 0x4009}};

  std::optional<uint64_t> first_address;
  for (const auto [kind, flags] : kCases) {
    SCOPED_TRACE(kind);
    const uint64_t cookie = Register(buffer, kind);
    const uint64_t address = image.Run(kCookieAddress, cookie);
    EXPECT_EQ(address, first_address.value_or(address))
        << "the range of the last cookie was not given back";
    first_address = address;

    EXPECT_EQ(image.Run(kAssume, cookie), MRL_ST_OK);
    EXPECT_EQ(image.Run(kLookUp, address) & kWithoutShareability, flags);
    EXPECT_EQ(image.Run(kTranslate, address), buffer.address);
    EXPECT_EQ(image.Run(kUnregister, cookie), MRL_ST_OK);
    EXPECT_EQ(image.Run(kTranslate, address), kNoTranslation);
    EXPECT_EQ(image.Run(kUnregister, cookie), MRL_ST_BAD_ARGUMENT);
  }
}

TEST_P(Memory, ReadOnlyCookieRefusesAWrite) {
  const uint64_t address = image.Run(kCookieAddress, Register(image.host().Allocate(page), 0x102));
  EXPECT_EQ(image.Run(kPeek, address), 0);
  EXPECT_EQ(uint64_t{image.Crash(kPoke, address).registers()->fault_address}, address);
}

TEST_P(Memory, RefusesBadRegistrations) {
  const uint64_t physical = image.host().Allocate(2 * page).address;
  EXPECT_EQ(image.RunWith(kRegisterRemote, physical, page + 1), MRL_ST_BAD_ALIGNMENT);
  EXPECT_EQ(image.RunWith(kRegisterRemote, physical + page / 2, page), MRL_ST_BAD_ALIGNMENT);
  EXPECT_EQ(image.RunWith(kRegisterRemote, 0, page), MRL_ST_BAD_ALIGNMENT);
  EXPECT_EQ(image.RunWith(kRegisterRemote, physical, uint64_t{1} << 42), MRL_ST_NO_MEMORY);
  EXPECT_EQ(image.Run(kUnregister, UINT32_MAX), MRL_ST_BAD_ARGUMENT);

  uint64_t answer = image.RunWith(kRegisterRemote, physical, page);
  for (int i = 0; i < 32 && answer != MRL_ST_NO_MEMORY; ++i)
    answer = image.Run(kRegisterRemote, physical);
  EXPECT_EQ(answer, MRL_ST_NO_MEMORY) << "the table has 32 records";
}

TEST_P(Memory, HookCanRepairAMappingAndRetry) {
  const rig::HostBuffer buffer = image.host().Allocate(page);
  const uint64_t cookie = Register(buffer, 1);
  image.Run(kRetryDataAborts, cookie);
  image.RunWith(kPoke, image.Run(kCookieAddress, cookie), 0xC0FFEE);
  EXPECT_EQ(board.bus().Read32(buffer.address), 0xC0FFEE);
}

TEST_P(Memory, UnbalancedTransientReleaseStops) {
  // The kernel has a hold of its own when it uses a buffer of the host's.
  image.Run(kHoldTransients, true);
  for (int i = 0; i < 3; ++i) image.Send(kHoldTransients, false);
  EXPECT_EQ(image.host().crash_log().AwaitCrash().message(), "Unbalanced transients");
}

TEST_P(Memory, DeviceMappingsAreSharedAndCounted) {
  constexpr uint64_t kRegisters = 0x2'7000'0000;
  rig::Storage& registers = board.bus().AddStorage("registers", kRegisters, 4 * page);
  registers.Poke32(2 * page + 0x100, 77);

  const uint64_t whole = image.RunWith(kMapDevice, kRegisters, 4 * page);
  const uint64_t part = image.RunWith(kMapDevice, kRegisters + 2 * page + 0x100, 4);
  EXPECT_EQ(part, whole + 2 * page + 0x100);
  EXPECT_EQ(image.Run(kPeek, part), 77);
  EXPECT_EQ(image.Run(kLookUp, part), page_shift << 16 | 0x21B);

  EXPECT_EQ(image.Run(kUnmap, part), MRL_ST_STILL_REFERENCED);
  EXPECT_EQ(image.RunWith(kUnmap, whole, 4 * page), MRL_ST_OK);
  EXPECT_EQ(image.Run(kTranslate, part), kNoTranslation);
  EXPECT_EQ(image.Run(kUnmap, whole), MRL_ST_NOT_READY);
  EXPECT_EQ(image.Run(kUnmap, 0), MRL_ST_BAD_ARGUMENT);
  EXPECT_EQ(image.RunWith(kMapDevice, kRegisters, 8 * page), whole) << "freed ranges merge";
}

TEST_P(Memory, BlockSplitsWhenOnePageChanges) {
  const uint64_t block_shift = 2 * page_shift - 3;
  const uint64_t block = uint64_t{1} << block_shift;
  const uint64_t physical = LayoutOf(GetParam()).host_memory.base;
  const uint64_t address = image.RunWith(kMapMemory, physical, block);
  EXPECT_EQ(image.Run(kLookUp, address) >> 16, block_shift);
  EXPECT_EQ(image.RunWith(kSetFlags, address + page, 0x107), MRL_ST_BAD_ARGUMENT);

  EXPECT_EQ(image.RunWith(kSetFlags, address + page, 0), MRL_ST_OK);
  EXPECT_EQ(image.Run(kLookUp, address) >> 16, page_shift);
  EXPECT_EQ(image.Run(kTranslate, address), physical);
  EXPECT_EQ(image.Run(kTranslate, address + page), kNoTranslation);
  EXPECT_EQ(image.Run(kTranslate, address + block - page), physical + block - page);

  EXPECT_EQ(image.RunWith(kSetFlags, address + page, 0x5000011B), MRL_ST_OK);
  EXPECT_EQ(image.Run(kTranslate, address + page), physical + page);
  EXPECT_EQ(image.Run(kLookUp, address + page) >> 28, 5);
}

using HostMapped = OneConfig<Config::kHostMapped>;

TEST_F(HostMapped, CookiesUseTheHostsMappingsAndAllElsePassesTheGate) {
  const auto host_mapping = [](const rig::HostBuffer& buffer) {
    return wire::kArgument.in(0xFFFFFF80'00000000 + buffer.address);
  };
  const auto gate_mappings = [&] {
    return board.bus().Read32(image.core().Symbol("ktest_gate_mappings").address);
  };
  image.host().buffers().SetMapper(host_mapping);
  image.Boot();
  const uint32_t after_boot = gate_mappings();

  const rig::HostBuffer buffer = image.host().Allocate(100);
  const uint64_t cookie = image.RunWith(kRegisterRemote, host_mapping(buffer), 100);
  EXPECT_EQ(image.Run(kAssume, cookie), MRL_ST_OK);
  image.Run(kInvertBuffer, cookie);
  EXPECT_EQ(std::ranges::count(buffer.bytes, std::byte{0xFF}), 100);
  EXPECT_EQ(image.Run(kUnregister, cookie), MRL_ST_OK);
  EXPECT_EQ(gate_mappings(), after_boot);

  image.RunWith(kMapDevice, 0x2'7000'0000, 4);
  EXPECT_EQ(gate_mappings(), after_boot + 1);
  EXPECT_EQ(image.Crash(kAbort, 1).message(), "asked to, with 1");
}

// Freed blocks are marked only under the address sanitizer.
#if __has_feature(address_sanitizer)
using Heap = OneConfig<Config::kAop>;

TEST_F(Heap, UseAfterFreeStopsTheRunNativeOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        image.Boot();
        image.Run(kReadFreedBlock);
      },
      "AddressSanitizer: use-after-poison.*\n(.*\n)*.*ReadFreedBlock");
}
#endif

using TablePool = OneConfig<Config::kAop>;

TEST_F(TablePool, RunningOutStops) {
  image.Boot();
  image.Run(kSetOperand, 64 * base::kMiB);
  EXPECT_EQ(image.Crash(kMapDevice, 0x1000).message(), "MMU out of tables: 12,12,0");
}

}  // namespace
}  // namespace ktest
