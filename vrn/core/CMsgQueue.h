// Commands and buffer messages that a filter sets aside, in arrival order, until its next frame.
// Entries come from a CPool that several queues may share; whoever takes an entry out returns it to
// that pool. The queue does not retain buffers, and it has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CFifo.h"
#include "vrn/core/message.h"

enum class eCListMsgCmdType : uint32_t { kCommand, kBufferReferences };

struct sEntry {
  using Handler = void (*)(void* owner, int kind, size_t length, const void* arguments);

  struct Command {
    int kind;
    size_t length;
    std::byte arguments[vrn::kMessageBodySize];
    Handler handler;
  };
  struct Buffers {
    size_t input;
    size_t count;
    CBuffer* references[vrn::kMaxBuffersPerMessage];
    size_t extra_length;
    std::byte extra[56];
  };

  eCListMsgCmdType type;
  union {
    Command command;
    Buffers buffers;
  };
};
static_assert(sizeof(sEntry) == 200);

class CMsgQueue {
 public:
  /// The pool's blocks hold an sEntry each. `owner` is handed to the commands' handlers.
  CMsgQueue(CPool* pool, void* owner, size_t capacity);

  // Each Put answers 0, or -1 when the pool is empty, the queue full or the message too large.
  int Put(size_t input, std::span<CBuffer* const> buffers, std::span<const std::byte> extra);
  int Put(int kind, size_t length, const void* arguments, sEntry::Handler handler);
  /// Appends an entry that was taken from a queue on the same pool.
  int Put(const sEntry* entry) { return entries_.Put(entry); }

  /// Removes the oldest entry and reports its type (`type` may be null); null when empty.
  sEntry* Get(eCListMsgCmdType* type);
  // Remove the oldest entry only if it is of that type.
  sEntry* GetCmd() { return GetIf(eCListMsgCmdType::kCommand); }
  sEntry* GetBuffRef() { return GetIf(eCListMsgCmdType::kBufferReferences); }
  sEntry* PeekByIndex(size_t index) const {
    return static_cast<sEntry*>(entries_.PeekByIndex(index));
  }
  size_t CountGet() const { return entries_.CountGet(); }

  /// Runs the waiting commands and returns their entries to the pool.
  void ProcessCmd();

 private:
  sEntry* Append(eCListMsgCmdType type);
  sEntry* GetIf(eCListMsgCmdType type);

  CFifo entries_;
  CPool* pool_;
  void* owner_;
};
