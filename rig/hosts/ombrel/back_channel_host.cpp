#include "rig/hosts/ombrel/back_channel_host.h"

#include <algorithm>
#include <cstring>

#include "ombrelfw/wire/back_channel.h"

namespace rig::ombrel {

namespace wire = ::ombrel::wire;
using wire::FileOperation;

BackChannelHost::BackChannelHost(VrnHost& host, std::function<uint64_t()> time_code)
    : host_(host), time_code_(std::move(time_code)) {}

void BackChannelHost::Attach() {
  attached_ = true;
  Hold(false);
}

void BackChannelHost::Hold(bool hold) {
  if (!attached_) return;
  HostChannel& channel = host_.channel("IO_T2H");
  if (hold) {
    channel.Serve({});
  } else {
    channel.Serve([this](const Slot& slot) { return Serve(slot); });
  }
}

std::vector<const BackChannelHost::Record*> BackChannelHost::RecordsOf(uint16_t id) const {
  std::vector<const Record*> found;
  for (const Record& record : records_) {
    if (record.id == id) found.push_back(&record);
  }
  return found;
}

Slot BackChannelHost::Serve(const Slot& slot) {
  HostMemory& memory = host_.memory();
  const std::span<std::byte> bytes = memory.Bytes(slot.address, slot.length);
  const auto header = memory.Read<wire::BackChannelHeader>(slot.address);
  records_.push_back({.id = header.id,
                      .bytes = std::vector<std::byte>(bytes.begin(), bytes.end()),
                      .time_code = time_code_()});
  if (header.id == wire::CBRYX_CMD_BACK_CHANNEL_RPC) ServeFile(slot.address);
  return slot;
}

void BackChannelHost::ServeFile(uint32_t record) {
  HostMemory& memory = host_.memory();
  const auto request = memory.Read<FileOperation>(record);
  const auto arguments = static_cast<uint32_t>(request.argument_address.get());
  const uint32_t name_length = memory.Read<uint32_t>(arguments + 128);
  const std::span<std::byte> name_bytes = memory.Bytes(arguments, std::min(name_length, 128u));
  const std::string name(reinterpret_cast<const char*>(name_bytes.data()), name_bytes.size());
  const uint32_t word328 = memory.Read<uint32_t>(arguments + 132);
  const uint32_t word332 = memory.Read<uint32_t>(arguments + 136);
  std::vector<std::byte>& file = files_[name];
  switch (request.operation.get()) {
    case FileOperation::kInformation:
      memory.Write(arguments + 132, static_cast<uint32_t>(file.size()));
      break;
    case FileOperation::kRead: {
      const size_t offset = std::min<size_t>(word328, file.size());
      const size_t length = std::min<size_t>(word332, file.size() - offset);
      memory.WriteBytes(request.data_address, std::span(file).subspan(offset, length));
      break;
    }
    case FileOperation::kWrite: {
      const std::span<std::byte> data = memory.Bytes(request.data_address, request.data_length);
      if (word332 == 0) file.clear();
      file.insert(file.end(), data.begin(), data.end());
      break;
    }
  }
}

}  // namespace rig::ombrel
