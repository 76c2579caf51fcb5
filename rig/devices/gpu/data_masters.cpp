#include "rig/devices/gpu/data_masters.h"

#include <algorithm>

#include "gpufw/wire/work_layout.h"

namespace rig {
namespace {

struct UnitRegisters {
  uint64_t select;
  uint64_t start;
  uint64_t work;
  uint64_t start_time;
  uint64_t end_time;
  uint32_t event;  ///< Index into kEvents.
};

/// Vertex, pixel, compute. Start and end times are those of the unit's hardware queue.
constexpr UnitRegisters kUnits[3] = {
    {0x100E8, 0x10100, 0x14C88, 0x10860, 0x10868, 0},
    {0x100E0, 0x10040, 0x15378, 0x10850, 0x10858, 1},
    {0x100F0, 0x10180, 0x10080, 0x10870, 0x10878, 2},
};

struct Event {
  uint32_t bit;
  uint64_t detail;
};
/// Completion of vertex, pixel and compute work.
constexpr Event kEvents[3] = {{2, 0x10A38}, {10, 0x10A98}, {17, 0x10AC8}};

constexpr uint64_t kEnable = 0x10A00, kStatus = 0x10A08, kAcknowledge = 0x10A10;
/// The fault bits of the status, and the page fault's detail.
constexpr uint64_t kFaultBits = uint64_t{3} << 34, kPageFaultBit = uint64_t{1} << 35;
constexpr uint64_t kPageFaultDetail = 0x17030, kSecondKindDetail = 0x11108;
/// The parameter-buffer read-back command: bit 0 clears once the GPU has written its pointers.
constexpr uint64_t kReadBack = 0x16870;
constexpr Duration kReadBackTime = std::chrono::microseconds(2);
/// Per unit, the counter that moves while its work progresses.
constexpr uint64_t kProgressCounters[3] = {0x10C38, 0x10C10, 0x10C60};
/// Per unit, the register whose bits 8-13 show the selected sub-queue's tag.
constexpr uint64_t kTagRegisters[3] = {0x10208, 0x10210, 0x10200};
/// Each detail register is acknowledged 8 bytes above it.
constexpr uint64_t kDetailAcknowledge = 8;

}  // namespace

DataMasters::DataMasters(Board& board, Storage& registers, Line& line)
    : board_(board), registers_(registers), line_(line) {}

void DataMasters::Written(uint64_t offset, uint64_t value) {
  if (offset == kAcknowledge) {
    Acknowledge(value);
    return;
  }
  if (offset == kEnable) {
    Update();
    return;
  }
  if (offset == kReadBack && (value & 1) != 0) {
    board_.After(kReadBackTime, [this] {
      registers_.Poke64(kReadBack, registers_.Peek64(kReadBack) & ~uint64_t{1});
    });
    return;
  }
  if (offset == gpufw::wire::work_counters::kSelect) {
    CounterSelect(value);
    return;
  }
  for (uint32_t e = 0; e < 3; ++e) {
    if (offset == kEvents[e].detail + kDetailAcknowledge) {
      DetailAcknowledge(e, static_cast<uint32_t>(value));
      return;
    }
  }
  for (const Unit unit : {kVertex, kPixel, kCompute}) {
    if (offset == kUnits[unit].select)
      registers_.Poke64(kTagRegisters[unit], tags_[unit][value % 3] << 8);
    if (offset == kUnits[unit].start && (value & 1) != 0) Start(unit);
  }
}

void DataMasters::PageFault(Unit unit, uint32_t subqueue, uint32_t requestor, uint32_t tag) {
  tags_[unit][subqueue % 3] = tag & 0x3F;
  registers_.Poke64(kPageFaultDetail,
                    1 | uint64_t{requestor & 0xFF} << 9 | uint64_t{tag & 0x3F} << 17);
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) | kPageFaultBit);
  Update();
}

void DataMasters::PowerOff() {
  ++epoch_;
  lost_ += running_;
  running_ = 0;
  for (uint32_t unit = 0; unit < 3; ++unit) {
    for (uint32_t subqueue = 0; subqueue < 3; ++subqueue) {
      progress_[unit][subqueue] = Progress(static_cast<Unit>(unit), subqueue);
      busy_[unit][subqueue] = false;
    }
    hung_[unit] = false;
  }
  for (const Event& event : kEvents) registers_.Poke32(event.detail, 0);
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) & ~kFaultBits);
  registers_.Poke64(kPageFaultDetail, 0);
  registers_.Poke64(kSecondKindDetail, 0);
  Update();
}

void DataMasters::Start(Unit unit) {
  const UnitRegisters& regs = kUnits[unit];
  const uint32_t subqueue = registers_.Peek32(regs.select) & 3;
  const uint64_t work = registers_.Peek64(regs.work);
  const Time start = board_.now();
  registers_.Poke64(regs.start_time, board_.Counter().count());
  ++running_;
  busy_[unit][subqueue] = true;
  moving_since_[unit][subqueue] = start;
  const Duration length = std::chrono::microseconds(std::max<uint64_t>(work & 0xFFFFFFFF, 1));
  board_.After(length, [this, unit, subqueue, start, work, epoch = epoch_] {
    if (epoch == epoch_ && !hung_[unit]) Finish(unit, subqueue, start, work);
  });
}

void DataMasters::Finish(Unit unit, uint32_t subqueue, Time start, uint64_t work) {
  const UnitRegisters& regs = kUnits[unit];
  registers_.Poke64(regs.end_time, board_.Counter().count());
  --running_;
  progress_[unit][subqueue] = Progress(unit, subqueue);
  busy_[unit][subqueue] = false;
  runs_.push_back({unit, subqueue, start, board_.now(), work});
  counters_[unit][subqueue % 3] += static_cast<uint16_t>(work);
  const Event& event = kEvents[regs.event];
  registers_.Poke32(event.detail, registers_.Peek32(event.detail) | 1u << subqueue);
  Update();
}

uint64_t DataMasters::Progress(Unit unit, uint32_t subqueue) const {
  uint64_t done = progress_[unit][subqueue];
  if (busy_[unit][subqueue] && !hung_[unit]) {
    done += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                      board_.now() - moving_since_[unit][subqueue])
                                      .count());
  }
  return done;
}

void DataMasters::Hang(Unit unit) {
  for (uint32_t subqueue = 0; subqueue < 3; ++subqueue) {
    progress_[unit][subqueue] = Progress(unit, subqueue);
    moving_since_[unit][subqueue] = board_.now();
  }
  hung_[unit] = true;
}

void DataMasters::CounterSelect(uint64_t selector) {
  namespace counters = gpufw::wire::work_counters;
  const uint64_t base = selector & ~counters::kIndex.mask();
  const uint32_t index = static_cast<uint32_t>(counters::kIndex.in(selector));
  uint64_t value = 0;
  for (const Unit unit : {kVertex, kPixel, kCompute}) {
    if (base == kProgressCounters[unit]) value = Progress(unit, index % 3);
  }
  if (base == counters::kVertex || base == counters::kPixel) {
    value = counters_[base == counters::kVertex ? kVertex : kPixel][index % 3];
  }
  for (uint32_t queue = 0; queue < 3; ++queue) {
    if (base == (counters::kCompute[queue] & ~uint64_t{7})) value = counters_[kCompute][queue];
  }
  registers_.Poke64(counters::kValue, value);
}

void DataMasters::Acknowledge(uint64_t bits) {
  registers_.Poke64(kStatus, registers_.Peek64(kStatus) & ~bits);
  Update();
}

void DataMasters::DetailAcknowledge(uint32_t event, uint32_t bits) {
  const uint64_t detail = kEvents[event].detail;
  registers_.Poke32(detail, registers_.Peek32(detail) & ~bits);
  // What the write stored in the acknowledge register is not a register of its own.
  registers_.Poke32(detail + kDetailAcknowledge, 0);
  Update();
}

void DataMasters::Update() {
  uint64_t status = registers_.Peek64(kStatus);
  for (const Event& event : kEvents) {
    const uint64_t bit = uint64_t{1} << event.bit;
    status = registers_.Peek32(event.detail) != 0 ? status | bit : status & ~bit;
  }
  registers_.Poke64(kStatus, status);
  line_.Set((status & registers_.Peek64(kEnable)) != 0);
}

}  // namespace rig
