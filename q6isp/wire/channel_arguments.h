// Channel commands whose only arguments (or answers) are one or two plain words from byte 12.
#pragma once

#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

struct sCIspCmdChU8 {
  sCIspControllerCmdHdrCh head;
  uint8_t value;
};
static_assert(sizeof(sCIspCmdChU8) == 13);

struct sCIspCmdChU16 {
  sCIspControllerCmdHdrCh head;
  Le<uint16_t> value;
};
static_assert(sizeof(sCIspCmdChU16) == 14);

struct sCIspCmdChU32 {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> value;
};
static_assert(sizeof(sCIspCmdChU32) == 16);

struct sCIspCmdChU32Pair {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> first;
  Le<uint32_t> second;
};
static_assert(sizeof(sCIspCmdChU32Pair) == 20);

/// A knob of one use case: u32 use case at 12, the knob byte at 16.
struct sCIspCmdChUseCaseKnob {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> useCase;
  uint8_t knob;
};
static_assert(sizeof(sCIspCmdChUseCaseKnob) == 17);

}  // namespace q6isp::wire
