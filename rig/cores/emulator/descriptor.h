// An open file descriptor that closes with its scope.
#pragma once

#include <utility>

#include <unistd.h>

namespace rig::emulator {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int number) : number_(number) {}
  // The source is left with kNone, so only one of the two closes the number.
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, kNone)) {}
  // After the swap `other` holds the old descriptor, and its destructor closes it.
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor() {
    if (number_ != kNone) close(number_);
  }

  int number() const { return number_; }

 private:
  static constexpr int kNone = -1;

  int number_ = kNone;
};

}  // namespace rig::emulator
