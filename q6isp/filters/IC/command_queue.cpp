/*
 * Builds the record pool with its two queues, fills records with a command and its arguments, and
 * moves pending records to ready. Create has to succeed before records are taken or moved. A
 * record stays current from Take until Queued or Return clears it, or another Take replaces it.
 */
#include "q6isp/filters/IC/command_queue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace q6isp::capture {

// The queues go before the pool they were built on.
CaptureCommandQueue::~CaptureCommandQueue() {
  delete pending_;
  delete ready_;
  delete pool_;
}

bool CaptureCommandQueue::Create(void* owner) {
  pool_ = new (std::nothrow) CPool(kRecordCount, sizeof(sEntry), alignof(sEntry));
  if (pool_ == nullptr) return false;
  ready_ = new (std::nothrow) CMsgQueue(pool_, owner, kQueueDepth);
  pending_ = new (std::nothrow) CMsgQueue(pool_, owner, kQueueDepth);
  return ready_ != nullptr && pending_ != nullptr;
}

sEntry* CaptureCommandQueue::Take(int code, size_t length, const void* arguments,
                                  sEntry::Handler handler) {
  auto* record = static_cast<sEntry*>(pool_->Get());
  if (record == nullptr) return nullptr;
  record->type = eCListMsgCmdType::kCommand;
  sEntry::Command& command = record->command;
  command.kind = code;
  // Longer arguments are cut to the record's room; clearing first keeps an earlier command's bytes
  // from the handler.
  command.length = std::min(length, sizeof(command.arguments));
  std::memset(command.arguments, 0, sizeof(command.arguments));
  if (arguments != nullptr) std::memcpy(command.arguments, arguments, command.length);
  command.handler = handler;
  current_ = record;
  return record;
}

void CaptureCommandQueue::Return(sEntry* record) {
  if (record == nullptr) return;
  if (record == current_) current_ = nullptr;
  (void)pool_->Return(record);
}

int CaptureCommandQueue::MovePendingToReady(Dropped dropped, void* context) {
  while (sEntry* record = pending_->GetCmd()) {
    if (ready_->Put(record) != 0) {
      if (dropped != nullptr) dropped(context, *record);
      Return(record);
      // Records behind the dropped one stay pending.
      return -1;
    }
  }
  return 0;
}

}  // namespace q6isp::capture
