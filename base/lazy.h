// Static room for an object that start-up code constructs, at a moment of its choosing. It takes
// the place of a static constructor, whose order and timing would differ between the ports.
#pragma once

#include <new>
#include <utility>

namespace base {

template <typename T>
class Lazy {
 public:
  constexpr Lazy() : nothing_{} {}
  constexpr ~Lazy() {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  /// Constructs the object, which then lives for good. Call it once.
  template <typename... Arguments>
  T& emplace(Arguments&&... arguments) {
    ::new (static_cast<void*>(&object_)) T(std::forward<Arguments>(arguments)...);
    constructed_ = true;
    return object_;
  }

  explicit operator bool() const { return constructed_; }
  /// The object, or null before `emplace`.
  T* get() { return constructed_ ? &object_ : nullptr; }
  T& operator*() { return object_; }
  T* operator->() { return &object_; }

 private:
  union {
    char nothing_[sizeof(T)];
    T object_;
  };
  bool constructed_ = false;
};

}  // namespace base
