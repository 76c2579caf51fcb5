// The one lock of the voice-trigger controller, held by scope, and the state as log text.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"

namespace voicetrigger {

/// Built on first use; priority inheritance lifts the queue's thread while the audio thread waits.
class ControllerLock {
 public:
  ControllerLock() : guard_(Lock()) {}

 private:
  static mrl_lock& Lock();

  kernel::LockGuard guard_;
};

/// A four-character code as four printable characters, the first letter first.
class StateText {
 public:
  explicit StateText(uint32_t code);
  char operator[](size_t i) const { return letters_[i]; }

 private:
  std::array<char, 4> letters_;
};

}  // namespace voicetrigger
