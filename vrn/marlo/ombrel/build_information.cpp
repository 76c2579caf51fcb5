// The neural-engine image's identity, and the memory that its host and its peers may name.
#include "vrn/marlo/board_build.h"

constinit const vrn::wire::BuildInformation vrn::kBuild =
    marlo::BoardBuild(wire::kNeuralEngineBoard, Padded{"Neural-engine firmware, without warranty"},
                      Padded{"ombrelfw"}, 0);

constinit const vrn::LinkParameters vrn::kLinkParameters =
    marlo::BoardLinks(wire::kNeuralEngineBoard);
