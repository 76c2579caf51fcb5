// The host driver's side of the encoder's command set: it sends commands on "IO", keeps each
// record until the firmware has answered it for good, and takes the completions on "IO_T2H" in
// the order of their arrival.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "cendro2/wire/commands.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class EncoderClient {
 public:
  /// One completion as it came.
  struct Completion {
    uint16_t code;
    uint32_t client_id;
    uint32_t plane_number;
    uint32_t status;            ///< Of a COMPLETE too.
    uint32_t frame_number = 0;  ///< COMPLETE only.
    uint32_t slice_number = 0;  ///< Slice reports only.
  };

  /// Picture-management areas that the frames of one client take turns with.
  static constexpr unsigned kPictureAreas = 6;

  explicit EncoderClient(VrnHost& host);

  /// Sends the command with a fresh plane number, which it answers.
  uint32_t Send(uint16_t id, uint32_t client_id, uint32_t codec,
                std::span<const std::byte> arguments = {});
  uint32_t Config(uint32_t client_id, uint32_t codec, const cendro::wire::ConfigCommand& config);
  uint32_t Init(uint32_t client_id, uint32_t codec);
  /// INIT with the client's video parameters, which follow the command's first 24 bytes.
  uint32_t Init(uint32_t client_id, uint32_t codec, std::span<const std::byte> video_parameters);
  /// Frame `frame_number` of the given type; answers the plane number.
  uint32_t Encode(uint32_t client_id, uint32_t codec, uint32_t frame_number, uint32_t frame_type);
  /// An ENCODE whose record the caller filled, but for the coded-data header, which this takes
  /// from its areas (zeroed) and writes into the record.
  uint32_t Encode(uint32_t client_id, uint32_t codec, std::vector<std::byte> record);
  /// The coded-data header that an ENCODE was given.
  uint32_t AreaOf(uint32_t plane_number) const { return area_of_plane_.at(plane_number); }
  uint32_t Complete(uint32_t client_id, uint32_t codec, uint32_t frame_number,
                    uint32_t queue_index = 0);

  /// Waits until `count` completions have come in all.
  void AwaitCompletions(size_t count, Duration timeout = 5s);
  const std::vector<Completion>& completions() const { return completions_; }
  /// The completions of one plane number.
  std::vector<Completion> For(uint32_t plane_number) const;
  size_t acknowledged() const { return acknowledged_; }
  /// Commands whose record the firmware has not answered.
  size_t unacknowledged() const { return sent_ - acknowledged_; }

  /// The frame number and status written into a picture-management area by an abort.
  std::pair<uint32_t, uint32_t> AbortMark(uint32_t plane_number);

 private:
  /// Freed once it is both acknowledged and answered, in whichever order they come.
  struct Record {
    uint32_t address;
    bool acknowledged;
    bool answered;
  };

  Completion Parse(std::span<const std::byte> bytes) const;
  void Note(uint32_t plane_number, bool Record::* what);
  uint32_t PictureArea(uint32_t client_id);

  VrnHost& host_;
  std::vector<Completion> completions_;
  std::map<uint32_t, Record> records_;
  std::map<uint32_t, std::vector<uint32_t>> picture_areas_;
  std::map<uint32_t, unsigned> next_area_;
  std::map<uint32_t, uint32_t> area_of_plane_;
  uint32_t last_plane_ = 1000;
  size_t sent_ = 0;
  size_t acknowledged_ = 0;
};

}  // namespace rig
