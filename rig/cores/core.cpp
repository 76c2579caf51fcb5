/*
 * Keeps a core's power state, timers, registers and interrupt levels, and charges what the running
 * image does to the board's virtual time. A derived core's Run calls the protected methods; those
 * that take time go through Spend, which notes in turn_over_ whether the turn has ended, and
 * leaving the running state ends it as well. Load puts the image in place and Start sets it
 * running. An interrupt wakes a waiting core, but not one that is off or stopped.
 */
#include "rig/cores/core.h"

#include <algorithm>
#include <utility>

#include "hal/wire/system_registers.h"

namespace rig {
namespace {

namespace sysreg = hal::sysreg;

constexpr Duration kAccessCost = 40ns;
constexpr Duration kTimerAccessCost = 20ns;
constexpr Duration kLeastSpinCost = 20ns;
/// Each round of a spin takes this fraction of the time spun so far, so that a long wait needs few
/// rounds and still ends nearly on time.
constexpr int kSpinGrowthDivisor = 32;

/// Which of a timer's registers an encoding names.
constexpr base::Field kTimerRegister{.shift = 0, .width = 3};

/// The cycle counter of the implementation-defined registers: it counts while bit 0 of the first
/// control register and bit 16 of the second are set. The core's clock is synthetic: 1.2 GHz.
constexpr hal::SystemRegister kCycleControl0{3, 1, 15, 0, 0}, kCycleControl1{3, 1, 15, 1, 0};
constexpr hal::SystemRegister kCycleCount{3, 2, 15, 0, 0};
constexpr uint64_t kCyclesPerMicrosecond = 1200;

// Has no default case, and falling out of the switch is undefined, so a new state needs its name
// here.
const char* Name(Core::State state) {
  switch (state) {
    case Core::State::kOff:
      return "off";
    case Core::State::kRunning:
      return "running";
    case Core::State::kWaiting:
      return "waiting for an interrupt";
    case Core::State::kStopped:
      return "stopped";
  }
  std::unreachable();
}

/// A core with two levels of cache and 64-byte lines, 40 physical address bits, and both granules.
std::map<uint16_t, uint64_t> RegistersAtReset(const ImageInfo& image) {
  return {
      {sysreg::kMidr.encoding(), image.midr},         {sysreg::kAidr.encoding(), image.aidr},
      {sysreg::kCntfrq.encoding(), base::kCounterHz}, {sysreg::kCtr.encoding(), 0x8444'C004},
      {sysreg::kClidr.encoding(), 0x8200'0023},       {sysreg::kCcsidr.encoding(), 0x701F'E01A},
      {sysreg::kIdAa64Pfr0.encoding(), 0x11},         {sysreg::kIdAa64Mmfr0.encoding(), 0x10'1122},
  };
}

}  // namespace

// The access cost is drawn once, so one core pays the same for every bus access: between 30 and 50
// ns, a quarter either way of the nominal 40.
Core::Core(Board& board, ImageInfo image, std::string path)
    : board_(board),
      image_(std::move(image)),
      file_(std::move(path)),
      access_cost_(board.Jitter(kAccessCost)),
      physical_timer_(board),
      virtual_timer_(board) {
  board_.Attach(*this);
}

Core::~Core() { board_.Detach(*this); }

void Core::Load() {
  PowerOff();
  LoadImage();
}

// Replaces the whole register map, so nothing the image wrote before a reset survives it. The
// interrupt levels stay as they are, since they belong to the wiring and not to the processor.
void Core::Start(uint64_t argument) {
  PowerOff();
  registers_ = RegistersAtReset(image_);
  spun_ = {};
  state_ = State::kRunning;
  Reset(argument);
}

void Core::PowerOff() {
  state_ = State::kOff;
  physical_timer_.Reset();
  virtual_timer_.Reset();
  board_.EndTurn();
}

void Core::SetIrq(bool level) {
  irq_ = level;
  if (level && state_ == State::kWaiting) state_ = State::kRunning;
  OnIrq(level);
}

void Core::SetFiq(bool level) {
  fiq_ = level;
  if (level && state_ == State::kWaiting) state_ = State::kRunning;
}

uint64_t Core::ReadBus(uint64_t address, unsigned size) {
  const uint64_t value = board_.bus().Read(address, size);
  // Charged after the read, so the value is the one at the start of the access. The spun time is
  // left alone: a loop that polls a device between spins still gets longer rounds.
  Spend(access_cost_);
  return value;
}

void Core::WriteBus(uint64_t address, unsigned size, uint64_t value) {
  board_.bus().Write(address, size, value);
  // A write counts as progress, so the next spin starts again with the shortest round.
  spun_ = {};
  Spend(access_cost_);
}

// Relies on each timer's registers having adjacent encodings, from the first to the last named
// here. Null means that the encoding belongs to neither timer.
GenericTimer* Core::TimerOf(uint16_t encoding) {
  const auto within = [encoding](hal::SystemRegister first, hal::SystemRegister last) {
    return encoding >= first.encoding() && encoding <= last.encoding();
  };
  if (within(sysreg::kCntpTval, sysreg::kCntpCval)) return &physical_timer_;
  if (within(sysreg::kCntvTval, sysreg::kCntvCval)) return &virtual_timer_;
  return nullptr;
}

// Only the counter and the timers take time: the emulator does not see the other registers.
uint64_t Core::ReadRegister(uint16_t encoding) {
  if (encoding == sysreg::kCntpct.encoding() || encoding == sysreg::kCntvct.encoding()) {
    const base::Ticks count = board_.Counter();
    Spend(kTimerAccessCost);
    return count.count();
  }
  if (const GenericTimer* const timer = TimerOf(encoding)) {
    const uint64_t value = timer->Read(kTimerRegister.as<GenericTimer::Register>(encoding));
    Spend(kTimerAccessCost);
    return value;
  }
  // No time passes from here on, so the turn cannot end. Without this, the flag left by an earlier
  // Spend, perhaps in the previous turn, would make the core leave Run again.
  turn_over_ = false;
  if (encoding == sysreg::kIsr.encoding()) return hal::isr::kIrqPending.of(irq_);
  // Nanoseconds times 1200 / 1000: at 1500 ns the counter reads 1800. While it is disabled, the
  // read gives what was last written, or 0.
  if (encoding == kCycleCount.encoding() && CyclesCount())
    return static_cast<uint64_t>(board_.now().count()) * kCyclesPerMicrosecond / 1000;
  return KeptRegister(encoding);
}

void Core::WriteRegister(uint16_t encoding, uint64_t value) {
  if (GenericTimer* const timer = TimerOf(encoding)) {
    timer->Write(kTimerRegister.as<GenericTimer::Register>(encoding), value);
    Spend(kTimerAccessCost);
  } else {
    registers_[encoding] = value;
    turn_over_ = false;
  }
}

bool Core::CyclesCount() const {
  return (KeptRegister(kCycleControl0.encoding()) & 1) != 0 &&
         (KeptRegister(kCycleControl1.encoding()) & (uint64_t{1} << 16)) != 0;
}

uint64_t Core::KeptRegister(uint16_t encoding) const {
  const auto found = registers_.find(encoding);
  return found == registers_.end() ? 0 : found->second;
}

void Core::Spin() {
  // After 6400 ns of spinning a round takes 200 ns, or 50 if that is all the turn has left. The
  // minimum is applied last, so a round always advances time, even if it runs a little past the
  // turn's end.
  const Duration grown = std::min(spun_ / kSpinGrowthDivisor, board_.RestOfTurn());
  const Duration cost = std::max(grown, kLeastSpinCost);
  spun_ += cost;
  Spend(cost);
}

void Core::Wait() {
  // The wake-up comes with a call to SetIrq or SetFiq, so a core that slept with its line already
  // high could miss it. Spinning instead still costs time, so a loop around the wait moves the
  // clock.
  if (irq_ || fiq_) return Spin();
  state_ = State::kWaiting;
  spun_ = {};
}

void Core::Halt() {
  // Set before failing, so that a description of the core made afterwards says that it stopped.
  state_ = State::kStopped;
  if (!stop_expected_) Fail("the firmware stopped");
}

void Core::FailAsHung() const {
  Fail("the firmware has run for %s without a register access or a relax()",
       ToString(board_.options().watchdog).c_str());
}

Extent Core::Symbol(std::string_view name) const { return OnBus(file_.Symbol(name), name); }
Extent Core::Section(std::string_view name) const { return OnBus(file_.Section(name), name); }

Extent Core::OnBus(std::optional<Extent> linked, std::string_view name) const {
  if (!linked) Fail("%s has no \"%s\"", file_.path().c_str(), std::string(name).c_str());
  // With a file base of 0x1000 and a load address of 0x80000000, a symbol linked at 0x1240 lies at
  // 0x80000240.
  return {image_.load_address + (linked->address - file_.base()), linked->size};
}

std::string Core::FormatBacktrace(std::span<const uint64_t> addresses) const {
  std::vector<uint64_t> linked;
  for (const uint64_t address : addresses) {
    // The reverse shift, from the image's own view to linked addresses, which the symbolizer
    // expects. The output still prints the address as the image sees it.
    linked.push_back(address - image_.virtual_base + file_.base());
  }
  const std::vector<std::string> places = file_.Symbolize(linked);
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    text += Format("    #%-2zu %#lx %s\n", i, addresses[i], places[i].c_str());
  }
  return text;
}

std::string Core::Describe() {
  const std::string heading = Format("%s is %s\n", image_.name.c_str(), Name(state_));
  return state_ == State::kOff ? heading : heading + DescribeThreads();
}

}  // namespace rig
