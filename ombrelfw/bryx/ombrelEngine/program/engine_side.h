// What the program side and the controller need of the engine side of the firmware: the back
// channel to the host, the time code, power control, the hardware state and the TD decoder. The
// engine side defines these; until it is linked, engine_side_standin.cpp answers for it, refusing
// whatever it cannot do (there is then no back channel, and no request reaches an engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ombrelfw/wire/task_descriptor.h"

namespace ombrel::engine_side {

// The back channel on "IO_T2H".
/// Whether the back-channel client exists; the calls below do nothing without it.
bool BackChannelPresent();
void TracePost2Host(uint32_t type, uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void ProgramEvent(uint32_t program, uint32_t process, uint32_t procedure, uint64_t uuid,
                  uint32_t event);
void DbgEvent(uint32_t program, uint32_t process, uint32_t procedure, uint32_t value, uint64_t uuid,
              uint32_t argument);
/// 16 program ids, 0xFFFF for a free slot.
void SignalResetNotification(bool start, bool end, std::span<const uint16_t> ids);
void BackChannelPropertyWrite(uint32_t id, uint32_t value);
void RpcEnableSet(uint32_t value);
/// Writes `data` to a file of the host's; false when it could not.
bool FileWrite(const char* name, std::span<const std::byte> data);

// Time.
/// Time-code ticks a microsecond.
uint32_t TimeStampFrequency();
uint64_t TimeCode();

// Power and the engine's state.
/// False without the power-control service.
bool PowerControlPresent();
void SetPMUBaseAddress(uint32_t base);
void PowerControlReset();

/// The register image of the engine that TDs write, as one TD leaves it.
struct RegisterShadow {
  uint32_t words[wire::kRegisterWords];
};

/// Decodes one TD of `td.size()` bytes into `header` and `shadow`; false when it is malformed.
bool ParseTD(std::span<const std::byte> td, RegisterShadow& shadow,
             wire::ombrel_TD_HEADER_t& header);
/// Writes `header` over the TD's own and cleans it from the cache; false when it does not fit.
bool UpdateTDHdr(std::span<std::byte> td, const wire::ombrel_TD_HEADER_t& header);

}  // namespace ombrel::engine_side
