// A driver's operations by slot number, for callers that look a method up (MRL_DEV_LOOKUP_METHOD).
// Code that knows a device's class simply calls its members.
//
// A slot remembers its signature: calling it with another one is a call of a missing method.
#pragma once

#include <span>
#include <type_traits>

class mrl_device;

/// Stands in for every method that a driver does not implement: stops the system.
[[noreturn]] void _mrl_dev_bad_method(const mrl_device* device);

/// Places a method table with all the others.
#define MRL_METHOD_TABLE __attribute__((section("_mrl_mtab"))) constinit const mrl_method

/// One slot of a method table. A default-constructed slot holds `_mrl_dev_bad_method`.
class mrl_method {
 public:
  constexpr mrl_method() = default;

  /// The slot that calls the member function `kMember` of a driver.
  template <auto kMember>
  static constexpr mrl_method Of() {
    return Bind<kMember>(kMember);
  }

  /// Calls the method on `device`, which must be of the driver that the slot came from.
  template <typename Result, typename... Arguments>
  Result Call(mrl_device& device, std::type_identity_t<Arguments>... arguments) const {
    using Function = Result(mrl_device&, Arguments...);
    if (signature_ != &kSignature<Function>) _mrl_dev_bad_method(&device);
    return (*static_cast<Function* const*>(entry_))(device, arguments...);
  }

 private:
  template <typename Function>
  static constexpr char kSignature = 0;

  template <auto kMember, typename Driver, typename Result, typename... Arguments>
  static constexpr Result (*kEntry)(mrl_device&, Arguments...) =
      [](mrl_device& device, Arguments... arguments) -> Result {
    return (static_cast<Driver&>(device).*kMember)(arguments...);
  };

  template <auto kMember, typename Driver, typename Result, typename... Arguments>
  static constexpr mrl_method Bind(Result (Driver::*)(Arguments...)) {
    return {&kSignature<Result(mrl_device&, Arguments...)>,
            &kEntry<kMember, Driver, Result, Arguments...>};
  }

  template <auto kMember, typename Driver, typename Result, typename... Arguments>
  static constexpr mrl_method Bind(Result (Driver::*)(Arguments...) const) {
    return {&kSignature<Result(mrl_device&, Arguments...)>,
            &kEntry<kMember, Driver, Result, Arguments...>};
  }

  constexpr mrl_method(const char* signature, const void* entry)
      : signature_(signature), entry_(entry) {}

  const char* signature_ = nullptr;
  const void* entry_ = nullptr;
};

using mrl_method_table = std::span<const mrl_method>;

namespace kernel {
template <auto kMember>
inline constexpr mrl_method kMethod = mrl_method::Of<kMember>();
inline constexpr mrl_method kBadMethod;
}  // namespace kernel
