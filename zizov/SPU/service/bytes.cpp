#include "zizov/SPU/service/bytes.h"

#include <algorithm>

namespace spu {

size_t Gather(Pieces pieces, MutableBytes out) {
  size_t filled = 0;
  for (const Bytes piece : pieces) {
    const size_t count = std::min(piece.size(), out.size() - filled);
    std::copy_n(piece.begin(), count, out.begin() + filled);
    filled += count;
    if (filled == out.size()) break;
  }
  return filled;
}

Status Reply::SetBytes(Bytes bytes) {
  if (bytes.size() > capacity()) return kBadArgument;
  std::ranges::copy(bytes, buffer_.begin());
  length_ = bytes.size();
  return kOk;
}

Status Reply::AppendBytes(Bytes bytes) {
  if (bytes.size() > capacity() - length_) return kBadArgument;
  std::ranges::copy(bytes, buffer_.begin() + length_);
  length_ += bytes.size();
  return kOk;
}

}  // namespace spu

size_t SPU_iovec_length(spu::Pieces pieces) {
  size_t total = 0;
  for (const spu::Bytes piece : pieces) total += piece.size();
  return total;
}
