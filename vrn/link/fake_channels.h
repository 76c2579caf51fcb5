// The channels of an image that runs without a host and plays both ends itself.
#pragma once

class CChannelManager;
class CObject;

/// Creates a pair of CFakeChannel for each group, over a table from the shared-memory heap.
void FakeChannelCreate(CObject* parent, int host_priority, int target_priority);

// For an unknown name the manager is null and the index -1.
CChannelManager* FakeChannelManagerTargetGet(const char* name);
int FakeChannelIndexTargetGet(const char* name);
CChannelManager* FakeChannelManagerHostGet(const char* name);
int FakeChannelIndexHostGet(const char* name);
