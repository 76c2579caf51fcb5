// The channel commands whose arguments, or replies, are a few plain values from byte 12 on: one
// value, or two, or a short array. Most rows of the channel-command set carry no more than this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/command.h"

namespace q6isp::wire {

/// One value at byte 12.
template <typename T>
struct sCIspCmdChValue {
  sCIspControllerCmdHdrCh head;
  Le<T> value;
};
static_assert(sizeof(sCIspCmdChValue<uint8_t>) == 13 && sizeof(sCIspCmdChValue<uint16_t>) == 14 &&
              sizeof(sCIspCmdChValue<uint32_t>) == 16 && sizeof(sCIspCmdChValue<int32_t>) == 16 &&
              offsetof(sCIspCmdChValue<uint32_t>, value) == 12);

/// Two values of one width, at bytes 12 and 12 + sizeof(T).
template <typename T>
struct sCIspCmdChPair {
  sCIspControllerCmdHdrCh head;
  Le<T> first;
  Le<T> second;
};
static_assert(sizeof(sCIspCmdChPair<uint8_t>) == 14 && sizeof(sCIspCmdChPair<uint16_t>) == 16 &&
              sizeof(sCIspCmdChPair<uint32_t>) == 20 &&
              offsetof(sCIspCmdChPair<uint16_t>, second) == 14 &&
              offsetof(sCIspCmdChPair<uint32_t>, second) == 16);

/// `kCount` values of one width from byte 12.
template <typename T, size_t kCount>
struct sCIspCmdChArray {
  sCIspControllerCmdHdrCh head;
  Le<T> values[kCount];
};
static_assert(sizeof(sCIspCmdChArray<uint32_t, 6>) == 36 &&
              sizeof(sCIspCmdChArray<uint8_t, 3>) == 15);

/// A count at byte 12 and the entries that follow from byte 16; the entries' room is the record
/// as the host sent it.
struct sCIspCmdChList {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> count;
};
static_assert(sizeof(sCIspCmdChList) == 16);

/// A size at byte 12 and the data that follow from byte 16.
struct sCIspCmdChSizedData {
  sCIspControllerCmdHdrCh head;
  Le<uint32_t> size;  ///< Bytes of data.
};
static_assert(sizeof(sCIspCmdChSizedData) == 16);

}  // namespace q6isp::wire
