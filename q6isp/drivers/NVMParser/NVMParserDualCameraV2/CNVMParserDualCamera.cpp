// Creation and destruction of the block-image parser, the probe that chooses it by sensor, the
// Parse entry points and the image's number forms.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/CNVMParserDualCamera.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "q6isp/bases/crc8.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parser_bases.h"
#include "vrn/os/environment.h"

namespace {

/// Sensors whose modules carry a block image on every board, and those that do on some.
constexpr unsigned int kAlwaysSupported[] = {0x337, 0x403, 0x503, 0x505};
constexpr unsigned int kBoardSupported[] = {0x353, 0x356, 0x372};
constexpr uint32_t kSupportingBoards[] = {164, 172, 173, 175, 194, 195};

bool Contains(std::span<const unsigned int> list, unsigned int value) {
  for (unsigned int entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// The board is consulted only for sensors of the second list. Without an environment it counts as
// 0, which is not listed, so such a sensor is refused; 0x353 is accepted on board 172.
bool IsSupportedSensor(unsigned int sensorID) {
  if (Contains(kAlwaysSupported, sensorID)) return true;
  if (!Contains(kBoardSupported, sensorID)) return false;
  const uint32_t board =
      CEnvironment::instance != nullptr ? CEnvironment::instance->PlatformId() : 0;
  for (uint32_t supporting : kSupportingBoards) {
    if (board == supporting) return true;
  }
  return false;
}

/// "xSensorNVMV2" names its parser "xNVM": the text from "SensorNVM" on becomes "NVM".
void ParserName(const char* name, char (&out)[vrn::kNameSize]) {
  std::snprintf(out, sizeof(out), "%s", name != nullptr ? name : "");
  // The replacement is shorter than the text it overwrites, so it fits in place; whatever
  // followed, such as "V2", is dropped.
  if (char* from = std::strstr(out, "SensorNVM"); from != nullptr) std::strcpy(from, "NVM");
}
}  // namespace

// The parse result is discarded, so a non-null return tells only that the sensor is supported, not
// that the header was valid.
CNVMParserDualCamera* CNVMParserDualCamera::IsSupported(const char* name, CObject* parent,
                                                        const void* image, unsigned int sensorID) {
  CLogger::Print("CNVMParserDualCamera::IsSupported()\n");
  CLogger::Print("IsSupported() sensorID = %04x\n", sensorID);
  char parserName[vrn::kNameSize];
  ParserName(name, parserName);
  const bool supported = IsSupportedSensor(sensorID);
  CNVMParserDualCamera* parser = nullptr;
  if (supported) {
    // The size is the bound for later block checks, so it must be known before parsing.
    const size_t size = sensorID == 0x505 ? kImageSizeLarge : kImageSize;
    parser = new CNVMParserDualCamera(parserName, parent, image, size);
    (void)parser->ParseNVMData(image);
  }
  CLogger::Print("supported = %d pNVMParserV2 = %p\n", supported ? 1 : 0,
                 static_cast<void*>(parser));
  return parser;
}

CNVMParserDualCamera::CNVMParserDualCamera(const char* name, CObject* parent, const void* image,
                                           size_t imageSize)
    : CNVMParserBase(name, parent, image), imageSize_(imageSize) {}

CNVMParserDualCamera::~CNVMParserDualCamera() {
  // Only the parsers are freed. The block pointers lead into the caller's image.
  for (CObject*& parser : parsers_) {
    delete parser;
    parser = nullptr;
  }
  delete pNVMParserAPSComCal2;
}

// Records the header under its revision, which `ParseSyscfgData` checks later. An unknown revision
// is logged and parsing goes on.
uint32_t CNVMParserDualCamera::ParseNVMData(const void* image) {
  switch (pNVM[2]) {
    case 1:
      pHeadr_V1 = pNVM;
      break;
    case 2:
      pHeadr_V2 = pNVM;
      break;
    case 3:
      pHeadr_V3 = pNVM;
      break;
    case 4:
      pHeadr_V4 = pNVM;
      break;
    default:
      CLogger::Print("NVM header revision invalid\n");
      break;
  }
  return ParseData(image);
}

// Expects `ParseNVMData` to have run first, since that sets the header pointers. Both complaints
// are only logged, and the image is parsed in either case.
uint32_t CNVMParserDualCamera::ParseSyscfgData(const void* image) {
  const uint8_t* headers[] = {pHeadr_V1, pHeadr_V2, pHeadr_V3, pHeadr_V4};
  const uint8_t revision = pNVM[2];
  if (revision >= 1 && revision <= 4) {
    // Revisions start at 1 and the array at 0: revision 3 looks at `headers[2]`, which is
    // `pHeadr_V3`.
    if (headers[revision - 1] == nullptr) {
      CLogger::Print("NVM header and syscfg header V%u miss match\n", revision);
    }
  } else {
    CLogger::Print("syscfg header revision invalid\n");
  }
  return ParseData(image);
}

uint32_t CNVMParserDualCamera::ParseFdrData(const void* image) { return ParseSyscfgData(image); }

unsigned char CNVMParserDualCamera::ComputeCRC8(const unsigned char* data, unsigned long length,
                                                unsigned char polynomial) {
  return ::ComputeCRC8(data, length, polynomial);
}
