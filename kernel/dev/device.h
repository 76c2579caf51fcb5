// The record that every device starts with. A driver derives from `mrl_device`, takes its board
// data as a constexpr constructor argument and is instantiated `constinit` by the image.
//
// A driver's operations are ordinary typed members. The numbered control operations reach the same
// members, for code that handles devices of any kind (start-up tables, power callbacks).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "base/time.h"
#include "hal/address.h"
#include "hal/registers.h"
#include "kernel/dev/method.h"
#include "kernel/status.h"

/// A control operation. Drivers number their own from 10 up.
using mrl_dev_operation = uint32_t;
inline constexpr mrl_dev_operation MRL_DEV_INIT = 1;    ///< Map and configure from the record.
inline constexpr mrl_dev_operation MRL_DEV_STOP = 2;    ///< Stop or release.
inline constexpr mrl_dev_operation MRL_DEV_REINIT = 3;  ///< The hardware has lost its state.
inline constexpr mrl_dev_operation MRL_DEV_IDLE = 4;    ///< Sleep (power state being entered).
inline constexpr mrl_dev_operation MRL_DEV_WAKE = 5;    ///< Wake (power state being left).
inline constexpr mrl_dev_operation MRL_DEV_LOOKUP_METHOD = 8;  ///< (slot, mrl_method* out)

/// What a transfer does.
using mrl_transfer_kind = uint32_t;
inline constexpr mrl_transfer_kind MRL_XFER_DEV_TO_MEM = 1;
inline constexpr mrl_transfer_kind MRL_XFER_MEM_TO_DEV = 2;
inline constexpr mrl_transfer_kind MRL_XFER_FILL = 4;  ///< Writes the first byte repeatedly.

/// An operand of a control operation: a number, a pointer or a function. The operation says which.
class mrl_argument {
 public:
  constexpr mrl_argument() = default;
  constexpr mrl_argument(std::nullptr_t) {}
  constexpr mrl_argument(std::integral auto number) : bits_(static_cast<uintptr_t>(number)) {}
  template <typename Enum>
    requires std::is_enum_v<Enum>
  constexpr mrl_argument(Enum value) : mrl_argument(std::to_underlying(value)) {}
  template <typename T>
  mrl_argument(T* pointer) : bits_(reinterpret_cast<uintptr_t>(pointer)) {}

  constexpr bool flag() const { return bits_ != 0; }
  template <typename T = uint32_t>
  constexpr T number() const {
    return static_cast<T>(bits_);
  }
  /// `T` is an object type or a function type.
  template <typename T = void>
  T* pointer() const {
    return reinterpret_cast<T*>(bits_);
  }

 private:
  uintptr_t bits_ = 0;
};

/// Where a device's registers lie on the bus. Empty for a device without registers.
struct mrl_register_range {
  hal::BusAddress base{};
  uint64_t size = 0;
};

class mrl_device {
 public:
  mrl_device(const mrl_device&) = delete;
  mrl_device& operator=(const mrl_device&) = delete;

  /// Slot 0 of every driver.
  MRL_status Control(mrl_dev_operation operation, mrl_argument argument = {},
                     mrl_argument out = {});

  /// Slot 1: moves up to `buffer.size()` bytes and says how many it moved.
  virtual MRL_status Transfer(mrl_transfer_kind kind, std::span<std::byte> buffer, size_t& moved);
  /// Slot 2: the same, but the calling thread waits for the device.
  virtual MRL_status TransferBlocking(mrl_transfer_kind kind, std::span<std::byte> buffer,
                                      size_t& moved);

  /// Maps the register window unless that is done already.
  MRL_status MapRegisters();
  bool is_mapped() const { return mapped_; }
  /// Valid once mapped.
  hal::Window registers() const { return hal::Window{mapped_base_}; }
  hal::Address mapped_base() const { return mapped_base_; }
  const mrl_register_range& register_range() const { return range_; }

  /// Gives a device its window at run time; it is unmapped afterwards.
  void SetRegisterRange(const mrl_register_range& range) {
    range_ = range;
    mapped_ = false;
  }

 protected:
  constexpr explicit mrl_device(mrl_register_range range = {}) : range_(range) {}
  ~mrl_device() = default;

  /// Every operation but the method lookup. Unknown ones answer MRL_ST_BAD_REQUEST.
  virtual MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument,
                               mrl_argument out) = 0;
  /// The driver's slots, control included.
  virtual mrl_method_table methods() const;

  /// The answer to an operation that the driver has no step for: the common ones succeed.
  static MRL_status IgnoreCommon(mrl_dev_operation operation) {
    const bool common = operation >= MRL_DEV_INIT && operation <= MRL_DEV_WAKE;
    return common ? MRL_ST_OK : MRL_ST_BAD_REQUEST;
  }

  /// Makes later users treat the registers as gone, as after a fatal hardware error.
  void MarkUnmapped() { mapped_ = false; }

 private:
  mrl_register_range range_;
  hal::Address mapped_base_{};
  bool mapped_ = false;
};

/// A device that only names a register window for other code. It has no methods, not even
/// control: map it with `MRL_dev_map_registers`.
class mrl_register_window final : public mrl_device {
 public:
  constexpr explicit mrl_register_window(mrl_register_range range = {}) : mrl_device(range) {}

 private:
  MRL_status OnControl(mrl_dev_operation, mrl_argument, mrl_argument) override;
  mrl_method_table methods() const override;
};

/// A general-purpose register block: like a window, but MRL_DEV_INIT maps it.
class MRL_dev_gpr final : public mrl_device {
 public:
  constexpr explicit MRL_dev_gpr(mrl_register_range range) : mrl_device(range) {}

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument) override;
};

inline MRL_status MRL_dev_control(mrl_device* device, mrl_dev_operation operation,
                                  mrl_argument argument = {}, mrl_argument out = {}) {
  return device->Control(operation, argument, out);
}
inline MRL_status MRL_dev_transfer(mrl_device* device, mrl_transfer_kind kind,
                                   std::span<std::byte> buffer, size_t& moved) {
  return device->Transfer(kind, buffer, moved);
}
inline MRL_status MRL_dev_map_registers(mrl_device* device) { return device->MapRegisters(); }
inline bool MRL_dev_is_mapped(const mrl_device* device) { return device->is_mapped(); }
inline void MRL_dev_configure_mmio(mrl_device* device, hal::BusAddress base, uint64_t size) {
  device->SetRegisterRange({base, size});
}

/// Busy-waits until more than `delay` has passed. For short hardware settle times.
void _mrl_dev_spin_delay(base::Micros delay);

/// A function with its argument, as drivers call their clients back.
template <typename... Details>
struct mrl_callback {
  using Function = void(void* argument, Details...);

  Function* function = nullptr;
  void* argument = nullptr;

  /// Calls the member function `kMember` of `object`.
  template <auto kMember, typename Object>
  static constexpr mrl_callback To(Object* object) {
    return {
        [](void* self, Details... details) { (static_cast<Object*>(self)->*kMember)(details...); },
        object};
  }
  /// From the two operands of a control operation.
  static mrl_callback From(mrl_argument function, mrl_argument argument) {
    return {function.pointer<Function>(), argument.pointer()};
  }

  constexpr explicit operator bool() const { return function != nullptr; }
  /// Does nothing while no function is set.
  void operator()(Details... details) const {
    if (function != nullptr) function(argument, details...);
  }
};
