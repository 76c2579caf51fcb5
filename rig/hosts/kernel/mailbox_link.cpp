// The host's mailbox driver.
#include "rig/hosts/kernel/mailbox_link.h"

#include <algorithm>
#include <cinttypes>
#include <ranges>

#include "rig/board/failure.h"

namespace rig {

MailboxLink::MailboxLink(Board& board, Mailbox& mailbox)
    : board_(board),
      mailbox_(mailbox),
      drain_timer_(board, [this] { Drain(); }),
      refill_timer_(board, [this] { Refill(); }) {
  mailbox_.host_data().Connect([this](bool level) {
    if (level) drain_timer_.Start(board_.Jitter(kInterruptLatency));
  });
  mailbox_.host_space().Connect([this](bool level) {
    if (level && !backlog_.empty()) refill_timer_.Start(board_.Jitter(kInterruptLatency));
  });
}

void MailboxLink::Send(uint32_t endpoint, uint64_t word) {
  backlog_.push_back({endpoint, word});
  Refill();
}

void MailboxLink::Refill() {
  while (!backlog_.empty() && !mailbox_.inbound_is_full()) {
    const Mailbox::Message message = backlog_.front();
    backlog_.pop_front();
    Note({Exchange::Direction::kToFirmware, message.endpoint, message.word});
    mailbox_.Push(message);
  }
}

void MailboxLink::Drain() {
  while (!stalled_) {
    const std::optional<Mailbox::Message> message = mailbox_.Pop();
    if (!message) return;
    Note({Exchange::Direction::kToHost, message->endpoint, message->word});
    // A copy, since a listener may replace itself.
    if (const Listener listener = listeners_[message->endpoint]) {
      listener(message->word);
    } else {
      unread_[message->endpoint].push_back(message->word);
    }
  }
}

void MailboxLink::Listen(uint32_t endpoint, Listener listener) {
  listeners_[endpoint] = listener;
  if (!listener) return;
  while (const std::optional<uint64_t> word = TryReceive(endpoint)) listener(*word);
}

std::optional<uint64_t> MailboxLink::TryReceive(uint32_t endpoint) {
  std::deque<uint64_t>& words = unread_[endpoint];
  if (words.empty()) return std::nullopt;
  const uint64_t word = words.front();
  words.pop_front();
  return word;
}

uint64_t MailboxLink::Receive(uint32_t endpoint, Duration limit) {
  return ReceiveIf(endpoint, [](uint64_t) { return true; }, limit);
}

uint64_t MailboxLink::ReceiveIf(uint32_t endpoint, base::FunctionRef<bool(uint64_t)> matches,
                                Duration limit) {
  std::deque<uint64_t>& words = unread_[endpoint];
  board_.RunUntil([&] { return std::ranges::any_of(words, matches); }, limit,
                  Format("a word on endpoint %u", endpoint));
  const auto found = std::ranges::find_if(words, matches);
  const uint64_t word = *found;
  words.erase(found);
  return word;
}

uint64_t MailboxLink::Call(uint32_t endpoint, uint64_t word, Duration limit) {
  Send(endpoint, word);
  return Receive(endpoint, limit);
}

void MailboxLink::SetStalled(bool stalled) {
  stalled_ = stalled;
  if (!stalled) drain_timer_.Start(board_.Jitter(kInterruptLatency));
}

void MailboxLink::Reset() {
  backlog_.clear();
  for (auto& [endpoint, words] : unread_) words.clear();
}

void MailboxLink::Note(Exchange exchange) {
  if (transcript_.size() == transcript_limit_) transcript_.pop_front();
  transcript_.push_back(exchange);
}

std::string MailboxLink::DescribeLatestWords() const {
  std::string text;
  const size_t older = transcript_.size() - std::min(transcript_.size(), kLatestWords);
  for (const Exchange& exchange : transcript_ | std::views::drop(older)) {
    const bool to_host = exchange.direction == Exchange::Direction::kToHost;
    text += Format("  %s endpoint %2u  0x%016" PRIx64 "\n", to_host ? "to host   " : "from host ",
                   exchange.endpoint, exchange.word);
  }
  return text;
}

}  // namespace rig
