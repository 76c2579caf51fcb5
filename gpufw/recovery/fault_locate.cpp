// Which data master and sub-queue a GPU fault belongs to: the second fault kind names the data
// master through its detail register; a page fault names a requestor, whose class says which data
// masters to search, and the faulting work's tag, which one busy sub-queue's tag register holds.
#include <array>

#include "base/bits.h"
#include "gpufw/access.h"
#include "gpufw/queues/dm_state.h"
#include "gpufw/recovery/recovery.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/wire/power_registers.h"

namespace gpufw::recovery {
namespace {

namespace second_kind = wire::regs::second_kind;
namespace page_fault = wire::regs::page_fault;

/// Per data master: the sub-queue select register and the tag register, whose bits 8-13 hold the
/// tag of the selected sub-queue's work.
struct TagRegisters {
  uint64_t select;
  uint64_t tag;
};
// The index is the data master number that PageFaultLocate passes to TagSearch: 0 for vertex, 1
// for pixel, 2 for compute.
constexpr TagRegisters kTagRegisters[3] = {
    {wire::dm_regs::kSelect[0], wire::dm_regs::kKickWord[0]},
    {wire::dm_regs::kSelect[1], wire::dm_regs::kKickWord[1]},
    {wire::dm_regs::kSelect[2], wire::dm_regs::kKickWord[2]}};
using wire::dm_regs::kWorkTag;

// Both ends are inclusive, so {14, 17} covers four requestor numbers.
struct Range {
  uint8_t first, last;
  RequestorClass kind;
};
// The ranges do not overlap, so their order is free; on an overlap the later entry would win in
// RequestorTable. An end may be at most 254, the last index of that table.
constexpr Range kRequestors[] = {
    {1, 1, kAnyMaster},     {14, 17, kAnyMaster},   {20, 21, kAnyMaster},   {32, 33, kAnyMaster},
    {36, 37, kAnyMaster},   {48, 49, kAnyMaster},   {52, 53, kAnyMaster},   {64, 65, kAnyMaster},
    {68, 69, kAnyMaster},   {80, 81, kAnyMaster},   {84, 85, kAnyMaster},   {96, 97, kAnyMaster},
    {100, 101, kAnyMaster}, {112, 113, kAnyMaster}, {116, 117, kAnyMaster}, {128, 129, kAnyMaster},
    {132, 133, kAnyMaster}, {241, 241, kAnyMaster}, {252, 254, kAnyMaster}, {2, 5, kVertex},
    {22, 25, kVertex},      {38, 41, kVertex},      {54, 57, kVertex},      {70, 73, kVertex},
    {86, 89, kVertex},      {102, 105, kVertex},    {118, 121, kVertex},    {134, 137, kVertex},
    {12, 13, kPixel},       {18, 19, kPixel},       {26, 30, kPixel},       {34, 35, kPixel},
    {42, 46, kPixel},       {50, 51, kPixel},       {58, 62, kPixel},       {66, 67, kPixel},
    {74, 78, kPixel},       {82, 83, kPixel},       {90, 94, kPixel},       {98, 99, kPixel},
    {106, 110, kPixel},     {114, 115, kPixel},     {122, 126, kPixel},     {130, 131, kPixel},
    {138, 142, kPixel},     {245, 246, kPixel},     {6, 11, kCompute},      {242, 244, kCompute},
};

// Expands the ranges into one class byte per requestor number, so ClassOf needs a single lookup.
// Numbers that no range lists, such as 31 or 47, keep the initial value 0.
constexpr std::array<uint8_t, 255> RequestorTable() {
  std::array<uint8_t, 255> table{};
  for (const Range& range : kRequestors) {
    // The counter is wider than the uint8_t bounds, so it can step past `last` without wrapping.
    for (uint32_t r = range.first; r <= range.last; ++r)
      table[r] = static_cast<uint8_t>(range.kind);
  }
  return table;
}
constexpr std::array<uint8_t, 255> kRequestorClasses = RequestorTable();

// Resets the flags alone: subqueue and data_master keep their former values and mean something
// only while their flag is 1.
void FoundClear(wire::GfxFaultRecord& fault) {
  fault.hang_found = 0;
  fault.subqueue_found = 0;
  fault.data_master_found = 0;
}

/// Searches the busy sub-queues of `dm` for the tag; the last match wins.
bool TagSearch(wire::GfxFaultRecord& fault, uint32_t dm, uint32_t tag) {
  const DmState state = DmState::Of(dm);
  // A data master without state has nothing to search; for a requestor of class kAnyMaster the
  // caller then goes on to the next one.
  if (!state) return false;
  const Registers gpu = Gpu();
  bool matched = false;
  for (uint32_t subqueue = 0; subqueue < kSubqueues; ++subqueue) {
    if (!state.SubqueueBusy(subqueue)) continue;
    // The tag register answers for the selected sub-queue, so this write must come before each
    // read.
    gpu.write64(kTagRegisters[dm].select, subqueue);
    if (kWorkTag.in(gpu.read64(kTagRegisters[dm].tag)) != tag) continue;
    fault.subqueue_found = 1;
    fault.subqueue = subqueue;
    fault.data_master_found = 1;
    fault.data_master = dm;
    matched = true;
  }
  return matched;
}

void SecondKindLocate(wire::GfxFaultRecord& fault) {
  FoundClear(fault);
  const uint64_t detail = Gpu().read64(second_kind::kDetail);
  if (!second_kind::kValid.in(detail)) return;
  fault.data_master_found = 1;
  // The index field is a position in kDataMaster, not a data master number. This path learns no
  // sub-queue, so subqueue_found stays 0.
  fault.data_master = second_kind::kDataMaster[second_kind::kIndex.in(detail)];
}

void PageFaultLocate(wire::GfxFaultRecord& fault) {
  FoundClear(fault);
  const uint64_t detail = Gpu().read64(page_fault::kDetail);
  const auto requestor = static_cast<uint32_t>(page_fault::kRequestor.in(detail));
  // Without a valid detail or a requestor, the cleared flags stand and the record names no data
  // master.
  if (!page_fault::kValid.in(detail) || requestor == page_fault::kNoRequestor) return;
  const auto tag = static_cast<uint32_t>(page_fault::kTag.in(detail));
  switch (ClassOf(requestor)) {
    case kAnyMaster:
      // Vertex, pixel and compute are tried in turn. The first with a match ends the search, so an
      // equal tag on a later data master is not looked at.
      for (uint32_t dm = 0; dm < 3; ++dm) {
        if (TagSearch(fault, dm, tag)) return;
      }
      return;
    case kVertex:
      (void)TagSearch(fault, 0, tag);
      return;
    case kPixel:
      (void)TagSearch(fault, 1, tag);
      return;
    case kCompute:
      (void)TagSearch(fault, 2, tag);
      return;
    case kUnexpected:
      orvLog("Unexpected page fault requestor (%u)", tag);
      return;
  }
}

}  // namespace

RequestorClass ClassOf(uint32_t requestor) {
  // The table ends at 254; the bound keeps larger numbers from reading past it.
  return requestor < kRequestorClasses.size()
             ? static_cast<RequestorClass>(kRequestorClasses[requestor])
             : kUnexpected;
}

// The order matters when both bits are set: PageFaultLocate clears the flags again, so its result
// replaces that of SecondKindLocate. With neither branch taken, the record is left untouched.
void FaultLocate(wire::GfxFaultRecord& fault, uint64_t status) {
  namespace bits = wire::irq_regs;
  if (orvSettings.second_fault_kind && bits::kSecondFault.in(status)) SecondKindLocate(fault);
  if (bits::kFault.in(status)) PageFaultLocate(fault);
}

}  // namespace gpufw::recovery
