// The sections that every crash log has, and the memory map.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "kernel/arch/exception.h"
#include "kernel/arch/image.h"
#include "kernel/core/format.h"
#include "kernel/core/vm.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/crashlog_internal.h"
#include "kernel/image_config.h"

base::Ticks _mrl_crashlog_timestamp() { return _mrl_timebase_now(); }

namespace kernel::crashlog {
namespace {

using namespace wire::crashlog;

std::span<char> AsText(std::span<std::byte> bytes) {
  return {reinterpret_cast<char*>(bytes.data()), bytes.size()};
}

size_t WriteMessage(void*, std::span<std::byte> space) {
  const Crash& crash = FirstCrash();
  if (crash.format == nullptr || space.size() <= sizeof kMessageCount) return 0;
  SectionPayload payload(space);
  payload.Append(kMessageCount);
  const std::span<char> text = AsText(payload.rest());
  const size_t length = crash.arguments != nullptr ? FormatV(text, crash.format, *crash.arguments)
                                                   : Format(text, "%s", crash.format);
  return payload.size() + length + 1;
}

size_t WriteVersion(void*, std::span<std::byte> space) {
  static_assert(sizeof kImageConfig.uuid == kIdentifierSize);
  if (space.size() <= kIdentifierSize) return 0;
  SectionPayload payload(space);
  payload.Append(kImageConfig.uuid);
  const size_t length = Format(AsText(payload.rest()), "Marlo: %s - Client: %s",
                               _mrl_version_string, MRL_client_version_string);
  return payload.size() + length + 1;
}

size_t WriteTime(void*, std::span<std::byte> space) {
  SectionPayload payload(space);
  payload.Append(_mrl_crashlog_timestamp().count());
  return payload.size();
}

size_t WriteRegisters(void*, std::span<std::byte> space) {
  const Crash& crash = FirstCrash();
  if (crash.frame == nullptr) return 0;
  if (space.size() < sizeof(RegistersHeader) + sizeof *crash.frame) {
    _mrl_crashlog_mark_truncated();
    return 0;
  }
  SectionPayload payload(space);
  payload.Append(RegistersHeader{std::to_underlying(crash.kind), sizeof *crash.frame});
  payload.Append(*crash.frame);
  return payload.size();
}

size_t WriteCallStack(void*, std::span<std::byte> space) {
  const wire::RegisterFrame* frame = FirstCrash().frame;
  const bool in_handler = frame != nullptr && !_mrl_arch_is_register_frame_in_thread_context(frame);
  SectionPayload payload(space);
  if (!payload.Append(CallStackHeader{0, in_handler ? kHandlerStack : kThreadStack})) return 0;
  auto* entries = reinterpret_cast<uint64_t*>(payload.rest().data());
  const size_t count = _mrl_arch_backtrace(frame, entries, payload.rest().size() / sizeof *entries);
  return payload.size() + count * sizeof *entries;
}

constexpr Section kCoreSections[] = {
    {kMessageSection, WriteMessage},     {kVersionSection, WriteVersion},
    {kTimeSection, WriteTime},           {kRegistersSection, WriteRegisters},
    {kCallStackSection, WriteCallStack},
};

void AppendRange(SectionPayload& payload, hal::Address start, size_t size) {
  hal::BusAddress physical;
  if (_mrl_vm_virt_to_phys(start, &physical) != MRL_ST_OK) return;
  payload.Append(MemoryRange{start.value(), physical.value(), static_cast<uint32_t>(size)});
}

}  // namespace

std::span<const Section> CoreSections() { return kCoreSections; }

size_t WriteMemoryMapSection(void*, std::span<std::byte> space) {
  // All but the devices: a tool that dumps the listed ranges must not read registers.
  constexpr VmRegion kRegions[] = {VmRegion::kGeneral,    VmRegion::kHeap,
                                   VmRegion::kRemote,     VmRegion::kSpare,
                                   VmRegion::kDirectData, VmRegion::kDirectText};
  const auto append = [](void* payload, VmMapping mapping) {
    AppendRange(*static_cast<SectionPayload*>(payload), mapping.address, mapping.size);
  };
  SectionPayload payload(space);
  for (const Segment& segment : {TextSegment(), DataSegment()}) {
    AppendRange(payload, segment.start, segment.size);
  }
  for (const VmRegion region : kRegions) _mrl_vm_for_each_mapping(region, append, &payload);
  return payload.size();
}

}  // namespace kernel::crashlog
