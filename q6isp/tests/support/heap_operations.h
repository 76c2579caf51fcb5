// Counts the main heap's operations, for tests that show a path allocates nothing. Every
// allocation, release and statistics read of a heap takes the heaps' one lock; counting takes that
// lock over, on a mutex of its own, and counts each time it is taken while counting is on.
#pragma once

#include <cstddef>

namespace heap_operations {

/// Starts counting from 0. Call it while no other task is inside the heap (before the drivers'
/// tasks run, or while they wait): the lock changes hands at this point.
void Start();
/// Stops counting and answers how many heap operations there were since Start.
[[nodiscard]] size_t Stop();

}  // namespace heap_operations
