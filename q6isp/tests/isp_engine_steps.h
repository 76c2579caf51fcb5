// The engine image's request jobs (isp_engine_requests_jobs.cpp) and its whole set-up
// (isp_engine_kernel_objects.cpp).
#pragma once

#include "q6isp/tests/support/isp_engine_creation.h"

namespace engine_steps {

/// Three requests of source 31 on request shadows 0-2, back to back.
void DoubleBuffer();
/// DoubleBuffer, then the save of both banks, a pause for the power cycle and the restore.
void SaveRestore(const isp_engine_support::Engine& engine);
/// Six channel clients with shadows of their own take the register pool's last buffers; a
/// seventh waits until one is deleted.
void ChannelClients();
/// Sets the engine up whole and logs what it takes of the kernel's pools and of the heap, given
/// what was free and in use before the engine was created.
void KernelObjects(size_t semaphoresAtBoot, size_t signalsAtBoot, size_t heapAtBoot);
/// The server's connection limit, an empty request, the retention test's ranges, and a
/// destination's sections on source 31's next request.
void ServerEdges();
/// kRounds requests of source 31 on request shadow 0, one at a time, each followed by "round N"
/// and a pause: from the third on, neither bank needs a reload.
void RequestRounds();
/// Nine groups of sources 31, 33 and 34, one after the other: more than the server's eight
/// group indices, so each group's last member must give its index back.
void Groups();
/// A group of one and a lone request of source 31 take both banks of its section; then a group of
/// kBurstMembers waits in the server's group queue and is handed over in one scan when the group
/// of one, whose end also gives its group index back, is done.
void HandOverBurst();

}  // namespace engine_steps
