// The doorbells between the camera and a peer processor: the camera's lines that a peer raises,
// and the registers in the camera's peer window that ring a peer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/device.h"
#include "rig/hosts/camera/camera_board.h"

namespace rig {

/// The camera's interrupt lines that peers raise: each stays up until the camera writes its
/// clear value to the one clear word of its interrupt controller (0x2_2B40_098C).
class CameraDoorbellLines {
 public:
  static constexpr uint64_t kClearWord = 0x2'2B40'098C;
  /// The always-on processor's line and its clear value; the media bus's.
  static constexpr int kHubLine = 103, kMediaBusLine = 102;
  static constexpr uint32_t kHubClear = 128, kMediaBusClear = 64;

  explicit CameraDoorbellLines(CameraBoard& camera);
  ~CameraDoorbellLines();

  /// Connects `line` with its clear value, once.
  void Add(int line, uint32_t clear_value);
  /// A peer's doorbell write: the line goes up, and the write is counted.
  void Ring(int line);
  bool level(int line) const;
  unsigned rings(int line) const;

 private:
  struct Entry {
    int line;
    uint32_t clear_value;
    Line level;
    unsigned rings = 0;
  };
  Entry& Find(int line);
  const Entry* TryFind(int line) const;

  CameraBoard& camera_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

/// A doorbell register that the camera writes in its peer window (host address | 0xF000_0000):
/// each write is counted and told to the peer's side.
class PeerWindowDoorbell : public Device {
 public:
  using Listener = std::function<void(uint32_t value)>;

  /// At `host_address` | 0xF000_0000, which must lie in the peer window.
  PeerWindowDoorbell(Board& board, uint32_t host_address, Listener listener);
  ~PeerWindowDoorbell() override;

  uint32_t host_address() const { return host_address_; }
  unsigned rings() const { return rings_; }

  uint64_t Read(uint64_t offset, unsigned size) override;
  void Write(uint64_t offset, unsigned size, uint64_t value) override;

 private:
  Board& board_;
  uint32_t host_address_;
  std::string name_;
  Listener listener_;
  unsigned rings_ = 0;
};

}  // namespace rig
