// One transmit or receive FIFO of a DMA shim, which the processor reads or writes directly.
//
// A FIFO belongs to one driver thread. Its callbacks run in interrupt context; the data interrupt
// is disarmed when it fires and armed again by the next transfer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kernel/dev/shim.h"

// Callbacks are given as (function, argument). MRL_DEV_REINIT resets the FIFO.
inline constexpr mrl_dev_operation MRL_SHIM_SET_DATA_CALLBACK = 20;
inline constexpr mrl_dev_operation MRL_SHIM_CLEAR_DATA_CALLBACK = 21;
inline constexpr mrl_dev_operation MRL_SHIM_SET_EVENT_CALLBACK = 22;
inline constexpr mrl_dev_operation MRL_SHIM_CLEAR_EVENT_CALLBACK = 23;
inline constexpr mrl_dev_operation MRL_SHIM_SET_WATERMARK = 24;   ///< (bytes)
inline constexpr mrl_dev_operation MRL_SHIM_GET_FIFO_LEVEL = 25;  ///< (uint32_t* out)

/// What the owner of a FIFO is told.
enum class mrl_shim_reason : uint32_t { kDataCallbackCleared = 0, kReset = 3 };

/// The data callback's detail is always 0.
using mrl_shim_data_callback = mrl_callback<uint32_t>;

struct mrl_shim_fifo_config {
  hal::BusAddress base;
  mrl_shim* shim;
  mrl_shim_direction direction;
  uint32_t index;
  uint32_t mode = 0;
  uint32_t channel_selector = 0;
  uint32_t threshold = 0;  ///< Rounded down to a mantissa of at most 15 times 1, 4, 16 or 64.
  uint32_t size;           ///< In bytes, as is the watermark.
  uint32_t watermark = 0;
  uint32_t pool = 0;
  mrl_callback<mrl_shim_reason> owner = {};
  mrl_shim_data_callback on_data = {};
  mrl_callback<> on_event = {};
};

class mrl_shim_fifo final : public mrl_device {
 public:
  constexpr explicit mrl_shim_fifo(const mrl_shim_fifo_config& config)
      : mrl_device({config.base, kernel::wire::shim::fifo::kWindowSize}), config_(config) {}

  /// Moves what the FIFO has, or has room for. Never waits.
  MRL_status Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer, size_t& moved) override;
  /// Bytes to read, or room to write.
  uint32_t Level() const;
  /// The routing that the next init or wake programs.
  void SetRouting(uint32_t mode, uint32_t channel_selector) {
    config_.mode = mode;
    config_.channel_selector = channel_selector;
  }
  uint32_t size() const { return config_.size; }
  /// Disables the FIFO for a moment, which empties it.
  MRL_status SetWatermark(uint32_t bytes);
  /// Empties the FIFO while its owner resets the peripheral. It needs an owner callback.
  MRL_status Reset();

  MRL_status SetDataCallback(mrl_shim_data_callback callback);
  void ClearDataCallback();
  void SetEventCallback(mrl_callback<> callback);
  void ClearEventCallback();

  mrl_shim_direction direction() const { return config_.direction; }
  uint32_t index() const { return config_.index; }

 private:
  friend class mrl_shim;

  void NotifyData() const { config_.on_data(0); }
  void NotifyEvent() const { config_.on_event(); }

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  void Wake();
  void Arm();
  hal::Window block() const;
  template <typename Word>
  void MoveOne(mrl_transfer_kind kind, std::byte* bytes, std::byte filler) const;

  mrl_shim_fifo_config config_;
  uint32_t threshold_word_ = 0;
  std::optional<uint32_t> pool_offset_;  ///< Set once the FIFO has its memory.
};
