#include "vrn/link/CFakeChannel.h"

#include <algorithm>

CFakeChannel::CFakeChannel(const char* name, CObject* parent, int priority,
                           std::span<const chDescriptor> channels)
    : CChannelManager(name, parent, priority, channels.size()),
      channels_(std::in_place, channels.size()) {
  std::ranges::copy(channels, channels_->begin());
}

void CFakeChannel::Activate(void (*ring)(void*), void* argument) {
  DoorBellSet(ring, argument);
  for (size_t index = 0; index < channels_->size(); ++index) Init(index, (*channels_)[index]);
  channels_.reset();
  Spawn(kNoInterrupt);
}
