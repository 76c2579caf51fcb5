// The local tone-mapping filter of the tone and shading image and what the harness holds around
// it: the pipe it plays algorithm control on, the output it collects from, and its pools.
#pragma once

class CBufferPool;
class CLTMQ8;
class CPipe;

namespace ltm_test {

struct Rig {
  CLTMQ8* filter = nullptr;
  CPipe* input = nullptr;   ///< Into the filter's input 1.
  CPipe* output = nullptr;  ///< From its output 0.
  CBufferPool* pool = nullptr;
  CBufferPool* statistics = nullptr;  ///< The harness's statistics records.
  CBufferPool* metadata = nullptr;    ///< The harness's frame records.
  CPipe* spare = nullptr;             ///< Never posted to: the harness waits on it.
};

Rig& TheRig();

}  // namespace ltm_test
