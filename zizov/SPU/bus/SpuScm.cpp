#include "zizov/SPU/bus/SpuScm.h"

#include <atomic>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "hal/system_registers.h"
#include "kernel/core/semaphore.h"
#include "kernel/interrupts.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace spu::bus {
namespace {

constexpr base::Micros kTransferTimeout{80'000};
/// Above it, the processor has no channel to drive.
constexpr uint64_t kMostDrivingAidr = 0x7FFFFFFF;
constexpr uint32_t kPending = 1;

/// The outcome of one run, decided by the first of the two callbacks.
struct RunWait {
  std::atomic<uint32_t> status = kPending;
  mrl_semaphore done;

  RunWait() { SPU_ASSERT_KERNEL(MRL_semaphore_init(&done)); }
  ~RunWait() { (void)MRL_semaphore_uninit(&done); }
  void Finish(MRL_status result) {
    uint32_t expected = kPending;
    if (status.compare_exchange_strong(expected, result)) MRL_semaphore_signal(&done);
  }
  void Succeeded() { Finish(MRL_ST_OK); }
  void Failed() { Finish(MRL_ST_TRANSFER_ERROR); }
};

}  // namespace

bool SpuScm::attach(Client& client, const mrl_scm_channel_config& config) {
  if (config.channel >= kernel::wire::scm::kMostChannels) return false;
  disabled_ = hal::Read<hal::sysreg::kAidr>() > kMostDrivingAidr;
  client = {.scm = this, .channel = config.channel, .granule = config.word_bits / 8};
  SPU_ASSERT_KERNEL(_mrl_scm_send_command(&module_, config.channel, config));
  return true;
}

MRL_status SpuScm::transfer(Client& client, std::span<const std::byte> data,
                            std::span<std::byte> reply, size_t length) {
  if (disabled_) {
    SPU_INFO("SpuScm: %u bytes not transferred", static_cast<unsigned>(length));
    return MRL_ST_OK;
  }
  if (client.scm != this || client.granule == 0 || length == 0 || data.size() < length)
    return MRL_ST_BAD_ARGUMENT;
  const size_t bytes = base::AlignUp(length, size_t{client.granule});
  if (!reply.empty() && reply.size() < bytes) return MRL_ST_BAD_ARGUMENT;
  const MRL_status status = Run(client, data.first(length), reply.first(reply.empty() ? 0 : bytes));
  SPU_ASSERT_VALUE(status != MRL_ST_NO_MEMORY, status);
  return status;
}

/// Loads, runs and waits; the channel is stopped and its callbacks removed whatever happens.
MRL_status SpuScm::Run(Client& client, std::span<const std::byte> data,
                       std::span<std::byte> reply) {
  const uint32_t channel = client.channel;
  const uint32_t reply_elements = static_cast<uint32_t>(reply.size() / client.granule);
  MRL_status status = _mrl_scm_channel_configure(&module_, channel, data, reply_elements, 1);
  mrl_scm_channel* line = module_.channel(channel);
  if (!MRL_ST_IS_ERROR(status) && line != nullptr) {
    RunWait wait;
    SPU_ASSERT_KERNEL(
        line->SetCallback(mrl_scm_event::kData, mrl_callback<>::To<&RunWait::Succeeded>(&wait)));
    SPU_ASSERT_KERNEL(
        line->SetCallback(mrl_scm_event::kError, mrl_callback<>::To<&RunWait::Failed>(&wait)));
    const base::Micros start = SPU_get_current_timestamp();
    SPU_ASSERT_KERNEL(line->EnableInterrupt(mrl_scm_event::kData));
    SPU_ASSERT_KERNEL(line->Enable(true));
    {
      const kernel::InterruptsMasked masked;
      status = line->RunOnce();
    }
    if (!MRL_ST_IS_ERROR(status)) {
      const MRL_status waited = MRL_semaphore_wait_timeout(&wait.done, kTransferTimeout);
      status = waited == MRL_ST_TIMED_OUT ? waited : MRL_status{wait.status.load()};
    }
    if (status == MRL_ST_OK && !reply.empty()) {
      // The ring may lag the run's report: look again until the time is up.
      while ((status = _mrl_scm_channel_read(&module_, channel, reply)) == MRL_ST_EMPTY &&
             SPU_get_current_timestamp() - start < kTransferTimeout) {
        hal::relax();
      }
    }
  }
  if (line != nullptr) {
    (void)_mrl_scm_channel_stop(&module_, channel);
    (void)line->SetCallback(mrl_scm_event::kData, {});
    (void)line->SetCallback(mrl_scm_event::kError, {});
  }
  return status;
}

}  // namespace spu::bus
