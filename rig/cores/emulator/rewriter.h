// Makes every instruction that the rig must see trap.
//
// QEMU cannot trap some of them (implementation-defined registers, the virtual timer, `yield`, a
// branch to itself) and traps others only sometimes (`wfi`). The loader therefore replaces each
// with `hvc #n` in RAM, where n is its index in a table. The image's files stay as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rig::emulator {

struct RewrittenInstruction {
  enum class Kind : uint8_t { kReadRegister, kWriteRegister, kWaitForInterrupt, kRelax, kStop };

  Kind kind;
  /// For the first two kinds: the system register's encoding and the general register's number.
  uint16_t system_register = 0;
  uint8_t general_register = 0;

  bool operator==(const RewrittenInstruction&) const = default;
};

class Rewriter {
 public:
  /// `code` must hold nothing but instructions.
  void Rewrite(std::span<std::byte> code);

  /// What `hvc #number` stands for; null if it is the image's own.
  const RewrittenInstruction* Find(uint16_t number) const;

 private:
  uint16_t NumberOf(const RewrittenInstruction& instruction);

  std::vector<RewrittenInstruction> table_;
};

}  // namespace rig::emulator
