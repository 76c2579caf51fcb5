// The camera processor's interrupt controller. Its inputs are levels. Reading the event register
// names the first unmasked high input and masks it; the output is high while there is one. The
// mailbox mask word reads back the last word written to it, each event's bit as its mask stands.
#pragma once

#include <bitset>
#include <functional>
#include <map>
#include <optional>

#include "rig/board/storage.h"
#include "vrn/bsp/wire/interrupt_controller.h"

namespace rig::camera {

class InterruptController : public Storage {
 public:
  InterruptController();

  /// Inputs go by the firmware's interrupt numbers, also those of the timers and mailbox events.
  void Connect(int number, Line& line);
  void SetInput(int number, bool level);
  bool masked(int number) const { return masked_[number]; }
  Line& output() { return output_; }
  /// As after a loss of power: everything is masked.
  void Reset();
  /// Hears each write of a register that another model acts on (a doorbell's clear word), after
  /// it is stored.
  void OnWrite(uint64_t offset, std::function<void(uint32_t value)> listener) {
    on_write_[offset] = std::move(listener);
  }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  using Sources = std::bitset<128>;

  /// The sources that a write to a mask or unmask register names, and what it makes of them.
  struct MaskChange {
    Sources sources;
    bool masked;
  };

  static std::optional<MaskChange> Decode(uint64_t offset, uint32_t value);
  Sources Deliverable() const;
  uint32_t TakeEvent();
  uint32_t MailboxMaskWord() const;
  void Update() { output_.Set(Deliverable().any()); }

  Sources levels_;
  Sources masked_;
  Line output_;
  std::map<uint64_t, std::function<void(uint32_t)>> on_write_;
};

}  // namespace rig::camera
