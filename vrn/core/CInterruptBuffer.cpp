// The ring keeps one node unused, so that equal indices mean empty.
#include "vrn/core/CInterruptBuffer.h"

// Passes fixed-size events from one producer to one consumer through two atomic indices: Put moves
// only write_index_ and Take only read_index_, so neither side waits for the other.
CInterruptBuffer::CInterruptBuffer(const char* name, CObject* parent, uint32_t depth)
    : CObject(name, parent), nodes_(size_t{depth} + 1) {}

bool CInterruptBuffer::Put(const Node& node) {
  ++write_count_;
  const uint32_t index = write_index_.load();
  // At depth 3 there are 4 nodes: with read at 0 and write at 3, Next(3) is 0, so the ring is full
  // with 3 held.
  if (Next(index) == read_index_.load()) {
    overflowed_.store(true);
    return false;
  }
  nodes_[index] = node;
  // Stored after the node, so that Take never reaches an unwritten one.
  write_index_.store(Next(index));
  return true;
}

std::optional<CInterruptBuffer::Node> CInterruptBuffer::Take() {
  if (IsEmpty()) return std::nullopt;
  const uint32_t index = read_index_.load();
  const Node node = nodes_[index];
  // Gives the slot back to Put, hence after the copy.
  read_index_.store(Next(index));
  ++read_count_;
  return node;
}

int CInterruptBuffer::Info() const {
  const int length = CObject::Info();
  return length +
         InfoPrint(
             "  Depth(%zu) NodeBuf(0x%08x) wr(%u) rd(%u) rdCnt(%u) wrCnt(%u) errCode(0x%x) \n",
             nodes_.size(), static_cast<unsigned>(reinterpret_cast<uintptr_t>(nodes_.data())),
             write_index_.load(), read_index_.load(), read_count_, write_count_,
             HasOverflowed() ? 1u : 0u);
}
