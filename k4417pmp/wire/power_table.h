// The power-table list of the power-domain controller: where each domain's state register and, for
// some, its second register lie in the controller's window.
#pragma once

#include <cstdint>

#include "kernel/dev/wire/power_manager.h"

namespace k4417pmp::wire {

using kernel::wire::pmgr::kNoRegister;
using Domain = kernel::wire::pmgr::Domain;

constexpr Domain PowerTableEntry(uint32_t id, uint64_t state, uint64_t second = kNoRegister) {
  return {.key = id, .power_state = state, .auxiliary_control = second};
}

/// The domains that the power-domain controller's operations, the sampler and the energy counters
/// find by id.
inline constexpr Domain kPowerTable[] = {
    PowerTableEntry(73, 0x80388),           PowerTableEntry(75, 0x80040, 0x9C080),
    PowerTableEntry(76, 0x80048, 0x9C088),  PowerTableEntry(77, 0x802A8, 0x9C0F0),
    PowerTableEntry(78, 0x802B0, 0x9C0F0),  PowerTableEntry(79, 0x802B8, 0x9C100),
    PowerTableEntry(80, 0x802C0, 0x9C100),  PowerTableEntry(85, 0x80308),
    PowerTableEntry(87, 0x80390, 0x9C240),  PowerTableEntry(102, 0x802A0, 0x9C0E0),
    PowerTableEntry(88, 0x802D0, 0x9C120),  PowerTableEntry(104, 0x80378),
    PowerTableEntry(105, 0x80368, 0x9C200), PowerTableEntry(107, 0x80100),
    PowerTableEntry(109, 0x802C8, 0x9C110), PowerTableEntry(6, 0x80130),
    PowerTableEntry(68, 0x802E8),           PowerTableEntry(103, 0x80358),
    PowerTableEntry(89, 0x80398),           PowerTableEntry(110, 0x803A0),
    PowerTableEntry(111, 0x88000),          PowerTableEntry(112, 0x88008),
    PowerTableEntry(113, 0x88010),          PowerTableEntry(114, 0x88018),
    PowerTableEntry(115, 0x88020),          PowerTableEntry(74, 0x803A8),
    PowerTableEntry(90, 0x84008),           PowerTableEntry(91, 0x84018),
    PowerTableEntry(92, 0x84020),           PowerTableEntry(93, 0x84028),
    PowerTableEntry(94, 0x84038),           PowerTableEntry(95, 0x84030),
    PowerTableEntry(97, 0x84040),           PowerTableEntry(98, 0x84048),
    PowerTableEntry(100, 0x84050),          PowerTableEntry(101, 0x84058),
};

}  // namespace k4417pmp::wire
