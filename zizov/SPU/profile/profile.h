// The producers of profile records. Any context may call them; a record is written only if the host
// has set its bit in the event's mask.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/time.h"
#include "zizov/SPU/service/bytes.h"

/// Only category 7 is recorded. The id's low byte is the event, the next its mask bit. A time of 0
/// is now. At most six arguments.
void SPU_profile_event(uint32_t category, uint32_t id, base::Micros time,
                       std::initializer_list<uint32_t> arguments = {});

/// Of the folio cover and the always-on audio.
void SPU_sshb_profile_event(uint32_t event, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                            uint32_t d = 0, uint32_t e = 0);

namespace spu::profile {

/// Of a serial line; `sub` is the mask bit.
void RecordSerial(uint32_t line, uint32_t sub, uint32_t what, uint32_t a, uint32_t b, uint32_t c);

/// Of the SPMI transports.
void RecordSpmiEvent(uint32_t event, uint32_t a, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
void RecordSpmiData(uint32_t event, uint32_t sub, Bytes data);

/// Of a host endpoint that wakes the host, or calls it to a ring that is filling up.
void RecordWake(uint32_t index, const void* endpoint);

}  // namespace spu::profile
