#include "zizov/SPU/links/SpmiTransport.h"

#include <cstdio>

#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/profile/profile.h"
#include "zizov/SPU/service/log.h"

namespace {

namespace wire = spu::wire::spmi_link;
namespace trace {
inline constexpr uint32_t kTransmitWork = 0, kTransmitResult = 1, kTransmitDone = 2,
                          kTransmitError = 3, kTransmitTimeout = 4, kReceiveWork = 6,
                          kReceiveStatus = 7, kReceiveError = 9, kReceiveTimeout = 10,
                          kReadyInterrupt = 12, kReceiveInterrupt = 13;
}

}  // namespace

// Start.

spu::Status SpmiTransport::init(RunLoop& loop) {
  if (config_.rx_interrupt != wire::kNoInterrupt) {
    SPU_ASSERT(device_.attachInterrupt(
                   config_.rx_interrupt,
                   mrl_interrupt_handler::To<&SpmiTransport::OnReceiveInterrupt>(this)) ==
               spu::kOk);
  }
  if (config_.ready_interrupt != wire::kNoInterrupt) {
    SPU_ASSERT(device_.attachInterrupt(
                   config_.ready_interrupt,
                   mrl_interrupt_handler::To<&SpmiTransport::OnReadyInterrupt>(this)) == spu::kOk);
  }
  loop_ = &loop;
  receive_work_.init<&SpmiTransport::ReceiveWork>(this);
  loop.addEventSource(receive_work_);
  transmit_work_.init<&SpmiTransport::TransmitWork>(this);
  loop.addEventSource(transmit_work_);
  receive_timer_.init<&SpmiTransport::ReceiveTimeout>(this);
  receive_timer_.setInterval(base::Micros(config_.rx_timeout_ms * 1'000));
  loop.addEventSource(receive_timer_);
  transmit_timer_.init<&SpmiTransport::TransmitTimeout>(this);
  transmit_timer_.setInterval(base::Micros(config_.tx_timeout_ms * 1'000));
  loop.addEventSource(transmit_timer_);
  AddCounters();
  return spu::kOk;
}

void SpmiTransport::AddCounters() {
  std::snprintf(group_.data(), group_.size(), "AOP_SPMI_%s", name_);
  const uint64_t base = uint64_t{index_ + 1} << 32;
  const auto value = [](void* counter) { return *static_cast<uint64_t*>(counter); };
  const char* names[] = {"Packets Sent", "Packets Received", "TX Errors", "RX Errors"};
  uint64_t* counters[] = {&counters_.sent, &counters_.received, &counters_.transmit_errors,
                          &counters_.receive_errors};
  for (uint32_t i = 0; i < 4; ++i) {
    (void)MRL_ioreport_add_simple_channel(
        {.id = base + i, .group = group_.data(), .subgroup = names[i]}, value, counters[i]);
  }
}

// Sending.

spu::Status SpmiTransport::send(spu::Pieces pieces) {
  uint32_t idle = kTxIdle;
  if (!tx_state_.compare_exchange_strong(idle, kTxRequested)) return spu::kBusy;
  if (const spu::Status status = loadTx(pieces); status != spu::kOk) {
    SPU_INFO("%s: load failed %#x", name_, status);
    tx_state_ = kTxIdle;
    return status;
  }
  transmit_work_.signal();
  return spu::kOk;
}

void SpmiTransport::TransmitWork() {
  spu::profile::RecordSpmiEvent(trace::kTransmitWork, index_, tx_state_);
  if (tx_state_ == kTxRequested) {
    transmit_timer_.start();
    tx_state_ = kTxSending;
  } else if (tx_state_ != kTxSending) {
    return;
  }
  const Transmit result = transmit();
  spu::profile::RecordSpmiEvent(trace::kTransmitResult, index_, static_cast<uint32_t>(result));
  switch (result) {
    case Transmit::kAgain:
      transmit_work_.signal();
      return;
    case Transmit::kWaiting:
      return;
    case Transmit::kError:
      return EndTransmit(false);
    case Transmit::kDone:
      return EndTransmit(true);
  }
}

void SpmiTransport::EndTransmit(bool ok) {
  transmit_timer_.stop();
  if (ok) {
    ++counters_.sent;
    spu::profile::RecordSpmiEvent(trace::kTransmitDone, index_);
  } else {
    ++counters_.transmit_errors;
    spu::profile::RecordSpmiEvent(trace::kTransmitError, index_);
  }
  tx_state_ = kTxIdle;
  if (client_ != nullptr) client_->sendComplete();
}

void SpmiTransport::TransmitTimeout() {
  if (tx_state_ == kTxIdle) return;
  spu::profile::RecordSpmiEvent(trace::kTransmitTimeout, index_);
  ++counters_.transmit_errors;
  tx_state_ = kTxIdle;
  if (client_ != nullptr) client_->sendComplete();
}

/// In the interrupt.
void SpmiTransport::OnReadyInterrupt() {
  spu::profile::RecordSpmiEvent(trace::kReadyInterrupt, index_, tx_state_);
  uint32_t waiting = kTxWaiting;
  if (tx_state_.compare_exchange_strong(waiting, kTxSending)) {
    transmit_work_.signal();
    return;
  }
  SPU_ERROR("CheckMacros: %s error: %x", "Unexpected ReadyToRcv int", tx_state_.load());
}

// Receiving.

/// In the interrupt.
void SpmiTransport::OnReceiveInterrupt() {
  spu::profile::RecordSpmiEvent(trace::kReceiveInterrupt, index_, rx_state_);
  ++rx_pending_;
  uint32_t idle = 0;
  if (rx_state_.compare_exchange_strong(idle, 1)) {
    receive_work_.signal();
  } else if (rx_state_ == 2) {
    receive_work_.signal();
  } else {
    SPU_INFO("Unexpected RX state %d", static_cast<int>(rx_state_.load()));
  }
}

void SpmiTransport::ReceiveWork() {
  spu::profile::RecordSpmiEvent(trace::kReceiveWork, index_, rx_state_);
  if (rx_state_ == 1) {
    resetRx();
    receive_timer_.start();
    rx_state_ = 2;
  } else if (rx_state_ != 2) {
    return;
  }
  Receive status = Receive::kError;
  const bool more = receive(status);
  spu::profile::RecordSpmiEvent(trace::kReceiveStatus, index_, static_cast<uint32_t>(status),
                                rx_pending_, more);
  switch (status) {
    case Receive::kComplete:
      receive_timer_.stop();
      ++counters_.received;
      if (client_ != nullptr) client_->packetReceived(packet_.data().first(packet_.size()));
      rx_state_ = 0;
      return FinishReceive(more);
    case Receive::kError:
      receive_timer_.stop();
      ++counters_.receive_errors;
      spu::profile::RecordSpmiEvent(trace::kReceiveError, index_);
      rx_state_ = 0;
      return FinishReceive(more);
    case Receive::kAgain:
      receive_work_.signal();
      return;
    case Receive::kWindowUsed:
      --rx_pending_;
      return;
  }
}

/// Takes the next message at once while bytes or interrupts are left.
void SpmiTransport::FinishReceive(bool more) {
  if (!more && rx_pending_.fetch_sub(1) == 1) return;
  rx_state_ = 1;
  receive_work_.signal();
}

void SpmiTransport::ReceiveTimeout() {
  if (rx_state_ != 2) return;
  spu::profile::RecordSpmiEvent(trace::kReceiveTimeout, index_);
  ++counters_.receive_errors;
  rx_state_ = 0;
}
