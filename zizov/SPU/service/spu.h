// The service API: how services find each other and talk. Any thread may call it.
//
// It is the one header that a service needs: it brings the base class, run loops and the log.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/service/RunLoop.h"     // IWYU pragma: export
#include "zizov/SPU/service/SPUService.h"  // IWYU pragma: export
#include "zizov/wire/messages.h"           // IWYU pragma: export

namespace spu {

/// What becomes of a report while the host is off. Bits 16 up are the wake index.
namespace report_flag {
inline constexpr uint32_t kBatchable = 0x01;  ///< May wait in the store or the batch ring.
inline constexpr uint32_t kWake = 0x02;
inline constexpr uint32_t kUrgent = 0x08;  ///< Rings the doorbell whatever the threshold.
inline constexpr uint32_t kRing = 0x10;    ///< Written at once; if batchable, to the batch ring.
inline constexpr uint32_t kEvent = 0x80;   ///< Added by dispatch for types 0xC0 to 0xFF.
inline constexpr unsigned kIndexShift = 16;
}  // namespace report_flag

/// A report as listeners get it; valid during the call.
struct Report {
  const SPUReportHeader* header;  ///< Null only for a camera link's raw inbound data.
  Bytes payload;                  ///< Without the header.
  uint32_t flags;

  uint16_t type() const { return header->type; }
  base::Micros timestamp() const { return base::Micros(header->timestamp); }
};

/// Runs on the dispatching thread, and must not register or unregister.
using DataCallback = void (*)(void* refcon, SPUServiceDescriptor* service, const Report& report);

/// Hands a report to the service's listeners as it stands.
void Deliver(SPUServiceDescriptor* service, const Report& report);
/// Hands it to the first listener registered with `owner` alone; false when there is none.
bool DeliverTo(SPUServiceDescriptor* service, const void* owner, const Report& report);

/// Runs any opcode and waits for it, running the thread's current loop meanwhile.
Status RunCommand(SPUServiceDescriptor* service, uint32_t opcode, const Operand& operand,
                  Bytes in = {}, Reply* reply = nullptr, Context context = {});

}  // namespace spu

// Finding. Each answers the first listed service that fits, or null.

SPUServiceDescriptor* SPU_service_find_by_name(std::string_view name);
SPUServiceDescriptor* SPU_service_find_by_index(uint32_t index);
/// Skips internal services.
SPUServiceDescriptor* SPU_service_find(uint32_t usage_page, uint32_t usage);
SPUEndpoint* SPU_endpoint_find(uint8_t key, std::string_view name);

// Commands and properties. All wait for the answer.

/// kNotFound for a null service; kBadArgument for an internal opcode with an external context.
spu::Status SPU_service_command(SPUServiceDescriptor* service, uint32_t opcode, spu::Bytes in = {},
                                spu::Reply* reply = nullptr, spu::Context context = {});
inline constexpr auto& SPU_service_send_command = SPU_service_command;

/// At most 252 bytes.
spu::Status SPU_service_set_property(SPUServiceDescriptor* service, uint32_t key, spu::Bytes data,
                                     spu::Context context = {});
spu::Status SPU_service_get_property(SPUServiceDescriptor* service, uint32_t key, spu::Reply& reply,
                                     spu::Context context = {});

spu::Status SPU_service_notify(SPUServiceDescriptor* service, spu::Bytes data,
                               spu::Context context = {});
spu::Status SPU_service_notify_with_reply(SPUServiceDescriptor* service, uint32_t flags,
                                          spu::Bytes data, spu::Context context,
                                          spu::ReplyCallback reply);

/// To every listed service; the second form to one.
void SPU_service_broadcast(uint32_t code, uint64_t argument, spu::Bytes data = {},
                           spu::Context context = {});
void SPU_service_broadcast(SPUServiceDescriptor* service, uint32_t code, uint64_t argument,
                           spu::Bytes data = {}, spu::Context context = {});

// Reports.

/// Only types 224, 238, 244 and 247 may be longer than 232 bytes. Nothing for a null service.
void SPU_service_dispatch_data(SPUServiceDescriptor* service, uint16_t type, uint32_t flags,
                               base::Micros timestamp, spu::Bytes payload);
void SPU_service_dispatch_event(SPUServiceDescriptor* service, uint32_t flags,
                                base::Micros timestamp, spu::Bytes payload);

/// `refcon` goes to the callback; `owner` only tells registrations apart. Neither may be null.
spu::Status SPU_service_register_data_callback(SPUServiceDescriptor* service,
                                               spu::DataCallback callback, void* refcon,
                                               const void* owner);
/// Stops the service's reports from going to `endpoint`.
void SPU_service_unregister_data_callback(SPUServiceDescriptor* service, SPUEndpoint* endpoint,
                                          const void* owner);
void SPU_endpoint_report_callback(void* endpoint, SPUServiceDescriptor* service,
                                  const spu::Report& report);

/// Sends records (report header, payload) as one message. kError if the endpoint refuses it.
spu::Status SPU_endpoint_send(SPUEndpoint* endpoint, SPUServiceDescriptor* service,
                              spu::Pieces pieces, uint32_t flags = 0, uint32_t wake_index = 0);

void SPU_send_wake_hint(uint8_t reason);

// Headers.

/// Stamped with the current time.
SPUReportHeader SPU_report_header_init(uint16_t type, size_t length,
                                       spu::ReportClass report_class = spu::ReportClass::kData,
                                       uint16_t argument = 0);
SPUMessageHeader SPU_message_header_init(uint32_t count, base::Micros timestamp = {});

// Time, masks and locks.

inline base::Micros SPU_get_current_timestamp() { return MRL_timebase_get_time(); }
inline base::Ticks SPU_get_current_ticks() { return _mrl_timebase_now(); }
constexpr base::Micros SPU_ticks_to_us(base::Ticks ticks) { return base::ToMicros(ticks); }
constexpr base::Ticks SPU_us_to_ticks(base::Micros time) { return base::ToTicks(time); }

/// Where a scope will do, use kernel::InterruptsMasked.
[[nodiscard]] inline bool SPU_interrupts_disable() { return MRL_disable_interrupts(); }
inline void SPU_interrupts_restore(bool previous) { MRL_restore_interrupts(previous); }

using ScopedLock = kernel::LockGuard;
