// A controller for graph objects that run without a hub: node lists and nothing else.
#pragma once

#include "zizov/audio/core/NodeBase.h"

namespace audio {

class TestProvider final : public AudioGraphProvider {
 public:
  NodeList& nodes() override { return nodes_; }
  NodeList& clientManagers() override { return managers_; }
  Status registerForWakeHint() override { return kOk; }
  SPUServiceDescriptor* serviceDescriptor() override { return nullptr; }
  SPUEndpoint* hostEndpoint() override { return nullptr; }

  FixedNodeVector<VelmoAOPAudioNodeBase, 8> nodes_;
  FixedNodeVector<VelmoAOPAudioNodeBase, 8> managers_;
};

/// Nodes only keep it; nothing runs on it.
inline RunLoop* FakeLoop() {
  static int loop;
  return reinterpret_cast<RunLoop*>(&loop);
}

}  // namespace audio
