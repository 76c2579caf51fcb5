// PLACEHOLDER NETWORKS. The real networks' weights and TDs are the maker's data, which this tree
// does not have. In their place the image carries nine synthetic programs with the real networks'
// ids, names, versions, section sizes and TD, buffer, operation and procedure counts, generated at
// compile time: they pass the program checks and run on the engine, but compute nothing. Their
// weights are zeros, so the engine's toy operation copies the start of each procedure's first input
// to its output. The buffer sizes are this file's choice, made so that the camera's outputs fit
// (detection at least 2,150,784 bytes, saliency 7,168, attributes 104,704).
//
// A maker's data file replaces this one (see the folder's CMakeLists.txt) and defines
// BuiltinNetworks() over its own arrays; no code changes.
#include "ombrelfw/bryx/server/ombrelServer/networks/BuiltinNetworks.h"
#include "ombrelfw/bryx/server/ombrelServer/networks/NetworkGenerator.h"

namespace ombrel::networks {
namespace {

// clang-format off
//   id  name                              short name          version     kernel     TD bytes  TDs buf ops procs  in/proc  input    output     scratch
constexpr NetworkShape kFd2d {0,  "OMBREL_NET_X412_FD2D",           "x412_fd",          0x020D0000,  517136,  32692,  64,  3,  1,  1,  1,  98304,   16384,   65536};
constexpr NetworkShape kAd   {2,  "OMBREL_NET_X412_AD",             "x412_ad",          0x020A0000,  689936,  17844,  35,  3,  1,  1,  1,  49152,    4096,   65536};
constexpr NetworkShape kLo   {3,  "OMBREL_NET_X412_LO",             "x412_lo",          0x010A0000, 1175568,  10676,  21,  3,  1,  1,  1,  49152,    8192,   65536};
constexpr NetworkShape kOd   {8,  "OMBREL_NET_X412_OD",             "x412_od",          0x01020000, 1265696,   9652,  19,  3,  1,  1,  1,  98304,   32768,   65536};
constexpr NetworkShape kSsd  {9,  "OMBREL_NET_DERVO2_SSD",          "dervo2_ssd",       0x01080700, 2565056,  91060, 178,  3,  1,  1,  1, 393216, 2150784,  262144};
constexpr NetworkShape kSal  {13, "OMBREL_NET_DERVO2_SAL",          "dervo2_sal",       0x01040000,  439744,  27060,  53,  3,  1,  1,  1, 196608,    7168,   65536};
constexpr NetworkShape kEx   {10, "OMBREL_NET_DERVO2_TRK_EXEMPLAR", "dervo2_trk_ex",    0x01030700,  573440, 263604, 400, 21, 10, 10,  1,  49152,   16384,  262144};
constexpr NetworkShape kXcorr{11, "OMBREL_NET_DERVO2_TRK_XCORR",    "dervo2_trk_xcorr", 0x01030700,  575488, 158132, 147, 31, 10, 10,  2,  49152,   16384,  524288};
constexpr NetworkShape kAttr {12, "OMBREL_NET_DERVO2_ATTR",         "dervo2_attr",      0x01010703,  679744, 317260, 440, 21, 10, 10,  1, 196608,  104704,   65536};
// clang-format on

template <typename Array>
std::span<const std::byte> BytesOf(const Array& array) {
  return std::as_bytes(std::span(array));
}

/// Zero weights, kept out of the image file: the zero-fill range holds them.
template <const NetworkShape& S>
constinit std::array<std::byte, S.kernelBytes> kWeights{};

template <const NetworkShape& S>
BuiltinNetwork Network() {
  using G = GeneratedNetwork<S>;
  return {.id = S.id,
          .name = S.name,
          .shortName = S.shortName,
          .version = S.version,
          .generic = BytesOf(G::generic),
          .kernel = BytesOf(kWeights<S>),
          .td = BytesOf(G::td),
          .operation = BytesOf(G::operation),
          .procedure = BytesOf(G::procedure),
          .tdProp = BytesOf(G::tdProp)};
}

}  // namespace

std::span<const BuiltinNetwork> BuiltinNetworks() {
  static const BuiltinNetwork networks[] = {
      Network<kFd2d>(), Network<kAd>(), Network<kLo>(),    Network<kOd>(),   Network<kSsd>(),
      Network<kSal>(),  Network<kEx>(), Network<kXcorr>(), Network<kAttr>(),
  };
  return networks;
}

}  // namespace ombrel::networks
