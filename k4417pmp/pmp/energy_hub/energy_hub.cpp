// Nodes are numbered kind by kind, and within a kind by sub-index. A node's rings and its enable
// count change on the endpoint work loop; its rings are written by producers under the hub lock.
#include "k4417pmp/pmp/energy_hub/energy_hub.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "k4417pmp/main/param_provider.h"
#include "k4417pmp/main/platform.h"
#include "k4417pmp/wire/energy_hub.h"
#include "k4417pmp/wire/message.h"
#include "kernel/abort.h"
#include "kernel/arch/cache.h"
#include "kernel/core/lock.h"
#include "kernel/core/mc.h"
#include "kernel/core/workloop.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/endpoints/ioreport.h"
#include "kernel/endpoints/mbi.h"

namespace k4417pmp {
namespace {

namespace hub = wire::hub;
namespace em = wire::energy;

constexpr const char* kKindNames[kNodeKinds] = {
    "BAT",  "PSU",  "BUCK", "LDO",    "SOC", "DRAM",   "ECPU", "PCPU", "ECORE", "PCORE",
    "ECPM", "PCPM", "GPU",  "Ombrel", "ISP", "Cendro", "VDEC", "MSR",  "DCS",   "GPU SRAM"};
constexpr uint32_t kRingSlots = 4;
constexpr uint32_t kImplausiblePower = 30000;  ///< mW
constexpr uint32_t kMostEnableCount = UINT8_MAX;
/// What the hub asks of its doorbell line.
constexpr uint32_t kDoorbellConfiguration = 0x200;

struct Ring {
  uint64_t page;
  uint32_t count;
  uint32_t next;
  std::byte* entries;
  mrl_mc_handle cookie;
};

/// Each node has a bit in a 64-bit mask of nodes with rings.
static_assert(hub::kMostNodes <= 64);

struct Node {
  NodeKind kind;
  uint8_t sub_index;
  uint8_t enable_count;
  std::array<Ring*, kRingSlots> rings;
  const HistogramDefinition* power_histogram;
  const HistogramDefinition* voltage_histogram;
};

class EnergyHub {
 public:
  MRL_status Start(const EnergyHubConfig& config, bool abort_on_implausible);
  bool RegisterKind(NodeKind kind, const NodeKindRecord* record);
  MRL_status BuildNodes();
  uint64_t PageNumber() const;
  void Account(NodeKind kind, uint8_t sub_index, const PowerSample& sample);
  uint64_t HostRequest(uint64_t request);

  uint32_t MaskParameter() const { return static_cast<uint32_t>(parameter_mask_); }
  uint32_t SetMaskParameter(uint32_t value);
  void OnDoorbell();
  uint64_t EnergyOf(uint32_t node) const;

 private:
  uint64_t* EnergyField(uint32_t node) const {
    return reinterpret_cast<uint64_t*>(page_ + hub::kEnergies + 8 * node);
  }
  const NodeKindRecord* KindOf(uint32_t node) const {
    return kinds_[static_cast<uint32_t>(nodes_[node].kind)];
  }
  bool TakesPart(uint32_t node) const {
    const NodeKindRecord* kind = KindOf(node);
    return kind->computed != 0 && kind->enable != nullptr;
  }
  void RaiseCount(uint32_t node);
  void LowerCount(uint32_t node);
  uint64_t ChangeMask(uint64_t previous, uint64_t wanted);
  void WriteNode(uint32_t node, NodeKind kind, uint8_t sub_index);
  void AttachHistograms();
  MRL_status PublishPage();
  MRL_status AttachDoorbell();
  uint64_t Attach(uint64_t request);
  uint64_t Detach(uint64_t request);
  uint64_t NodeMaskOf(uint64_t request) const {
    return em::kNodeMask.in(request)&base::LowBits(node_count_);
  }

  const EnergyHubConfig* config_ = nullptr;
  bool abort_on_implausible_ = false;
  std::byte* page_ = nullptr;
  mrl_mc_handle page_cookie_ = mrl_mc_handle::kNone;
  const NodeKindRecord** kinds_ = nullptr;
  std::array<uint32_t, kNodeKinds> first_node_{};
  Node* nodes_ = nullptr;
  uint32_t node_count_ = 0;
  bool active_ = false;
  uint64_t parameter_mask_ = 0;
  uint64_t page_mask_ = 0;
  mrl_lock lock_;
  /// Bit n: node n has a ring. Changed under the lock, so that a sample of a node without rings,
  /// the usual case, need not take it.
  std::atomic<uint64_t> ringed_nodes_ = 0;
  mrl_event_source mask_source_{};
};

constinit EnergyHub energy_hub;

bool OnMaskDoorbell(void*) {
  energy_hub.OnDoorbell();
  return false;
}

uint64_t ReadNodeEnergy(void* argument) {
  return energy_hub.EnergyOf(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument))) /
         1'000'000;
}

void NameParameter(uint32_t id, std::span<char> key) {
  if (key.empty()) return;
  std::snprintf(key.data(), key.size(), "%s", id == 0 ? "ehub-node-mask" : "");
}
uint32_t GetParameter(uint32_t id) { return id == 0 ? energy_hub.MaskParameter() : kNoParameter; }
uint32_t SetParameter(uint32_t id, uint32_t value) {
  return id == 0 ? energy_hub.SetMaskParameter(value) : kNoParameter;
}

constexpr PmpParamProvider kParameters{NameParameter, GetParameter, SetParameter};
constexpr uint32_t kParameterIds[] = {0};
constexpr uint32_t kProviderClass = 2;

/// "ECNTER" and the node as two digits.
uint64_t ChannelId(uint32_t node) {
  uint64_t id = 0;
  for (char c : {'E', 'C', 'N', 'T', 'E', 'R'}) id = id << 8 | static_cast<uint8_t>(c);
  id = id << 8 | ('0' + node / 10 % 10);
  return id << 8 | ('0' + node % 10);
}

MRL_status EnergyHub::Start(const EnergyHubConfig& config, bool abort_on_implausible) {
  config_ = &config;
  abort_on_implausible_ = abort_on_implausible;
  MRL_lock_init(&lock_);
  static_cast<void>(ParamProviders().Register({.name = "EHUB",
                                               .provider_class = kProviderClass,
                                               .ids = kParameterIds,
                                               .operations = &kParameters}));
  page_ = static_cast<std::byte*>(std::aligned_alloc(hub::kPageSize, hub::kPageSize));
  if (page_ != nullptr) {
    std::memset(page_, 0, hub::kPageSize);
    if (MRL_mc_register_local(page_, hub::kPageSize, &page_cookie_, kernel::mc::kAlwaysMapped) !=
        MRL_ST_OK) {
      page_cookie_ = mrl_mc_handle::kNone;
    }
  }
  kinds_ = static_cast<const NodeKindRecord**>(std::calloc(kNodeKinds, sizeof(NodeKindRecord*)));
  return page_ != nullptr && kinds_ != nullptr ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

bool EnergyHub::RegisterKind(NodeKind kind, const NodeKindRecord* record) {
  if (kinds_ == nullptr || nodes_ != nullptr) return false;
  kinds_[static_cast<uint32_t>(kind)] = record;
  return true;
}

uint64_t EnergyHub::PageNumber() const {
  if (page_ == nullptr) return 0;
  const std::optional<hal::BusAddress> physical = hal::BusAddressOf(page_);
  return wire::kHubPage.in(physical ? physical->value() >> 12 : UINT64_MAX);
}

MRL_status EnergyHub::BuildNodes() {
  if (kinds_ == nullptr || page_ == nullptr || nodes_ != nullptr) return MRL_ST_NOT_READY;
  uint32_t count = 0;
  for (uint32_t kind = 0; kind < kNodeKinds; ++kind) {
    first_node_[kind] = count;
    if (kinds_[kind] != nullptr) count += std::popcount(kinds_[kind]->sub_nodes);
  }
  count = std::min(count, hub::kMostNodes);
  nodes_ = static_cast<Node*>(std::calloc(std::max<uint32_t>(count, 1), sizeof(Node)));
  if (nodes_ == nullptr) return MRL_ST_NO_MEMORY;
  node_count_ = count;
  uint32_t node = 0;
  for (uint32_t kind = 0; kind < kNodeKinds && node < count; ++kind) {
    if (kinds_[kind] == nullptr) continue;
    for (unsigned sub_index : base::SetBits(kinds_[kind]->sub_nodes)) {
      if (node == count) break;
      WriteNode(node++, static_cast<NodeKind>(kind), static_cast<uint8_t>(sub_index));
    }
  }
  active_ = true;
  AttachHistograms();
  MRL_TRY(PublishPage());
  MRL_TRY(AttachDoorbell());
  MRL_cache_clean(hal::AddressOf(page_), hub::kPublishedSize);
  return MRL_ST_OK;
}

void EnergyHub::WriteNode(uint32_t node, NodeKind kind, uint8_t sub_index) {
  const NodeKindRecord& record = *kinds_[static_cast<uint32_t>(kind)];
  nodes_[node] = {.kind = kind, .sub_index = sub_index};
  const char* name = kKindNames[static_cast<uint32_t>(kind)];
  char* text = reinterpret_cast<char*>(page_ + hub::kNames + hub::kNameSize * node);
  if (std::popcount(record.sub_nodes) == 1) {
    std::snprintf(text, hub::kNameSize, "%s", name);
  } else {
    std::snprintf(text, hub::kNameSize, "%s%u", name, static_cast<unsigned>(sub_index));
  }
  std::memcpy(page_ + hub::kPublishedValues + 4 * node, &record.published_value, 4);
  if (record.computed == 0 && record.counter != nullptr) {
    const CounterDescription& counter = *record.counter;
    const uint32_t position = std::popcount(record.sub_nodes & base::LowBits(sub_index));
    uint64_t address = UINT64_MAX;
    if (position < counter.counters.size() && counter.counters[position] != nullptr) {
      const mrl_device& device = *counter.counters[position];
      const std::optional<hal::BusAddress> physical = hal::Translate(device.mapped_base());
      if (physical) address = physical->value() + counter.register_offset;
    }
    std::memcpy(EnergyField(node), &address, 8);
    std::memcpy(page_ + hub::kDescriptionA + 4 * node, &counter.a, 4);
    std::memcpy(page_ + hub::kDescriptionB + 4 * node, &counter.b, 4);
    page_[hub::kDescriptionC + node] = std::byte{counter.c};
    page_[hub::kDescriptionD + node] = std::byte{counter.d};
    page_[hub::kDescriptionE + node] = std::byte{counter.e};
    page_[hub::kDescriptionF + node] = std::byte{counter.f};
  } else if (record.computed != 0 && record.enable != nullptr) {
    parameter_mask_ |= uint64_t{1} << node;
    page_mask_ |= uint64_t{1} << node;
  }
  static_cast<void>(MRL_ioreport_add_simple_channel(
      {.id = ChannelId(node), .group = "Energy Counters", .subgroup = text}, ReadNodeEnergy,
      reinterpret_cast<void*>(uintptr_t{node})));
}

void EnergyHub::AttachHistograms() {
  for (const HubHistogram& histogram : config_->histograms) {
    const uint32_t kind = static_cast<uint32_t>(histogram.kind);
    if (kinds_[kind] == nullptr || !base::Bit{histogram.sub_index}.in(kinds_[kind]->sub_nodes))
      continue;
    for (uint32_t node = first_node_[kind]; node < node_count_; ++node) {
      if (nodes_[node].kind != histogram.kind || nodes_[node].sub_index != histogram.sub_index)
        continue;
      const bool power = histogram.histogram == HubHistogram::Kind::kPower;
      (power ? nodes_[node].power_histogram : nodes_[node].voltage_histogram) =
          &histogram.definition;
      static_cast<void>(HistogramCreate(histogram.definition, power ? "Power " : "V/T"));
      break;
    }
  }
}

MRL_status EnergyHub::PublishPage() {
  if (config_->publish_register == nullptr) return MRL_ST_OK;
  MRL_TRY(config_->publish_register->Control(MRL_DEV_INIT));
  const hal::Window window = config_->publish_register->registers();
  if (window) window.write32(0, static_cast<uint32_t>(PageNumber()));
  return MRL_ST_OK;
}

MRL_status EnergyHub::AttachDoorbell() {
  if (config_->doorbell_line == 0) return MRL_ST_OK;
  const Doorbell doorbell = DoorbellOf(config_->doorbell_line);
  const uint64_t address = doorbell.address.value();
  std::memcpy(page_ + hub::kDoorbellAddress, &address, 8);
  std::memcpy(page_ + hub::kDoorbellBit, &doorbell.bit, 8);
  std::memcpy(page_ + hub::kNodeMask, &page_mask_, 8);
  const mrl_interrupt_id line = kernel::wire::ExternalInterrupt(config_->doorbell_line);
  mask_source_ = {.action = OnMaskDoorbell, .argument = this};
  MRL_TRY(MRL_dev_wrapper_icu.Configure(line, kDoorbellConfiguration));
  MRL_TRY(MRL_dev_wrapper_icu.Attach(
      line, {[](void* source) { _mrl_event_source_signal(static_cast<mrl_event_source*>(source)); },
             &mask_source_}));
  MRL_TRY(MRL_workloop_add_event_source(_mrl_mbi_workloop(), &mask_source_));
  MRL_dev_wrapper_icu.Enable(line, true);
  return MRL_ST_OK;
}

void EnergyHub::RaiseCount(uint32_t node) {
  if (!TakesPart(node)) return;
  Node& entry = nodes_[node];
  if (entry.enable_count == kMostEnableCount) return;
  if (entry.enable_count++ == 0) KindOf(node)->enable(true, entry.kind, entry.sub_index);
}

void EnergyHub::LowerCount(uint32_t node) {
  if (!TakesPart(node)) return;
  Node& entry = nodes_[node];
  if (entry.enable_count == 0) return;
  if (--entry.enable_count == 0) KindOf(node)->enable(false, entry.kind, entry.sub_index);
}

/// A set bit stops a node, a cleared one starts it; only nodes that take part keep their bit.
uint64_t EnergyHub::ChangeMask(uint64_t previous, uint64_t wanted) {
  uint64_t result = previous;
  for (unsigned node : base::SetBits(wanted & ~previous & base::LowBits(node_count_))) {
    if (!TakesPart(node)) continue;
    LowerCount(node);
    result |= uint64_t{1} << node;
  }
  for (unsigned node : base::SetBits(previous & ~wanted & base::LowBits(node_count_))) {
    RaiseCount(node);
    result &= ~(uint64_t{1} << node);
  }
  return result;
}

uint32_t EnergyHub::SetMaskParameter(uint32_t value) {
  if (nodes_ == nullptr) return kNoParameter;
  const uint64_t wanted = (parameter_mask_ & ~uint64_t{UINT32_MAX}) | value;
  parameter_mask_ = ChangeMask(parameter_mask_, wanted);
  return MaskParameter();
}

void EnergyHub::OnDoorbell() {
  if (nodes_ == nullptr) return;
  MRL_dcache_invalidate(hal::AddressOf(page_ + hub::kNodeMask), 8);
  uint64_t wanted;
  std::memcpy(&wanted, page_ + hub::kNodeMask, 8);
  page_mask_ = ChangeMask(page_mask_, wanted);
  std::memcpy(page_ + hub::kNodeMask, &page_mask_, 8);
  MRL_cache_clean(hal::AddressOf(page_ + hub::kNodeMask), 8);
}

uint64_t EnergyHub::EnergyOf(uint32_t node) const {
  if (node >= node_count_) return 0;
  const NodeKindRecord* kind = KindOf(node);
  if (kind->computed == 0) {
    return kind->read != nullptr ? kind->read(nodes_[node].kind, nodes_[node].sub_index) : 0;
  }
  uint64_t energy;
  std::memcpy(&energy, EnergyField(node), 8);
  return energy;
}

void EnergyHub::Account(NodeKind kind, uint8_t sub_index, const PowerSample& sample) {
  const uint32_t index = static_cast<uint32_t>(kind);
  if (!active_ || index >= kNodeKinds || kinds_[index] == nullptr ||
      !base::Bit{sub_index}.in(kinds_[index]->sub_nodes))
    return;
  uint32_t node = first_node_[index];
  while (node < node_count_ && nodes_[node].sub_index != sub_index) ++node;
  if (node >= node_count_ || nodes_[node].kind != kind) return;
  uint64_t* energy = EnergyField(node);
  if (abort_on_implausible_ && sample.power > kImplausiblePower) {
    MRL_abort("[3/11] Node %u power was %u mW. %llu total ticks, %llu delta nJ, %llu total nJ",
              static_cast<unsigned>(index), static_cast<unsigned>(sample.power),
              static_cast<unsigned long long>(sample.total_ticks),
              static_cast<unsigned long long>(sample.energy),
              static_cast<unsigned long long>(*energy));
  }
  *energy += sample.energy;
  MRL_cache_clean(energy, 8);
  if ((ringed_nodes_.load(std::memory_order_acquire) & (uint64_t{1} << node)) != 0) {
    const kernel::LockGuard guard(lock_);
    for (Ring* ring : nodes_[node].rings) {
      if (ring == nullptr) continue;
      const hub::RingEntry entry{
          .time = sample.time,
          .total_ticks = sample.total_ticks,
          .power = sample.power,
          .values = {sample.values[0], sample.values[1], sample.values[2]},
      };
      std::memcpy(ring->entries + sizeof entry * ring->next, &entry, sizeof entry);
      ring->next = (ring->next + 1) % ring->count;
    }
  }
  if (nodes_[node].power_histogram != nullptr)
    HistogramCount(*nodes_[node].power_histogram, sample.power);
}

uint64_t EnergyHub::HostRequest(uint64_t request) {
  using wire::EnergySubtype;
  const uint8_t subtype = wire::SubtypeOf(request);
  switch (static_cast<EnergySubtype>(subtype)) {
    case EnergySubtype::kEnable:
      for (unsigned node : base::SetBits(NodeMaskOf(request))) RaiseCount(node);
      break;
    case EnergySubtype::kDisable:
      for (unsigned node : base::SetBits(NodeMaskOf(request))) LowerCount(node);
      break;
    case EnergySubtype::kAttach:
      return Attach(request);
    case EnergySubtype::kDetach:
      return Detach(request);
    default:
      return wire::message::kType.with(request, wire::Type::kEnergy);
  }
  return wire::message::kSubtype.with(request, subtype + 1);
}

uint64_t EnergyHub::Attach(uint64_t request) {
  const uint64_t answer = wire::message::kSubtype.with(request, 5u);
  const uint32_t node = static_cast<uint32_t>(em::kNode.in(request));
  const uint32_t count = static_cast<uint32_t>(em::kRecordCount.in(request));
  // A ring of no records would have every sample written past its end.
  if (node >= node_count_ || count == 0) return answer;
  auto free_slot = std::ranges::find(nodes_[node].rings, nullptr);
  if (free_slot == nodes_[node].rings.end()) return answer;
  auto* ring = static_cast<Ring*>(std::calloc(1, sizeof(Ring)));
  if (ring == nullptr) return answer;
  const uint64_t page = em::kRingPage.in(request);
  const uint64_t size = (uint64_t{count} * sizeof(hub::RingEntry) + 4095) & 0x3FF000;
  hal::Address mapped;
  mrl_mc_handle cookie;
  if (MRL_mc_register_remote(hal::BusAddress(page << 12), size, &mapped, &cookie,
                             kernel::mc::kAlwaysMapped) != MRL_ST_OK) {
    std::free(ring);
    return answer;
  }
  const std::span<std::byte> bytes = _mrl_mc_bytes(cookie);
  if (MRL_mc_assume(cookie) != MRL_ST_OK ||
      bytes.size() < uint64_t{count} * sizeof(hub::RingEntry)) {
    static_cast<void>(MRL_mc_unregister(cookie));
    std::free(ring);
    return answer;
  }
  *ring = {.page = page, .count = count, .next = 0, .entries = bytes.data(), .cookie = cookie};
  {
    const kernel::LockGuard guard(lock_);
    *free_slot = ring;
    ringed_nodes_.fetch_or(uint64_t{1} << node, std::memory_order_release);
  }
  RaiseCount(node);
  return answer;
}

uint64_t EnergyHub::Detach(uint64_t request) {
  uint64_t answer = wire::message::kSubtype.with(request, 7u);
  const uint32_t node = static_cast<uint32_t>(em::kNode.in(request));
  if (node >= node_count_) return answer;
  const uint64_t page = em::kRingPage.in(request);
  Ring* ring = nullptr;
  {
    const kernel::LockGuard guard(lock_);
    for (Ring*& slot : nodes_[node].rings) {
      if (slot == nullptr || slot->page != page) continue;
      ring = std::exchange(slot, nullptr);
      break;
    }
    if (std::ranges::find_if(nodes_[node].rings, [](const Ring* r) { return r != nullptr; }) ==
        nodes_[node].rings.end())
      ringed_nodes_.fetch_and(~(uint64_t{1} << node), std::memory_order_release);
  }
  if (ring == nullptr) return answer;
  static_cast<void>(MRL_mc_release(ring->cookie, true));
  static_cast<void>(MRL_mc_unregister(ring->cookie));
  const uint32_t last = ring->next == 0 ? ring->count - 1 : ring->next - 1;
  std::free(ring);
  LowerCount(node);
  return answer | em::kLastIndex.of(last);
}

}  // namespace

MRL_status EnergyHubStart(const EnergyHubConfig& config, bool abort_on_implausible) {
  return energy_hub.Start(config, abort_on_implausible);
}
bool EnergyHubRegisterKind(NodeKind kind, const NodeKindRecord* record) {
  return energy_hub.RegisterKind(kind, record);
}
MRL_status EnergyHubBuildNodes() { return energy_hub.BuildNodes(); }
uint64_t EnergyHubPageNumber() { return energy_hub.PageNumber(); }
void EnergyHubAccount(NodeKind kind, uint8_t sub_index, const PowerSample& sample) {
  energy_hub.Account(kind, sub_index, sample);
}
uint64_t EnergyHubHostRequest(uint64_t request) { return energy_hub.HostRequest(request); }

}  // namespace k4417pmp
