// The hub's layer over one sensor control module (SCM): it turns a driver's transfer list into the
// module's program words for the bus it serves, sizes and fills the program and capture buffers,
// arms triggers and periods, runs synchronous transfers with a time-out, decodes captures back into
// the driver's buffers, and keeps per-target error statistics.
//
// A target is one channel that one driver uses; everything but the completion callbacks runs on
// that driver's loop. Completion callbacks run in interrupt context and only mark a capture.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/dev/gpio.h"
#include "kernel/dev/scm/scm.h"
#include "zizov/SPU/bus/TransferOp.h"

namespace spu::bus {

/// A transfer's program was reported failed by the module.
inline constexpr MRL_status kScmRunFailed{0x80000011};

/// How the owning register device frames registers and data.
struct BusFormat {
  uint32_t address_bytes = 1;  ///< Of a register address: 1, 2 or 4.
  uint32_t data_bytes = 1;     ///< Of one data word.
  bool big_endian = false;
  uint32_t write_mask = UINT32_MAX;
  uint32_t write_bits = 0;
  uint32_t read_bits = 0;
  uint8_t debug = 0;       ///< Bit 1 logs every encoded list, bit 0 every list.
  uint8_t fill_zeros = 0;  ///< SPI reads clock out zeros in place of ones.
};

}  // namespace spu::bus

struct SCMTarget {
  using BusFormat = spu::bus::BusFormat;
  using TransferList = spu::bus::TransferList;

  /// The errors counted, each saturating; index 0 counts them all, the last any other.
  static constexpr MRL_status kCountedErrors[] = {
      MRL_ST_TIMED_OUT,     MRL_ST_FULL,           spu::bus::kScmRunFailed, MRL_ST_NOT_FOUND,
      MRL_ST_NOT_SUPPORTED, MRL_ST_TRANSFER_ERROR, MRL_ST_NOT_OWNER,        MRL_ST_NOT_READY,
      MRL_ST_BAD_ALIGNMENT, MRL_ST_BAD_ARGUMENT};
  static constexpr size_t kErrorCounters = std::size(kCountedErrors) + 2;

  struct Failure {
    std::array<uint32_t, 4> program;
    uint64_t time;
  };
  struct Timing {
    uint64_t acknowledge_start;
    uint64_t acknowledge_end;
  };

  std::array<Failure, 2> failures{};
  mrl_callback<> completion{};
  std::atomic<bool> capture_pending = false;
  std::array<Timing, 2> timings{};
  std::array<uint8_t, kErrorCounters> errors{};
  const BusFormat* format = nullptr;  ///< Null until the target is configured.
  std::span<uint32_t> program{};
  std::span<uint32_t> captures{};
  bool program_owned = false;
  bool captures_owned = false;
  uint32_t program_bytes = 0;
  mrl_gpio_controller* gpio = nullptr;  ///< Null without an interrupt pin.
  uint32_t gpio_configuration = 0;
  uint16_t pin = 0;
  uint16_t channel = 0;
  uint16_t selector = 0;    ///< The chip select on SPI.
  uint8_t address = 0;      ///< The chip's 7-bit address on I2C.
  bool active_high = true;  ///< The trigger's edge.
  bool enabled = false;     ///< The trigger is armed.
  uint8_t element_bytes = 0;
  uint8_t word_bytes = 0;
  uint8_t failure_index = 0;
  uint8_t timing_index = 0;
  std::array<uint32_t, 16> last_capture{};

  /// Counts `status` in the statistics and keeps the program that met it.
  void RecordError(MRL_status status, uint64_t time);
};

class SCMController {
 public:
  using TransferList = spu::bus::TransferList;
  using TransferOp = spu::bus::TransferOp;

  constexpr SCMController(mrl_scm_device& scm, bool reset_on_timeout)
      : scm_(scm), reset_on_timeout_(reset_on_timeout) {}
  SCMController(const SCMController&) = delete;
  SCMController& operator=(const SCMController&) = delete;

  /// Whether the controller needs a set-up of its own.
  virtual bool init() { return false; }
  /// `config` is the caller's channel configuration; I2C needs none.
  virtual void configureTarget(SCMTarget& target, const mrl_scm_channel_config* config) = 0;
  void releaseChannel(SCMTarget& target);
  /// Arms the channel's GPIO trigger and the pin's interrupt configuration.
  void armTrigger(SCMTarget& target, bool active_high);
  /// Buffers of the caller's, or empty ones to have them allocated here.
  void setBuffers(SCMTarget& target, std::span<uint32_t> program, std::span<uint32_t> captures);

  /// Runs the list once and waits for it, at most 50 ms. On failure `buffer` is zeroed.
  [[nodiscard]] MRL_status transfer(SCMTarget& target, TransferList list,
                                    std::span<std::byte> buffer);

  /// Programs run by the channel's GPIO trigger, each capture reported through `callback`.
  void prepare(SCMTarget& target, mrl_callback<> done, mrl_callback<> failed, TransferList list);
  void prepareNotify(SCMTarget& target, mrl_callback<> callback, TransferList list);
  void startTriggered(SCMTarget& target, mrl_callback<> callback, TransferList list,
                      uint32_t captures);
  /// Programs run every `interval`, or once after it.
  void startPeriodic(SCMTarget& target, mrl_callback<> callback, TransferList list,
                     uint32_t captures, base::Micros interval);
  void startPeriodicOnce(SCMTarget& target, mrl_callback<> callback, TransferList list,
                         uint32_t captures, base::Micros interval);
  void startOnce(SCMTarget& target);
  void enableTrigger(SCMTarget& target, bool on);
  void setTriggerEdge(SCMTarget& target, bool active_high);

  /// Decodes the oldest capture into `buffer`. False when there is none.
  [[nodiscard]] bool fetchCapture(SCMTarget& target, TransferList list, std::span<std::byte> buffer,
                                  base::Ticks* time = nullptr);
  uint32_t captureWords(const SCMTarget& target, TransferList list) const {
    return resultWords(target, list);
  }
  size_t captureBytes(const SCMTarget& target, TransferList list, uint32_t count,
                      bool timestamps = true) const;
  void acknowledgeCapture(SCMTarget& target);
  void stop(SCMTarget& target);

  uint32_t events() const { return events_; }
  uint32_t fetches() const { return fetches_; }

 protected:
  ~SCMController() = default;

  /// Sends a configuration and installs the device-wide event handler the first time.
  void SendConfiguration(SCMTarget& target, const mrl_scm_channel_config& config);
  mrl_scm_device& scm() const { return scm_; }

  // What each bus does its own way.
  virtual void encode(const SCMTarget& target, TransferList list, std::span<uint32_t> words) = 0;
  virtual void decode(const SCMTarget& target, TransferList list, std::span<const uint32_t> words,
                      std::span<std::byte> buffer) = 0;
  virtual void installErrorCallback(SCMTarget&, mrl_callback<>) {}
  virtual uint32_t programWords(const SCMTarget& target, TransferList list) const = 0;
  virtual uint32_t resultWords(const SCMTarget& target, TransferList list) const = 0;

 private:
  struct Event {
    uint64_t time;
    uint32_t channel;
    uint32_t kind;
    uint64_t argument;
  };

  void buildProgram(SCMTarget& target, TransferList list, uint32_t captures);
  void LogList(const SCMTarget& target, TransferList list) const;
  void FreeOwnedBuffers(SCMTarget& target);
  void StartTimed(SCMTarget& target, mrl_callback<> callback, TransferList list, uint32_t captures,
                  base::Micros interval, bool periodic);
  void restart(SCMTarget& target);
  mrl_scm_channel& Channel(const SCMTarget& target) const;
  static uint32_t OnEvent(mrl_scm_device* module, uint32_t channel, void* self,
                          mrl_scm_error_kind kind, MRL_status status, uint64_t detail);

  mrl_scm_device& scm_;
  const bool reset_on_timeout_;
  bool callback_installed_ = false;
  std::atomic<uint32_t> events_ = 0;
  std::array<Event, 10> recent_events_{};
  uint32_t fetches_ = 0;
  /// Devices on different threads may share a channel: one synchronous transfer at a time runs
  /// on each.
  std::array<mrl_lock, 8> transfer_locks_{};
};

class SPISCMController final : public SCMController {
 public:
  using SCMController::SCMController;

  bool init() override { return true; }
  void configureTarget(SCMTarget& target, const mrl_scm_channel_config* config) override;

 private:
  void encode(const SCMTarget& target, TransferList list, std::span<uint32_t> words) override;
  void decode(const SCMTarget& target, TransferList list, std::span<const uint32_t> words,
              std::span<std::byte> buffer) override;
  uint32_t programWords(const SCMTarget& target, TransferList list) const override;
  uint32_t resultWords(const SCMTarget& target, TransferList list) const override {
    return programWords(target, list);
  }
};

class I2CSCMController final : public SCMController {
 public:
  using SCMController::SCMController;

  void configureTarget(SCMTarget& target, const mrl_scm_channel_config* config) override;

 private:
  void encode(const SCMTarget& target, TransferList list, std::span<uint32_t> words) override;
  void decode(const SCMTarget& target, TransferList list, std::span<const uint32_t> words,
              std::span<std::byte> buffer) override;
  void installErrorCallback(SCMTarget& target, mrl_callback<> callback) override;
  uint32_t programWords(const SCMTarget& target, TransferList list) const override;
  uint32_t resultWords(const SCMTarget& target, TransferList list) const override;
};

namespace spu::bus {
/// Fatal for a type that no bus knows.
void SPU_check_op_type(const TransferOp& op);
}  // namespace spu::bus
