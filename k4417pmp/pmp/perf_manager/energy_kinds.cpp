// The energy-hub kinds of the manager's devices. Computed kinds take the manager's samples; counter
// kinds name hardware counters that the host reads itself, and that the manager reads for the
// hub's channels: a cluster's counters, and the energy counters of a device's power nodes.
#include <algorithm>

#include "k4417pmp/pmp/counters/counters.h"
#include "k4417pmp/pmp/perf_manager/manager.h"
#include "kernel/core/workloop.h"

namespace k4417pmp {
namespace {

// Fills the manager's `hub_kinds` table and registers its entries with the energy hub. For a
// counter kind the caller first resets the entry and stores its counter objects, then
// `RegisterCounterKind` completes the description and registers it; the reverse order would wipe
// what was registered. A later read comes in through `ReadCounterNode` and ends in
// `pm_counter_read`, which finds the object in the same table by kind and sub-index.
constexpr uint32_t kDeviceOff = 0x10000;
constexpr uint8_t kNoDevice = 0xFF;
/// A cluster's counter kinds lie this far above its device kind.
constexpr uint32_t kClusterCountersKind = 8;
// Added to the device kind as well: a cluster of kind 1 has its core counters at kind 7 and its
// cluster counters at kind 9.
constexpr uint32_t kCoreCountersKind = 6;

uint64_t ReadCounterNode(NodeKind kind, uint8_t sub_index) {
  return Pm().pm_counter_read(kind, sub_index);
}

}  // namespace

void PerfManager::RegisterComputedKind(NodeKind kind) {
  PmHubKind& entry = hub_kinds[static_cast<uint32_t>(kind)];
  // The record is part of the manager's own table, so the address given to the hub stays valid
  // after this call.
  entry.record = {.sub_nodes = 1, .computed = 1, .published_value = config->sampling_period_us};
  static_cast<void>(EnergyHubRegisterKind(kind, &entry.record));
}

void PerfManager::RegisterCounterKind(NodeKind kind, uint32_t count, uint64_t offset) {
  PmHubKind& entry = hub_kinds[static_cast<uint32_t>(kind)];
  entry.description.counters = {entry.objects.data(), count};
  entry.description.register_offset = offset;
  // One bit for each node: three counters give (1 << 3) - 1 = 7. `count` must not exceed the size
  // of `objects`, which the span above covers.
  entry.record = {.sub_nodes = static_cast<uint32_t>((uint64_t{1} << count) - 1),
                  .computed = 0,
                  .counter = &entry.description,
                  .read = ReadCounterNode};
  static_cast<void>(EnergyHubRegisterKind(kind, &entry.record));
}

void PerfManager::RegisterClusterKinds(const PmDevice& device) {
  const auto kind = static_cast<uint32_t>(device.kind);
  const ClusterPowerModel* cluster =
      config->clusters[device.kind == PmDeviceKind::kPerformanceCluster ? 1 : 0];
  // Comes before the check of the power model, so the computed kind exists even for a cluster
  // without counters.
  if (device.energy_kind != 0) RegisterComputedKind(static_cast<NodeKind>(device.energy_kind));
  if (cluster == nullptr || cluster->cluster_counters() == nullptr) return;
  const auto counters = static_cast<NodeKind>(kind + kClusterCountersKind);
  PmHubKind& whole = hub_kinds[static_cast<uint32_t>(counters)];
  // With `kNoDevice`, a read of these counters does not depend on any device's power bit.
  whole = {.sub_node = 0, .device = kNoDevice};
  whole.objects[0] = cluster->cluster_counters();
  RegisterCounterKind(counters, 1, cluster->cluster_counters()->offset());
  const auto cores = static_cast<NodeKind>(kind + kCoreCountersKind);
  PmHubKind& each = hub_kinds[static_cast<uint32_t>(cores)];
  each = {.sub_node = 0, .device = kNoDevice};
  uint32_t count = 0;
  // Stops at the first core without counters, so that a sub-index is also the core's number, and
  // at the array's end.
  while (count < ClusterPowerModel::kMostCores && count < each.objects.size() &&
         cluster->core_counters(count) != nullptr) {
    each.objects[count] = cluster->core_counters(count);
    ++count;
  }
  if (count != 0) RegisterCounterKind(cores, count, cluster->core_counters(0)->offset());
}

void PerfManager::RegisterNodeCounterKinds(uint32_t d) {
  const PmDevice& device = config->devices[d];
  NodeEnergyCounters* object = device.object;
  if (object == nullptr) return;
  uint8_t holder = kNoDevice;
  // Several devices can share a host id; the first of them is the one whose power state the reads
  // follow.
  for (uint32_t i = 0; i < device_count(); ++i) {
    if (config->devices[i].host_id == device.host_id) {
      holder = static_cast<uint8_t>(i);
      break;
    }
  }
  for (const uint8_t sub_node : device.energy_sub_nodes) {
    const uint8_t kind = object->kind(sub_node);
    // Sub-node 0 marks an unused place, and a kind beyond the table must be dropped before it is
    // used as an index.
    if (sub_node == 0 || kind >= kNodeKinds) continue;
    PmHubKind& entry = hub_kinds[kind];
    const NodeEnergyCounters::Description& values = object->description();
    entry = {.sub_node = sub_node, .device = holder};
    entry.objects[0] = object;
    entry.description.a = sub_node;
    entry.description.b = values.value;
    entry.description.c = values.first;
    entry.description.d = values.second;
    entry.description.e = device.host_id;
    entry.description.f = holder;
    RegisterCounterKind(static_cast<NodeKind>(kind), 1, object->offset(sub_node));
  }
}

void PerfManager::RegisterDeviceKinds(uint32_t d) {
  const PmDevice& device = config->devices[d];
  if (device.kind == PmDeviceKind::kEfficiencyCluster ||
      device.kind == PmDeviceKind::kPerformanceCluster) {
    RegisterClusterKinds(device);
  }
  const bool own_counter = device.counters != nullptr && device.counters->own_counter != 0;
  if (device.kind == PmDeviceKind::kGpu || own_counter) RegisterNodeCounterKinds(d);
}

uint64_t PerfManager::pm_counter_read(NodeKind kind, uint8_t sub_index) {
  const PmHubKind& entry = hub_kinds[static_cast<uint32_t>(kind)];
  // A kind that was never registered as a counter kind has an empty span, so it reads as 0 here.
  if (sub_index >= entry.description.counters.size()) return 0;
  mrl_device* object = entry.objects[sub_index];
  uint32_t argument = entry.sub_node;
  // The object is still asked when the device is off, but told so by a bit above the eight that
  // the sub-node can use.
  if (entry.device != kNoDevice && (powered & (1u << entry.device)) == 0) argument |= kDeviceOff;
  const kernel::GateGuard gate(work);
  uint64_t value = 0;
  // A failed read also gives 0, which the caller cannot tell from a counter at zero.
  if (object == nullptr || object->Control(kCounterRead, argument, &value) != MRL_ST_OK) return 0;
  return value;
}

}  // namespace k4417pmp
