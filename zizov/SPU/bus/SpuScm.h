// A small synchronous client of one SCM channel: it clocks a block of bytes out at the channel's
// width and, when asked, keeps the bytes clocked in at the same time. One transfer at a time; it
// blocks its caller until the channel reports the run, 80 ms at most.
//
// On a processor whose auxiliary identification register has its top bit set when the clients
// attach (at start-up) the channel is never driven: every transfer is logged and answers success.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/dev/scm/scm.h"
#include "kernel/status.h"

namespace spu::bus {

class SpuScm {
 public:
  /// A client's hold on the channel, filled by `attach`.
  struct Client {
    SpuScm* scm = nullptr;
    uint32_t channel = 0;
    uint32_t granule = 0;  ///< Bytes of one channel element.
  };

  explicit constexpr SpuScm(mrl_scm_device& module) : module_(module) {}

  /// Points `client` at this module's channel of `config`, with the width of `config`, and
  /// configures the channel. A channel the module does not have is left alone (false).
  bool attach(Client& client, const mrl_scm_channel_config& config);

  /// Sends `length` bytes of `data`, rounded up to whole elements; with a non-empty `reply`, as
  /// many bytes come back into it, which must hold them. A kernel status.
  [[nodiscard]] MRL_status transfer(Client& client, std::span<const std::byte> data,
                                    std::span<std::byte> reply, size_t length);

 private:
  [[nodiscard]] MRL_status Run(Client& client, std::span<const std::byte> data,
                               std::span<std::byte> reply);

  mrl_scm_device& module_;
  bool disabled_ = false;  ///< Read from the processor as its clients attach, at start-up.
};

}  // namespace spu::bus
