// The doorbells of the camera's links to the hub. Towards the camera: a write anywhere in the
// doorbell page raises line 103, a level, until the camera writes 128 to its clear word in the
// interrupt controller. Towards the hub: the camera writes the notifier value of a ring to its
// host address with the peer window's mark (host address | 0xF000_0000, within 0xF100_0000 to
// 0xFFF0_0000); each such word is counted and told to the hub's model.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rig/board/device.h"

namespace rig {

class CameraBoard;

class LinkDoorbells {
 public:
  static constexpr uint64_t kCameraPage = 0x2'2B44'C000, kCameraPageSize = 0x1000;
  /// In the interrupt controller: writing kClearValue drops the line.
  static constexpr uint64_t kClearWord = 0x2'2B40'098C;
  static constexpr uint32_t kClearValue = 128;
  static constexpr int kCameraLine = 103;
  static constexpr uint64_t kPeerMark = 0xF000'0000;
  static constexpr uint64_t kPeerFirst = 0xF100'0000, kPeerEnd = 0xFFF0'0000;

  /// Hears each doorbell that the camera rings towards the hub: the host address and the value.
  using HubListener = std::function<void(uint32_t host_address, uint32_t value)>;

  explicit LinkDoorbells(CameraBoard& camera);
  ~LinkDoorbells();

  /// The media bus's line on a board that has both links: the same clear word drops `line` when
  /// the camera writes `clear_value` there (64 for line 102).
  void ShareClearWord(uint32_t clear_value, Line& line);

  /// Answers the camera's writes to the doorbell at `host_address` from now on.
  void AddHubDoorbell(uint32_t host_address);
  void OnHubDoorbell(HubListener listener) { hub_listener_ = std::move(listener); }

  /// How often the hub rang the camera, and whether the line is up.
  unsigned camera_rings() const { return camera_rings_; }
  bool camera_line() const { return line_.level(); }
  /// How often the camera rang the doorbell at `host_address`.
  unsigned hub_rings(uint32_t host_address) const;

 private:
  class CameraPage : public Device {
   public:
    explicit CameraPage(LinkDoorbells& owner) : owner_(owner) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    LinkDoorbells& owner_;
  };
  class HubDoorbell : public Device {
   public:
    HubDoorbell(LinkDoorbells& owner, uint32_t host_address)
        : owner_(owner), host_address_(host_address) {}
    uint64_t Read(uint64_t offset, unsigned size) override;
    void Write(uint64_t offset, unsigned size, uint64_t value) override;

   private:
    LinkDoorbells& owner_;
    uint32_t host_address_;
  };

  CameraBoard& camera_;
  CameraPage page_{*this};
  Line line_;
  std::vector<std::pair<uint32_t, Line*>> shared_clears_;
  unsigned camera_rings_ = 0;
  std::vector<std::unique_ptr<HubDoorbell>> hub_doorbells_;
  std::map<uint32_t, unsigned> hub_rings_;
  HubListener hub_listener_;
};

}  // namespace rig
