// The report FIFO: a byte stream in each direction between the co-processor and a debug reader.
// A transfer moves all of its bytes or none. Callers keep their records from interleaving.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/dev/fifo_unit.h"

// MRL_DEV_INIT takes the mrl_fifo_unit*; MRL_DEV_REINIT empties the FIFO.
inline constexpr mrl_dev_operation MRL_FIFO_SET_EVENT_CALLBACK = 100;  ///< (function, argument)
inline constexpr mrl_dev_operation MRL_FIFO_GET_FREE_SPACE = 101;      ///< (uint32_t* out)
inline constexpr mrl_dev_operation MRL_FIFO_GET_CAPACITY = 102;        ///< (uint32_t* out)

struct mrl_report_fifo_config {
  hal::BusAddress base;
  uint32_t source = 0;  ///< Its place in the wrapper unit.
  uint32_t threshold = 0;
};

class mrl_report_fifo final : public mrl_device {
 public:
  constexpr explicit mrl_report_fifo(const mrl_report_fifo_config& config)
      : mrl_device({config.base, kernel::wire::report_fifo::kWindowSize}), config_(config) {}

  /// MRL_ST_FULL or MRL_ST_EMPTY when the bytes cannot move now; MRL_ST_BAD_ARGUMENT when they
  /// never could.
  MRL_status Write(std::span<const std::byte> data);
  MRL_status Read(std::span<std::byte> buffer);
  MRL_status Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer, size_t& moved) override;
  MRL_status TransferBlocking(mrl_transfer_kind kind, std::span<std::byte> buffer,
                              size_t& moved) override;

  /// Works only with a threshold.
  MRL_status SetEventCallback(mrl_callback<uint32_t> callback);
  uint32_t FreeSpace() const;
  uint32_t capacity() const { return capacity_; }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                       mrl_argument out) override;
  mrl_method_table methods() const override;
  MRL_status Init(mrl_fifo_unit* unit);
  void Reset();

  const mrl_report_fifo_config config_;
  mrl_fifo_unit* unit_ = nullptr;
  mrl_fifo_source source_;
  uint32_t capacity_ = 0;
};
