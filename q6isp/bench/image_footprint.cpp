#include "q6isp/bench/image_footprint.h"

#include <regex>

#include "rig/board/failure.h"

namespace q6isp_bench {
namespace {

/// The number that follows `label` in `text`, as the pools and the heap print their books.
uint64_t NumberAfter(const std::string& text, const std::string& label, const char* what) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(label + " *([0-9]+)")))
    rig::Fail("%s does not say its %s:\n%s", what, label.c_str(), text.c_str());
  return std::stoull(match[1]);
}

}  // namespace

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
