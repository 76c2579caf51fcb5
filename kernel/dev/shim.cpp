#include "kernel/dev/shim.h"

#include <bit>
#include <new>
#include <utility>

#include "kernel/abort.h"
#include "kernel/dev/shim_fifo.h"
#include "kernel/dev/wrapper_icu.h"

namespace {

using namespace kernel::wire::shim;

constexpr std::array kDirections = {Direction::kReceive, Direction::kTransmit};

}  // namespace

MRL_status mrl_shim::Init() {
  using Handler = mrl_interrupt_handler;
  MRL_TRY(MapRegisters());
  if (fifos_.empty()) {
    const size_t count = kDirections.size() * config_.fifo_count;
    auto* table = new (std::nothrow) mrl_shim_fifo* [count] {};
    if (table == nullptr) return MRL_ST_NO_MEMORY;
    fifos_ = {table, count};
  }
  auto& icu = MRL_dev_wrapper_icu;
  MRL_TRY(icu.Attach(config_.data_interrupt, Handler::To<&mrl_shim::OnData>(this)));
  MRL_TRY(icu.Attach(config_.event_interrupt, Handler::To<&mrl_shim::OnEvent>(this)));
  MRL_TRY(icu.Attach(config_.error_interrupt, Handler::To<&mrl_shim::OnUnavailable>(this)));
  Wake();
  return MRL_ST_OK;
}

void mrl_shim::Sleep() {
  EnableLines(false);
  ControlFifos(MRL_DEV_IDLE);
}

void mrl_shim::Wake() {
  for (const unsigned index :
       base::SetBits(config_.further_blocks | base::Bit{config_.block}.mask())) {
    const hal::Window each = registers().at(Block(index));
    for (const RegisterPair pair : {kDataDisable, kUnavailableClear, kEventDisable}) {
      each.write32(pair.transmit, kAllFifos);
      each.write32(pair.receive, kAllFifos);
    }
  }
  EnableLines(true);
  ControlFifos(MRL_DEV_WAKE);
}

void mrl_shim::EnableLines(bool on) {
  for (const mrl_interrupt_id id :
       {config_.data_interrupt, config_.event_interrupt, config_.error_interrupt}) {
    MRL_dev_wrapper_icu.Enable(id, on);
  }
}

void mrl_shim::ControlFifos(mrl_dev_operation operation) {
  for (mrl_shim_fifo* fifo : fifos_) {
    if (fifo != nullptr) fifo->Control(operation);
  }
}

std::span<mrl_shim_fifo*> mrl_shim::fifos(Direction direction) const {
  return fifos_.subspan(std::to_underlying(direction) * config_.fifo_count, config_.fifo_count);
}

MRL_status mrl_shim::Enter(mrl_shim_fifo& fifo) {
  if (fifos_.empty()) return MRL_ST_NOT_INITIALIZED;
  if (fifo.index() >= config_.fifo_count) return MRL_ST_BAD_ARGUMENT;
  fifos(fifo.direction())[fifo.index()] = &fifo;
  return MRL_ST_OK;
}

MRL_status mrl_shim::Carve(Direction direction, uint32_t pool, uint32_t bytes, uint32_t& offset) {
  const std::span<uint32_t> pools =
      direction == Direction::kTransmit ? config_.transmit_pools : config_.receive_pools;
  if (pool >= pools.size()) return MRL_ST_BAD_ARGUMENT;
  if (pools[pool] < bytes) return MRL_ST_NO_MEMORY;
  pools[pool] -= bytes;
  offset = pools[pool];
  return MRL_ST_OK;
}

void mrl_shim::WriteBit(RegisterPair pair, const mrl_shim_fifo& fifo) {
  block().write32(pair.of(fifo.direction()), base::Bit{fifo.index()}.mask());
}

void mrl_shim::Serve(RegisterPair status, RegisterPair disable,
                     void (mrl_shim_fifo::*notify)() const) {
  for (bool served = true; std::exchange(served, false);) {
    for (const Direction direction : kDirections) {
      for (const unsigned index : base::SetBits(block().read32(status.of(direction)))) {
        served = true;
        block().write32(disable.of(direction), base::Bit{index}.mask());
        const mrl_shim_fifo* fifo = index < config_.fifo_count ? fifos(direction)[index] : nullptr;
        if (fifo != nullptr) (fifo->*notify)();
      }
    }
  }
}

void mrl_shim::OnData() { Serve(kDataStatus, kDataDisable, &mrl_shim_fifo::NotifyData); }

void mrl_shim::OnEvent() { Serve(kEventStatus, kEventDisable, &mrl_shim_fifo::NotifyEvent); }

void mrl_shim::OnUnavailable() {
  const uint32_t transmit = block().read32(kUnavailableStatus.transmit);
  const uint32_t receive = block().read32(kUnavailableStatus.receive);
  const char* side = "unknown";
  if (receive != 0) side = "rx";
  if (transmit != 0) side = "tx";
  const int highest = std::bit_width(transmit != 0 ? transmit : receive) - 1;
  MRL_abort("ShimUnavl:%d,%s,%d", static_cast<int>(config_.number), side, highest);
}

MRL_status mrl_shim::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) {
  if (operation == MRL_DEV_INIT) return Init();
  if (operation == MRL_DEV_IDLE) Sleep();
  if (operation == MRL_DEV_WAKE) Wake();
  return IgnoreCommon(operation);
}
