// The tunable tables of tunable versions 0 and 1: the co-processor wrapper, the engine's control
// block, the engine block with its queues and DMA channels, and the power estimator's coefficients.
// The tables are built at compile time from their runs of equal entries; each one's length is
// asserted.
#include <array>
#include <utility>

#include "ombrelfw/bryx/common/misc/tunable/TunableTable.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"

namespace {

constexpr uint64_t kWrapperBase = 0x2'6B40'0000;
constexpr uint64_t kControlBlockBase = ombrel::wire::kEngineCoreBase;
constexpr uint64_t kEngineBlockBase = ombrel::wire::kTaskManagerBase;
constexpr uint64_t kEstimatorBase = ombrel::wire::kEstimatorBase;
constexpr uint64_t kEstimatorLeeBase = 0x2'6B8F'4000;

constexpr uint32_t kTenBits = 0x3FF, kNineteenBits = 0x7FFFF, kThreeBits = 0x7;
constexpr uint32_t kWord = 0xFFFFFFFF;

template <size_t N>
struct Builder {
  std::array<sTunableEntry, N> entries{};
  size_t size = 0;

  constexpr Builder& Add(uint32_t offset, uint32_t mask, uint32_t value) {
    entries[size++] = {offset, mask, value};
    return *this;
  }
  /// `count` entries of one mask and value, `stride` bytes apart.
  constexpr Builder& Run(uint32_t first, uint32_t stride, uint32_t count, uint32_t mask,
                         uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) Add(first + stride * i, mask, value);
    return *this;
  }
  /// Consecutive words of one mask with the given values.
  template <size_t M>
  constexpr Builder& Words(uint32_t first, uint32_t mask, const uint32_t (&values)[M]) {
    for (uint32_t i = 0; i < M; ++i) Add(first + 4 * i, mask, values[i]);
    return *this;
  }
};

constexpr auto kWrapper = Builder<4>()
                              .Add(0x40, 0xFF01, 0x401)
                              .Add(0x400, 0x400, 0x400)
                              .Add(0x80C, 0x60000001, 0x60000001)
                              .Add(0x4100, 0x11111001, 0x11111001);
static_assert(kWrapper.size == 4);

constexpr auto kControlBlock = Builder<13>()
                                   .Add(0x0C, 0x1, 0x0)
                                   .Add(0x10, 0xFF, 0x10)
                                   .Add(0x14, 0xFF, 0x10)
                                   .Add(0x18, 0xFF, 0x80)
                                   .Add(0x1C, 0xFF, 0x80)
                                   .Run(0x30, 4, 8, 0x80000000, 0);
static_assert(kControlBlock.size == 13);

constexpr auto kEngineBlock = Builder<51>()
                                  .Add(0x5068, 0x1, 0x1)
                                  .Add(0x50D8, kWord, 0xEEEEFEFE)
                                  .Add(0x50DC, kWord, 0xAAAA)
                                  .Run(0x9014, 0x300, 8, 0x1, 0x1)
                                  .Run(0x9098, 0x300, 8, 0x1, 0x1)
                                  .Add(0xD008, 0x21FF, 0x2101)
                                  .Add(0xD00C, 0xFFFFFF00, 0x4101000)
                                  .Add(0x11008, 0x1FF, 0x101)
                                  .Add(0x1100C, 0xFFFFFF00, 0x4101000)
                                  .Run(0x14008, 0x80, 8, 0xF010, 0xE000)
                                  .Run(0x1400C, 0x80, 8, 0x1FF, 0x102)
                                  .Run(0x19010, 4, 8, 0x1FF, 0x102)
                                  .Add(0x1D0F4, 0x1, 0x1)
                                  .Add(0x1F010, 0xFF00FFFF, 0xFF00FFFF)
                                  .Add(0x1F014, 0xFFC0, 0x2000)
                                  .Add(0x1F074, 0x11, 0x11);
static_assert(kEngineBlock.size == 51);

/// One block of 32 ten-bit coefficients, the first and last sixteen sharing a value, with its
/// 19-bit and 3-bit words.
template <size_t N>
constexpr void CoefficientBlock(Builder<N>& table, uint32_t first, uint32_t low, uint32_t high) {
  table.Run(first, 4, 16, kTenBits, low)
      .Run(first + 0x40, 4, 16, kTenBits, high)
      .Add(first + 0x80, kNineteenBits, 0)
      .Add(first + 0x84, kThreeBits, 2);
}

constexpr Builder<216> Estimator() {
  Builder<216> table;
  table.Add(0x0, 0x1FFFFFF, 0x2D06);
  CoefficientBlock(table, 0x4, 0xB4, 0x38);
  CoefficientBlock(table, 0x8C, 0x97, 0x42);
  CoefficientBlock(table, 0x114, 0xDF, 0x41);
  CoefficientBlock(table, 0x19C, 0x28, 0x3D);
  table.Run(0x224, 4, 16, kTenBits, 0x250).Add(0x264, kNineteenBits, 0).Add(0x268, kThreeBits, 0);
  table.Words(0x26C, kTenBits, {0xB, 0x3, 0xE, 0x3, 0x2})
      .Run(0x280, 4, 11, kTenBits, 0xE)
      .Add(0x2AC, kNineteenBits, 0);
  table.Words(0x2B0, kTenBits, {0x1B, 0x15, 0xE, 0xB, 0x6, 0xE})
      .Run(0x2C8, 4, 10, kTenBits, 0x1B)
      .Add(0x2F0, kNineteenBits, 0);
  table.Add(0x4C4, 0x1, 0).Add(0x4C8, 0x1, 0).Add(0x4CC, 0xF, 2);
  table.Run(0x550, 4, 12, 0x80FF0000, 0)
      .Words(0x580, 0x80FF0000, {0x80110000, 0x80330000, 0x80770000, 0x80FF0000});
  table.Words(0x4010, 0x1FF, {0x19, 0x32, 0x46, 0x55, 0x5F, 0x69, 0x73})
      .Add(0x40F0, kWord, 0x30D40);
  return table;
}
constexpr auto kEstimator = Estimator();
static_assert(kEstimator.size == 216);

constexpr auto kEstimatorLee =
    Builder<9>()
        .Add(0x0, 0x1E, 0xC)
        .Words(0x4, 0xFF, {0x8, 0x10, 0x24, 0x40, 0x5B, 0x7D, 0xA7, 0xBF});
static_assert(kEstimatorLee.size == 9);

constexpr Builder<34> EstimatorMapping() {
  Builder<34> table;
  table.Add(0x4BC, kWord, 0x292DFE).Add(0x4C0, kWord, 0).Run(0x4D0, 4, 32, kWord, 0);
  const std::pair<uint32_t, uint32_t> nonZero[] = {
      {0x530, 0x11E1A3}, {0x538, 0x1017E0}, {0x540, 0xC8459}, {0x548, 0x55D4B}};
  for (const auto& [offset, value] : nonZero) table.entries[2 + (offset - 0x4D0) / 4].value = value;
  return table;
}
constexpr auto kEstimatorMapping = EstimatorMapping();
static_assert(kEstimatorMapping.size == 34);

template <size_t N>
constexpr sTunableTable TableOf(const char* name, uint64_t base, const Builder<N>& built) {
  return {name, base, built.entries.data(), static_cast<uint32_t>(N)};
}

constexpr sTunableTable kTables[sQ8TunableSet::kTables] = {
    TableOf("OBKWRAP", kWrapperBase, kWrapper),
    TableOf("bryxCtrl", kControlBlockBase, kControlBlock),
    TableOf("OMBREL", kEngineBlockBase, kEngineBlock),
    TableOf("ombrelDpePpt", kEstimatorBase, kEstimator),
    TableOf("ombrelDpePpt_soc_dpe_lee", kEstimatorLeeBase, kEstimatorLee),
    TableOf("ombrelDpePpt_mapping", kEstimatorBase, kEstimatorMapping),
};

}  // namespace

sQ8TunableSet Q8TunableSetGet(tunableVersionType version) {
  if (version != kTunableVersion0 && version != kTunableVersion1) return {};
  return {{&kTables[0], &kTables[1], &kTables[2], &kTables[3], &kTables[4], &kTables[5]}};
}
