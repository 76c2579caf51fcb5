// The registries that name the parser of each block: one constant list per block kind and header
// revision. A row pairs a parser's creation function with the key it answers to; a list has no
// terminator, its length goes with it.
#pragma once

#include <cstdint>
#include <span>

class CObject;

/// A parser's static `Create`: name, parent, block start. The new parser belongs to the caller.
using NVMBlockParserCreate = CObject* (*)(const char* name, CObject* parent, const void* block);

/// Every shipped row answers to any module.
inline constexpr uint16_t kNVMParserAnyModule = 0xFFFF;

/// Bits 0-15 module id, 16-23 header generation, 24-31 block version, the rest 0.
constexpr uint64_t NVMParserKey(uint8_t generation, uint8_t version,
                                uint16_t module = kNVMParserAnyModule) {
  return uint64_t{module} | uint64_t{generation} << 16 | uint64_t{version} << 24;
}

struct sNVMParserRegistryRow {
  NVMBlockParserCreate create;
  uint64_t key;

  constexpr uint16_t Module() const { return static_cast<uint16_t>(key); }
  constexpr uint8_t Generation() const { return static_cast<uint8_t>(key >> 16); }
  constexpr uint8_t Version() const { return static_cast<uint8_t>(key >> 24); }
};

using NVMParserRegistry = std::span<const sNVMParserRegistryRow>;

/// The lists, by the names the directory parser chooses them by.
namespace nvm_registry {
extern const NVMParserRegistry CNVMParserBuildInfoList, CNVMParserBuildInfoList_H2,
    CNVMParserBuildInfoList_H3, CNVMParserBuildInfoListByModule;
extern const NVMParserRegistry CNVMParserColorAFCalList, CNVMParserColorAFCalList_H2,
    CNVMParserColorAFCalList_H3, CNVMParserColorAFCalListByModule;
extern const NVMParserRegistry CNVMParserColorShadingList, CNVMParserColorShadingList_H2,
    CNVMParserColorShadingList_H3, CNVMParserColorShadingListByModule;
extern const NVMParserRegistry CNVMParserAPSComCalList, CNVMParserAPSComCalList_H2,
    CNVMParserAPSComCalList_H3, CNVMParserAPSComCalListByModule;
extern const NVMParserRegistry CNVMParserTilvarCalList, CNVMParserTilvarCalList_H2,
    CNVMParserTilvarCalList_H3, CNVMParserTilvarCalListByModule;
extern const NVMParserRegistry CNVMParserDualBuildInfoList, CNVMParserDualBuildInfoList_H2,
    CNVMParserDualBuildInfoList_H3, CNVMParserMultiBuildInfoListByModule;
extern const NVMParserRegistry CNVMParserColorReCalList, CNVMParserColorReCalList_H2,
    CNVMParserColorReCalList_H3, CNVMParserColorReCalListByModule;
extern const NVMParserRegistry CNVMParserTilvarReCalList, CNVMParserTilvarReCalList_H2,
    CNVMParserTilvarReCalList_H3, CNVMParserTilvarReCalListByModule;
extern const NVMParserRegistry CNVMParserDistCalList, CNVMParserDistCalList_H2,
    CNVMParserDistCalList_H3, CNVMParserDistCalListByModule;
extern const NVMParserRegistry CNVMParserExtCalList, CNVMParserExtCalList_H2,
    CNVMParserExtCalList_H3, CNVMParserExtCalListByModule;
extern const NVMParserRegistry CNVMParserOverrideCalList, CNVMParserOverrideCalList_H2,
    CNVMParserOverrideCalList_H3, CNVMParserOverrideCalListByModule;
extern const NVMParserRegistry CNVMParserFPDCList, CNVMParserFPDCList_H3,
    CNVMParserFPDCListByModule;
extern const NVMParserRegistry CNVMParserMultiDPCTaggingList_H2,
    CNVMParserMultiDPCTaggingListByModule;
}  // namespace nvm_registry
