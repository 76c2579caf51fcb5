#include "zizov/ranging/link/ZerithSpuScm.h"

#include "zizov/SPU/service/HostRegion.h"
#include "zizov/SPU/service/log.h"

namespace zerith {
namespace {

/// The template's last-element index: chunks of 16 elements.
constexpr uint32_t kChunkLastElement = 15;

void Require(MRL_status status) { SPU_ASSERT_VALUE(!MRL_ST_IS_ERROR(status), status); }

}  // namespace

mrl_scm_channel_config ZerithSpuScm::ChannelTemplate(uint32_t channel) {
  mrl_scm_channel_config config{.channel = channel,
                                .chip_select_count = 1,
                                .bus_mode = 0,
                                .clock_source = 0,
                                .clock_divider = 2,
                                .word_bits = 32};
  config.chip_selects[0].index = spu::board::zerith::kChipSelect;
  return config;
}

bool ZerithSpuScm::CanSend(const spu::wire::zerith::ZerithFirmwareSegment& segment) {
  const uint32_t words = segment.element_bytes / sizeof(uint32_t);
  return segment.address != 0 && segment.element_bytes % sizeof(uint32_t) == 0 && words != 0 &&
         words <= kernel::wire::scm::channel::kProgramWords.max() && InHostMemory(segment);
}

/// The channel fetches the segment by itself, and a fetch from no memory would stop the
/// processor: the whole segment must be memory that the host can hand over.
bool ZerithSpuScm::InHostMemory(const spu::wire::zerith::ZerithFirmwareSegment& segment) {
  const uint64_t bytes = uint64_t{segment.element_bytes} * segment.elements;
  if (bytes == 0) return true;
  spu::HostRegion probe;
  const bool mapped = probe.Map(hal::BusAddress(segment.address), bytes) == spu::kOk;
  probe.Unmap(/*written=*/false);
  return mapped;
}

void ZerithSpuScm::startSegment(const spu::wire::zerith::ZerithFirmwareSegment& segment) {
  config_ = ChannelTemplate(channel_);
  config_.linked_count = kChunkLastElement;
  address_ = hal::BusAddress(segment.address);
  element_bytes_ = segment.element_bytes;
  remaining_ = segment.elements;
  chunk_elements_ = config_.linked_count + 1;
  if (remaining_ != 0) nextChunk();
}

void ZerithSpuScm::nextChunk() {
  if (remaining_ < chunk_elements_) {
    chunk_elements_ = remaining_;
    config_.linked_count = remaining_ - 1;
  }
  // The channel exists once it has had its first configuration.
  if (scm_.channel(channel_) != nullptr) Require(_mrl_scm_channel_stop(&scm_, channel_));
  Require(_mrl_scm_send_command(&scm_, channel_, config_));
  mrl_scm_channel& channel = *scm_.channel(channel_);
  // The channel interrupts once, when the chunk's last element has gone out.
  Require(channel.SetCallback(mrl_scm_event::kData,
                              mrl_callback<>::To<&ZerithSpuScm::OnChunkInterrupt>(this)));
  Require(channel.LoadProgram(address_, element_bytes_ / sizeof(uint32_t), /*external=*/true));
  remaining_ -= chunk_elements_;
  address_ += uint64_t{element_bytes_} * chunk_elements_;
  Require(channel.EnableInterrupt(mrl_scm_event::kData));
  Require(channel.Enable(true));
  Require(channel.RunOnce());
}

void ZerithSpuScm::initCompletion() { completion_.init<&ZerithSpuScm::chunkDone>(this); }

void ZerithSpuScm::OnChunkInterrupt() { completion_.signal(); }

void ZerithSpuScm::chunkDone() {
  if (remaining_ != 0) nextChunk();
}

void ZerithSpuScm::stop() {
  remaining_ = 0;
  if (scm_.channel(channel_) != nullptr) Require(_mrl_scm_channel_stop(&scm_, channel_));
}

}  // namespace zerith
