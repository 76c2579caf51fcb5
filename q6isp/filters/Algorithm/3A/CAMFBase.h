// The common base of the exposure and white-balance filters: a multi-channel filter whose public
// operations post numbered commands to its own task. A command either runs at once on that task
// (apply-now flag set) or waits in the pending queue until the next trigger data message, when
// DataProcessor runs it. The 16 entries of the command pool are the only store for waiting
// commands; the pending and execution queues both draw on it.
//
// Every command payload starts with s3ACmdHead. The receiving filter writes its answer into the
// head's status before the sender is released, so a setter returns what the handler side said
// (0, or all ones for no channel, no handler or no room), not only that the post arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vrn/core/CFifo.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"

/// Codes of the commands that every 3A filter understands.
enum eCAMFCmd : int {
  kAMFReset = 0,
  kAMFUpdateSuspend = 1,
  kAMFUpdateResume = 2,
  kAMFPropertyWrite = 3,
  kAMFPropertyRead = 4,
  kAMFProcessFreqSet = 5,
};

/// The start of every 3A command payload.
struct s3ACmdHead {
  uint64_t channel;  ///< Filter channel; the receiver masks it with 0x7FFFFFFF and clamps it.
  uint8_t now;       ///< 1: run at once; 0: queue for the next trigger.
  uint8_t reserved[3];
  int32_t status;  ///< Written by the receiver: 0, or -1 (all ones) when the command failed.
};
static_assert(sizeof(s3ACmdHead) == 16);

/// A command payload: the head, then the arguments, naturally aligned.
template <typename Args>
struct s3ACmd {
  s3ACmdHead head;
  Args args;
};
/// A command without arguments.
struct s3ACmdNone {
  s3ACmdHead head;
};

/// The command word's length byte of a payload: the code word plus the payload.
template <typename Payload>
inline constexpr size_t k3ACmdLength = sizeof(int32_t) + sizeof(Payload);
template <typename Args>
inline constexpr size_t k3ACmdLengthOf = k3ACmdLength<s3ACmd<Args>>;

/// Codes 3 and 4.
struct sAMFPropertyArgs {
  uint32_t property;
  uint32_t value;  ///< Read: the answer.
};
/// Code 5.
struct sAMFProcessFreqArgs {
  uint16_t frequency;
};
static_assert(k3ACmdLength<s3ACmdNone> == 20 && k3ACmdLengthOf<sAMFPropertyArgs> == 28 &&
              k3ACmdLengthOf<sAMFProcessFreqArgs> == 28);

class CAMFBase : public CMultiFilter {
 public:
  static constexpr size_t kCommandPoolEntries = 16;
  static constexpr size_t kCommandEntrySize = 200;
  static constexpr int kFailed = -1;  ///< All ones: no channel, no handler, no room or no time.
  /// Runs one command on the filter's task; the payload starts with s3ACmdHead.
  using CmdHandler = void (*)(CAMFBase& filter, int code, void* payload);

  CAMFBase(const char* name, CObject* parent, int priority, size_t channels, size_t inputPorts,
           size_t outputPorts, size_t pools);
  ~CAMFBase() override;

  virtual int Reset(size_t channel, bool now);
  virtual int UpdateSuspend(size_t channel, bool now);
  virtual int UpdateResume(size_t channel, bool now);
  /// Waits at most `timeout` (negative: without limit) for the acknowledgement.
  virtual int PropertyWrite(size_t channel, uint32_t property, uint32_t value, int timeout);
  virtual int PropertyRead(size_t channel, uint32_t property, uint32_t* value);
  virtual int ProcessFreqSet(size_t channel, uint16_t frequency, bool now);

  uint32_t ProcessFreqGet() const { return processFrequency; }

 protected:
  void ChannelStarted(size_t channel) override;
  void ChannelStopped(size_t channel) override;
  /// Runs the queued commands on a trigger; ignores every other data message.
  void DataProcessor(size_t input, std::span<std::byte> payload) override;

  /// Posts `command` as code `code` and waits; copies the answer back into `command`.
  template <typename Payload>
  int Post(int code, size_t channel, bool now, Payload& command,
           const vrn::CmdWait& wait = os::kForever) {
    command.head.channel = channel;
    command.head.now = now ? 1 : 0;
    command.head.status = 0;
    return PostBytes(code, &command, sizeof(Payload), wait);
  }
  template <typename Args>
  int PostArgs(int code, size_t channel, bool now, Args& args) {
    s3ACmd<Args> command{.head = {}, .args = args};
    const int status = Post(code, channel, now, command);
    args = command.args;
    return status;
  }
  int PostNone(int code, size_t channel, bool now) {
    s3ACmdNone command{};
    return Post(code, channel, now, command);
  }

  /// Steps 4 and 5 of the dispatch contract, after the filter has clamped the channel and found
  /// the handler: run it now, or copy the payload into a pending entry. Answers 0, or all ones
  /// with a log when the pool has no free entry.
  int RunOrQueue(int code, size_t size, size_t copySize, void* payload, CmdHandler handler);
  /// The handler of a queued command, looked up again when the trigger runs it.
  virtual CmdHandler HandlerFor(int code) const = 0;

  /// The channel word's clamp (step 1 of the contract): low 31 bits, at most the last channel.
  static size_t ClampChannel(s3ACmdHead& head, size_t channelCount);
  /// Writes the dispatch's answer into the command for its sender, and returns it.
  static int Answer(void* payload, size_t length, int status);

  size_t PendingCountGet() const { return pendingQueue.CountGet(); }

  CPool commandPool;
  CMsgQueue executionQueue;
  CMsgQueue pendingQueue;
  uint32_t processFrequency = 1;

 private:
  int PostBytes(int code, void* payload, size_t size, const vrn::CmdWait& wait);
  static void RunQueued(void* owner, int code, size_t length, const void* payload);

  bool queuedCommandNoted = false;
};
