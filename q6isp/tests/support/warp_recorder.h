// The back-end scaler and warp driver as video stabilisation sees it, in the lens-and-motion test
// image: it records every warp programme it is given (both forms, the matrices copied) and writes
// no command list (the result word 0). Every other operation of the block stops the run, naming
// itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/IspEngine/CISPBESProcDrv.h"

// Takes the place of the real driver behind the CISPBESProcDrv interface, so that a test can check
// the arguments of a warp instead of its effect. The two warp overrides build a WarpCall and pass
// it to Record, which stores it in a ring inside the object. When the code under test has run, the
// test asks CallCount how many programmes there were and reads them through CallAt. The remaining
// overrides go to Refuse, which does not return, so a stray operation ends the run instead of
// passing unseen.
class CISPBESProcDrvRecorder final : public CISPBESProcDrv {
 public:
  static constexpr char kName[] = "BESProcRecorder";
  // Bounds the matrices kept of one programme, not the programme itself: WarpCall::count may be
  // larger, so a reader has to stop at the smaller of the two.
  static constexpr size_t kMostWarps = 48;
  // The ring's length. A test that makes more programmes than this has to read the early ones
  // before they are overwritten.
  static constexpr size_t kMostCalls = 16;

  /// One warp programme: the arguments and the first kMostWarps matrices.
  struct WarpCall {
    // Tells the two forms apart; header and table carry the caller's values only when it is true.
    bool withDistortion;  ///< SetWarperGDCM3DmaBuffer.
    uint32_t count, band, inWidth, inHeight, outWidth, outHeight;
    uint32_t a, b, command;  ///< command: the third value of the plain form, 0 for the other.
    // The header and table are kept as pointers, not copied. What they point to may have changed
    // or gone by the time a test looks, so compare the addresses, or read the contents only while
    // the caller's objects live.
    const GDCHeader* header;
    const GDCTable* table;
    uint32_t capacity;
    // Copied by value, unlike the header and table, so the caller may reuse its matrix array as
    // soon as the call returns. Entries past the programme's count are zeros.
    std::array<std::array<float, 9>, kMostWarps> warps;
  };

  explicit CISPBESProcDrvRecorder(CObject* parent) : CISPBESProcDrv(kName, parent) {}

  /// Programmes since the start; CallAt(i) for i below kMostCalls keeps the newest ones.
  size_t CallCount() const { return count_; }
  // The index wraps, so the newest programme is CallAt(CallCount() - 1) at any count above 0.
  // After 20 programmes, indices 0 to 3 give the programmes numbered 16 to 19 from zero, and 4 to
  // 15 still give those of the same number. The reference is to the slot itself, which a later
  // programme may overwrite.
  const WarpCall& CallAt(size_t index) const { return calls_[index % kMostCalls]; }

  void SetWarperM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band, uint32_t inWidth,
                            uint32_t inHeight, uint32_t outWidth, uint32_t outHeight, uint32_t a,
                            uint32_t b, uint32_t command, int* buffer, uint32_t capacity,
                            uint32_t* length) override;
  void SetWarperGDCM3DmaBuffer(float (*matrices)[9], uint32_t count, uint32_t band,
                               uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                               uint32_t outHeight, uint32_t a, uint32_t b, GDCHeader* header,
                               GDCTable* table, int* buffer, uint32_t capacity,
                               uint32_t* length) override;

  // Not the stabilisation's to call.
  int Reset() override { Refuse("Reset"); }
  // These bodies have no return statement, because Refuse never comes back to them.
  int Standby(bool) override { Refuse("Standby"); }
  void SetInputDMASize(uint16_t, uint16_t, eDMAPixelFormat, eBESProcDMA) override {
    Refuse("SetInputDMASize");
  }
  void SetInputDMAAddress(void*, uint16_t, eBESProcDMA) override { Refuse("SetInputDMAAddress"); }
  void EnableDMAInput(bool, eBESProcDMA) override { Refuse("EnableDMAInput"); }
  void SetScalerCropStart(uint32_t, uint32_t, uint8_t) override { Refuse("SetScalerCropStart"); }
  void SetSrcSize(uint32_t, uint32_t, uint8_t) override { Refuse("SetSrcSize"); }
  void SetDDAStep(uint32_t, uint32_t, uint8_t) override { Refuse("SetDDAStep"); }
  void SetOutputPictureSizeFormat(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                  eBESProcOutputFormat, uint8_t, uint8_t, uint8_t, bool, uint8_t,
                                  eDMAPixelFormat, bool) override {
    Refuse("SetOutputPictureSizeFormat");
  }
  void SetAuxPyrProcSrcSize(uint32_t, uint32_t, uint32_t, uint32_t) override {
    Refuse("SetAuxPyrProcSrcSize");
  }
  void AuxPyrProcInputConfig(bool, bool, uint32_t) override { Refuse("AuxPyrProcInputConfig"); }
  void AuxPyrProcAINormLutAccess(uint32_t*, bool) override { Refuse("AuxPyrProcAINormLutAccess"); }
  void AuxPyrProcSBMEnable(bool) override { Refuse("AuxPyrProcSBMEnable"); }
  void AuxPyrProcHDRMaskEnable(bool) override { Refuse("AuxPyrProcHDRMaskEnable"); }
  void SetAuxPyrProcConfig(bool, bool, uint32_t, uint32_t) override {
    Refuse("SetAuxPyrProcConfig");
  }
  void SetDMATransferAddress(void*, void*, uint32_t, uint32_t, uint8_t) override {
    Refuse("SetDMATransferAddress");
  }
  void EnableDMAOutput(bool, bool, uint8_t) override { Refuse("EnableDMAOutput"); }
  void EnableGDC(bool, uint8_t) override { Refuse("EnableGDC"); }
  void SetGDCOpticalCenter(int, int, uint8_t) override { Refuse("SetGDCOpticalCenter"); }
  void GDCLUTAccess(int16_t*, uint8_t, bool) override { Refuse("GDCLUTAccess"); }
  void EnableScaler(bool, uint8_t) override { Refuse("EnableScaler"); }
  void SetScalerVertNumTap(eBESProcScl_Config_VertNumTap, uint8_t) override {
    Refuse("SetScalerVertNumTap");
  }
  void ScalerCoeffYHorzAccess(int16_t*, uint8_t, bool) override {
    Refuse("ScalerCoeffYHorzAccess");
  }
  void ScalerCoeffYVertAccess(int16_t*, uint8_t, bool) override {
    Refuse("ScalerCoeffYVertAccess");
  }
  void ScalerCoeffCHHorzAccess(int16_t*, uint8_t, bool) override {
    Refuse("ScalerCoeffCHHorzAccess");
  }
  void ScalerCoeffCHVertAccess(int16_t*, uint8_t, bool) override {
    Refuse("ScalerCoeffCHVertAccess");
  }
  void SetupWarpConfig(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                       uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    Refuse("SetupWarpConfig");
  }
  void SetWarpConfig(uint32_t) override { Refuse("SetWarpConfig"); }
  // There is no configuration to answer with, so a read is refused just as a write is.
  uint32_t GetWarpConfig() override { Refuse("GetWarpConfig"); }
  void SetGDCM3Buffer(int*, uint32_t, uint32_t*, int, int, uint8_t, int16_t*, sBTRect, uint32_t,
                      uint32_t) override {
    Refuse("SetGDCM3Buffer");
  }
  void SetGDCMeshBuffer(int*, uint32_t, uint32_t*, sGdcCfg*, sBTRect) override {
    Refuse("SetGDCMeshBuffer");
  }
  void DiagnosticModeSet(uint32_t) override { Refuse("DiagnosticModeSet"); }
  void SetBesProcTileConfig(uint8_t, bool, bool, bool) override { Refuse("SetBesProcTileConfig"); }
  void GetM3GDCParamters(sGdcCfg*, sGdcMetaInfo*, GDCHeader*, GDCTable*, uint32_t) override {
    Refuse("GetM3GDCParamters");
  }
  void SetGDCCpuBuffer(GDCHeader*, GDCTable*, sGdcMetaInfo*, int*, uint32_t, uint32_t*,
                       eGdcPassId) override {
    Refuse("SetGDCCpuBuffer");
  }
  void GetGDCTable(sGdcCfg*, sGdcMetaInfo*, float*, float*) override { Refuse("GetGDCTable"); }
  void CalculateBesOutValidRect(sGdcCfg*, sGdcMetaInfo*) override {
    Refuse("CalculateBesOutValidRect");
  }
  void GetMaxGDCStrength(sGdcCfg*, sGdcMetaInfo*, float*) override { Refuse("GetMaxGDCStrength"); }

 private:
  // Static, as it needs nothing but the name. The [[noreturn]] is what allows the overrides with a
  // result to end in it.
  [[noreturn]] static void Refuse(const char* call);
  static WarpCall Shared(uint32_t count, uint32_t band, uint32_t inWidth, uint32_t inHeight,
                         uint32_t outWidth, uint32_t outHeight, uint32_t a, uint32_t b,
                         uint32_t capacity);
  // Takes the call by value because it fills in the matrices before it stores the entry.
  void Record(WarpCall call, float (*matrices)[9], uint32_t* length);

  // Held in the object, so recording allocates nothing: the matrices alone take 16 x 48 x 36 =
  // 27,648 bytes. The braces zero the slots, so one not yet written reads as an empty programme.
  std::array<WarpCall, kMostCalls> calls_{};
  // Counts on past kMostCalls and is never set back; the slot is taken from it modulo the ring's
  // length.
  size_t count_ = 0;
};
