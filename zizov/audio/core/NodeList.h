// A fixed-capacity list of graph objects: the controller's node list and client managers, a
// node's upstream and downstream devices, a chain's node set. Lookups by identifier take the
// first match in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "zizov/audio/core/check.h"
#include "zizov/audio/core/fourcc.h"

namespace audio {

template <typename Node>
class NodeVector {
 public:
  constexpr NodeVector(std::span<Node*> storage, uint32_t count = 0)
      : storage_(storage), count_(count <= storage.size() ? count : storage.size()) {}

  uint32_t count() const { return count_; }
  uint32_t capacity() const { return static_cast<uint32_t>(storage_.size()); }
  Node* at(uint32_t ordinal) const { return ordinal < count_ ? storage_[ordinal] : nullptr; }
  std::span<Node* const> nodes() const { return storage_.first(count_); }

  [[nodiscard]] Status add(Node* node) {
    AUDIO_REQUIRE(count_ < storage_.size(), kNoSpace);
    storage_[count_++] = node;
    return kOk;
  }

  Node* findByIdentifier(FourCC id, uint32_t* ordinal = nullptr) const {
    for (uint32_t i = 0; i < count_; ++i) {
      if (storage_[i] != nullptr && storage_[i]->getIdentifier() == id) {
        if (ordinal != nullptr) *ordinal = i;
        return storage_[i];
      }
    }
    return nullptr;
  }

  [[nodiscard]] Status findOrdByIdentifier(FourCC id, uint32_t& ordinal) const {
    return findByIdentifier(id, &ordinal) != nullptr ? kOk : kNotFound;
  }

  /// Calls `fn` on each node in order; stops at, and returns, the first failure.
  template <typename Fn>
  Status forEach(Fn&& fn) const {
    for (uint32_t i = 0; i < count_; ++i) {
      if (storage_[i] == nullptr) continue;
      if (const Status status = fn(*storage_[i]); status != kOk) return status;
    }
    return kOk;
  }

  /// The count, then each node's identifier. The size is not updated.
  [[nodiscard]] Status toSelector32Vec(void* out, size_t size) const {
    AUDIO_REQUIRE_AS(sizeof(uint32_t) * (count_ + 1) < size,
                     "sizeof(uint32_t) * (count+1) < inoutDataSize", kNoSpace);
    auto* words = static_cast<std::byte*>(out);
    std::memcpy(words, &count_, sizeof count_);
    for (uint32_t i = 0; i < count_; ++i) {
      const uint32_t id = storage_[i] != nullptr ? storage_[i]->getIdentifier() : 0;
      std::memcpy(words + 4 * (i + 1), &id, sizeof id);
    }
    return kOk;
  }

 private:
  std::span<Node*> storage_;
  uint32_t count_;
};

/// A list with its storage.
namespace detail {
template <typename Node, size_t kCapacity>
struct NodeStorage {
  std::array<Node*, kCapacity> slots{};
};
}  // namespace detail

template <typename Node, size_t kCapacity>
class FixedNodeVector : private detail::NodeStorage<Node, kCapacity>, public NodeVector<Node> {
  using Storage = detail::NodeStorage<Node, kCapacity>;

 public:
  FixedNodeVector() : NodeVector<Node>(std::span<Node*>(Storage::slots)) {}
};

/// A node with the name that the board's graph gives it.
template <typename Node>
struct NamedNode {
  const char* name;
  Node* node;
};

/// Adds the nodes to `list` in order. One that does not fit stops the system, naming the list and
/// the node: the graph is static, so a full list is a board that was put together wrongly.
template <typename Node>
void AddNodesOrStop(const char* file, int line, NodeVector<Node>& list, const char* listName,
                    std::initializer_list<NamedNode<Node>> nodes) {
  for (const NamedNode<Node>& named : nodes)
    if (list.add(named.node) != kOk) ListFull(file, line, listName, named.name);
}

}  // namespace audio

/// AddNodesOrStop from the caller's line: AUDIO_ADD_NODES(list, "sGlobalNodeList", {{"sShim", s}}).
#define AUDIO_ADD_NODES(list, name, ...) \
  ::audio::AddNodesOrStop(__FILE_NAME__, __LINE__, list, name, __VA_ARGS__)
