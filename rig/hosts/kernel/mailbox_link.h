// The host's mailbox driver: it keeps the outbound FIFO drained and sorts the words by endpoint.
//
// A word goes to its endpoint's listener, or else waits to be received. Listeners run from events
// and must not wait; the calls that do wait are for scenarios.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"
#include "rig/devices/kernel/mailbox.h"

namespace rig {

/// How long a scenario waits for the firmware unless it says otherwise.
inline constexpr Duration kReplyLimit = 2s;

class MailboxLink {
 public:
  using Listener = std::function<void(uint64_t word)>;

  struct Exchange {
    enum class Direction { kToFirmware, kToHost };
    Direction direction;
    uint32_t endpoint;
    uint64_t word;
  };

  MailboxLink(Board& board, Mailbox& mailbox);

  Board& board() const { return board_; }

  /// Never waits: what the FIFO has no room for follows as soon as it has.
  void Send(uint32_t endpoint, uint64_t word);

  /// Replaces the endpoint's listener. With an empty one its words wait again.
  void Listen(uint32_t endpoint, Listener listener);

  std::optional<uint64_t> TryReceive(uint32_t endpoint);
  /// The endpoint's next word. The run fails if none comes.
  uint64_t Receive(uint32_t endpoint, Duration limit = kReplyLimit);
  /// The first word that `matches`; the others keep waiting.
  uint64_t ReceiveIf(uint32_t endpoint, base::FunctionRef<bool(uint64_t)> matches,
                     Duration limit = kReplyLimit);
  uint64_t Call(uint32_t endpoint, uint64_t word, Duration limit = kReplyLimit);

  /// A stalled host leaves the outbound FIFO alone, so that it fills.
  void SetStalled(bool stalled);
  /// Forgets every word that is under way or unread.
  void Reset();

  /// Keeps every word from now on, not only the latest few.
  void KeepWholeTranscript() { transcript_limit_ = SIZE_MAX; }
  const std::deque<Exchange>& transcript() const { return transcript_; }
  std::string DescribeLatestWords() const;

 private:
  static constexpr Duration kInterruptLatency = 4us;
  static constexpr size_t kLatestWords = 16;

  void Drain();
  void Refill();
  void Note(Exchange exchange);

  Board& board_;
  Mailbox& mailbox_;
  Timer drain_timer_;
  Timer refill_timer_;
  std::deque<Mailbox::Message> backlog_;
  std::map<uint32_t, Listener> listeners_;
  std::map<uint32_t, std::deque<uint64_t>> unread_;
  std::deque<Exchange> transcript_;
  size_t transcript_limit_ = kLatestWords;
  bool stalled_ = false;
};

}  // namespace rig
