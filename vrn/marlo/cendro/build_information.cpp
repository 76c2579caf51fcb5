// The video-encoder image's identity, and the memory that its host and its peers may name.
#include "base/units.h"
#include "vrn/marlo/board_build.h"

constinit const vrn::wire::BuildInformation vrn::kBuild =
    marlo::BoardBuild(wire::kVideoEncoderBoard, Padded{"Video-encoder firmware, without warranty"},
                      Padded{"cendro2"}, 12 * base::kMiB);

constinit const vrn::LinkParameters vrn::kLinkParameters =
    marlo::BoardLinks(wire::kVideoEncoderBoard);
