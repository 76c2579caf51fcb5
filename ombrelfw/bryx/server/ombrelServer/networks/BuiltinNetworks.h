// The neural networks that the image carries for the camera, as the server hands them to the
// program manager: each network's identity and the bytes of its sections. Where these bytes come
// from is the data file's business (placeholder_networks.cpp, or a maker's file in its place); the
// server relies only on what this header declares.
//
// Every section lies in the image's own data. The TD section is read only: set-up rewrites TD
// headers, so the server works on a copy. Buffer kinds in the generic section: 0 input, 1 output,
// 2 scratch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ombrel::networks {

struct BuiltinNetwork {
  uint32_t id;
  const char* name;
  const char* shortName;
  uint32_t version;
  std::span<const std::byte> generic;
  std::span<const std::byte> kernel;
  std::span<const std::byte> td;
  std::span<const std::byte> operation;
  std::span<const std::byte> procedure;
  std::span<const std::byte> tdProp;
};

/// The networks in the order in which the server sets them up.
std::span<const BuiltinNetwork> BuiltinNetworks();

}  // namespace ombrel::networks
