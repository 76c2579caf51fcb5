// Words that a sensor control module reads or writes: the caller's, or the driver's own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/arithmetic.h"
#include "kernel/arch/cache.h"
#include "kernel/status.h"

namespace kernel::scm {

class DmaBuffer {
 public:
  /// Takes whole cache lines from the heap, so that maintenance touches nobody else's data.
  MRL_status Allocate(size_t words) {
    Release();
    if (words == 0) return MRL_ST_OK;
    const size_t bytes = base::AlignUp(words * sizeof(uint32_t), Alignment());
    auto* block = static_cast<uint32_t*>(aligned_alloc(Alignment(), bytes));
    if (block == nullptr) return MRL_ST_NO_MEMORY;
    words_ = {block, words};
    owned_ = true;
    return MRL_ST_OK;
  }

  void Borrow(std::span<uint32_t> words) {
    if (words.data() != words_.data()) Release();
    words_ = words;
  }

  void Release() {
    if (owned_) free(words_.data());
    owned_ = false;
    words_ = {};
  }

  std::span<uint32_t> words() const { return words_; }
  bool owned() const { return owned_; }
  void Clean() const { MRL_cache_clean(words_.data(), words_.size_bytes()); }

  /// Of every buffer that a module is given.
  static size_t Alignment() {
    return MRL_cache_get_line_size() != 0 ? MRL_cache_get_line_size() : sizeof(uint64_t);
  }

 private:
  std::span<uint32_t> words_;
  bool owned_ = false;
};

}  // namespace kernel::scm
