// One block of memory for all requests of a vision filter. Requests are placed in the order they
// were made, each at its alignment (at least 64 bytes, the cache line), and `allocate` gets the one
// block and fills every requested address field. Of type 1 the block is shared with the neural
// engine: a bus block of the engine's endpoint, whose bus index stands as its device address.
// The link's closing frees the block; giving it back after that does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/link/media_bus_types.h"

class CAllocatorLinear {
 public:
  enum Type : unsigned int { kNeuralEngineShared = 1 };
  static constexpr size_t kMaxRequests = 64;
  static constexpr unsigned int kMinAlignment = 64;

  CAllocatorLinear(unsigned int alignment, unsigned int type);
  ~CAllocatorLinear();
  CAllocatorLinear(const CAllocatorLinear&) = delete;
  CAllocatorLinear& operator=(const CAllocatorLinear&) = delete;

  /// `address` receives the request's address at `allocate`; it must stay valid until then.
  void request(uint64_t* address, uint64_t size, unsigned int alignment);
  /// 0, or -1 (nothing filled) when the block cannot be had or a request was refused.
  int allocate();
  void deallocate();

  void* cpuAddress() const;
  uint64_t totalSize() const;
  /// The bus index of the block, by which the engine's calls name it.
  uint64_t deviceAddress() const;

 private:
  struct Request {
    uint64_t* address;
    uint64_t offset;
  };

  const unsigned int alignment_;
  const unsigned int type_;
  Request requests_[kMaxRequests] = {};
  size_t count_ = 0;
  uint64_t total_ = 0;
  bool refused_ = false;
  vrn::BusBlock block_;
  uint32_t session_ = 0;  ///< Of the link that gave the block.
  void* cpu_ = nullptr;
};
