// Commands whose answer comes later than their turn: an object defers them, serves other commands
// and its signals meanwhile, and acknowledges each when its answer is there.
#include <array>
#include <cstdint>
#include <optional>

#include "vrn/core/CIOObject.h"
#include "vrn/os/os.h"
#include "vrn/os/platform.h"
#include "vrn/os/pools.h"
#include "vrn/os/tests/self_test.h"

namespace {

constexpr char kLogSource[] = "commands_image";
constexpr int kPriority = 60;
constexpr size_t kStack = 2048;
constexpr os::Timeout kPatience = 200;

struct Answer {
  int32_t value;
};

/// Holds each `kHold` command until its answer comes: by its signal (the newest one, with the plain
/// acknowledgement) or by a `kRelease` command that names it. Answers `kAnswer` at once.
class Deferrer final : public CIOObject {
 public:
  enum Kind : int { kHold = 1, kAnswer = 2, kRelease = 3, kNothing = 4, kIsHeld = 5 };
  struct Release {
    int32_t value;
    uint32_t held;  ///< The index of the held command, in the order they came.
  };

  Deferrer() : CIOObject("Deferrer", nullptr, kPriority) {
    VRN_ASSERT(CSignalPool::instance->Acquire());
    const os::Semaphore extra[] = {ready_};
    Spawn(kStack, extra);
    ShowCmdSendWarnMsg(false);
    VRN_ASSERT(Start() == 0);
  }
  ~Deferrer() override { EndTask(); }

  /// Signals that the newest held command's answer is there.
  void Answer() { os::Signal(ready_); }

 protected:
  int CmdProcessor(int kind, size_t, size_t, void* arguments) override {
    auto& answer = *static_cast<struct Answer*>(arguments);
    switch (kind) {
      case kHold:
        held_[count_++] = {&answer, CmdDeferringRequest()};
        return 0;
      case kAnswer:
        answer.value = 7;
        return 0;
      case kRelease: {
        const auto [value, index] = *static_cast<Release*>(arguments);
        if (CmdIsDeferred(held_[index].token)) held_[index].answer->value = value;
        CmdAcknowledge(held_[index].token);
        return 0;
      }
      case kIsHeld: {
        auto& query = *static_cast<Release*>(arguments);
        query.value = CmdIsDeferred(held_[query.held].token) ? 1 : 0;
        return 0;
      }
    }
    return 0;
  }
  int SignalProcessor(os::Semaphore) override {
    if (count_ == 0) return 0;
    held_[--count_].answer->value = 42;
    CmdAcknowledge();
    return 0;
  }

 private:
  struct Held {
    struct Answer* answer;
    CmdToken token;
  };
  const os::Semaphore ready_ = os::AcquireSemaphore();
  std::array<Held, 8> held_{};
  size_t count_ = 0;
};

/// A command from a second task, and what it got back.
class Sent {
 public:
  Sent(Deferrer& target, int kind, os::Timeout timeout)
      : target_(target), kind_(kind), timeout_(timeout) {
    const auto send = [] {
      auto& self = *static_cast<Sent*>(os::TaskArgument());
      self.result_ = self.target_.Call(self.kind_, self.answer_, self.timeout_);
      os::Signal(self.done_);
      os::Terminate(os::kThisTask);
    };
    VRN_ASSERT(os::Spawn("sender", kPriority, kStack, send, this) != 0);
  }
  /// One that waits spans of `quiet` while `*progress` moves.
  Sent(Deferrer& target, int kind, os::Timeout quiet, const uint32_t* progress)
      : target_(target), kind_(kind), timeout_(quiet), progress_(progress) {
    const auto send = [] {
      auto& self = *static_cast<Sent*>(os::TaskArgument());
      const auto count = [&self] { return *self.progress_; };
      const vrn::ProgressWait wait{.quiet = self.timeout_, .progress = count};
      auto command = sCIOObjectCmd::With(0, self.kind_, self.answer_);
      self.result_ = self.target_.Cmd(&command, wait);
      self.answer_ = command.As<Answer>();
      os::Signal(self.done_);
      os::Terminate(os::kThisTask);
    };
    VRN_ASSERT(os::Spawn("sender", kPriority, kStack, send, this) != 0);
  }
  /// Waits for the sender to return, however it ends.
  ~Sent() { os::Wait(done_); }

  bool Returned() const { return os::IsSignalled(done_); }
  /// The answer, once the sender returned.
  bool Answered(int32_t value) {
    if (!os::Wait(done_, kPatience * 2)) return false;
    os::Signal(done_);
    return result_ == 0 && answer_.value == value;
  }

 private:
  Deferrer& target_;
  const int kind_;
  const os::Timeout timeout_;
  const uint32_t* const progress_ = nullptr;
  const os::OwnedSemaphore done_;
  int result_ = 1;
  Answer answer_{};
};

/// The held command's sender gets its answer though another command was served in between.
void AnswersOutliveTheNextCommand() {
  Deferrer deferrer;
  Sent held(deferrer, Deferrer::kHold, kPatience);
  os::Sleep(5);
  Answer other{};
  SELF_CHECK(deferrer.Call(Deferrer::kAnswer, other) == 0 && other.value == 7);
  SELF_CHECK(!held.Returned());
  deferrer.Answer();
  SELF_CHECK(held.Answered(42));
}

/// Four are held at once, each released by its own token in any order; a fifth is answered at
/// once. A command that nobody waits for releases none of them.
void TokensReleaseTheirOwnCommand() {
  Deferrer deferrer;
  std::array<std::optional<Sent>, 5> held;
  for (auto& sent : held) {
    sent.emplace(deferrer, Deferrer::kHold, os::kForever);
    os::Sleep(2);
  }
  SELF_CHECK(held[4]->Answered(0));
  sCIOObjectCmd nothing(0, Deferrer::kNothing);
  SELF_CHECK(deferrer.Cmd(&nothing, os::kNoWait) == 0);
  os::Sleep(5);
  for (size_t index = 0; index < 4; ++index) SELF_CHECK(!held[index]->Returned());

  for (const uint32_t index : {2u, 0u, 3u}) {
    Deferrer::Release release{static_cast<int32_t>(100 + index), index};
    SELF_CHECK(deferrer.Call(Deferrer::kRelease, release) == 0);
    SELF_CHECK(held[index]->Answered(100 + index));
  }
  // A token is spent once: releasing command 2 again leaves command 1 waiting.
  Deferrer::Release again{5, 2};
  SELF_CHECK(deferrer.Call(Deferrer::kRelease, again) == 0 && !held[1]->Returned());
  Deferrer::Release last{101, 1};
  SELF_CHECK(deferrer.Call(Deferrer::kRelease, last) == 0 && held[1]->Answered(101));
}

/// Whether the held command `index` is still owed, as its handler sees it.
bool IsHeld(Deferrer& deferrer, uint32_t index) {
  Deferrer::Release query{-1, index};
  return deferrer.Call(Deferrer::kIsHeld, query) == 0 && query.value == 1;
}

/// A token kept after its command was answered stays spent, however often its slot is reused.
void ASpentTokenNeverNamesALaterCommand() {
  Deferrer deferrer;
  {
    Sent first(deferrer, Deferrer::kHold, os::kForever);
    os::Sleep(2);
    Deferrer::Release release{9, 0};
    SELF_CHECK(deferrer.Call(Deferrer::kRelease, release) == 0 && first.Answered(9));
  }
  for (int round = 0; round < 255; ++round) {
    Sent held(deferrer, Deferrer::kHold, os::kForever);
    os::Sleep(1);
    deferrer.Answer();
    SELF_CHECK(held.Answered(42));
  }
  Sent last(deferrer, Deferrer::kHold, os::kForever);
  os::Sleep(2);
  Deferrer::Release stale{5, 0};
  SELF_CHECK(deferrer.Call(Deferrer::kRelease, stale) == 0);
  os::Sleep(2);
  SELF_CHECK(!last.Returned() && IsHeld(deferrer, 1) && !IsHeld(deferrer, 0));
  deferrer.Answer();
  SELF_CHECK(last.Answered(42));
}

/// Stopping releases what is still held, as the end of the task does; the handler then sees its
/// tokens spent, and keeps off the records that are no longer its own.
void StopAndEndReleaseWhatIsHeld() {
  std::optional<Deferrer> deferrer(std::in_place);
  std::optional<Sent> first(std::in_place, *deferrer, Deferrer::kHold, os::kForever);
  os::Sleep(2);
  std::optional<Sent> second(std::in_place, *deferrer, Deferrer::kHold, kPatience);
  os::Sleep(2);
  SELF_CHECK(IsHeld(*deferrer, 0) && IsHeld(*deferrer, 1));
  SELF_CHECK(deferrer->Stop() == 0);
  SELF_CHECK(first->Answered(0) && second->Answered(0));
  SELF_CHECK(!IsHeld(*deferrer, 0) && !IsHeld(*deferrer, 1));

  Sent third(*deferrer, Deferrer::kHold, os::kForever);
  os::Sleep(2);
  SELF_CHECK(!third.Returned());
  deferrer.reset();
  SELF_CHECK(third.Answered(0));
}

/// A sender that waits while the object's work moves on is answered however long that takes, and
/// gives up after the first quiet span in which it did not move; the late answer then reaches no
/// one, and the object goes on.
void AWaitGoesOnWhileItsCountMoves() {
  constexpr int kQuietMs = 40;
  const os::Timeout quiet = os::Milliseconds(kQuietMs);
  Deferrer deferrer;
  uint32_t frames = 0;
  {
    Sent held(deferrer, Deferrer::kHold, quiet, &frames);
    for (int step = 0; step < 20; ++step) {  // Five quiet spans.
      os::Sleep(kQuietMs / 4);
      ++frames;
    }
    SELF_CHECK(!held.Returned());
    deferrer.Answer();
    SELF_CHECK(held.Answered(42));
  }
  Sent stalled(deferrer, Deferrer::kHold, quiet, &frames);
  os::Sleep(kQuietMs / 2);
  ++frames;  // Within the first span: the wait takes a second one, and no more.
  os::Sleep(kQuietMs * 5 / 2);
  SELF_CHECK(stalled.Returned() && !stalled.Answered(42));
  deferrer.Answer();
  Answer other{};
  SELF_CHECK(deferrer.Call(Deferrer::kAnswer, other) == 0 && other.value == 7);
}

constexpr self_test::Case kCases[] = {
    {"answer after the next command", AnswersOutliveTheNextCommand},
    {"tokens", TokensReleaseTheirOwnCommand},
    {"spent tokens", ASpentTokenNeverNamesALaterCommand},
    {"stop and end", StopAndEndReleaseWhatIsHeld},
    {"progress", AWaitGoesOnWhileItsCountMoves},
};

}  // namespace

void target_task() {
  self_test::Run(kCases);
  os::Terminate(os::kThisTask);
}
