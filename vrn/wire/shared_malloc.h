// Requests on "SHAREDMALLOC". The slot's three words are the whole message:
//
//   request    address   length   argument     answer
//   allocate   0         size     tag word     address (0: refused); handle in the argument
//   map        0         0        handle       address (0: refused); size in the length
//   free       address   0        0            nothing
//
// A block's owner frees it; an image that mapped it sends the same request to let go of it.
#pragma once

#include <cstdint>

/// An allocation's tag word: a plain four-character code, or with `kPacked` a cache mode and up to
/// four letters of five bits each.
namespace vrn::wire::tag_word {

inline constexpr uint32_t kPacked = 0x80000000;
inline constexpr unsigned kModeShift = 20;
inline constexpr uint32_t kLargestMode = 14;
inline constexpr unsigned kBitsPerLetter = 5;

}  // namespace vrn::wire::tag_word
