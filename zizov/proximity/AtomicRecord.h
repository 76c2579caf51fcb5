// A record that two threads and an interrupt exchange whole. Records of 24 and 32 bytes have no
// single-copy atomic access on either port, so each copy runs with interrupts masked.
#pragma once

#include "zizov/SPU/service/spu.h"

namespace proximity {

template <typename T>
class AtomicRecord {
 public:
  T Load() const {
    const bool previous = SPU_interrupts_disable();
    const T copy = value_;
    SPU_interrupts_restore(previous);
    return copy;
  }
  void Store(const T& value) {
    const bool previous = SPU_interrupts_disable();
    value_ = value;
    SPU_interrupts_restore(previous);
  }

 private:
  T value_{};
};

}  // namespace proximity
