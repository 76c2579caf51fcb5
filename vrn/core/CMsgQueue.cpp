// Filling and draining a filter's queue of deferred messages.
#include "vrn/core/CMsgQueue.h"

#include <algorithm>

#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CMsgQueue";
}

CMsgQueue::CMsgQueue(CPool* pool, void* owner, size_t capacity)
    : entries_(capacity), pool_(pool), owner_(owner) {}

/// A new entry at the tail, for the caller to fill; null without room.
sEntry* CMsgQueue::Append(eCListMsgCmdType type) {
  VRN_ASSERT(pool_->BlockSizeGet() >= sizeof(sEntry));
  auto* entry = entries_.IsFull() ? nullptr : static_cast<sEntry*>(pool_->Get());
  if (entry == nullptr) return nullptr;
  entry->type = type;
  entries_.Put(entry);
  return entry;
}

int CMsgQueue::Put(size_t input, std::span<CBuffer* const> buffers,
                   std::span<const std::byte> extra) {
  if (buffers.size() > vrn::kMaxBuffersPerMessage || extra.size() > sizeof(sEntry::Buffers::extra))
    return -1;
  sEntry* entry = Append(eCListMsgCmdType::kBufferReferences);
  if (entry == nullptr) return -1;
  entry->buffers = {.input = input, .count = buffers.size(), .extra_length = extra.size()};
  std::ranges::copy(buffers, entry->buffers.references);
  std::ranges::copy(extra, entry->buffers.extra);
  return 0;
}

int CMsgQueue::Put(int kind, size_t length, const void* arguments, sEntry::Handler handler) {
  if (length > sizeof(sEntry::Command::arguments)) return -1;
  sEntry* entry = Append(eCListMsgCmdType::kCommand);
  if (entry == nullptr) return -1;
  entry->command = {.kind = kind, .length = length, .handler = handler};
  std::copy_n(static_cast<const std::byte*>(arguments), length, entry->command.arguments);
  return 0;
}

sEntry* CMsgQueue::Get(eCListMsgCmdType* type) {
  auto* entry = static_cast<sEntry*>(entries_.Get());
  if (entry != nullptr && type != nullptr) *type = entry->type;
  return entry;
}

sEntry* CMsgQueue::GetIf(eCListMsgCmdType type) {
  const sEntry* oldest = PeekByIndex(0);
  return oldest != nullptr && oldest->type == type ? Get(nullptr) : nullptr;
}

void CMsgQueue::ProcessCmd() {
  while (sEntry* entry = GetCmd()) {
    const sEntry::Command& command = entry->command;
    command.handler(owner_, command.kind, command.length, command.arguments);
    pool_->Return(entry);
  }
}
