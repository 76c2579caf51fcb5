// A processor with its image, native or emulated behind one interface. What both kinds must do
// alike is here: power states, the generic timers, system-register storage, and what each action
// costs in virtual time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "rig/board/board.h"
#include "rig/cores/elf_file.h"
#include "rig/cores/generic_timer.h"

namespace rig {

struct ImageInfo {
  /// As given to fw_image.
  std::string name;
  /// Where the image lies on the bus. The core provides this RAM itself: `ram_size` bytes when
  /// emulated, and as much as the module takes natively.
  uint64_t load_address = 0;
  uint64_t ram_size = 0;
  /// Where the image sees its own first byte: the address that the arm64 image is linked at.
  uint64_t virtual_base = 0;
  /// What the processor's identification registers read.
  uint64_t midr = 0;
  uint64_t aidr = 0;
};

class Core : private Runner {
 public:
  enum class State {
    kOff,
    kRunning,
    /// In wait-for-interrupt.
    kWaiting,
    /// At the end of a fatal path, until the next reset.
    kStopped,
  };

  /// A core of the kind that the board's options ask for, loaded and powered off.
  static std::unique_ptr<Core> Make(Board& board, ImageInfo image);

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  virtual ~Core();

  Board& board() const { return board_; }
  const ImageInfo& image() const { return image_; }
  State state() const { return state_; }

  // Power.

  /// Powers off and loads the image afresh: the next Start is a cold boot.
  void Load();
  /// Resets the processor, which enters the image with RAM as it stands.
  void Start(uint64_t argument = 0);
  void PowerOff();
  /// A stop fails the run, unless the scenario says beforehand that it expects one.
  void ExpectStop(bool expected = true) { stop_expected_ = expected; }

  // Wiring.

  /// The level of the IRQ input.
  void SetIrq(bool level);
  /// The level of the FIQ input. A native image has no vector for it: it only ends a wait.
  void SetFiq(bool level);
  GenericTimer& physical_timer() { return physical_timer_; }
  GenericTimer& virtual_timer() { return virtual_timer_; }

  // Looking into the image.

  const ElfFile& file() const { return file_; }
  /// Where a symbol or a section lies on the bus. The run fails if the image has none.
  Extent Symbol(std::string_view name) const;
  Extent Section(std::string_view name) const;
  /// One indented line for each code address, given as the image sees them.
  std::string FormatBacktrace(std::span<const uint64_t> addresses) const;
  /// The value of a register that the rig keeps; 0 if it was never written.
  uint64_t KeptRegister(uint16_t encoding) const;
  bool CyclesCount() const;

 protected:
  Core(Board& board, ImageInfo image, std::string path);

  /// Puts a fresh copy of the image on the bus.
  virtual void LoadImage() = 0;
  /// The next Run begins at the image's entry. May be called from within the core's own access.
  virtual void Reset(uint64_t argument) = 0;
  virtual void OnIrq(bool level) = 0;
  /// What each thread is doing, as far as this kind of core can tell.
  virtual std::string DescribeThreads() = 0;
  void Run() override = 0;

  // What the running image does. Each takes its time; the core must then return from Run if
  // TurnIsOver(), and take a pending interrupt.

  uint64_t ReadBus(uint64_t address, unsigned size);
  void WriteBus(uint64_t address, unsigned size, uint64_t value);
  uint64_t ReadRegister(uint16_t encoding);
  void WriteRegister(uint16_t encoding, uint64_t value);
  void Spin();
  void Wait();
  void Halt();
  /// The image has done none of these for as long as the watchdog allows.
  [[noreturn]] void FailAsHung() const;

  bool TurnIsOver() const { return turn_over_ || state_ != State::kRunning; }
  bool irq() const { return irq_; }
  bool fiq() const { return fiq_; }

 private:
  bool CanRun() const override { return state_ == State::kRunning; }
  std::string Describe() override;

  void Spend(Duration cost) { turn_over_ = board_.Spend(cost); }
  GenericTimer* TimerOf(uint16_t encoding);
  Extent OnBus(std::optional<Extent> linked, std::string_view name) const;

  Board& board_;
  const ImageInfo image_;
  const ElfFile file_;
  const Duration access_cost_;
  GenericTimer physical_timer_;
  GenericTimer virtual_timer_;
  std::map<uint16_t, uint64_t> registers_;

  State state_ = State::kOff;
  bool irq_ = false;
  bool fiq_ = false;
  bool turn_over_ = false;
  bool stop_expected_ = false;
  /// How long the image has been spinning without doing anything.
  Duration spun_{};
};

}  // namespace rig
