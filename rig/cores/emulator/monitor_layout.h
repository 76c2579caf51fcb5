// What the EL2 monitor and the rig agree on. Included from assembly too, hence the macros;
// slot.h gives the same layout as a record and asserts that the two match.
#pragma once

// QEMU's RAM is the monitor's private memory followed by the board's.
#define MONITOR_MEMORY_BASE 0x40000000
#define MONITOR_MEMORY_SIZE 0x01000000

// Offsets in the monitor's memory. QEMU puts a device tree, which nobody reads, at its start.
#define MONITOR_CODE_OFFSET 0x200000
#define MONITOR_SLOT_OFFSET 0x210000
#define MONITOR_TABLES_OFFSET 0x220000

// The slot.
#define SLOT_REQUEST_NUMBER 0x00
#define SLOT_CAUSE 0x04
#define SLOT_SYNDROME 0x08
#define SLOT_FAULT_ADDRESS 0x18
#define SLOT_ANSWER_NUMBER 0x28
#define SLOT_COMMAND 0x2C
#define SLOT_PENDING 0x30
#define SLOT_POLL_BUDGET 0x34
#define SLOT_ARGUMENT 0x38
#define SLOT_REGISTERS 0x40
#define SLOT_RIG_ASLEEP 0x140
#define SLOT_MONITOR_ASLEEP 0x144
#define SLOT_PROCESSOR_ID 0x148
#define SLOT_HEARTBEAT_TICKS 0x150
#define SLOT_LAST_EXCEPTION 0x158
#define SLOT_SCRATCH 0x180

// Why the monitor calls the rig.
#define CAUSE_READY 0
#define CAUSE_TRAP 1
#define CAUSE_HEARTBEAT 2
#define CAUSE_MONITOR_FAULT 3

// What the rig answers.
#define COMMAND_RESUME 0
#define COMMAND_RESET 1
#define COMMAND_TRANSLATE 2
#define COMMAND_FLUSH_TLB 3
#define COMMAND_LAST_EXCEPTION 4

// The descriptors under which QEMU inherits the two doorbell pipes.
#define FD_TO_MONITOR 3
#define FD_TO_RIG 4
