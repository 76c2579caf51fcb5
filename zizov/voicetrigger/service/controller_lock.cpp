/*
 * Gives each guard the same lock, aborting if it cannot be initialised, and unpacks codes from the
 * low byte backwards.
 */
#include "zizov/voicetrigger/service/controller_lock.h"

#include "kernel/abort.h"

namespace voicetrigger {

mrl_lock& ControllerLock::Lock() {
  static mrl_lock lock;
  static bool built = false;
  if (!built) {
    if (MRL_lock_init(&lock) != MRL_ST_OK) MRL_abort("voice trigger: no controller lock");
    built = true;
  }
  return lock;
}

StateText::StateText(uint32_t code) {
  for (int i = 3; i >= 0; --i, code >>= 8) {
    const char letter = static_cast<char>(code & 0xFF);
    // Unprintable bytes become spaces: 0x41420043 reads "AB C".
    letters_[i] = letter >= 0x20 && letter <= 0x7E ? letter : ' ';
  }
}

}  // namespace voicetrigger
