#include "q6isp/bench/image_footprint.h"

#include <regex>

#include "rig/board/failure.h"
#include "vrn/bsp/wire/core_dump.h"
#include "vrn/wire/startup.h"

namespace q6isp_bench {
namespace {

/// The number that follows `label` in `text`, as the pools and the heap print their books.
uint64_t NumberAfter(const std::string& text, const std::string& label, const char* what) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + " *([0-9]+)")))
    rig::Fail("%s does not say its %s:\n%s", what, label.c_str(), text.c_str());
  return std::stoull(match[1]);
}

/// A heap block's header: the first four words of its alignment unit, as the heap lays them out.
struct BlockHeader {
  uint64_t tag;  ///< The payload's address; bit 0 set while allocated.
  uint64_t previous;
  uint64_t next;
  uint64_t size;  ///< Of the payload.
};
static_assert(sizeof(BlockHeader) == 32);
/// The heap's alignment unit: a cache line, a block's header and the granule of its payloads.
constexpr uint64_t kUnit = 64;
constexpr uint64_t kAllocated = 1;

/// Walks a region's blocks, which tile it from its first aligned unit: each block's payload
/// follows its header, and the next block follows the payload.
template <typename ReadHeader>
ImageFootprint::HeapRegion WalkRegion(uint64_t start, uint64_t size, ReadHeader read) {
  ImageFootprint::HeapRegion region{.start = start, .size = size};
  const uint64_t end = start + size;
  for (uint64_t block = (start + kUnit - 1) & ~(kUnit - 1); block + kUnit <= end;) {
    const BlockHeader header = read(block);
    if (header.size % kUnit != 0 || header.size > end - block - kUnit) {
      rig::Fail("the heap block at %#llx holds %#llx bytes, past its region's end %#llx",
                static_cast<unsigned long long>(block),
                static_cast<unsigned long long>(header.size), static_cast<unsigned long long>(end));
    }
    const uint64_t next = block + kUnit + header.size;
    if ((header.tag & kAllocated) != 0) {
      region.allocated += header.size;
      ++region.allocated_blocks;
      region.in_use += kUnit + header.size;
      region.top = next - start;
    }
    block = next;
  }
  return region;
}

}  // namespace

ImageFootprint::HeapRegions ImageFootprint::HeapRegionsGet() {
  const Heap books = HeapStatistics();
  // The first region starts at the image's end, where the first block lies, and ends where the
  // core dump begins; the image sees its RAM at the bus's addresses.
  const uint64_t ram_start = books.first_block;
  if (ram_start < bsp::wire::kRamBase || ram_start >= bsp::wire::kCoreDumpBase)
    rig::Fail("the heap's first block %#llx lies outside the processor's RAM",
              static_cast<unsigned long long>(ram_start));
  rig::Bus& bus = camera_.board().bus();
  HeapRegions regions;
  regions.ram = WalkRegion(ram_start, bsp::wire::kCoreDumpBase - ram_start,
                           [&](uint64_t at) { return bus.Load<BlockHeader>(at); });
  const vrn::wire::StartupBlock& startup = camera_.host().startup_block();
  rig::HostMemory& memory = camera_.memory();
  if (startup.extra_heap_size != 0) {
    regions.extra = WalkRegion(startup.extra_heap_base, startup.extra_heap_size, [&](uint64_t at) {
      return memory.Read<BlockHeader>(static_cast<uint32_t>(at));
    });
  }
  if (regions.ram.allocated + regions.extra.allocated != books.allocated) {
    rig::Fail("the heap's regions hold %llu + %llu allocated bytes, its books %llu",
              static_cast<unsigned long long>(regions.ram.allocated),
              static_cast<unsigned long long>(regions.extra.allocated),
              static_cast<unsigned long long>(books.allocated));
  }
  return regions;
}

std::map<std::string, ImageFootprint::Pool> ImageFootprint::Pools() {
  std::map<std::string, Pool> pools;
  for (const char* name : kKernelPools) {
    const std::string info = debug_.Info(name);
    pools[name] = {.total = static_cast<int>(NumberAfter(info, "pool =", name)),
                   .in_use = static_cast<int>(NumberAfter(info, "in-use =", name)),
                   .watermark = static_cast<int>(NumberAfter(info, "watermark =", name))};
  }
  return pools;
}

std::map<std::string, ImageFootprint::Task> ImageFootprint::Tasks() {
  // Stack base, size and most used, then the name; printf gives 0 without its "0x".
  static const std::regex kRow(R"(\| 0x[0-9a-f]+ (0x[0-9a-f]+|0+) (0x[0-9a-f]+|0+) \| ([^\n]+))");
  std::map<std::string, Task> tasks;
  const std::string info = debug_.Info("TaskPool");
  for (std::sregex_iterator row(info.begin(), info.end(), kRow), end; row != end; ++row) {
    tasks[(*row)[3]] = {static_cast<uint32_t>(std::stoul((*row)[1], nullptr, 16)),
                        static_cast<uint32_t>(std::stoul((*row)[2], nullptr, 16))};
  }
  return tasks;
}

ImageFootprint::Heap ImageFootprint::HeapStatistics() {
  const std::string text = debug_.Text(rig::DebugClient::Command::kHeapStatistics);
  std::smatch head;
  if (!std::regex_search(text, head, std::regex("head node: (0x[0-9a-f]+|\\(nil\\))")))
    rig::Fail("the heap does not say where it starts:\n%s", text.c_str());
  return {.first_block = head[1] == "(nil)" ? 0 : std::stoull(head[1], nullptr, 16),
          .allocated = NumberAfter(text, "allocated memory:", "the heap"),
          .allocated_watermark = NumberAfter(text, "allocated wm:", "the heap"),
          .free = NumberAfter(text, "free memory:", "the heap")};
}

ImageFootprint::Blocks ImageFootprint::SharedBlocks() {
  Blocks blocks;
  for (const auto& [handle, block] : camera_.memory().blocks()) {
    std::string tag;
    for (int shift = 24; shift >= 0; shift -= 8) tag += static_cast<char>(block.tag_word >> shift);
    blocks.emplace(tag, block.size);
  }
  return blocks;
}

std::vector<std::string> ImageFootprint::Descendants(const std::string& name,
                                                     const std::string& part) {
  std::vector<std::string> found;
  const auto object = debug_.Find(name);
  if (!object) rig::Fail("no object %s", name.c_str());
  Collect(object->handle, part, found);
  return found;
}

void ImageFootprint::Collect(uint32_t handle, const std::string& part,
                             std::vector<std::string>& found) {
  for (const rig::DebugClient::Object& child : debug_.Children(handle)) {
    if (child.name.contains(part)) found.push_back(child.name);
    Collect(child.handle, part, found);
  }
}

}  // namespace q6isp_bench
