// The camera's three links to the hub as a hostile host and a faulty hub use them: the host lays
// out each link's rings as the hub would and sets the camera's endpoints up (0x4603), and the hub
// writes records into ring A that are bent in their ring words, lengths, types, classes,
// sequences, headers, a sample's length byte and its attitudes (NaN and infinities among them),
// or bends ring A's size or indices, then rings the camera. The hub's model reads what the camera
// writes and answers it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "rig/fuzz/camera_records.h"
#include "rig/fuzz/mutator.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"

namespace rig {

class CameraLinks {
 public:
  static constexpr uint32_t kRingSize = 16 * 1024;

  explicit CameraLinks(CameraBoard& camera);

  /// Lays out the rings afresh and sets up the camera's three endpoints with them; `places`
  /// learns where they lie.
  void Place(camera_records::HostPlaces& places);
  void SendBent(Mutator& m);
  LinkDoorbells& doorbells() { return doorbells_; }

 private:
  struct Rings {
    uint32_t to_camera = 0, from_camera = 0;
  };

  void BendRingHeader(Mutator& m, std::span<std::byte> ring, unsigned k);
  std::vector<std::byte> BentMessage(Mutator& m);
  std::vector<std::byte> Sample(Mutator& m);

  CameraBoard& camera_;
  CameraClient client_;
  LinkDoorbells doorbells_;
  HubPeer hub_;
  std::array<Rings, HubPeer::kLinks> rings_{};
  /// The rings whose header word is bent until the hub mends it: nothing more is written or
  /// bent there meanwhile, so that each mend puts back the hub's own word.
  std::array<bool, HubPeer::kLinks> mending_{};
  uint16_t sequence_ = 1;
};

}  // namespace rig
