// A route: its mailboxes' start and stop, the two wire formats, and the receive interrupt.
#include "kernel/endpoints/route.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "kernel/core/heap.h"

namespace kernel {

namespace word_format = wire::mailbox::word_format;
using Direction = MessageLog::Direction;

Route::~Route() {
  for (Endpoint* endpoint : endpoints_) delete endpoint;
  delete[] endpoints_.data();
}

MRL_status Route::Build(std::span<const mrl_mbi_endpoint_config> table) {
  size_t count = 1;
  for (const mrl_mbi_endpoint_config& row : table)
    count = std::max<size_t>(count, row.endpoint + 1);
  Endpoint** slots = new (std::nothrow) Endpoint*[count]();
  if (slots == nullptr) return MRL_ST_NO_MEMORY;
  endpoints_ = {slots, count};

  for (const mrl_mbi_endpoint_config& row : table) {
    Endpoint*& slot = endpoints_[row.endpoint];
    if (slot != nullptr) return MRL_ST_ALREADY_SET;
    slot = new (std::nothrow) Endpoint(row);
    if (slot == nullptr || slot->Init() != MRL_ST_OK) return MRL_ST_NO_MEMORY;
    bitmap_ |= base::ShiftLeft<uint64_t>(1, row.endpoint);
  }
  return MRL_ST_OK;
}

MRL_status Route::Start() {
  MRL_TRY(inbox_.Control(MRL_DEV_INIT));
  MRL_TRY(outbox_.Control(MRL_DEV_INIT));
  MRL_TRY(inbox_._mrl_mailbox128_set_callback(
      mrl_interrupt_handler::To<&Route::_mrl_mbi_receive_interrupt>(this)));
  MRL_TRY(inbox_.Control(MRL_MAILBOX_ENABLE, true));
  started_ = true;
  hal::MemoryBarrier();
  return inbox_.Control(MRL_MAILBOX_UNMASK_DATA, true);
}

void Route::Stop() {
  started_ = false;
  inbox_.Control(MRL_DEV_STOP);
  outbox_.Control(MRL_DEV_STOP);
}

bool Route::has_word_format() const {
  return type_ == RouteType::kWord1 || type_ == RouteType::kWord2 || type_ == RouteType::kWord18;
}

MRL_status Route::Send(uint8_t endpoint, uint64_t message, base::Micros timeout) {
  Mailbox128::Entry entry{.message = message, .tag = endpoint};
  if (has_word_format()) {
    entry = {.message = word_format::kEndpoint.with(message, endpoint), .tag = 0};
  } else if (type_ != RouteType::kPair) {
    return MRL_ST_TRANSFER_ERROR;
  }
  MRL_TRY(outbox_._mrl_mailbox128_send(entry, timeout));
  log_._mrl_mbi_log_message(Direction::kSent, message, endpoint);
  return MRL_ST_OK;
}

void Route::_mrl_mbi_receive_interrupt() {
  std::array<Mailbox128::Entry, kBatchSize> batch;
  size_t count = 0;
  inbox_._mrl_mailbox128_read_many(batch, &count);
  for (const Mailbox128::Entry& entry : std::span(batch).first(count)) {
    if (has_word_format()) {
      Dispatch(word_format::kEndpoint.in(entry.message), word_format::kMessage.in(entry.message));
    } else {
      Dispatch(wire::mailbox::tag::kEndpoint.in(entry.tag), entry.message);
    }
  }
  inbox_.Control(MRL_MAILBOX_UNMASK_DATA, true);
}

void Route::Dispatch(uint32_t number, uint64_t message) {
  log_._mrl_mbi_log_message(Direction::kReceived, message, number);
  if (Endpoint* target = endpoint(number)) {
    target->Deliver(message);
  } else {
    dropped_stray_message_ = true;
  }
}

size_t Route::_mrl_mbi_crashlog_section(std::span<std::byte> space) const {
  namespace read_status = wire::crashlog::read_status;
  using Register = Mailbox128::Register;

  wire::crashlog::MailboxState state{};
  state.log_mask = log_.endpoint_mask();
  state.route = number_;
  inbox_.ReadRegister(Register::kControl, &state.inbound_control);
  if (inbox_.ReadRegister(Register::kMask, &state.inbound_mask) == MRL_ST_NOT_READY) {
    state.read_status |= read_status::kMaskNotReady;
  }
  outbox_.ReadRegister(Register::kControl, &state.outbound_control);
  const MRL_status doorbell =
      outbox_.ReadRegister(Register::kDoorbellControl, &state.outbound_doorbell);
  if (doorbell == MRL_ST_NOT_READY) state.read_status |= read_status::kDoorbellNotReady;
  if (doorbell == MRL_ST_NOT_INITIALIZED) state.read_status |= read_status::kNoDoorbell;

  SectionPayload payload(space);
  if (payload.Append(state)) log_.Dump(payload);
  return payload.size();
}

}  // namespace kernel
