#include "rig/hosts/vrn/host_log.h"

#include <cstring>
#include <utility>

namespace rig {

namespace wire = vrn::wire;

HostLog::HostLog(Board& board, HostMemory& memory, std::string source)
    : board_(board), memory_(memory), source_(std::move(source)) {}

void HostLog::Clear() {
  entries_.clear();
  text_.clear();
}

void HostLog::Receive(const Slot& slot) {
  Add(static_cast<wire::LogLineType>(slot.argument), slot.address, slot.length);
}

void HostLog::DrainBuffer(uint32_t address, uint32_t size, uint32_t slot_size) {
  auto header = memory_.Read<wire::LogBufferHeader>(address);
  for (uint32_t left = size / slot_size; left > 0 && header.read_offset != header.write_offset;
       --left) {
    Add(wire::LogLineType::kPrint, address + header.read_offset, slot_size);
    header.read_offset += slot_size;
    if (header.read_offset + slot_size > size) header.read_offset = slot_size;
  }
  memory_.Write(address + offsetof(wire::LogBufferHeader, read_offset), header.read_offset);
}

void HostLog::Add(wire::LogLineType type, uint32_t address, uint32_t capacity) {
  const char* const start = reinterpret_cast<const char*>(memory_.Bytes(address, capacity).data());
  const Entry& entry = entries_.emplace_back(type, std::string(start, strnlen(start, capacity)));
  text_ += entry.text;
  for (const char letter : entry.text) {
    if (letter == '\n') {
      board_.Log(source_, std::exchange(open_line_, {}));
    } else {
      open_line_ += letter;
    }
  }
}

}  // namespace rig
