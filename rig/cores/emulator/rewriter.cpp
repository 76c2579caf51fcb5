/*
 * Replaces, in place, the instructions that the rig must serve with hypervisor calls whose number
 * is an index into a table of what stood there. Rewrite() fills the table as it meets new
 * instructions, and Find() takes the number from a trap back to the entry. One word replaces one
 * word, so no address in the image moves.
 */
#include "rig/cores/emulator/rewriter.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/bits.h"
#include "hal/wire/system_registers.h"

namespace rig::emulator {
namespace {

using Kind = RewrittenInstruction::Kind;

constexpr uint32_t kYield = 0xD503203F;
constexpr uint32_t kWaitForEvent = 0xD503205F;
constexpr uint32_t kWaitForInterrupt = 0xD503207F;
constexpr uint32_t kBranchToSelf = 0x14000000;

namespace hvc {
constexpr uint32_t kOpcode = 0xD4000002;
constexpr base::Field kNumber{.shift = 5, .width = 16};
/// Keeps clear of the low numbers, which an image's own call would use.
constexpr uint16_t kFirstNumber = 0x8000;
}  // namespace hvc

/// `mrs` and `msr`.
namespace move {
constexpr base::Field kOpcode{.shift = 20, .width = 12};
constexpr uint64_t kRead = 0xD53, kWrite = 0xD51;
// Bit 20 belongs to both this field and the opcode; it is set in either opcode, so the encoding
// has its top bit set.
constexpr base::Field kSystemRegister{.shift = 5, .width = 16};
constexpr base::Field kGeneralRegister{.shift = 0, .width = 5};
}  // namespace move

/// Whether the rig keeps this register. The rest are the emulated processor's own.
bool BelongsToRig(uint16_t encoding) {
  // In encoding 0xDF19, the virtual timer's control register, these four bits are 14, so it goes
  // to the rig.
  constexpr base::Field kCrn{.shift = 7, .width = 4};
  constexpr uint64_t kTimers = 14, kImplementationDefined = 15;
  return kCrn.in(encoding) == kTimers || kCrn.in(encoding) == kImplementationDefined ||
         encoding == hal::sysreg::kAidr.encoding() || encoding == hal::sysreg::kActlr.encoding();
}

std::optional<RewrittenInstruction> Decode(uint32_t word) {
  if (word == kYield || word == kWaitForEvent) return RewrittenInstruction{Kind::kRelax};
  if (word == kWaitForInterrupt) return RewrittenInstruction{Kind::kWaitForInterrupt};
  // Only a branch with offset zero matches, which is a loop that nothing but an interrupt could
  // leave.
  if (word == kBranchToSelf) return RewrittenInstruction{Kind::kStop};

  const uint64_t opcode = move::kOpcode.in(word);
  if (opcode != move::kRead && opcode != move::kWrite) return std::nullopt;
  const auto encoding = move::kSystemRegister.as<uint16_t>(word);
  if (!BelongsToRig(encoding)) return std::nullopt;
  return RewrittenInstruction{
      .kind = opcode == move::kRead ? Kind::kReadRegister : Kind::kWriteRegister,
      .system_register = encoding,
      .general_register = move::kGeneralRegister.as<uint8_t>(word)};
}

}  // namespace

void Rewriter::Rewrite(std::span<std::byte> code) {
  uint32_t word;
  // Goes on while a whole word is left; up to three bytes at the end stay as they are.
  for (; code.size() >= sizeof(word); code = code.subspan(sizeof(word))) {
    std::memcpy(&word, code.data(), sizeof(word));
    if (const auto instruction = Decode(word)) {
      // The first entry has number 0x8000, which shifted by five turns the opcode into 0xD4100002.
      word = hvc::kNumber.with(hvc::kOpcode, NumberOf(*instruction));
      std::memcpy(code.data(), &word, sizeof(word));
    }
  }
}

const RewrittenInstruction* Rewriter::Find(uint16_t number) const {
  // The cast wraps numbers below the first one to large indexes: 5 becomes 0x8005, which the size
  // check turns away.
  const size_t index = static_cast<uint16_t>(number - hvc::kFirstNumber);
  return index < table_.size() ? &table_[index] : nullptr;
}

uint16_t Rewriter::NumberOf(const RewrittenInstruction& instruction) {
  // Equal instructions share an entry, and entries are only appended. Loading the same image again
  // with this rewriter therefore gives the same numbers and the same code.
  const size_t index = std::ranges::find(table_, instruction) - table_.begin();
  if (index == table_.size()) table_.push_back(instruction);
  return static_cast<uint16_t>(hvc::kFirstNumber + index);
}

}  // namespace rig::emulator
