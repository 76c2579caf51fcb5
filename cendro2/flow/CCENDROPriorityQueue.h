// The commands that the flow controller has accepted and not yet carried out: two queues of 64 for
// each of up to twelve clients. The next command is the ready one of the highest client priority,
// and the oldest among equals. When a client's rate control runs in the firmware, B frames wait
// until the reference frame that follows them in display order has arrived, and then follow it.
//
// Only a ready command can leave, and one that is not ready holds up those behind it in its queue.
// Used from the flow controller's task alone; nothing allocates after construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cendro2/flow/encode_job.h"
#include "cendro2/ratecontrol/Trace.h"

namespace cendro {

class CCENDROPriorityQueue {
 public:
  static constexpr uint32_t kMaxClients = 12;
  static constexpr uint32_t kQueuesPerClient = 2;
  static constexpr uint32_t kQueueDepth = 64;
  static constexpr uint32_t kNoClient = 0xFFFF'FFFF;

  struct FrameInfo {
    FrameInfo() = default;
    FrameInfo(uint32_t a, uint32_t b, uint32_t last_p, uint32_t queue)
        : ordering_a(a), ordering_b(b), last_p_in_gop(last_p), queue_index(queue) {}

    uint32_t ordering_a = 0;
    uint32_t ordering_b = 0;
    uint32_t last_p_in_gop = 0;
    uint32_t queue_index = 0;
    uint32_t frame_number = 0;
    uint32_t frame_type = 0;
    uint32_t closing_frame = 0;
  };
  static_assert(sizeof(FrameInfo) == 28);

  /// What Peek shows of the next command.
  struct Head {
    uint32_t codec;
    uint32_t client_id;
    uint32_t sequence;
    uint32_t command_id;
    std::byte* record;
  };

  /// `debug` prints only with the print switch on; `log` always.
  CCENDROPriorityQueue(Trace debug, Trace log);

  /// The slot of the client, or kNoClient.
  uint32_t GetClientIndexFromID(uint32_t client_id) const;
  bool IsClientRegistered(uint32_t client_id) const {
    return GetClientIndexFromID(client_id) != kNoClient;
  }
  [[nodiscard]] bool AddClient(uint32_t client_id, uint32_t& index, uint32_t codec);
  [[nodiscard]] bool RemoveClient(uint32_t client_id);
  bool SetClientPriority(uint32_t client_id, int32_t priority);
  bool SetClientUseFirmwareRC(uint32_t client_id, bool on);
  void GetNumClientsPerCodec(uint32_t& h264, uint32_t& hevc) const;

  /// ENCODE records are read for their frame number and type, at the codec's place.
  [[nodiscard]] bool Enqueue(uint32_t client_id, uint32_t sequence, uint32_t command_id,
                             std::byte* record, const FrameInfo& frame);
  [[nodiscard]] bool Peek(Head& head) const;
  [[nodiscard]] bool Dequeue(sCmdInformation& information);
  /// The client's oldest command, queue 0 first, ready or not.
  [[nodiscard]] bool Flush(uint32_t client_id, sCmdInformation& information);
  /// Closes the run of B frames of that queue at `frame_number`.
  bool Complete(uint32_t client_id, uint32_t frame_number, uint32_t queue_index);
  /// Rewinds the last non-B frame number after frame `frame_number` was dropped.
  bool RestoreClientLastNonBFrameNumber(uint32_t client_id, uint32_t frame_number);

 private:
  struct Command {
    uint32_t sequence;
    uint32_t command_id;
    std::byte* record;
    bool ready;
    FrameInfo frame;
  };

  class CommandQueue {
   public:
    void Clear(uint32_t client_id, uint32_t codec);
    bool empty() const { return write_ == read_; }
    bool full() const { return write_ - read_ >= kQueueDepth; }
    Command& at(uint32_t counter) { return commands_[counter % kQueueDepth]; }
    const Command& head() const { return commands_[read_ % kQueueDepth]; }
    Command& head() { return commands_[read_ % kQueueDepth]; }
    void Push(const Command& command);
    Command Pop();
    void Complete(uint32_t frame_number);
    void RestoreLastNonBFrameNumber(uint32_t frame_number);

    uint32_t client_id = 0;
    uint32_t codec = 0;
    int32_t priority = 0;
    bool firmware_rate_control = false;

   private:
    void ReorderFrames(uint32_t position);
    void SetFrameType(Command& command, uint32_t type) const;

    uint32_t write_ = 0;
    uint32_t read_ = 0;
    uint32_t last_non_b_ = 0;
    uint32_t non_b_before_last_ = 0;
    std::array<Command, kQueueDepth> commands_{};
  };

  struct Client {
    bool registered = false;
    uint32_t client_id = 0;
    uint32_t codec = 0;
    int32_t priority = 0;
    std::array<CommandQueue, kQueuesPerClient> queues;
  };

  /// The queue whose head leaves next, or null.
  const CommandQueue* Select() const;
  CommandQueue* Select() {
    return const_cast<CommandQueue*>(static_cast<const CCENDROPriorityQueue*>(this)->Select());
  }
  Client* Find(uint32_t client_id);
  static void Fill(sCmdInformation& information, const CommandQueue& queue, const Command& command);

  Trace debug_;
  Trace log_;
  uint32_t registered_ = 0;
  std::array<Client, kMaxClients> clients_;
};

/// B frames, as the queue tells them apart.
constexpr bool IsBFrameType(uint32_t type) { return type == 2 || type == 11; }

}  // namespace cendro
