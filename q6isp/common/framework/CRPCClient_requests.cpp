// Remote procedures and notifications: what the back channel's task sends on others' behalf.
#include <algorithm>
#include <cstring>

#include "hal/memory.h"
#include "q6isp/common/framework/CRPCClient.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/common/framework/CRPCClient";

using namespace q6isp::wire;
using Request = CRPCClient::_sRPCUserRequestCmd;

/// The device address of `pointer` for a record field of 32 bits; none at or above 4 GiB.
std::optional<uint32_t> DeviceAddress32(const void* pointer) {
  const auto address = hal::BusAddressOf(pointer);
  // 0xFFFFFFFF is the last address that passes; 0x100000000 would be cut to 0 by the cast.
  if (!address || address->value() > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(address->value());
}

}  // namespace

// Mode 0 must not be used from the back channel's own task: RunUserRequest, which signals the
// semaphore, runs there and could never start.
int CRPCClient::SendUserRequest(_sRPCUserRequestCmd* request) {
  if (request->entry_count > _sRPCUserRequestCmd::kMaxEntries) return -1;
  const bool waits = request->mode == 0;
  const auto semaphore = static_cast<os::Semaphore>(request->semaphore);
  // Set to pending before the post, since the task may answer before the caller reaches KS_wait;
  // resetting later would erase that signal and the wait would not end.
  if (waits) KS_pend(semaphore);
  const int posted =
      pipes_[0]->Post(vrnMsg::Data(NextMessageSequence(), vrn::BytesOf(*request)), os::kForever);
  // A request that was not queued gets no signal, so waiting for one would block for good.
  if (posted == 0 && waits) KS_wait(semaphore);
  return 0;
}

void CRPCClient::DataProcessor(size_t input, std::span<std::byte> payload) {
  if (input != 0 || payload.size() < sizeof(_sRPCUserRequestCmd)) return;
  _sRPCUserRequestCmd request;
  std::memcpy(&request, payload.data(), sizeof request);
  RunUserRequest(request);
}

void CRPCClient::RunUserRequest(_sRPCUserRequestCmd& request) {
  auto* record = base::View<sBackChannelRPC>(block_);
  *record = {};
  record->header.id = CISP_CMD_BACK_CHANNEL_RPC;
  record->one = 1;
  record->sub_command = request.sub_command;
  const uint32_t count = std::min(request.entry_count, _sRPCUserRequestCmd::kMaxEntries);
  record->entry_count = count;
  for (uint32_t i = 0; i < count; ++i) {
    const auto& entry = request.entries[i];
    record->entries[i] = {.address_low = entry.address,
                          .address_high = 0,
                          .size = entry.size,
                          .attributes = entry.attributes};
  }
  uint32_t reply = sizeof(sBackChannelRPC);
  const bool answered = PostCmdSynchronous(block_address_, sizeof(sBackChannelRPC), reply) == 0;
  // Without an answer the host wrote nothing: that is its time-out, not success.
  const uint32_t status = answered ? record->status.get() : kRPCExeTimeout;
  // The status reaches only a callback; a waiting caller gets the signal alone and, as FileRequest
  // does, reads the outcome from its own memory.
  if (request.mode == 0) {
    KS_signal(static_cast<SEMA>(request.semaphore));
  } else if (request.callback != nullptr) {
    // Runs in the back channel's task, which sends nothing more until it returns, and receives the
    // address of DataProcessor's local copy, so the pointer must not be kept.
    request.callback(&request, status);
  }
}

int CRPCClient::FileRead(const char* name, uint32_t name_length, void* buffer, uint32_t count,
                         uint32_t offset) {
  // The two area words differ by request: reading 64 bytes at offset 128 stores 128 and 64, while
  // appending 64 bytes in FileWrite stores 64 and 1.
  return FileRequest(kRPCFileRead, {reinterpret_cast<const std::byte*>(name), name_length}, buffer,
                     count, offset, count, nullptr);
}

int CRPCClient::FileWrite(const char* name, uint32_t name_length, const void* buffer,
                          uint32_t count, bool append) {
  return FileRequest(kRPCFileWrite, {reinterpret_cast<const std::byte*>(name), name_length},
                     const_cast<void*>(buffer), count, count, append ? 1 : 0, nullptr);
}

int CRPCClient::FileInfo(sCIspCmdBackChannelDbgRPCFileInfo* info) {
  const uint32_t length = info->name_length;
  // The length is cut to one above the limit, not to the limit, so an oversized one still fails
  // FileRequest's check with 1 while the span stays bounded.
  return FileRequest(kRPCFileInfo,
                     {reinterpret_cast<const std::byte*>(info->name),
                      std::min<uint32_t>(length, sCIspCmdBackChannelDbgRPCFileInfo::kMaxName + 1)},
                     nullptr, 0, 0, 0, info);
}

/// The area's words 196 and 200 are the request's; an information request copies the answered
/// area back into `info`.
int CRPCClient::FileRequest(uint32_t sub_command, std::span<const std::byte> name, void* buffer,
                            uint32_t count, uint32_t word196, uint32_t word200,
                            sCIspCmdBackChannelDbgRPCFileInfo* info) {
  if (enable_ == 0) return 0;
  if (name.size() > sCIspCmdBackChannelDbgRPCFileInfo::kMaxName) return 1;
  const auto area = DeviceAddress32(file_area_);
  // An information request has no data buffer; its 0 only fills the second entry, which an
  // entry_count of 1 leaves out of the record.
  const auto data = info != nullptr ? std::optional<uint32_t>(0) : DeviceAddress32(buffer);
  if (!area || !data) return -1;

  _sRPCUserRequestCmd request{};
  request.mode = 0;
  request.semaphore = static_cast<uint64_t>(file_semaphore_);
  request.sub_command = sub_command;
  request.entry_count = info != nullptr ? 1 : 2;
  request.entries[0] = {*area, sizeof(sCIspCmdBackChannelDbgRPCFileInfo), 0};
  request.entries[1] = {*data, count, 0};

  CScopedLock lock(request_lock_);
  *file_area_ = {};
  // The clearing above leaves zeros after a shorter name, so nothing of an earlier one remains.
  std::memcpy(file_area_->name, name.data(), name.size());
  file_area_->name_length = static_cast<uint32_t>(name.size());
  file_area_->word196 = word196;
  file_area_->word200 = word200;
  (void)SendUserRequest(&request);
  // Both reads come before the lock is released, because the next file request clears the area.
  if (info != nullptr) *info = *file_area_;
  return static_cast<int>(file_area_->result.get());
}

int CRPCClient::ErrorNotification(uint32_t code, uint32_t value, uint32_t channel) {
  if (enable_ == 0) return 0;
  // NotificationSend unpacks by the same positions, so a change here needs its match there;
  // os::kNoWait keeps the reporter from blocking at the cost of a dropped notice.
  const Arguments arguments{.word4 = channel, .word8 = code, .word12 = value};
  if (Post(kErrorNotification, arguments, 20, os::kNoWait) == 0) return 0;
  VRN_WARNING("%s: Error notification dropped", NameGet());
  return 1;
}

int CRPCClient::ControllerNotification(uint32_t id_word, uint32_t value) {
  if (enable_ == 0) return 0;
  const Arguments arguments{.word4 = value, .word8 = id_word};
  if (Post(kControllerNotification, arguments, 16, os::kNoWait) == 0) return 0;
  VRN_WARNING("%s: Controller notification dropped", NameGet());
  return 1;
}

int CRPCClient::NotificationSend(Command code, const Arguments& arguments) {
  uint32_t length = 0;
  if (code == kErrorNotification) {
    auto* record = base::View<sErrorNotification>(block_);
    *record = {};
    record->header.id = CISP_CMD_CH_ERROR_NOTIFICATION;
    record->channel = arguments.word4;
    record->code = arguments.word8;
    record->value = arguments.word12;
    length = sizeof(sErrorNotification);
  } else {
    // No header id is written on this path: id_word is stored as the caller gave it.
    auto* record = base::View<sControllerNotification>(block_);
    *record = {};
    record->id_word = arguments.word8;
    record->value = arguments.word4;
    length = sizeof(sControllerNotification);
  }
  uint32_t reply = length;
  return PostCmdSynchronous(block_address_, length, reply);
}
