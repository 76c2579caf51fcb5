#include "zizov/motion/events/TZLogRing.h"

#include <algorithm>

namespace tz::log {

void TZLogRing::clear() {
  words_.fill(0xFFFFFFFF);
  write_ = read_ = 0;
  overflow_ = dropped_ = false;
}

uint32_t* TZLogRing::begin(size_t count, int level, uint32_t pad_name) {
  if (level >= 2 && level > threshold_) {
    dropped_ = true;
    return scratch_.data();
  }
  count = std::min<size_t>(count, 255);
  uint32_t end = write_ + static_cast<uint32_t>(count) + 1;
  if (end > kWords - 1) {
    if (read_ == 0 || read_ > write_) overflow_ = true;
    for (uint32_t i = write_; i < kWords; ++i) words_[i] = pad_name & kNameMask;
    write_ = 0;
    end = static_cast<uint32_t>(count) + 1;
  }
  if (write_ < read_ && end >= read_) {
    overflow_ = true;
    read_ = end;
  }
  uint32_t* const room = &words_[write_];
  header_ = end - 1;
  words_[header_] = static_cast<uint32_t>(count) << 24;
  write_ = end;
  return room;
}

bool TZLogRing::commit(uint32_t name) {
  if (dropped_) {
    dropped_ = false;
    return false;
  }
  words_[header_] |= name & kNameMask;
  return true;
}

std::array<std::span<const uint32_t>, 2> TZLogRing::unread() const {
  const std::span<const uint32_t> all(words_);
  if (read_ <= write_) return {all.subspan(read_, write_ - read_), {}};
  return {all.subspan(read_), all.first(write_)};
}

}  // namespace tz::log
