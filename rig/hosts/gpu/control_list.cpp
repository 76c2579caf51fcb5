/*
 * Builds a command list as packed bytes, each call adding one command at the end of `bytes_`, so
 * call order is list order. Start and finish commands fill a wire record that `Append` copies in
 * whole. The short commands reserve zeroed bytes with `Begin`, then place operands by offset
 * through `Put32` and `Put64`. Addresses are passed on as plain numbers and are not followed here.
 */
#include "rig/hosts/gpu/control_list.h"

#include <cstring>

#include "gpufw/wire/work_commands.h"

namespace rig {
namespace {

namespace wire = gpufw::wire;

using wire::kTimestampSize, wire::kWorkMarkSize;
using wire::opcode::FINISH_COMPUTE, wire::opcode::FINISH_PIXEL, wire::opcode::FINISH_VERTEX,
    wire::opcode::START_COMPUTE, wire::opcode::START_PIXEL, wire::opcode::START_VERTEX,
    wire::opcode::TIMESTAMP, wire::opcode::WORK_MARK;
// Tells the begin form of a timestamp or work mark from its end form, as both share one opcode.
constexpr uint32_t kBegin = wire::kBeginForm.mask();

// Copies the ranges into the record itself, so the list keeps no pointer to the caller's vector.
// Entries past the last range stay zero, and an empty vector gives a count of zero.
wire::GfxRangeList RangesOf(const std::vector<ControlList::Range>& ranges) {
  wire::GfxRangeList list{};
  for (size_t i = 0; i < ranges.size() && i < wire::GfxRangeList::kEntries; ++i) {
    const ControlList::Range& range = ranges[i];
    list.entries[i] = {
        .address = range.address, .size = range.size, .kind = range.kind, .shift = range.shift};
  }
  list.count = static_cast<uint32_t>(ranges.size());
  return list;
}

// Words are copied unchanged, so event 70 stays bit 6 of word 1.
wire::GfxEventMask EventsOf(const std::array<uint64_t, 4>& events) {
  wire::GfxEventMask mask{};
  for (size_t i = 0; i < events.size(); ++i) mask.words[i] = events[i];
  return mask;
}

}  // namespace

// `record` is a copy, so setting its word leaves the caller's value alone. The command's length is
// exactly `sizeof(Record)`, which makes the wire struct's layout the list's layout. The bytes go
// in by `memcpy` because a command may start at any multiple of four, such as offset 4 after a
// lone word, where a u64 member would be misaligned.
template <typename Record>
void ControlList::Append(uint32_t word, Record record) {
  record.word = word;
  const size_t at = bytes_.size();
  bytes_.resize(at + sizeof(Record));
  std::memcpy(bytes_.data() + at, &record, sizeof(Record));
}

// Returns an offset, not a pointer, because a later `resize` may move the storage. The new bytes
// are zero, so an operand that is not placed reads as zero. `size` must be at least 4 to hold the
// word.
size_t ControlList::Begin(uint32_t word, uint32_t size) {
  const size_t at = bytes_.size();
  bytes_.resize(at + size);
  Put32(at, 0, word);
  return at;
}

// `offset` counts from the start of the command, whose word fills bytes 0 to 3, so operands begin
// at 4. The value must end within the size given to `Begin`. Bytes are copied in the host's own
// order, which gives a little-endian list on a little-endian host.
void ControlList::Put32(size_t command, uint32_t offset, uint32_t value) {
  std::memcpy(bytes_.data() + command + offset, &value, sizeof value);
}

// `WorkMark` places a u64 at offset 12, which is not a multiple of 8, hence the copy instead of a
// typed store.
void ControlList::Put64(size_t command, uint32_t offset, uint64_t value) {
  std::memcpy(bytes_.data() + command + offset, &value, sizeof value);
}

// Also serves the inline `WaitEvent` and `End`: waiting for `kVertexDone` (4) passes 1 | 4 << 6,
// which is 0x101.
void ControlList::Word(uint32_t word) { Begin(word, 4); }

void ControlList::TimestampBegin(uint64_t accumulator) {
  const size_t at = Begin(TIMESTAMP | kBegin, kTimestampSize);
  Put64(at, 4, accumulator);
}

// The data master travels inside the command word, the rest as operands. Both forms have the same
// size and operands and differ only in the begin bit.
void ControlList::WorkMark(const Mark& mark, bool begin) {
  const uint32_t word = WORK_MARK | static_cast<uint32_t>(wire::kWorkMarkTag.of(mark.data_master));
  const size_t at = Begin(begin ? word | kBegin : word, kWorkMarkSize);
  Put32(at, 4, mark.identifier);
  Put32(at, 8, mark.tag);
  Put64(at, 12, mark.work);
}

// Takes as much room as the begin form; its operand stays zero.
void ControlList::TimestampEnd() { Begin(TIMESTAMP, kTimestampSize); }

// Designated initialisers must follow the wire record's member order, so a reordered record breaks
// the build here. The word is left out because `Append` sets it.
void ControlList::StartVertex(const VertexStart& start) {
  Append(START_VERTEX, wire::GfxStartVertex{.block_a = start.block_a,
                                            .block_b = start.block_b,
                                            .descriptor = start.descriptor,
                                            .rows = start.rows,
                                            .context = start.context,
                                            .buffer = start.buffer,
                                            .resume = start.resume});
}

// `skip` is relative to this command's first byte. With an earlier command at 40 and this one at
// 200, `Back(40, 200)` gives -160; `size()` read just before this call is the 200.
void ControlList::FinishVertex(const VertexFinish& finish) {
  Append(FINISH_VERTEX, wire::GfxFinishVertex{.result = finish.result,
                                              .counter = finish.counter,
                                              .rows = finish.rows,
                                              .context = finish.context,
                                              .resume = finish.resume,
                                              .stamp = finish.stamp,
                                              .value = finish.value,
                                              .skip = finish.skip});
}

// `owner` lands in `kick_high`; the other members keep their names.
void ControlList::StartPixel(const PixelStart& start) {
  Append(START_PIXEL, wire::GfxStartPixel{.block_a = start.block_a,
                                          .block_b = start.block_b,
                                          .descriptor = start.descriptor,
                                          .rows = start.rows,
                                          .reload_a = start.reload_a,
                                          .reload_b = start.reload_b,
                                          .kicked = start.kicked,
                                          .context = start.context,
                                          .command = start.command,
                                          .kick_high = start.owner,
                                          .buffer = start.buffer,
                                          .trace = start.trace,
                                          .resume = start.resume,
                                          .level = start.level,
                                          .ranges = RangesOf(start.ranges)});
}

void ControlList::FinishPixel(const PixelFinish& finish) {
  Append(FINISH_PIXEL, wire::GfxFinishPixel{.trace = finish.trace,
                                            .stamp = finish.stamp,
                                            .value = finish.value,
                                            .counter = finish.counter,
                                            .rows = finish.rows,
                                            .store = finish.store,
                                            .kind = finish.kind,
                                            .context = finish.context,
                                            .command = finish.command,
                                            .resume = finish.resume,
                                            .events = EventsOf(finish.events),
                                            .skip = finish.skip});
}

// Two members change names on the way: `registers` becomes `block` and `owner` becomes
// `kick_high`.
void ControlList::StartCompute(const ComputeStart& start) {
  Append(START_COMPUTE, wire::GfxStartCompute{.block = start.registers,
                                              .rows = start.rows,
                                              .context = start.context,
                                              .kick_high = start.owner,
                                              .trace = start.trace,
                                              .resume = start.resume,
                                              .ranges = RangesOf(start.ranges)});
}

void ControlList::FinishCompute(const ComputeFinish& finish) {
  Append(FINISH_COMPUTE, wire::GfxFinishCompute{.rows = finish.rows,
                                                .context = finish.context,
                                                .resume = finish.resume,
                                                .trace = finish.trace,
                                                .stamp = finish.stamp,
                                                .value = finish.value,
                                                .events = EventsOf(finish.events),
                                                .skip = finish.skip});
}

}  // namespace rig
