// The reset of the control-list processor's tables and the four hardware-queue records, at start-up
// and after every power-up: the ordering classes and sub-queue masks of each table, the host's
// sub-queue settings applied to them, and the queue records set up or armed again.
#include <atomic>
#include <memory>

#include "gpufw/access.h"
#include "gpufw/arbitration/arbitration.h"
#include "gpufw/events.h"
#include "gpufw/graph/graph.h"
#include "gpufw/queues/queues.h"
#include "gpufw/queues/tracking.h"
#include "gpufw/report.h"
#include "gpufw/work.h"

namespace gpufw {
namespace {

/// Bits 0-3 of this register of window 0 give the vertex table's number of ordering classes.
/// Table numbers, by hardware queue.
constexpr uint32_t kPixelTable = 0, kVertexTable = 1, kComputeTable = 2;

constinit std::atomic<uint32_t> resets = 0;

struct ClassPlan {
  uint32_t class_masks[kSubqueues];
  uint32_t class_count;
  uint32_t class_of[kSubqueues];
  uint32_t class1_default, general_default, preferred, all;
};

constexpr ClassPlan kPixelPlan{{0x3, 0x4}, 2, {0, 0, 1}, 0x4, 0x3, 0x4, 0x7};
constexpr ClassPlan kComputePlan{{0x1, 0x2, 0x4}, 3, {0, 1, 2}, 0, 0x7, 0, 0x7};
constexpr ClassPlan kFirmwarePlan{{0x1}, 1, {0, 0, 0}, 0, 0x1, 0, 0x1};

/// Class m holds sub-queues 2m and 2m + 1; three sub-queues leave room for one class, so a larger
/// count is taken as 1.
ClassPlan VertexPlan() {
  namespace power_regs = wire::power_regs;
  auto count = power_regs::kVertexClasses.as<uint32_t>(
      Window(wire::Window::kPower).read32(power_regs::kVertexClassCount));
  if (count > 1) {
    orvLog("Vertex class count %u reduced to 1", count);
    count = 1;
  }
  ClassPlan plan{};
  plan.class_count = count;
  for (uint32_t m = 0; m < count; ++m) {
    plan.class_masks[m] = 0x3u << (2 * m);
    plan.general_default |= plan.class_masks[m];
  }
  plan.all = plan.general_default;
  return plan;
}

void Apply(SchedulerTable& table, const ClassPlan& plan) {
  for (uint32_t c = 0; c < kSubqueues; ++c)
    table.classes[c] = {.mask = c < plan.class_count ? plan.class_masks[c] : 0, .selected = 0};
  for (uint32_t q = 0; q < kSubqueues; ++q) table.class_of[q] = plan.class_of[q];
  table.class1_default() = plan.class1_default;
  table.general_default() = plan.general_default;
  table.preferred() = plan.preferred;
  table.all() = plan.all;
}

/// Step 4: the host's single-sub-queue flag or sub-queue mask of data master `dm`.
void ApplyHostSettings(SchedulerTable& table, uint32_t dm) {
  const wire::GfxConfigRecord* config = orvHost.config;
  if (config == nullptr) return;
  if (base::Bit{dm}.in(config->single_subqueue)) {
    table.all() = 0x1;
    table.preferred() = 0;
  } else {
    const uint32_t mask = config->subqueue_masks[dm];
    table.all() &= mask;
    table.preferred() &= mask;
  }
  table.class1_default() &= table.all();
  table.general_default() &= table.all();
  if (table.general_default() == 0) {
    table.general_default() = table.class1_default();
    table.preferred() &= ~table.class1_default();
  } else if (table.class1_default() == 0) {
    table.class1_default() = table.general_default();
  }
}

void Reset() {
  resets.fetch_add(1);
  // In place: the tables are larger than a thread's stack should hold.
  std::construct_at(&orvProcessor);
  orvRecoveryFlag = 0;
  // A power-down's stop requests end with it: the next quiesce asks each data master again.
  for (StopFlags& flags : orvStopFlags) flags = {};
  OrvArbReset();
  for (uint32_t number = 0; number < kHardwareQueues; ++number) {
    SchedulerTable& table = orvProcessor.tables[number];
    for (uint32_t& slot : table.slot_of) slot = kNoSlot;
    table.data_master = kDataMasterOfQueue[number];
  }
  for (auto& side : orvProcessor.state.bound) {
    for (uint32_t& buffer : side) buffer = wire::kNoBuffer;
  }
  Apply(orvProcessor.tables[kPixelTable], kPixelPlan);
  Apply(orvProcessor.tables[kVertexTable], VertexPlan());
  Apply(orvProcessor.tables[kComputeTable], kComputePlan);
  Apply(orvProcessor.tables[kFirmwareQueue], kFirmwarePlan);
  for (const uint32_t dm : {0u, 1u, 2u})
    ApplyHostSettings(orvProcessor.tables[kQueueOfDataMaster[dm]], dm);
  for (uint32_t dm = 0; dm < 3; ++dm) {
    if (const DmState state = DmState::Of(dm)) OrvQueueInit(state.queue(), kQueueOfDataMaster[dm]);
  }
  OrvFwQueueSetup();
  if (wire::GfxFirmwareQueueArea* area = FirmwareQueueArea()) area->enabled = 1;
  for (SchedulerTable& table : orvProcessor.tables) table.enabled = 1;
}

}  // namespace

void OrvDmRoutinesInit() {
  wire::GfxControlRecord* control = orvHost.control;
  if (control == nullptr || base::ReadOnce(control->initialisation_request) == 0) return;
  graph::Reset();
  base::WriteOnce(control->initialisation_request, 0u);
}

void OrvQueuesReset() { Reset(); }

void OrvTrackingRearm() {
  for (uint32_t dm = 0; dm < 3; ++dm) {
    if (const DmState state = DmState::Of(dm)) tracking::track_reset(state.tracking(), dm);
  }
}

void OrvQueuesResetAfterPowerUp() { Reset(); }

uint32_t OrvQueuesResets() { return resets.load(); }

}  // namespace gpufw
