#include "rig/hosts/gpu/control_list.h"

#include <cstring>

namespace rig {
namespace {

constexpr uint32_t kStartCompute = 50, kFinishCompute = 51, kStartVertex = 35, kFinishVertex = 36;
constexpr uint32_t kStartVertexSize = 356, kFinishVertexSize = 116;
constexpr uint32_t kStartPixel = 37, kFinishPixel = 38, kStartPixelSize = 396,
                   kFinishPixelSize = 156;
constexpr uint32_t kStartComputeSize = 332, kFinishComputeSize = 100;
constexpr uint32_t kTimestamp = 24, kTimestampSize = 32, kBegin = 1u << 31;
constexpr uint32_t kWorkMark = 32, kWorkMarkSize = 20, kMarkDataMasterShift = 27;

}  // namespace

size_t ControlList::Begin(uint32_t word, uint32_t size) {
  const size_t at = bytes_.size();
  bytes_.resize(at + size);
  Put32(at, 0, word);
  return at;
}

void ControlList::Put32(size_t command, uint32_t offset, uint32_t value) {
  std::memcpy(bytes_.data() + command + offset, &value, sizeof value);
}

void ControlList::Put64(size_t command, uint32_t offset, uint64_t value) {
  std::memcpy(bytes_.data() + command + offset, &value, sizeof value);
}

void ControlList::PutRanges(size_t command, uint32_t offset, const std::vector<Range>& ranges) {
  for (size_t i = 0; i < ranges.size(); ++i) {
    const Range& range = ranges[i];
    const uint32_t entry = offset + 16 * static_cast<uint32_t>(i);
    Put64(command, entry, range.address);
    Put32(command, entry + 8, range.size);
    Put32(command, entry + 12, uint32_t{range.kind} | uint32_t{range.shift} << 16);
  }
  Put32(command, offset + 256, static_cast<uint32_t>(ranges.size()));
}

void ControlList::PutEvents(size_t command, uint32_t offset,
                            const std::array<uint64_t, 4>& events) {
  for (size_t i = 0; i < events.size(); ++i)
    Put64(command, offset + 8 * static_cast<uint32_t>(i), events[i]);
}

void ControlList::Word(uint32_t word) { Begin(word, 4); }

void ControlList::TimestampBegin(uint64_t accumulator) {
  const size_t at = Begin(kTimestamp | kBegin, kTimestampSize);
  Put64(at, 4, accumulator);
}

void ControlList::WorkMark(const Mark& mark, bool begin) {
  const uint32_t word = kWorkMark | (mark.data_master & 0xF) << kMarkDataMasterShift;
  const size_t at = Begin(begin ? word | kBegin : word, kWorkMarkSize);
  Put32(at, 4, mark.identifier);
  Put32(at, 8, mark.tag);
  Put64(at, 12, mark.work);
}

void ControlList::TimestampEnd() { Begin(kTimestamp, kTimestampSize); }

void ControlList::StartVertex(const VertexStart& start) {
  const size_t at = Begin(kStartVertex, kStartVertexSize);
  Put64(at, 4, start.block_a);
  Put64(at, 12, start.block_b);
  Put64(at, 20, start.descriptor);
  Put64(at, 28, start.rows);
  Put64(at, 36, start.context);
  Put32(at, 52, start.buffer);
  Put64(at, 68, start.resume);
}

void ControlList::FinishVertex(const VertexFinish& finish) {
  const size_t at = Begin(kFinishVertex, kFinishVertexSize);
  Put64(at, 4, finish.result);
  Put64(at, 12, finish.counter);
  Put64(at, 20, finish.rows);
  Put64(at, 28, finish.context);
  Put64(at, 44, finish.resume);
  Put64(at, 60, finish.stamp);
  Put32(at, 68, finish.value);
  Put32(at, 108, static_cast<uint32_t>(finish.skip));
}

void ControlList::StartPixel(const PixelStart& start) {
  const size_t at = Begin(kStartPixel, kStartPixelSize);
  Put64(at, 4, start.block_a);
  Put64(at, 12, start.block_b);
  Put64(at, 20, start.descriptor);
  Put64(at, 28, start.rows);
  Put64(at, 36, start.reload_a);
  Put64(at, 44, start.reload_b);
  Put64(at, 52, start.kicked);
  Put64(at, 60, start.context);
  Put64(at, 68, start.command);
  Put32(at, 76, start.owner);
  Put32(at, 84, start.buffer);
  Put32(at, 96, start.trace);
  Put64(at, 100, start.resume);
  Put64(at, 108, start.level);
  PutRanges(at, 132, start.ranges);
}

void ControlList::FinishPixel(const PixelFinish& finish) {
  const size_t at = Begin(kFinishPixel, kFinishPixelSize);
  Put32(at, 4, finish.trace);
  Put64(at, 12, finish.stamp);
  Put32(at, 20, finish.value);
  Put64(at, 36, finish.counter);
  Put64(at, 52, finish.rows);
  Put64(at, 60, finish.store);
  Put64(at, 68, finish.kind);
  Put64(at, 76, finish.context);
  Put64(at, 84, finish.command);
  Put64(at, 100, finish.resume);
  PutEvents(at, 116, finish.events);
  Put32(at, 148, static_cast<uint32_t>(finish.skip));
}

void ControlList::StartCompute(const ComputeStart& start) {
  const size_t at = Begin(kStartCompute, kStartComputeSize);
  Put64(at, 12, start.registers);
  Put64(at, 20, start.rows);
  Put64(at, 28, start.context);
  Put32(at, 48, start.trace);
  Put32(at, 36, start.owner);
  Put64(at, 52, start.resume);
  PutRanges(at, 68, start.ranges);
}

void ControlList::FinishCompute(const ComputeFinish& finish) {
  const size_t at = Begin(kFinishCompute, kFinishComputeSize);
  Put64(at, 4, finish.rows);
  Put64(at, 12, finish.context);
  Put64(at, 28, finish.resume);
  Put32(at, 40, finish.trace);
  Put64(at, 44, finish.stamp);
  Put32(at, 52, finish.value);
  PutEvents(at, 60, finish.events);
  Put32(at, 92, static_cast<uint32_t>(finish.skip));
}

}  // namespace rig
