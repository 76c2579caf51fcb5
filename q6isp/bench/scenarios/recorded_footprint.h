// A booted image's footprint recorded as the running test's properties, which `q6isp_bench` reads
// from the test report: each kernel pool's objects in use and the part of it never in use, the
// heap's high-water mark, the host's shared memory, and on the emulated core only, where the
// stacks and the processor's RAM are real, each task's stack as given and used with the least part
// of an asked stack that any task left unused, and the heap's part in RAM beside the extra heap.
#pragma once

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/bench/asked_stack.h"
#include "q6isp/bench/image_footprint.h"

namespace q6isp_bench {

inline void RecordFigure(const std::string& key, double value) {
  testing::Test::RecordProperty(key, std::to_string(value));
}

inline void RecordFootprint(ImageFootprint& footprint, bool emulated) {
  for (const auto& [name, pool] : footprint.Pools()) {
    RecordFigure(name, pool.in_use);
    RecordFigure(name + "_free", pool.total > 0 ? 1.0 - double(pool.watermark) / pool.total : 0.0);
  }
  RecordFigure("heap_watermark",
               static_cast<double>(footprint.HeapStatistics().allocated_watermark));
  double shared = 0;
  for (const auto& [tag, size] : footprint.SharedBlocks()) shared += size;
  RecordFigure("shared", shared);
  // Natively a task runs on a fiber that the kernel does not measure, and the heap's first region
  // is the loaded module's.
  if (!emulated) return;
  const ImageFootprint::HeapRegions heap = footprint.HeapRegionsGet();
  // The image and its data end where the heap's first region starts.
  RecordFigure("image_and_data", static_cast<double>(heap.ram.start));
  RecordFigure("heap_in_ram", static_cast<double>(heap.ram.in_use));
  RecordFigure("ram_in_use", static_cast<double>(heap.ram.start + heap.ram.in_use));
  RecordFigure("ram_top", static_cast<double>(heap.ram.start + heap.ram.top));
  RecordFigure("extra_heap_in_use", static_cast<double>(heap.extra.in_use));
  double least = 1;
  for (const auto& [name, task] : footprint.Tasks()) {
    RecordFigure(name + "_stack", task.stack_size);
    RecordFigure(name + "_used", task.stack_used);
    least = std::min(least, 1 - task.stack_used / AskedStack(task.stack_size));
  }
  RecordFigure("least_unused", least);
}

}  // namespace q6isp_bench
