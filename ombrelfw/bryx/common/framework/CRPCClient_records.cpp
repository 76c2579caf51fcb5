// Building, sending and acknowledging the records of the back channel, on the client's task.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "hal/memory.h"
#include "ombrelfw/bryx/common/Debug/CTraceBuffer.h"
#include "ombrelfw/bryx/common/framework/CRPCClient.h"
#include "ombrelfw/bryx/common/misc/SysUtil.h"
#include "vrn/link/IOProcessorChannel.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr char kLogSource[] = "./bryx/common/framework/CRPCClient";

namespace wire = ombrel::wire;
using ombrel::wire::kBackChannelBuffer;
using wire::ResetNotification;

/// The id of the record that each kind of request sends, in the order of `CRPCClient::Kind`.
constexpr uint16_t kRecordIds[] = {wire::CBRYX_CMD_CH_ERROR_NOTIFICATION,
                                   wire::CBRYX_CMD_CH_POWER_CONTROL,
                                   wire::CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP,
                                   wire::CBRYX_CMD_CH_RESET_NOTIFICATION,
                                   wire::CBRYX_CMD_PROGRAM_EVENT,
                                   wire::CBRYX_CMD_DBG_EVENT,
                                   wire::CBRYX_CMD_BACK_CHANNEL_RPC};
// The table is indexed by kind, so a kind added after kFileOperation without an id stops the
// build. The order is not checked here and must follow the enum by hand.
static_assert(std::size(kRecordIds) == CRPCClient::kFileOperation + 1);

template <typename Record>
Record& RecordIn(std::byte* buffer) {
  static_assert(sizeof(Record) <= kBackChannelBuffer);
  return *reinterpret_cast<Record*>(buffer);
}

}  // namespace

void CRPCClient::DataProcessor(size_t, std::span<std::byte> payload) {
  Request request;
  VRN_ASSERT(payload.size() >= sizeof request);
  std::memcpy(&request, payload.data(), sizeof request);
  // A trace post carries no record of its own: the points lie in the trace buffers. It must branch
  // off here, because Execute asserts on this kind.
  if (request.kind == kTracePost) return PostTrace();
  Execute(request);
}

// Runs on the client's task, like DataProcessor, so acknowledgements and requests never touch the
// buffers and the cache at the same time.
int CRPCClient::SignalProcessor(os::Semaphore semaphore) {
  if (semaphore == cmdSemaT2H) {
    HandleAcknowledgements();
  } else if (semaphore == traceFlushSema) {
    TraceLine(*this, "%s:[%lld] traceFlushSema is up", "SignalProcessor",
              static_cast<long long>(IspTimeCodeGet()));
    MRL_timer_cancel(traceFlushTimer);
    // The flush takes its place in the pipe like the other requests. It must not wait for room,
    // since this task is the one that empties the pipe.
    PostRequest({.kind = kTracePost, .word = 0, .semaphore = 0}, os::kNoWait);
  }
  return 0;
}

/// A free buffer, or else a cache element in which the record waits for one.
std::byte* CRPCClient::TakeRecordSpace(CacheElement*& cached) {
  cached = nullptr;
  // Taking a free buffer first cannot overtake records in the cache: SendCached runs after each
  // returned buffer and stops only when the queue or the buffer pool is empty, so a free buffer
  // here means that no record is waiting.
  if (auto* buffer = static_cast<std::byte*>(pCmdBufPool.Get())) return buffer;
  cached = static_cast<CacheElement*>(pCmdBufCachePool.Get());
  // With 15 records at the host and 512 in the cache, one more record ends here.
  if (cached == nullptr) {
    CLogger::Print("MSG: out of command cache!\n");
    VRN_ASSERT(0);
  }
  return cached->record;
}

void CRPCClient::Execute(const Request& request) {
  VRN_ASSERT_TEXT(request.kind <= kFileOperation && request.kind != kTracePost, "false");
  CacheElement* cached;
  std::byte* record = TakeRecordSpace(cached);
  // Spaces are reused, so the whole one is cleared. FillRecord writes only the fields it needs and
  // relies on the rest being zero.
  std::memset(record, 0, kBackChannelBuffer);
  // `file` shares a union with the event and the reset ids. For another kind, `result` would be
  // made of their bytes.
  uint32_t* result = request.kind == kFileOperation ? request.file.result : nullptr;
  // The token is taken now even if the record goes to the cache, so a waiting record already owns
  // its map entry.
  const uint32_t token = eventMap.Take(kRecordIds[request.kind], request.semaphore, result);
  const uint32_t length = FillRecord(request, record, token);
  TraceRecord(request);
  if (cached) {
    // The length is kept beside the record because SendCached sends it later without the request.
    // The queue has as many places as the pool has elements, 512, so Put finds room.
    cached->length = length;
    VRN_ASSERT(pCmdBufCacheQ.Put(cached) == 0);
    return;
  }
  SendRecord(record, length);
}

// Writes the header and the fields of the request's kind into a zeroed space and answers the
// number of bytes to send, which for a file operation is less than what it fills.
uint32_t CRPCClient::FillRecord(const Request& request, std::byte* record, uint32_t token) {
  auto& header = RecordIn<wire::BackChannelHeader>(record);
  header.token = token;
  header.status = 0;
  header.id = kRecordIds[request.kind];
  switch (request.kind) {
    case kErrorNotification:
      return sizeof(wire::ErrorNotification);
    case kPowerControl:
      RecordIn<wire::PowerControl>(record).norm = request.word & wire::PowerControl::kNorm;
      return sizeof(wire::PowerControl);
    case kResetNotification: {
      auto& reset = RecordIn<ResetNotification>(record);
      reset.phase = request.word;
      uint16_t count = 0;
      // Closes the gaps: ids 5, kNoId, 7 and then only kNoId become 5, 7 with a count of 2, and
      // the other places stay zero.
      for (const uint16_t id : request.ids) {
        if (id != ResetNotification::kNoId) reset.ids[count++] = id;
      }
      reset.count = count;
      return sizeof(ResetNotification);
    }
    case kProgramEvent: {
      auto& event = RecordIn<wire::ProgramEvent>(record);
      event.uuid = request.event.uuid;
      event.programId = request.event.programId;
      event.processId = request.event.processId;
      event.procedureId = request.event.procedureId;
      event.event = static_cast<wire::ProgramEventKind>(request.event.value);
      return sizeof(wire::ProgramEvent);
    }
    case kDebugEvent: {
      auto& event = RecordIn<wire::DebugEvent>(record);
      event.uuid = request.event.uuid;
      event.programId = request.event.programId;
      event.processId = request.event.processId;
      event.procedureId = request.event.procedureId;
      event.value = request.event.value;
      event.argument = request.event.argument;
      return sizeof(wire::DebugEvent);
    }
    case kFileOperation: {
      const FileRequest& file = request.file;
      auto& operation = RecordIn<wire::FileOperation>(record);
      const bool information = file.operation == wire::FileOperation::kInformation;
      operation.one = 1;
      operation.operation = file.operation;
      // File information needs only the argument descriptor. Reads and writes add a second one for
      // the data.
      operation.descriptor_count = information ? 1 : 2;
      // This address points into the record itself, so it holds only while the record stays where
      // it is. SendCached sets it again after its copy.
      operation.argument_address = hal::AddressOf(operation.name).value();
      // The argument is the tail of the record, from the end of the sent part to the end of the
      // structure.
      operation.argument_length = sizeof(wire::FileOperation) - wire::FileOperation::kSentSize;
      operation.data_address = file.dataAddress;
      operation.data_length = file.dataLength;
      std::memcpy(operation.name, file.name, std::min(file.nameLen, kMaxNameLen));
      operation.name_length = file.nameLen;
      operation.word328 = file.word328;
      operation.word332 = file.word332;
      return wire::FileOperation::kSentSize;
    }
    default:
      VRN_ASSERT(false);
      return 0;
  }
}

void CRPCClient::TraceRecord(const Request& request) {
  if (!TraceEnabled(*this)) return;
  // Only the two event cases may read through this reference, since other kinds fill another
  // member of the union or none.
  const auto& event = request.event;
  switch (request.kind) {
    case kPowerControl:
      TraceLine(*this, "Power Control Notification (0x%x) being sent to the host with Norm %d",
                wire::CBRYX_CMD_CH_POWER_CONTROL, request.word);
      break;
    case kResetNotification:
      TraceLine(*this, "Reset Notification (%d) being sent to the host. start=%d, end=%d",
                wire::CBRYX_CMD_CH_RESET_NOTIFICATION,
                (request.word & ResetNotification::kStart) != 0,
                (request.word & ResetNotification::kEnd) != 0);
      break;
    case kErrorNotification:
      TraceLine(*this, "Error Notification (%d) ch %d being sent to the host.",
                wire::CBRYX_CMD_CH_ERROR_NOTIFICATION, 0);
      break;
    case kProgramEvent:
      TraceLine(*this, "Program Event (0x%x) (0x%x 0x%x 0x%x 0x%llx)\n", event.value,
                event.programId, event.processId, event.procedureId,
                static_cast<unsigned long long>(event.uuid));
      break;
    case kDebugEvent:
      TraceLine(*this, "Dbg Event (0x%x) (0x%x 0x%x 0x%x 0x%x 0x%llx)", event.value,
                event.programId, event.processId, event.procedureId, event.argument,
                static_cast<unsigned long long>(event.uuid));
      break;
    default:
      break;
  }
}

void CRPCClient::SendRecord(std::byte* buffer, uint32_t length) {
  // The extent is the whole buffer and not `length`, because a file operation's name lies beyond
  // the part that is sent.
  SendRecordAt(hal::AddressOf(buffer), length, kBackChannelBuffer);
}

void CRPCClient::SendRecordAt(hal::Address address, uint32_t length, size_t extent) {
  if (t2hHandle_ == nullptr) {
    VRN_ERROR("t2hchIOMan is NULL");
    VRN_ASSERT_TEXT(0, "rc == 0");
  }
  // The host reads the memory itself, so the record must have left the processor's cache before
  // the message announces it.
  vrn::CleanHostMemory(address, extent);
  // Only the address and length travel. The buffer must stay untouched until Acknowledge gets the
  // same address back.
  const int rc = IOProcessorChannelSend(t2hHandle_,
                                        {.address = address, .length = length, .argument = length});
  VRN_ASSERT(rc == 0);
}

/// One of the command buffers, or null for an address that is none of them.
std::byte* CRPCClient::BufferAt(hal::Address address) const {
  const uint64_t offset = address.value() - pCmdBuf.value();
  // An address below the first buffer wraps the subtraction, hence its own test. Past that, only
  // exact multiples count: three buffer sizes give the fourth buffer, one byte more gives null.
  if (address.value() < pCmdBuf.value() || offset >= kCmdBuffers * kBackChannelBuffer ||
      offset % kBackChannelBuffer != 0)
    return nullptr;
  return cmdBuffers_ + offset;
}

void CRPCClient::HandleAcknowledgements() {
  while (const auto answer = IOProcessorChannelReceive(t2hHandle_)) Acknowledge(*answer);
}

void CRPCClient::Acknowledge(const vrn::ChannelMessage& answer) {
  // The trace share is not one of the command buffers, so it must be recognised before BufferAt,
  // whose null would fail the assertion below.
  if (answer.address == traceBufferShare) {
    vrn::InvalidateHostMemory(traceBufferShare, sizeof(wire::BackChannelHeader));
    (void)eventMap.Release(share_->header.token, wire::CBRYX_CMD_CH_SIGNPOST_NOTIFICATION_GROUP);
    firmwareHoldsShare_ = true;
    // Only a full buffer follows at once. Without this test MoveOldest would take the buffer still
    // being filled, which is left to the flush timer.
    if (traceBufferControl->HasFull())
      SendTraceShare(traceBufferControl->MoveOldest(share_->records));
    return;
  }
  std::byte* buffer = BufferAt(answer.address);
  const bool rc = buffer != nullptr;
  VRN_ASSERT(rc == true);
  // Drops stale cached bytes, so that the header and word328 are read as the host left them.
  vrn::InvalidateHostMemory(answer.address, kBackChannelBuffer);
  const auto& header = RecordIn<wire::BackChannelHeader>(buffer);
  const RPCEventMap::Entry entry = eventMap.Release(header.token, header.id);
  // `result` is set by file requests alone; the host's answer for it comes back in word328. It is
  // read before the buffer returns to the pool and stored before the signal, so the waiter finds
  // it in place.
  if (entry.cmdId == wire::CBRYX_CMD_BACK_CHANNEL_RPC && entry.result)
    *entry.result = RecordIn<wire::FileOperation>(buffer).word328;
  VRN_ASSERT(pCmdBufPool.Put(buffer) == 0);
  if (entry.semaphore) os::Signal(entry.semaphore);
  // Comes after the Put above, which frees the buffer that the oldest cached record can now take.
  SendCached();
}

void CRPCClient::SendCached() {
  while (!pCmdBufCacheQ.IsEmpty() && !pCmdBufPool.IsEmpty()) {
    auto* cmd = static_cast<CacheElement*>(pCmdBufCacheQ.Get());
    VRN_ASSERT_TEXT(cmd, "cmd");
    auto* buf = static_cast<std::byte*>(pCmdBufPool.Get());
    VRN_ASSERT_TEXT(buf, "buf");
    const uint32_t insize = cmd->length;
    VRN_ASSERT(insize > 0);
    // Copies the full buffer size, since `insize` leaves out the tail of a file operation.
    std::memcpy(buf, cmd->record, kBackChannelBuffer);
    auto& header = RecordIn<wire::BackChannelHeader>(buf);
    if (header.id == wire::CBRYX_CMD_BACK_CHANNEL_RPC) {
      auto& operation = RecordIn<wire::FileOperation>(buf);
      // The copied address still points to the name in the cache element, which goes back to its
      // pool next and may be overwritten.
      operation.argument_address = hal::AddressOf(operation.name).value();
    }
    (void)pCmdBufCachePool.Return(cmd);
    SendRecord(buf, insize);
  }
}
