#include "ombrelfw/bryx/drivers/tm/CBryxTMDrv.h"

#include <cstring>

#include "hal/memory.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "ombrelfw/bryx/drivers/td/CBryxTDDrv.h"
#include "vrn/marlo/handles.h"
#include "vrn/os/mmu.h"

namespace {
constexpr char kLogSource[] = "./bryx/drivers/tm/CBryxTMDrv";

namespace wire = ombrel::wire;
namespace tmr = wire::tm;

constexpr uint32_t kPendingReads = 10000;
constexpr int kSingleStepPauseMs = 100;
constexpr uint32_t kSingleStepStride = 512;
constexpr base::Micros kFrameDoneTime{2'000'000};
}  // namespace

CBryxTMDrv::CBryxTMDrv(const char* name, CObject* parent, hal::Window registers)
    : CDeviceDriver(name, parent, registers) {
  VRN_ASSERT_TEXT(pInstance == nullptr, "pInstance == __null");
  pInstance = this;
  Reset();
}

CBryxTMDrv::~CBryxTMDrv() {
  VRN_ASSERT_TEXT(nullptr != pInstance, "__null != pInstance");
  pInstance = nullptr;
}

int CBryxTMDrv::Info() const {
  for (uint32_t queue = 0; queue < kQueues; ++queue) (void)getTQCount(queue);
  return 0;
}

hal::Window CBryxTMDrv::Queue(uint32_t queueId) const {
  return registers_.at(tmr::QueueBlock(queueId));
}

void CBryxTMDrv::WritePriority(uint32_t queueId, uint32_t priority) {
  Queue(queueId).write32(tmr::queue::kPriority, tmr::queue::kTQPriority.with(0u, priority));
}

int CBryxTMDrv::Reset() {
  for (uint32_t queue = 0; queue < kQueues; ++queue) {
    WritePriority(queue, queuePriority[queue]);
    TraceLine(*this, "Offset 0x%ld with value %d",
              static_cast<long>(tmr::QueueBlock(queue) + tmr::queue::kPriority),
              queuePriority[queue]);
  }
  registers_.write32(tmr::kSetupA, tmr::kSetupAAtReset);
  registers_.write32(tmr::kSetupB, tmr::kSetupBAtReset);
  return 0;
}

uint32_t CBryxTMDrv::getTQCount(uint32_t queueId) const {
  return tmr::queue::kPending16.as<uint32_t>(Queue(queueId).read32(tmr::queue::kPending));
}

void CBryxTMDrv::waitTMIdle() const {
  while (!tmr::status::kIdle.in(registers_.read32(tmr::kStatus))) os::Sleep(1);
}

void CBryxTMDrv::DisableTQs() {
  registers_.clear32(tmr::kControl, tmr::control::kQueuesEnabled.mask());
}
void CBryxTMDrv::EnableTQs() {
  registers_.set32(tmr::kControl, tmr::control::kQueuesEnabled.mask());
}

void CBryxTMDrv::AbortTQ(uint32_t queueId) {
  registers_.write32(tmr::kQueueAbort, tmr::queue_abort::kQueue.with(0u, queueId) |
                                           tmr::queue_abort::kRequest.mask());
  while (tmr::queue_abort::kRequest.in(registers_.read32(tmr::kQueueAbort))) os::Sleep(1);
  WritePriority(queueId, queuePriority[queueId]);
}

void CBryxTMDrv::GetLastCommittedTDInfo(uint32_t& nid, uint32_t& tdIndex) const {
  const uint32_t word = registers_.read32(tmr::kLastCommitted);
  nid = tmr::last_committed::kNid.as<uint32_t>(word);
  tdIndex = tmr::last_committed::kTdIndex.as<uint32_t>(word);
}

int CBryxTMDrv::ClearNID(uint32_t queueId, uint32_t slot, uint32_t nid) {
  VRN_ASSERT(slot == 0 || slot == 1);
  const uint32_t offset = tmr::queue::kSlots[slot].network;
  const uint32_t word = Queue(queueId).read32(offset);
  VRN_ASSERT_TEXT(tmr::queue::kNetworkNid.in(word) == nid, "regs.f.NID == nid");
  Queue(queueId).write32(offset, tmr::queue::kNetworkValid.with(word, false));
  return 1;
}

uint32_t CBryxTMDrv::CheckedPriority(uint32_t queueId) const {
  VRN_ASSERT_TEXT(registers_, "baseAddr");
  VRN_ASSERT(queueId < 8);
  const auto priority =
      tmr::queue::kTQPriority.as<uint32_t>(Queue(queueId).read32(tmr::queue::kPriority));
  VRN_ASSERT_TEXT(
      (priority == queuePriority[queueId] || priority == flushQueuePriority),
      "tqPrty.f.TQPriority == queuePriority[queueId] || tqPrty.f.TQPriority == flushQueuePriority");
  return priority;
}

int CBryxTMDrv::RaiseQueuePriorityForFlush(uint32_t queueId) {
  if (CheckedPriority(queueId) == flushQueuePriority) return 0;
  WritePriority(queueId, flushQueuePriority);
  VRN_ASSERT_TEXT(tmr::queue::kTQPriority.in(Queue(queueId).read32(tmr::queue::kPriority)) ==
                      flushQueuePriority,
                  "tqPrty.f.TQPriority == flushQueuePriority");
  return 0;
}

bool CBryxTMDrv::isQueueFlushing(uint32_t queueId) const {
  return CheckedPriority(queueId) == flushQueuePriority;
}

int CBryxTMDrv::RestoreQueuePriorityFromFlush(uint32_t queueId) {
  if (CheckedPriority(queueId) == flushQueuePriority)
    WritePriority(queueId, queuePriority[queueId]);
  return 0;
}

void CBryxTMDrv::ProgramSlot(uint32_t queueId, uint32_t slot, uint32_t network, const Bars& bar,
                             uint32_t size_word, uint32_t addr) {
  const hal::Window queue = Queue(queueId);
  const tmr::queue::Slot& layout = tmr::queue::kSlots[slot];
  queue.write32(layout.network, network);
  for (size_t i = 0; i < bar.size(); ++i) queue.write32(layout.bars + 4 * i, bar[i]);
  queue.write32(layout.size_word, size_word);
  queue.write32(layout.address, addr);
  queue.write32(layout.other_size_word, 0);
  queue.write32(layout.other_address, 0);
}

int CBryxTMDrv::AddTDList(uint32_t addr, uint32_t tdRegionSize, uint32_t size, uint32_t count,
                          uint32_t queueId, const Bars& bar, uint32_t slot, os::Semaphore sema,
                          _mrl_timer_call* timerCall, bool singleStep) {
  VRN_ASSERT_TEXT(registers_, "baseAddr");
  VRN_ASSERT(queueId < 8);
  VRN_ASSERT(slot < 2);
  VRN_ASSERT(0 == (addr & 0xFF));
  VRN_ASSERT(((addr + size) >> 14 << 14) == (addr >> 14 << 14));
  VRN_ASSERT(0 == (size & 0x3));
  // The shape register carries the head's size in words minus one in eight bits.
  if (size == 0 || size > wire::kMaxListHeadTd) return kRefused;
  if (CTraceBuffer::instance) {
    CTraceBuffer::instance->addItem(CTraceBuffer::kPrintedLevel,
                                    "bar: 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x\n", bar[0],
                                    bar[1], bar[2], bar[3], bar[4], bar[5], bar[6], bar[7]);
  }
  for (uint32_t read = 0; read < kPendingReads && getTQCount(queueId) != 0; ++read) {
  }
  if (singleStep) {
    for (uint32_t j = 0; j < count; ++j) {
      (void)AddTDList(addr + j * kSingleStepStride, size, size, 1, queueId, bar, slot, sema,
                      timerCall, false);
      os::Sleep(kSingleStepPauseMs);
    }
    return 0;
  }
  (void)getTQCount(queueId);
  Queue(queueId).write32(tmr::queue::kPrepare, 1);

  const auto td = hal::Resolve(hal::Address(addr), tdRegionSize, hal::Access::kRead);
  VRN_ASSERT(td);
  const uint32_t nid = CBryxTDDrv::GetNID(td->data(), tdRegionSize);
  const uint32_t network = tmr::queue::kNetworkNid.with(tmr::queue::kNetworkValid.mask(), nid);
  // Traced whenever the ring exists, under the driver's level as a trace line's.
  if (CTraceBuffer::instance) {
    CTraceBuffer::instance->addItem(static_cast<uint32_t>(DbgLevelGet() | CTraceBuffer::kTraceBit),
                                    "Pushing a TD List with NID %d slot %d queue %d\n", nid, slot,
                                    queueId);
  }
  const uint32_t size_word = tmr::queue::kSizeWordsMinusOne.with(0u, size / 4 - 1);
  ProgramSlot(queueId, slot, static_cast<uint32_t>(network), bar, size_word, addr);

  const uint32_t first = Queue(queueId).read32(tmr::queue::kSlots[0].network);
  const uint32_t second = Queue(queueId).read32(tmr::queue::kSlots[1].network);
  if (tmr::queue::kNetworkValid.in(first) && tmr::queue::kNetworkValid.in(second) &&
      tmr::queue::kNetworkNid.in(first) == tmr::queue::kNetworkNid.in(second)) {
    VRN_ERROR("Invalid BAR config. Duplicate NID");
    VRN_ASSERT(0);
  }

  registers_.write32(tmr::kListAddress, addr);
  registers_.write32(tmr::kListShape, tmr::list_shape::kHeadWordsMinusOne.with(0u, size / 4 - 1) |
                                          tmr::list_shape::kCount.with(0u, count));
  registers_.write32(tmr::kListQueue,
                     tmr::list_queue::kQueue.with(0u, queueId) |
                         tmr::list_queue::kPriority.with(0u, queuePriority[queueId]));
  if (timerCall != nullptr) {
    timerCall->callback = _mrl_semaphore_signal_callback;
    timerCall->argument = vrn::marlo::SemaphoreOf(sema);
    MRL_timer_call_after(timerCall, kFrameDoneTime);
  }
  return 0;
}

int CBryxTMDrv::ParseTD(const void* pTD, size_t tdSize, uint32_t* pOutAne, Header* pOutTd, int) {
  VRN_ASSERT_TEXT(nullptr != pOutTd, "__null != pOutTd");
  VRN_ASSERT_TEXT(nullptr != pTD && tdSize >= (sizeof(Header) - 4),
                  "__null != pTD && tdSize >= (sizeof(ombrel_TD_HEADER_t) - 4)");
  VRN_ASSERT_TEXT(nullptr != pOutAne, "__null != pOutAne");
  const auto* bytes = static_cast<const std::byte*>(pTD);
  std::memset(static_cast<void*>(pOutTd), 0, sizeof(Header));
  std::memcpy(static_cast<void*>(pOutTd), bytes, wire::kShortTdHeader);
  size_t position = wire::kShortTdHeader;
  if (wire::hdr4::kTDE.in(pOutTd->Hdr4.get())) {
    VRN_ASSERT_TEXT(tdSize >= (sizeof(Header)), "tdSize >= (sizeof(ombrel_TD_HEADER_t))");
    std::memcpy(&pOutTd->Hdr7, bytes + wire::kShortTdHeader, sizeof(uint32_t));
    position = sizeof(Header);
  }
  while (position + sizeof(uint32_t) <= tdSize) {
    uint32_t command;
    std::memcpy(&command, bytes + position, sizeof command);
    const auto index = wire::td_record::kWordIndex.as<uint32_t>(command);
    const auto words = wire::td_record::kWordsMinusOne.as<uint32_t>(command) + 1;
    // The data words must lie inside the TD, and their registers inside the register image.
    if (position + sizeof(uint32_t) * (1 + words) > tdSize) return 0;
    VRN_ASSERT(index + words <= wire::kRegisterWords);
    std::memcpy(pOutAne + index, bytes + position + sizeof(uint32_t), words * sizeof(uint32_t));
    position += sizeof(uint32_t) * (1 + words);
  }
  return 1;
}

CBryxNEDrv::CBryxNEDrv(const char* name, CObject* parent, hal::Window registers)
    : CDeviceDriver(name, parent, registers),
      core_(
          CMMU::instance->MapDevice(hal::BusAddress(wire::kEngineCoreBase), CMMU::wiringPageSize)),
      revision_(ChipRevGet()) {}

int CBryxNEDrv::Reset() {
  core_.write32(wire::kCoreReset, 4);
  core_.write32(wire::kCoreReset, 0);
  return 0;
}

int CBryxNEDrv::isRewindMode() {
  if (revision_ == 0) return 0;
  const uint32_t config = registers_.read32(tmr::kKernelConfig);
  TraceLine(*this, "kernelCfg 0x%x KeepKernel %d UsePrevKernel %d", config,
            tmr::kernel_config::kKeepKernel.in(config),
            tmr::kernel_config::kUsePrevKernel.in(config));
  return tmr::kernel_config::kKeepKernel.in(config);
}
