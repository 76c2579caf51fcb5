// Member functions as power callbacks.
#pragma once

#include "kernel/arch/power.h"

namespace kernel {

template <auto kMember, typename Object>
inline constexpr PowerCallback kPowerCallbackTo = [](void* object, PowerState from, PowerState to) {
  (static_cast<Object*>(object)->*kMember)(from, to);
};

/// Has `(object->*kMember)(from, to)` called at each change of the local state.
template <auto kMember, typename Object>
MRL_status RegisterPowerCallback(Object* object) {
  return MRL_power_register_callback(kPowerCallbackTo<kMember, Object>, object);
}

}  // namespace kernel
