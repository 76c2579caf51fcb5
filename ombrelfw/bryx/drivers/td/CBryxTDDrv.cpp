#include "ombrelfw/bryx/drivers/td/CBryxTDDrv.h"

#include <cstring>

#include "hal/memory.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "./bryx/drivers/td/CBryxTDDrv";
namespace wire = ombrel::wire;

void CheckTd(const void* pTD, size_t tdSize) {
  VRN_ASSERT_TEXT(nullptr != pTD && tdSize >= (sizeof(wire::ombrel_TD_HEADER_t) - 4),
                  "__null != pTD && tdSize >= (sizeof(ombrel_TD_HEADER_t) - 4)");
}

void Clean(const void* pTD, size_t length) { WriteBackDataCacheRange(hal::AddressOf(pTD), length); }
}  // namespace

size_t CBryxTDDrv::HeaderLength(const Header& header) {
  return wire::hdr4::kTDE.in(header.Hdr4.get()) ? sizeof(Header) : wire::kShortTdHeader;
}

uint32_t CBryxTDDrv::GetNID(const void* pTD, size_t tdSize) {
  CheckTd(pTD, tdSize);
  const auto* ptd = static_cast<const Header*>(pTD);
  const auto nid = wire::hdr0::kNetID.as<uint32_t>(ptd->Hdr0.get());
  VRN_ASSERT_TEXT(nid != 0, "ptd->r.Hdr0.f.NetID");
  return nid;
}

int CBryxTDDrv::AssignNID(void* pTD, size_t tdSize, uint32_t nid) {
  CheckTd(pTD, tdSize);
  VRN_ASSERT(nid && nid < 0x100);
  auto* ptd = static_cast<Header*>(pTD);
  ptd->Hdr0 = wire::hdr0::kNetID.with(ptd->Hdr0.get(), nid);
  Clean(pTD, tdSize);
  return 1;
}

int CBryxTDDrv::UpdateTDHdr(void* pTD, size_t tdSize, const Header* pInTd, int) {
  VRN_ASSERT_TEXT(nullptr != pInTd, "__null != pInTd");
  // No header fits in a TD shorter than the short header, and its TDE bit cannot be read.
  if (pTD == nullptr || tdSize < wire::kShortTdHeader) return 0;
  auto* pCurTd = static_cast<Header*>(pTD);
  VRN_ASSERT_TEXT(wire::hdr4::kTDE.in(pCurTd->Hdr4.get()) == wire::hdr4::kTDE.in(pInTd->Hdr4.get()),
                  "pCurTd->r.Hdr4.f.TDE == pInTd->r.Hdr4.f.TDE");
  const size_t length = HeaderLength(*pInTd);
  if (tdSize < length) return 0;
  std::memcpy(pTD, pInTd, length);
  Clean(pTD, length);
  return 1;
}
