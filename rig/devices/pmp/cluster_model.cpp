/*
 * Answers reads of the block from three sources in a fixed order: state descriptors encoded from
 * states_, then words that the firmware has written, then the activity counters of the base class.
 * Writes go into written_ alone and never change a State. CpuClusters builds the two models and
 * the core counter windows beside them.
 */
#include "rig/devices/pmp/cluster_model.h"

#include "k4417pmp/wire/performance.h"

namespace rig {

namespace wp = k4417pmp::wire::performance;
// The model is mapped once, at the block's base, so the counters' window must lie at this same
// distance in both clusters for one set of offsets to serve them.
static_assert(wp::kClusterCounters[0] - wp::kClusterModels[0] == ClusterModel::kClusterCounters &&
              wp::kClusterCounters[1] - wp::kClusterModels[1] == ClusterModel::kClusterCounters);

ClusterModel::ClusterModel(Board& board, const std::string& name, uint64_t base)
    : ActivityCounters(board, name, base, kSize) {}

void ClusterModel::SetState(uint32_t k, const State& state) { states_.at(k) = state; }

double ClusterModel::Hertz(uint32_t k) const {
  const State& s = states_.at(k);
  if (!s.pll) return 24e6;
  // With multiplier 100, fifths 2 and pre_divider 1 this gives 100.4 x 12 MHz / 2 = 602.4 MHz.
  return (s.multiplier + s.fifths / 5.0) * 12e6 / (s.pre_divider + 1);
}

double ClusterModel::Volts(uint32_t k) const { return 0.375 + states_.at(k).voltage * 0.003125; }

uint64_t ClusterModel::Read(uint64_t offset, unsigned size) {
  const uint64_t word = offset & ~uint64_t{7};
  uint64_t value = 0;
  // Descriptors are 32 bytes apart and only the first word of each is built here; the other words
  // fall through to the branches below.
  if (word >= kStates && word < kStates + 16 * 32 && (word - kStates) % 32 == 0) {
    const State& s = states_[(word - kStates) / 32];
    value = uint64_t{s.voltage} << 56 | uint64_t{s.pll} << 21 | uint64_t{s.fifths} << 14 |
            uint64_t{s.multiplier} << 4 | s.pre_divider;
  } else if (auto it = written_.find(word); it != written_.end()) {
    // A word once written hides any counter at the same offset from then on.
    value = it->second;
  } else {
    return ActivityCounters::Read(offset, size);
  }
  const uint64_t part = value >> ((offset - word) * 8);
  return size == 8 ? part : part & ((uint64_t{1} << (8 * size)) - 1);
}

void ClusterModel::Write(uint64_t offset, unsigned size, uint64_t value) {
  const uint64_t word = offset & ~uint64_t{7};
  const unsigned shift = static_cast<unsigned>(offset - word) * 8;
  const uint64_t mask = size == 8 ? ~uint64_t{0} : ((uint64_t{1} << (8 * size)) - 1) << shift;
  uint64_t& slot = written_[word];
  // Only the bytes written change: a 4-byte write at word + 4 replaces the upper half and keeps
  // the lower. A word not written before starts as 0.
  slot = (slot & ~mask) | ((value << shift) & mask);
}

CpuClusters::CpuClusters(Board& board) {
  for (size_t c = 0; c < models.size(); ++c) {
    models[c] = std::make_unique<ClusterModel>(board, "cluster model " + std::to_string(c),
                                               wp::kClusterModels[c]);
    for (uint32_t k = 0; k < 16; ++k)
      models[c]->SetState(k, {.multiplier = 100, .voltage = (800 - 375) * 10 / 31});
  }
  for (size_t i = 0; i < std::size(wp::kCoreCounters); ++i)
    core_counters.push_back(std::make_unique<ActivityCounters>(
        board, "core counters " + std::to_string(i), wp::kCoreCounters[i], wp::kCoreCountersSize));
}

}  // namespace rig
