// gdb on the rig's terminal, attached to an emulated core and stopped at its first instruction.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "rig/cores/emulator/child_process.h"
#include "rig/cores/emulator/descriptor.h"

namespace rig::emulator {

class Debugger {
 public:
  /// There is one terminal, so of several cores only the first gets a debugger.
  static bool InUse() { return in_use_; }

  Debugger(const std::string& image_path, uint64_t entry);
  /// Waits until the user quits gdb.
  ~Debugger();

  /// Where gdb connects: for QEMU to accept on.
  int socket() const { return socket_.number(); }

 private:
  static inline bool in_use_ = false;

  Descriptor socket_;
  ChildProcess gdb_;
  sighandler_t interrupt_handler_;
};

}  // namespace rig::emulator
