// The graphics object's format functions and its adapter and capability report.
#include <string>
#include <vector>

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/StringHelpers.h"
#include "graphics/QovGraphics.h"
#include "platform/d3d8/d3d8caps.h"

namespace {

// Answers questions about Direct3D pixel formats and logs what the graphics adapter and device can
// do. Both halves are table-driven: the static format functions share one lookup over kFormats,
// and the capability report walks lists that pair each flag bit with its own spelling. The two
// report methods read the members dxD3D and caps, so those must be filled in before a report is
// asked for. Report text leaves either through qovLog, with a method name, or through writeLine,
// which hands finished lines to the engine's logger. Nothing here changes the device or the
// graphics object.
struct FormatInfo {
  D3DFORMAT format;
  const char* name;
  int bits;           // 0: unhandled
  uint32_t colorMask;  // 0: unhandled
};

// The # operator takes the argument as spelled, so the enumerator and its printed name come from
// one token and cannot drift apart.
#define QOV_FORMAT(f, bits, mask) {f, #f, bits, mask}
// A zero makes the matching function treat the format as unhandled, separately for each column:
// D3DFMT_A2B10G10R10 has 32 bits but mask 0, so its depth is answered while its colour mask is
// not. Masks leave out alpha and unused bits, hence 0x7FFF (15 colour bits) for both 16-bit 5-5-5
// formats and 0xFF for D3DFMT_A8R3G3B2. The rows with two zeros still matter, because they give
// the log a readable name.
const FormatInfo kFormats[] = {
    QOV_FORMAT(D3DFMT_UNKNOWN, 0, 0),          QOV_FORMAT(D3DFMT_R8G8B8, 0, 0),
    QOV_FORMAT(D3DFMT_A8R8G8B8, 32, 0xFFFFFF), QOV_FORMAT(D3DFMT_X8R8G8B8, 32, 0xFFFFFF),
    QOV_FORMAT(D3DFMT_R5G6B5, 16, 0xFFFF),     QOV_FORMAT(D3DFMT_X1R5G5B5, 16, 0x7FFF),
    QOV_FORMAT(D3DFMT_A1R5G5B5, 16, 0x7FFF),   QOV_FORMAT(D3DFMT_A4R4G4B4, 16, 0xFFF),
    QOV_FORMAT(D3DFMT_R3G3B2, 0, 0),           QOV_FORMAT(D3DFMT_A8, 0, 0),
    QOV_FORMAT(D3DFMT_A8R3G3B2, 16, 0xFF),     QOV_FORMAT(D3DFMT_X4R4G4B4, 16, 0xFFF),
    QOV_FORMAT(D3DFMT_A2B10G10R10, 32, 0),     QOV_FORMAT(D3DFMT_G16R16, 0, 0),
    QOV_FORMAT(D3DFMT_A8P8, 0, 0),             QOV_FORMAT(D3DFMT_P8, 0, 0),
    QOV_FORMAT(D3DFMT_L8, 0, 0),               QOV_FORMAT(D3DFMT_A8L8, 0, 0),
    QOV_FORMAT(D3DFMT_A4L4, 0, 0),             QOV_FORMAT(D3DFMT_V8U8, 0, 0),
    QOV_FORMAT(D3DFMT_L6V5U5, 0, 0),           QOV_FORMAT(D3DFMT_X8L8V8U8, 0, 0),
    QOV_FORMAT(D3DFMT_Q8W8V8U8, 0, 0),         QOV_FORMAT(D3DFMT_V16U16, 0, 0),
    QOV_FORMAT(D3DFMT_W11V11U10, 0, 0),        QOV_FORMAT(D3DFMT_A2W10V10U10, 0, 0),
    QOV_FORMAT(D3DFMT_UYVY, 0, 0),             QOV_FORMAT(D3DFMT_YUY2, 0, 0),
    QOV_FORMAT(D3DFMT_DXT1, 0, 0),             QOV_FORMAT(D3DFMT_DXT2, 0, 0),
    QOV_FORMAT(D3DFMT_DXT3, 0, 0),             QOV_FORMAT(D3DFMT_DXT4, 0, 0),
    QOV_FORMAT(D3DFMT_DXT5, 0, 0),             QOV_FORMAT(D3DFMT_D16_LOCKABLE, 0, 0),
    QOV_FORMAT(D3DFMT_D32, 0, 0),              QOV_FORMAT(D3DFMT_D15S1, 0, 0),
    QOV_FORMAT(D3DFMT_D24S8, 0, 0),            QOV_FORMAT(D3DFMT_D16, 0, 0),
    QOV_FORMAT(D3DFMT_D24X8, 0, 0),            QOV_FORMAT(D3DFMT_D24X4S4, 0, 0),
    QOV_FORMAT(D3DFMT_VERTEXDATA, 0, 0),       QOV_FORMAT(D3DFMT_INDEX16, 0, 0),
    QOV_FORMAT(D3DFMT_INDEX32, 0, 0),
};
#undef QOV_FORMAT

// Linear search where the first match wins. The result points into the constant table, so callers
// neither free it nor need to copy it.
const FormatInfo* findFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  // Null means the value is not in the table at all, which differs from a row whose bits or mask
  // are zero. Callers must test for it before reading a field.
  return nullptr;
}

// ---- capability report

struct Flag {
  // Must be non-zero: dumpFlags tests it with a bitwise and, so an entry of 0 would be listed as
  // unsupported whatever the device reports.
  DWORD bit;
  // Points at a string literal made by the F macro, so it needs no owner.
  const char* name;
};
// The capability constants are ordinary macros in Direct3D 8. An operand of # is not expanded, so
// the second member stays the symbolic name while the first becomes the number. Passing the name
// through another macro first would turn the text into digits.
#define F(name) {name, #name}
const std::vector<Flag> kCapsFlags = {F(D3DCAPS_READ_SCANLINE)};
// D3DCAPS2_NO2DDURING3DSCENE states a restriction, so for this entry the "(unsupported)" line is
// the good news.
const std::vector<Flag> kCaps2Flags = {F(D3DCAPS2_CANCALIBRATEGAMMA), F(D3DCAPS2_CANRENDERWINDOWED),
                                       F(D3DCAPS2_FULLSCREENGAMMA), F(D3DCAPS2_NO2DDURING3DSCENE)};
const std::vector<Flag> kIntervalFlags = {F(D3DPRESENT_INTERVAL_IMMEDIATE), F(D3DPRESENT_INTERVAL_ONE),
                                          F(D3DPRESENT_INTERVAL_TWO), F(D3DPRESENT_INTERVAL_THREE),
                                          F(D3DPRESENT_INTERVAL_FOUR)};
const std::vector<Flag> kCursorFlags = {F(D3DCURSORCAPS_COLOR), F(D3DCURSORCAPS_LOWRES)};
const std::vector<Flag> kDevFlags = {
    F(D3DDEVCAPS_CANBLTSYSTONONLOCAL), F(D3DDEVCAPS_CANRENDERAFTERFLIP), F(D3DDEVCAPS_DRAWPRIMTLVERTEX),
    F(D3DDEVCAPS_EXECUTESYSTEMMEMORY), F(D3DDEVCAPS_EXECUTEVIDEOMEMORY), F(D3DDEVCAPS_HWRASTERIZATION),
    F(D3DDEVCAPS_HWTRANSFORMANDLIGHT), F(D3DDEVCAPS_NPATCHES), F(D3DDEVCAPS_PUREDEVICE),
    F(D3DDEVCAPS_QUINTICRTPATCHES), F(D3DDEVCAPS_RTPATCHES), F(D3DDEVCAPS_RTPATCHHANDLEZERO),
    F(D3DDEVCAPS_SEPARATETEXTUREMEMORIES), F(D3DDEVCAPS_TEXTURENONLOCALVIDMEM), F(D3DDEVCAPS_TEXTURESYSTEMMEMORY),
    F(D3DDEVCAPS_TEXTUREVIDEOMEMORY), F(D3DDEVCAPS_TLVERTEXSYSTEMMEMORY), F(D3DDEVCAPS_TLVERTEXVIDEOMEMORY)};
const std::vector<Flag> kMiscFlags = {
    F(D3DPMISCCAPS_BLENDOP), F(D3DPMISCCAPS_CLIPPLANESCALEDPOINTS), F(D3DPMISCCAPS_CLIPTLVERTS),
    F(D3DPMISCCAPS_COLORWRITEENABLE), F(D3DPMISCCAPS_CULLCCW), F(D3DPMISCCAPS_CULLCW), F(D3DPMISCCAPS_CULLNONE),
    F(D3DPMISCCAPS_LINEPATTERNREP), F(D3DPMISCCAPS_MASKZ), F(D3DPMISCCAPS_TSSARGTEMP)};
const std::vector<Flag> kRasterFlags = {
    F(D3DPRASTERCAPS_ANISOTROPY), F(D3DPRASTERCAPS_ANTIALIASEDGES), F(D3DPRASTERCAPS_COLORPERSPECTIVE),
    F(D3DPRASTERCAPS_DITHER), F(D3DPRASTERCAPS_FOGRANGE), F(D3DPRASTERCAPS_FOGTABLE), F(D3DPRASTERCAPS_FOGVERTEX),
    F(D3DPRASTERCAPS_MIPMAPLODBIAS), F(D3DPRASTERCAPS_PAT), F(D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE),
    F(D3DPRASTERCAPS_WBUFFER), F(D3DPRASTERCAPS_WFOG), F(D3DPRASTERCAPS_ZBIAS), F(D3DPRASTERCAPS_ZBUFFERLESSHSR),
    F(D3DPRASTERCAPS_ZFOG), F(D3DPRASTERCAPS_ZTEST)};
// Used for both the depth and the alpha comparison fields, which share the D3DPCMPCAPS bits.
const std::vector<Flag> kCmpFlags = {F(D3DPCMPCAPS_ALWAYS), F(D3DPCMPCAPS_EQUAL), F(D3DPCMPCAPS_GREATER),
                                     F(D3DPCMPCAPS_GREATEREQUAL), F(D3DPCMPCAPS_LESS), F(D3DPCMPCAPS_LESSEQUAL),
                                     F(D3DPCMPCAPS_NEVER), F(D3DPCMPCAPS_NOTEQUAL)};
// Serves the source and the destination blend fields alike, so a change here alters both lines of
// the report.
const std::vector<Flag> kBlendFlags = {
    F(D3DPBLENDCAPS_BOTHINVSRCALPHA), F(D3DPBLENDCAPS_BOTHSRCALPHA), F(D3DPBLENDCAPS_DESTALPHA),
    F(D3DPBLENDCAPS_DESTCOLOR), F(D3DPBLENDCAPS_INVDESTALPHA), F(D3DPBLENDCAPS_INVDESTCOLOR),
    F(D3DPBLENDCAPS_INVSRCALPHA), F(D3DPBLENDCAPS_INVSRCCOLOR), F(D3DPBLENDCAPS_ONE), F(D3DPBLENDCAPS_SRCALPHA),
    F(D3DPBLENDCAPS_SRCALPHASAT), F(D3DPBLENDCAPS_SRCCOLOR), F(D3DPBLENDCAPS_ZERO)};
const std::vector<Flag> kShadeFlags = {F(D3DPSHADECAPS_ALPHAGOURAUDBLEND), F(D3DPSHADECAPS_COLORGOURAUDRGB),
                                       F(D3DPSHADECAPS_FOGGOURAUD), F(D3DPSHADECAPS_SPECULARGOURAUDRGB)};
// Some of these bits are limits rather than features: D3DPTEXTURECAPS_POW2 and
// D3DPTEXTURECAPS_SQUAREONLY, when set, narrow the texture sizes the device accepts.
const std::vector<Flag> kTextureFlags = {
    F(D3DPTEXTURECAPS_ALPHA), F(D3DPTEXTURECAPS_ALPHAPALETTE), F(D3DPTEXTURECAPS_CUBEMAP),
    F(D3DPTEXTURECAPS_CUBEMAP_POW2), F(D3DPTEXTURECAPS_MIPCUBEMAP), F(D3DPTEXTURECAPS_MIPMAP),
    F(D3DPTEXTURECAPS_MIPVOLUMEMAP), F(D3DPTEXTURECAPS_NONPOW2CONDITIONAL), F(D3DPTEXTURECAPS_PERSPECTIVE),
    F(D3DPTEXTURECAPS_POW2), F(D3DPTEXTURECAPS_PROJECTED), F(D3DPTEXTURECAPS_SQUAREONLY),
    F(D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE), F(D3DPTEXTURECAPS_VOLUMEMAP), F(D3DPTEXTURECAPS_VOLUMEMAP_POW2)};
// Shared by the plain, cube and volume texture filter fields.
const std::vector<Flag> kFilterFlags = {
    F(D3DPTFILTERCAPS_MAGFAFLATCUBIC), F(D3DPTFILTERCAPS_MAGFANISOTROPIC), F(D3DPTFILTERCAPS_MAGFGAUSSIANCUBIC),
    F(D3DPTFILTERCAPS_MAGFLINEAR), F(D3DPTFILTERCAPS_MAGFPOINT), F(D3DPTFILTERCAPS_MINFANISOTROPIC),
    F(D3DPTFILTERCAPS_MINFLINEAR), F(D3DPTFILTERCAPS_MINFPOINT), F(D3DPTFILTERCAPS_MIPFLINEAR),
    F(D3DPTFILTERCAPS_MIPFPOINT)};
const std::vector<Flag> kAddressFlags = {F(D3DPTADDRESSCAPS_BORDER), F(D3DPTADDRESSCAPS_CLAMP),
                                         F(D3DPTADDRESSCAPS_INDEPENDENTUV), F(D3DPTADDRESSCAPS_MIRROR),
                                         F(D3DPTADDRESSCAPS_MIRRORONCE), F(D3DPTADDRESSCAPS_WRAP)};
const std::vector<Flag> kLineFlags = {F(D3DLINECAPS_ALPHACMP), F(D3DLINECAPS_BLEND), F(D3DLINECAPS_FOG),
                                      F(D3DLINECAPS_TEXTURE), F(D3DLINECAPS_ZTEST)};
const std::vector<Flag> kStencilFlags = {F(D3DSTENCILCAPS_DECR), F(D3DSTENCILCAPS_DECRSAT), F(D3DSTENCILCAPS_INCR),
                                         F(D3DSTENCILCAPS_INCRSAT), F(D3DSTENCILCAPS_INVERT), F(D3DSTENCILCAPS_KEEP),
                                         F(D3DSTENCILCAPS_REPLACE), F(D3DSTENCILCAPS_ZERO)};
// Covers just the flag bits of FVFCaps. The low bits hold a count, which dumpCaps extracts with a
// mask and prints as a number.
const std::vector<Flag> kFVFFlags = {F(D3DFVFCAPS_DONOTSTRIPELEMENTS), F(D3DFVFCAPS_PSIZE)};
const std::vector<Flag> kTexOpFlags = {
    F(D3DTEXOPCAPS_ADD), F(D3DTEXOPCAPS_ADDSIGNED), F(D3DTEXOPCAPS_ADDSIGNED2X), F(D3DTEXOPCAPS_ADDSMOOTH),
    F(D3DTEXOPCAPS_BLENDCURRENTALPHA), F(D3DTEXOPCAPS_BLENDDIFFUSEALPHA), F(D3DTEXOPCAPS_BLENDFACTORALPHA),
    F(D3DTEXOPCAPS_BLENDTEXTUREALPHA), F(D3DTEXOPCAPS_BLENDTEXTUREALPHAPM), F(D3DTEXOPCAPS_BUMPENVMAP),
    F(D3DTEXOPCAPS_BUMPENVMAPLUMINANCE), F(D3DTEXOPCAPS_DISABLE), F(D3DTEXOPCAPS_DOTPRODUCT3), F(D3DTEXOPCAPS_LERP),
    F(D3DTEXOPCAPS_MODULATE), F(D3DTEXOPCAPS_MODULATE2X), F(D3DTEXOPCAPS_MODULATE4X),
    F(D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR), F(D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA),
    F(D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR), F(D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA),
    F(D3DTEXOPCAPS_MULTIPLYADD), F(D3DTEXOPCAPS_PREMODULATE), F(D3DTEXOPCAPS_SELECTARG1), F(D3DTEXOPCAPS_SELECTARG2),
    F(D3DTEXOPCAPS_SUBTRACT)};
// D3DVTXPCAPS_NO_VSDT_UBYTE4 has the opposite sense to its neighbours: when set, the device lacks
// the D3DVSDT_UBYTE4 vertex type, so seeing it under "(unsupported)" means the type is available.
const std::vector<Flag> kVertexFlags = {
    F(D3DVTXPCAPS_DIRECTIONALLIGHTS), F(D3DVTXPCAPS_LOCALVIEWER), F(D3DVTXPCAPS_MATERIALSOURCE7),
    F(D3DVTXPCAPS_POSITIONALLIGHTS), F(D3DVTXPCAPS_TEXGEN), F(D3DVTXPCAPS_TWEENING), F(D3DVTXPCAPS_NO_VSDT_UBYTE4)};
#undef F

// Drops the line silently while the engine object or its logger does not exist. The text is passed
// as an argument to "%s", so a percent sign inside it is not read as a format directive.
void writeLine(const std::string& line) {
  if (qov && qov->logger) qov->logger->log("%s", line.c_str());
}

// Sorts each listed flag into one of two strings and logs them on separate lines. With only
// D3DCURSORCAPS_COLOR set, CursorCaps gives "CursorCaps: D3DCURSORCAPS_COLOR" and then an
// "(unsupported)" line naming D3DCURSORCAPS_LOWRES. Bits of value that have no entry in flags
// appear on neither line, so a new capability needs a table entry to become visible.
void dumpFlags(const char* field, DWORD value, const std::vector<Flag>& flags) {
  std::string set, clear;
  // The conditional yields the chosen string itself, not a copy, so += appends to set or clear.
  // Each name brings its own leading space, which is why the format below has none after the
  // colon.
  for (const Flag& flag : flags) (value & flag.bit ? set : clear) += std::string(" ") + flag.name;
  // Logged even when no flag is set, so that the field name still heads the unsupported list.
  writeLine(stringFormat("\t%s:%s", field, set.c_str()));
  if (!clear.empty()) writeLine(stringFormat("\t%s %s", "(unsupported)", clear.c_str()));
}

void dumpNumber(const char* field, DWORD value) { writeLine(stringFormat("\t%s: %u", field, value)); }
void dumpFloat(const char* field, float value) { writeLine(stringFormat("\t%s: %f", field, value)); }
// Hexadecimal because Direct3D packs shader versions into bytes: vertex shader 1.1 is 0xfffe0101,
// with the major and minor numbers in the two lowest bytes.
void dumpVersion(const char* field, DWORD value) { writeLine(stringFormat("\t%s: 0x%x", field, value)); }

// The names carry a leading space, as in dumpFlags. A type outside the three known ones, including
// the 0 of a caps structure that was not filled, leaves the text after the colon empty.
void dumpDeviceType(D3DDEVTYPE type) {
  const char* name = type == D3DDEVTYPE_HAL ? " D3DDEVTYPE_HAL"
                     : type == D3DDEVTYPE_REF ? " D3DDEVTYPE_REF"
                     : type == D3DDEVTYPE_SW  ? " D3DDEVTYPE_SW"
                                              : "";
  writeLine(stringFormat("\t%s:%s", "DeviceType", name));
}

}  // namespace

// Yields a printable text for every value: D3DFMT_UNKNOWN is in the table and returns its own
// name, while a number without a row, say 999, becomes "unknown(999)". The two functions below
// rely on this for their log messages.
std::string QovGraphics::D3DFORMAT2string(D3DFORMAT format) {
  const FormatInfo* info = findFormat(format);
  return info ? info->name : stringFormat("unknown(%d)", static_cast<int>(format));
}

// Gives the storage size of a pixel, not its colour depth: D3DFMT_X1R5G5B5 returns 16 although 15
// bits carry colour. A value without a row and a row with 0 bits are handled alike, with a log
// entry and 0, so callers must be ready for 0 before dividing by the result.
int QovGraphics::D3DFORMAT2bits(D3DFORMAT format) {
  const FormatInfo* info = findFormat(format);
  if (info && info->bits) return info->bits;
  qovLog("QovGraphics::D3DFORMAT2bits", "Unhandled pixel format: %s", D3DFORMAT2string(format).c_str());
  return 0;
}

// Gives the colour bits of a pixel without alpha, or logs and returns 0. A known depth does not
// promise a mask: D3DFMT_A2B10G10R10 returns 32 from D3DFORMAT2bits and 0 here.
uint32_t QovGraphics::D3DFORMAT2colormask(D3DFORMAT format) {
  const FormatInfo* info = findFormat(format);
  if (info && info->colorMask) return info->colorMask;
  qovLog("QovGraphics::D3DFORMAT2colormask", "Unhandled pixel format: %s", D3DFORMAT2string(format).c_str());
  return 0;
}

// Needs a valid dxD3D but no device, since the query goes to the Direct3D object for the default
// adapter.
void QovGraphics::dumpAdapterInfo() {
  // Zeroed first, so fields the query does not write are logged as zeros and empty strings instead
  // of leftover stack contents.
  D3DADAPTER_IDENTIFIER8 id = {};
  dxD3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id);
  const char* method = "QovGraphics::dumpAdapterInfo";
  // The 64-bit driver version holds four 16-bit parts, highest first. For 0x0004000E000A1234 they
  // are 4, 14, 10 and 0x1234 (4660). The masks are required because the narrowed value still
  // contains the next higher part: the shift by 32 gives 0x0004000E, and only the mask reduces it
  // to 0x000E.
  unsigned product = static_cast<unsigned>(id.DriverVersion >> 48) & 0xFFFF;
  unsigned version = static_cast<unsigned>(id.DriverVersion >> 32) & 0xFFFF;
  unsigned subVersion = static_cast<unsigned>(id.DriverVersion >> 16) & 0xFFFF;
  unsigned build = static_cast<unsigned>(id.DriverVersion) & 0xFFFF;
  qovLog(method, "Adapter information:");
  qovLog(method, "%s: %s", "Driver", id.Driver);
  qovLog(method, "%s: %s", "Description", id.Description);
  qovLog(method, "%s: Product(0x%04x), Version(0x%04x), SubVersion(0x%04x), Build(0x%04x)", "DriverVersion (hex)",
         product, version, subVersion, build);
  qovLog(method, "%s: Product(%d), Version(%d), SubVersion(%d), Build(%d)", "DriverVersion (decimal)", product,
         version, subVersion, build);
  // The casts make the argument match %lx however wide DWORD is on the platform.
  qovLog(method, "%s: 0x%lx", "VendorId", static_cast<unsigned long>(id.VendorId));
  qovLog(method, "%s: 0x%lx", "DeviceId", static_cast<unsigned long>(id.DeviceId));
  qovLog(method, "%s: 0x%lx", "SubSysId", static_cast<unsigned long>(id.SubSysId));
  qovLog(method, "%s: 0x%lx", "Revision", static_cast<unsigned long>(id.Revision));
  const GUID& g = id.DeviceIdentifier;
  // The eight bytes of Data4 are printed as one run of sixteen digits, without the dash that the
  // usual GUID notation places after the second byte. Keep that in mind when searching a log for
  // an identifier.
  qovLog(method, "%s: %08lx-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x", "DeviceIdentifier",
         static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
         g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  qovLog(method, "WHQLLevel: 0x%lx", static_cast<unsigned long>(id.WHQLLevel));
}

// Logs the display modes straight from dxD3D, then the stored caps member. It does not query the
// capabilities itself: on a caps still zeroed from construction, each listed flag would be
// reported as unsupported and each number as 0.
void QovGraphics::dumpCaps() {
  qovLog("QovGraphics::dumpCaps", "Supported adapter modes:");
  UINT count = dxD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  for (UINT i = 0; i < count; i++) {
    D3DDISPLAYMODE mode;
    // mode has no initial value, so a failed entry has to be skipped before its fields are read.
    // The remaining modes are still listed.
    if (FAILED(dxD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) continue;
    qovLog("QovGraphics::dumpCaps", " %dx%d %s @ %d Hz.", mode.Width, mode.Height,
           D3DFORMAT2string(mode.Format).c_str(), mode.RefreshRate);
  }
  // A reference, used for short names without copying the large structure.
  const D3DCAPS8& c = caps;
  dumpDeviceType(c.DeviceType);
  dumpNumber("AdapterOrdinal", c.AdapterOrdinal);
  dumpFlags("Caps", c.Caps, kCapsFlags);
  dumpFlags("Caps2", c.Caps2, kCaps2Flags);
  dumpFlags("PresentationIntervals", c.PresentationIntervals, kIntervalFlags);
  dumpFlags("CursorCaps", c.CursorCaps, kCursorFlags);
  dumpFlags("DevCaps", c.DevCaps, kDevFlags);
  dumpFlags("PrimitiveMiscCaps", c.PrimitiveMiscCaps, kMiscFlags);
  dumpFlags("RasterCaps", c.RasterCaps, kRasterFlags);
  dumpFlags("ZCmpCaps", c.ZCmpCaps, kCmpFlags);
  dumpFlags("SrcBlendCaps", c.SrcBlendCaps, kBlendFlags);
  dumpFlags("DestBlendCaps", c.DestBlendCaps, kBlendFlags);
  dumpFlags("AlphaCmpCaps", c.AlphaCmpCaps, kCmpFlags);
  dumpFlags("ShadeCaps", c.ShadeCaps, kShadeFlags);
  dumpFlags("TextureCaps", c.TextureCaps, kTextureFlags);
  dumpFlags("TextureFilterCaps", c.TextureFilterCaps, kFilterFlags);
  dumpFlags("CubeTextureFilterCaps", c.CubeTextureFilterCaps, kFilterFlags);
  dumpFlags("VolumeTextureFilterCaps", c.VolumeTextureFilterCaps, kFilterFlags);
  dumpFlags("TextureAddressCaps", c.TextureAddressCaps, kAddressFlags);
  dumpFlags("VolumeTextureAddressCaps", c.VolumeTextureAddressCaps, kAddressFlags);
  dumpFlags("LineCaps", c.LineCaps, kLineFlags);
  dumpNumber("MaxTextureWidth", c.MaxTextureWidth);
  dumpNumber("MaxTextureHeight", c.MaxTextureHeight);
  dumpNumber("MaxVolumeExtent", c.MaxVolumeExtent);
  dumpNumber("MaxTextureRepeat", c.MaxTextureRepeat);
  dumpNumber("MaxTextureAspectRatio", c.MaxTextureAspectRatio);
  dumpNumber("MaxAnisotropy", c.MaxAnisotropy);
  dumpFloat("MaxVertexW", c.MaxVertexW);
  dumpFloat("GuardBandLeft", c.GuardBandLeft);
  dumpFloat("GuardBandTop", c.GuardBandTop);
  dumpFloat("GuardBandRight", c.GuardBandRight);
  dumpFloat("GuardBandBottom", c.GuardBandBottom);
  dumpFloat("ExtentsAdjust", c.ExtentsAdjust);
  dumpFlags("StencilCaps", c.StencilCaps, kStencilFlags);
  dumpFlags("FVFCaps", c.FVFCaps, kFVFFlags);
  // Completes the FVFCaps line above: a value of 0x00100008 lists D3DFVFCAPS_PSIZE there and
  // prints 8 here, the number of texture coordinate sets.
  dumpNumber("FVFCaps&D3DFVFCAPS_TEXCOORDCOUNTMASK", c.FVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK);
  dumpFlags("TextureOpCaps", c.TextureOpCaps, kTexOpFlags);
  dumpNumber("MaxTextureBlendStages", c.MaxTextureBlendStages);
  dumpNumber("MaxSimultaneousTextures", c.MaxSimultaneousTextures);
  dumpFlags("VertexProcessingCaps", c.VertexProcessingCaps, kVertexFlags);
  dumpNumber("MaxActiveLights", c.MaxActiveLights);
  dumpNumber("MaxUserClipPlanes", c.MaxUserClipPlanes);
  dumpNumber("MaxVertexBlendMatrices", c.MaxVertexBlendMatrices);
  dumpNumber("MaxVertexBlendMatrixIndex", c.MaxVertexBlendMatrixIndex);
  dumpFloat("MaxPointSize", c.MaxPointSize);
  dumpNumber("MaxPrimitiveCount", c.MaxPrimitiveCount);
  dumpNumber("MaxVertexIndex", c.MaxVertexIndex);
  dumpNumber("MaxStreams", c.MaxStreams);
  dumpNumber("MaxStreamStride", c.MaxStreamStride);
  dumpVersion("VertexShaderVersion", c.VertexShaderVersion);
  dumpNumber("MaxVertexShaderConst", c.MaxVertexShaderConst);
  dumpVersion("PixelShaderVersion", c.PixelShaderVersion);
  dumpFloat("MaxPixelShaderValue", c.MaxPixelShaderValue);
}
