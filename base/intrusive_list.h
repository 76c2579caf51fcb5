// A doubly linked list whose links lie in its items, so that it never allocates. An empty list and
// an unlinked item are all zeros. An item is in at most one list for each link that it has.
//
//   struct Timer { base::ListLink<Timer> link; ... };
//   base::IntrusiveList<Timer, &Timer::link> armed;
#pragma once

#include <cstddef>

namespace base {

template <typename T>
struct ListLink {
  T* next = nullptr;
  T* previous = nullptr;
};

template <typename T, ListLink<T> T::* kLink>
class IntrusiveList {
 public:
  /// Reads ahead, so the loop's body may remove the item that it was given (but no other).
  class Iterator {
   public:
    constexpr explicit Iterator(T* item) : item_(item), next_(item ? Next(*item) : nullptr) {}
    constexpr T& operator*() const { return *item_; }
    constexpr void operator++() { *this = Iterator(next_); }
    constexpr bool operator==(const Iterator& other) const { return item_ == other.item_; }

   private:
    T* item_;
    T* next_;
  };

  constexpr Iterator begin() const { return Iterator(front_); }
  constexpr Iterator end() const { return Iterator(nullptr); }
  constexpr bool empty() const { return front_ == nullptr; }
  /// Null when the list is empty.
  constexpr T* front() const { return front_; }
  constexpr T* back() const { return back_; }
  static constexpr T* Next(const T& item) { return (item.*kLink).next; }
  static constexpr T* Previous(const T& item) { return (item.*kLink).previous; }

  /// For an item that is in this list or in none.
  constexpr bool Contains(const T& item) const { return Previous(item) || front_ == &item; }

  /// Walks the list.
  constexpr size_t Count() const {
    size_t count = 0;
    for (const T* item = front_; item; item = Next(*item)) ++count;
    return count;
  }

  /// A null `position` stands for the end.
  constexpr void InsertBefore(T* position, T& item) {
    T* const previous = position ? Previous(*position) : back_;
    item.*kLink = {.next = position, .previous = previous};
    NextOf(previous) = &item;
    PreviousOf(position) = &item;
  }
  constexpr void PushFront(T& item) { InsertBefore(front_, item); }
  constexpr void PushBack(T& item) { InsertBefore(nullptr, item); }

  /// Keeps the list ordered by `precedes(a, b)`; `item` goes behind its equals.
  template <typename Order>
  constexpr void InsertSorted(T& item, Order precedes) {
    T* position = front_;
    while (position && !precedes(item, *position)) position = Next(*position);
    InsertBefore(position, item);
  }

  constexpr void Remove(T& item) {
    const ListLink<T> link = item.*kLink;
    NextOf(link.previous) = link.next;
    PreviousOf(link.next) = link.previous;
    item.*kLink = {};
  }

  /// Null when the list is empty.
  constexpr T* PopFront() {
    T* const item = front_;
    if (item) Remove(*item);
    return item;
  }

 private:
  constexpr T*& NextOf(T* item) { return item ? (item->*kLink).next : front_; }
  constexpr T*& PreviousOf(T* item) { return item ? (item->*kLink).previous : back_; }

  T* front_ = nullptr;
  T* back_ = nullptr;
};

}  // namespace base
