// The energy hub: for every power node it keeps the accumulated energy, publishes it in a page that
// the host reads, streams each sample into the rings that the host attaches, and counts it into the
// node's histogram. Producers register a kind record before the host's set-up builds the nodes, and
// then report every sample through `EnergyHubAccount`.
#pragma once

#include <cstdint>
#include <span>

#include "k4417pmp/pmp/histogram/histogram.h"
#include "kernel/status.h"

class mrl_device;

namespace k4417pmp {

enum class NodeKind : uint8_t {
  kBattery = 0,
  kSupply = 1,
  kBuck = 2,
  kLdo = 3,
  kSoc = 4,
  kDram = 5,
  kEcpu = 6,
  kPcpu = 7,
  kEcore = 8,
  kPcore = 9,
  kEcpm = 10,
  kPcpm = 11,
  kGpu = 12,
  kOmbrel = 13,
  kIsp = 14,
  kCendro = 15,
  kVdec = 16,
  kMsr = 17,
  kDcs = 18,
  kGpuSram = 19,
};
inline constexpr uint32_t kNodeKinds = 20;

/// Where the host reads a counter node's hardware counter, and what it needs to know of it.
struct CounterDescription {
  std::span<mrl_device* const> counters;  ///< One a node, in sub-index order.
  uint64_t register_offset;
  uint32_t a, b;
  uint8_t c, d, e, f;
};

/// A producer's description of one kind.
struct NodeKindRecord {
  uint32_t sub_nodes;  ///< Bit s: the kind has a node with sub-index s.
  /// Nonzero: the hub accumulates the energy from samples; 0: a hardware counter measures it.
  uint8_t computed;
  const CounterDescription* counter = nullptr;
  uint32_t published_value = 0;
  /// Starts (on) or stops a node's sampling.
  void (*enable)(bool on, NodeKind kind, uint8_t sub_index) = nullptr;
  /// A counter node's energy in nJ.
  uint64_t (*read)(NodeKind kind, uint8_t sub_index) = nullptr;
};

/// A histogram that the hub keeps for one node.
struct HubHistogram {
  enum class Kind : uint8_t { kPower = 0, kVoltageTemperature = 1 };

  HistogramDefinition definition;
  NodeKind kind;
  uint8_t sub_index;
  Kind histogram;
};

struct EnergyHubConfig {
  std::span<const HubHistogram> histograms;
  /// Gets the page's physical page number in its first register. Optional.
  mrl_device* publish_register = nullptr;
  /// The host rings it after changing the page's node mask; 0 for none.
  uint32_t doorbell_line = 0;
};

/// One power sample of a node.
struct PowerSample {
  uint64_t time;
  uint64_t total_ticks;
  uint64_t energy;  ///< nJ since the node's previous sample.
  uint32_t power;   ///< mW
  uint32_t values[3];
};

/// Makes the page and the kind array; called by the start-up when the hub is configured.
[[nodiscard]] MRL_status EnergyHubStart(const EnergyHubConfig& config, bool abort_on_implausible);
/// False when the kind array is missing or the nodes are built already.
bool EnergyHubRegisterKind(NodeKind kind, const NodeKindRecord* record);
/// Builds the nodes from the registered kinds; a step of the host's set-up.
[[nodiscard]] MRL_status EnergyHubBuildNodes();
/// The page's physical page number, for the set-up's answer; 0 while the hub is off.
uint64_t EnergyHubPageNumber();
/// Any producer's context. Does nothing for a kind or node that does not exist.
void EnergyHubAccount(NodeKind kind, uint8_t sub_index, const PowerSample& sample);

/// Type 1 requests; answers the reply word.
uint64_t EnergyHubHostRequest(uint64_t request);

}  // namespace k4417pmp
