/*
 * Counts ticks of processor time while the board's time stands still, and raises the alarm when
 * they exceed the limit. The constructor installs the handler and starts a timer that carries this
 * object's pointer, from which OnSignal finds the object whose Tick it calls.
 */
#include "rig/cores/native/watchdog.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <ucontext.h>

namespace rig {
namespace {

constexpr int kSignal = SIGVTALRM;
constexpr unsigned kTicksPerLimit = 8;

uintptr_t InterruptedInstruction(const ucontext_t& context) {
#if defined(__x86_64__)
  return context.uc_mcontext.gregs[REG_RIP];
#else
  return context.uc_mcontext.pc;
#endif
}

timespec AsTimespec(Duration span) { return {.tv_sec = span / 1s, .tv_nsec = (span % 1s).count()}; }

}  // namespace

Watchdog::Watchdog(const Board& board, Alarm alarm) : board_(board), alarm_(std::move(alarm)) {
  struct sigaction action = {};
  action.sa_sigaction = OnSignal;
  // An alarm that does not return would leave the signal blocked without SA_NODEFER, and no later
  // tick would arrive.
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
  sigaction(kSignal, &action, nullptr);

  // Processor time, which stands still under a debugger and while a loaded machine keeps us
  // waiting.
  sigevent event{
      .sigev_value = {.sival_ptr = this}, .sigev_signo = kSignal, .sigev_notify = SIGEV_SIGNAL};
  // The clock is that of the constructing thread, so time spent by other threads does not count.
  if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer_) != 0) {
    Fail("cannot make the watchdog's timer: %s", std::strerror(errno));
  }
  const timespec period = AsTimespec(board.options().watchdog / kTicksPerLimit);
  const itimerspec schedule{.it_interval = period, .it_value = period};
  timer_settime(timer_, 0, &schedule, nullptr);
}

Watchdog::~Watchdog() { timer_delete(timer_); }

void Watchdog::OnSignal(int, siginfo_t* signal, void* context) {
  if (signal->si_code != SI_TIMER) return;
  auto* const watchdog = static_cast<Watchdog*>(signal->si_value.sival_ptr);
  watchdog->Tick(InterruptedInstruction(*static_cast<const ucontext_t*>(context)));
}

void Watchdog::Tick(uintptr_t instruction) {
  if (std::exchange(last_seen_, board_.now()) != board_.now()) ticks_standing_ = 0;
  // The tick that sees time move counts as 1, so the eighth after it reaches 9 and is the first to
  // alarm.
  if (++ticks_standing_ > kTicksPerLimit) alarm_(instruction);
}

}  // namespace rig
