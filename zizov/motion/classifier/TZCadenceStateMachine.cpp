/*
 * Maps each analysed window to a move between idle, waiting, paused and counting. Guards read the
 * window passed as the event's argument, and only the quiet count is carried from one window to
 * the next. Each action stores its row's index in the table as the reason, so inserting or moving
 * a row means renumbering the reasons.
 */
#include "zizov/motion/classifier/TZCadenceStateMachine.h"

#include <iterator>

namespace tz {
namespace {

constexpr float kLowBandActive = 2.25f;    ///< Low-band power of a moving gait.
constexpr float kLowBandCandidates = 324;  ///< Low-band power that trusts candidate steps.
constexpr uint32_t kQuietLimit = 5;        ///< Windows without steps before a pause ends.

}  // namespace

bool TZCadenceStateMachine::Still(M&, const void* a) { return Value(a).still != 0; }

bool TZCadenceStateMachine::Gait(M&, const void* a) {
  const TZCadenceEvent& v = Value(a);
  // The bound is strict here and in QuietLowBand, so a power of exactly 2.25 neither starts a gait
  // nor counts as quiet.
  return v.steps >= 2 && v.still == 0 && v.low_band > kLowBandActive;
}

bool TZCadenceStateMachine::StrongCandidates(M&, const void* a) {
  const TZCadenceEvent& v = Value(a);
  return v.steps == 0 && v.candidates >= 2 && v.low_band > kLowBandCandidates;
}

bool TZCadenceStateMachine::Stepping(M&, const void* a) { return Value(a).steps > 0; }

bool TZCadenceStateMachine::QuietLowBand(M&, const void* a) {
  return Value(a).steps == 0 && Value(a).low_band < kLowBandActive;
}

bool TZCadenceStateMachine::LongQuiet(M& m, const void* a) {
  // The count already includes the current window, so with the limit of 5 this first holds on the
  // sixth window in a row without steps.
  return Value(a).steps == 0 && Of(m).quiet_ > kQuietLimit;
}

bool TZCadenceStateMachine::NoSteps(M&, const void* a) { return Value(a).steps == 0; }

template <uint8_t kReason>
int TZCadenceStateMachine::Reason(M& m, const void*) {
  Of(m).reason_ = kReason;
  return 0;
}

template <uint8_t kReason>
int TZCadenceStateMachine::ReasonClear(M& m, const void*) {
  // Entry through StrongCandidates happens on a window without steps, which post has already
  // counted; clearing here makes the pause count start afresh.
  Of(m).reason_ = kReason;
  Of(m).quiet_ = 0;
  return 0;
}

// Table order is the order in which rows are tried.
constexpr TZStateMachine::Row TZCadenceStateMachine::kRows[] = {
    {0, kToShortWindow, 1, M::Always, Reason<0>},
    {1, kToLongWindow, 0, M::Always, Reason<1>},
    {2, kToLongWindow, 0, M::Always, Reason<2>},
    {3, kToLongWindow, 0, M::Always, Reason<3>},
    {2, kWindowAnalysed, 1, Still, Reason<4>},
    {3, kWindowAnalysed, 1, Still, Reason<5>},
    {1, kWindowAnalysed, 3, Gait, ReasonClear<6>},
    {1, kWindowAnalysed, 3, StrongCandidates, ReasonClear<7>},
    {2, kWindowAnalysed, 3, Stepping, ReasonClear<8>},
    {2, kWindowAnalysed, 1, QuietLowBand, Reason<9>},
    {3, kWindowAnalysed, 1, QuietLowBand, Reason<10>},
    {2, kWindowAnalysed, 1, LongQuiet, Reason<11>},
    {3, kWindowAnalysed, 2, NoSteps, Reason<12>},
};
TZCadenceStateMachine::TZCadenceStateMachine() : machine_(kRows, 0, kId, this) {
  static_assert(std::size(kRows) == 13);
}

void TZCadenceStateMachine::restart() {
  // Rebuilding the engine returns it to state 0 without running a row, so no action touches the
  // reason.
  machine_ = TZStateMachine(kRows, 0, kId, this);
  quiet_ = 0;
}

void TZCadenceStateMachine::apply(const TZCadenceSetting& setting) {
  if (!setting.applied) return;
  restart();
  // A negative event means restart only, which leaves the machine in state 0, where analysed
  // windows have no row.
  if (setting.event >= 0) post(static_cast<uint8_t>(setting.event));
}

void TZCadenceStateMachine::post(const TZCadenceEvent& window) {
  // Must precede the post, since LongQuiet reads the count while the rows are tried.
  quiet_ = window.steps == 0 ? quiet_ + 1 : 0;
  (void)machine_.post(kWindowAnalysed, &window);
}

}  // namespace tz
