// The seam between the tone and shading test image and the filters it makes: one maker a package,
// in its own file <prefix>_maker.cpp of this folder, published with TONE_MAKER(prefix, function).
// The build lists the maker files it finds (generated/tone_makers.inc), and the graph stand-in runs
// every maker once at boot, in the order of their names.
#pragma once

namespace tone_test {

class ToneGraph;

/// Makes and binds a package's filters of `graph`'s channel, as the image flow's channel set-up
/// and binding will, and adds each to the graph.
using Maker = void (*)(ToneGraph& graph);

}  // namespace tone_test

/// Publishes a package's maker: TONE_MAKER(lt, &MakeLocalToneMapping);
#define TONE_MAKER(group, function)                 \
  extern const tone_test::Maker kToneMaker_##group; \
  constinit const tone_test::Maker kToneMaker_##group { function }
