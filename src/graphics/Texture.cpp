/*
 * Turns an image into one device texture, or into a grid of cell textures when the device texture
 * comes out smaller than the image, and builds the frames that address it. createEmptyTexture has
 * to run first, because the real size it reads back decides between halving, a mosaic and a plain
 * copy. loadSkins makes frames in image coordinates; for a mosaic they are then replaced by
 * MosaicTexture objects whose quads point into the cells. Images are uploaded by copyImageData,
 * while clear and the cell borders write locked texels directly.
 */
#include "graphics/Texture.h"

#include <algorithm>

#include "engine/ErrorManager.h"
#include "engine/FileManager.h"
#include "engine/Logger.h"
#include "engine/MemoryIniFile.h"
#include "engine/Qov.h"
#include "graphics/MemoryImageFile.h"
#include "graphics/MosaicTexture.h"
#include "graphics/QovGraphics.h"
#include "graphics/Quad.h"
#include "platform/d3dx/d3dx8.h"

QOV_IMPLEMENT_CLASS(Texture, QovBase, "Texture");

namespace {

[[noreturn]] void fatalResult(HRESULT result, const char* statement, const char* function, int line) {
  ErrorManager::error("Error: %s\n Statement: %s\n Function: %s()\n File: %s\n Line: %d",
                      ErrorManager::getDXErrorString(result).c_str(), statement, function, "Texture", line);
}

bool frameFileExists(const std::string& name) {
  // Without a file manager the check goes through fileExists.
  return qov->fileManager ? qov->fileManager->exists(name) : fileExists(name);
}

// PixelRect is initialised in the order left, top, bottom, right, but RECT in the order left, top,
// right, bottom, so the fields are passed by name.
RECT toRECT(const PixelRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Copies texel column `from` into column `to` over rows [top, bottom) of a locked texture.
void copyColumn(const D3DLOCKED_RECT& locked, int32_t from, int32_t to, int32_t top, int32_t bottom) {
  auto* texels = static_cast<uint32_t*>(locked.pBits);
  // Pitch is in bytes and may be wider than the row's texels, so rows are stepped by the pitch,
  // converted to 4-byte texels.
  int32_t pitch = locked.Pitch / 4;
  for (int32_t y = top; y < bottom; y++) texels[y * pitch + to] = texels[y * pitch + from];
}

void copyRow(const D3DLOCKED_RECT& locked, int32_t from, int32_t to, int32_t left, int32_t right) {
  auto* texels = static_cast<uint32_t*>(locked.pBits);
  int32_t pitch = locked.Pitch / 4;
  std::copy(texels + from * pitch + left, texels + from * pitch + right, texels + to * pitch + left);
}

}  // namespace

Texture::Texture(const std::string& fileName, uint32_t flags) {
  subTextures = new QovBase;
  appendChild(subTextures);
  qovLog("Texture::Texture", "Loading texture '%s'...", fileName.c_str());
  MemoryImageFile image(fileName);
  QovGraphics* graphics = qov->pQovGraphics;
  // Dithering changes the image itself, so it comes before the upload; a ditherDepth other than 15
  // or 12 leaves the image as it is.
  if (graphics->bitsPerPixel <= 16 && !(flags & FLAG_NO_DITHER)) {
    if (qov->ditherDepth == 15) image.ditherTo15Bits();
    if (qov->ditherDepth == 12) image.ditherTo12Bits();
  }
  bHasAlpha = image.bHasAlpha || (flags & FLAG_FORCE_ALPHA);
  createEmptyTexture(image.width, image.height, flags);
  if (!fits(image) && (flags & FLAG_HALVE_TO_FIT)) {
    // Each halving doubles scaleFactor. A 1024-wide image in a 256-wide texture takes two, so
    // scaleFactor becomes 4 and pixelWidth 256 * 4 = 1024. requestedWidth and requestedHeight keep
    // the unhalved size, which lets the ini file go on using the original image's pixels.
    while (!fits(image)) {
      image.halveSize();
      scaleFactor *= 2;
    }
    pixelWidth = realWidth * scaleFactor;
    pixelHeight = realHeight * scaleFactor;
  }
  // Reached with an oversized image only when halving was not asked for, since the loop above ends
  // with an image that fits.
  if (!fits(image)) {
    buildMosaic(image, fileName, flags);
    return;
  }
  loadSkins(fileName + ".ini");
  copyImageData(&image, nullptr, nullptr);
}

// Nothing writes the texels here; they hold no defined picture until clear or copyImageData fills
// them.
Texture::Texture(int32_t width, int32_t height, uint32_t flags) {
  subTextures = new QovBase;
  appendChild(subTextures);
  createEmptyTexture(width, height, flags);
  addWholeFrame();
}

Texture::~Texture() {
  for (Skin* frame : frames) delete frame;
  frames.clear();
  if (dxTexture) dxTexture->Release();
  dxTexture = nullptr;
}

bool Texture::fits(const MemoryImageFile& image) const {
  return realWidth >= image.width && realHeight >= image.height;
}

void Texture::addWholeFrame() {
  Quad* quad = new Quad(this);
  quad->rebuild();
  // The arguments run left, top, bottom, right. The frame covers the requested size, not the real
  // one: a 100x50 request that got a 128x64 texture has a 100x50 frame.
  quad->setTextureRect(0, 0, requestedHeight, requestedWidth);
  frames.push_back(quad);
}

// Leaves three sizes behind: requested is what the caller asked for, real is what the device gave,
// and pixel equals real until the loading constructor scales it.
void Texture::createEmptyTexture(int32_t width, int32_t height, uint32_t flags) {
  const char* method = "Texture::createEmptyTexture";
  qovLog(method, " Requesting texture: %dx%d, format %s.", width, height,
         QovGraphics::D3DFORMAT2string(D3DFMT_A8R8G8B8).c_str());
  requestedWidth = realWidth = pixelWidth = width;
  requestedHeight = realHeight = pixelHeight = height;
  QovGraphics* graphics = qov->pQovGraphics;
  // Plain textures become exactly 256x256 whatever was requested. With the large flag each side is
  // clamped instead: 100 becomes 256, 300 stays 300 and 1024 becomes 512.
  if (graphics->bSimulate256x256TextureHW) {
    bool bLarge = flags & FLAG_LARGE_SIMULATED;
    realWidth = bLarge ? std::clamp(realWidth, 256, 512) : 256;
    realHeight = bLarge ? std::clamp(realHeight, 256, 512) : 256;
  }
  // One mip level is made. The managed pool keeps a system-memory copy, so the texture need not be
  // recreated after a device reset.
  HRESULT result = D3DXCreateTexture(graphics->dxDevice, realWidth, realHeight, 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &dxTexture);
  if (FAILED(result))
    fatalResult(result,
                "D3DXCreateTexture( qov->pQovGraphics->dxDevice, realWidth, realHeight, 1, 0, D3DFMT_A8R8G8B8, "
                "D3DPOOL_MANAGED, &dxTexture )",
                method, __LINE__);
  dxTexture->GetLevelDesc(0, &levelDesc);
  // D3DX may adjust the size to what the device supports. The comparison must come before the next
  // two assignments, which overwrite the size that was asked for.
  bool bResized = static_cast<int32_t>(levelDesc.Width) != realWidth ||
                  static_cast<int32_t>(levelDesc.Height) != realHeight;
  realWidth = pixelWidth = levelDesc.Width;
  realHeight = pixelHeight = levelDesc.Height;
  if (bResized) qovLog(method, " Note! Texture has been resized to %dx%d.", realWidth, realHeight);
  if (levelDesc.Format != D3DFMT_A8R8G8B8)
    qovLog(method, " Note! Texture format has changed to %s.", QovGraphics::D3DFORMAT2string(levelDesc.Format).c_str());
}

bool Texture::checkFrame(const PixelRect& rect, int32_t imageWidth, int32_t imageHeight, const std::string& name,
                         size_t index) const {
  // Right and bottom are exclusive, so a frame may end exactly at the image size; a frame with no
  // width or height is refused.
  if (rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
      rect.right <= imageWidth && rect.bottom <= imageHeight)
    return true;
  qovLog("Texture::loadSkins", "WARNING: frame %d of '%s' (%d, %d, %dx%d) lies outside the %dx%d image.",
         static_cast<int>(index), name.c_str(), rect.left, rect.top, rect.width(), rect.height(), imageWidth,
         imageHeight);
  return false;
}

// Appends one frame per section, read by name as "Skin 0", "Skin 1" and so on, so the frame order
// follows the numbers and not the order in the file. Without an ini file the whole image is the
// single frame.
void Texture::loadSkins(const std::string& iniFileName) {
  if (!frameFileExists(iniFileName)) {
    addWholeFrame();
    return;
  }
  MemoryIniFile ini(iniFileName);
  // The parser keeps an empty unnamed section for lines before the first header.
  int count = static_cast<int>(std::count_if(ini.sections.begin(), ini.sections.end(),
                                             [](const auto& entry) { return !entry.first.empty() || !entry.second.empty(); }));
  qovLog("Texture::loadSkins", "Texture contains %d skins.", count);
  for (int i = 0; i < count; i++) {
    std::string section = stringFormat("Skin %d", i);
    int32_t left = ini.getInt(section, "left"), top = ini.getInt(section, "top");
    int32_t width = ini.getInt(section, "width"), height = ini.getInt(section, "height");
    int32_t adjustX = ini.hasKey(section, "origin_adjust_x") ? ini.getInt(section, "origin_adjust_x") : 0;
    int32_t adjustY = ini.hasKey(section, "origin_adjust_y") ? ini.getInt(section, "origin_adjust_y") : 0;
    PixelRect rect{left, top, top + height, left + width};
    // A bad rectangle is cut to the image rather than dropped, so the frames after it keep their
    // index. In a 64-wide image, left 50 and width 20 end at 64 instead of 70. Left and top are
    // clamped first because they are the lower bounds for right and bottom, which keeps the
    // rectangle from turning inside out.
    if (!checkFrame(rect, requestedWidth, requestedHeight, iniFileName, frames.size())) {
      rect.left = std::clamp(rect.left, 0, requestedWidth);
      rect.top = std::clamp(rect.top, 0, requestedHeight);
      rect.right = std::clamp(rect.right, rect.left, requestedWidth);
      rect.bottom = std::clamp(rect.bottom, rect.top, requestedHeight);
    }
    Quad* quad = new Quad(this);
    quad->rebuild();
    // An odd size moves the origin by half a unit, and the ini adjustment is added to that: width
    // 15 with origin_adjust_x 3 moves origin.x by -3.5. The width and height from the ini file
    // count here, not the clamped ones.
    if (width & 1) quad->origin.x -= 0.5f;
    if (height & 1) quad->origin.y += 0.5f;
    quad->origin.x -= adjustX;
    quad->origin.y += adjustY;
    quad->setTextureRect(rect.left, rect.top, rect.bottom, rect.right);
    frames.push_back(quad);
  }
}

void Texture::copyImageData(const MemoryImageFile* image, const PixelRect* source, const PixelPoint* dest) {
  PixelRect whole{0, 0, image->height, image->width};
  PixelPoint origin;
  // A partial copy is allowed only at scale 1, because a halved image no longer matches rectangles
  // given in original pixels. Mosaic cells meet this, as they are created by size and never
  // halved.
  if (source) QOV_ASSERT(scaleFactor == 1);
  const PixelRect* sourceRect = source ? source : &whole;
  const PixelPoint* destPoint = dest ? dest : &origin;
  QOV_ASSERT(destPoint->x + sourceRect->width() <= realWidth && destPoint->y + sourceRect->height() <= realHeight);
  QOV_ASSERT(sourceRect->left >= 0 && sourceRect->top >= 0 && sourceRect->right <= image->width &&
             sourceRect->bottom <= image->height);
  IDirect3DSurface8* pSurfaceLevel = nullptr;
  HRESULT result = dxTexture->GetSurfaceLevel(0, &pSurfaceLevel);
  if (FAILED(result))
    fatalResult(result, "dxTexture->GetSurfaceLevel(0,&pSurfaceLevel)", "Texture::copyImageData", __LINE__);
  RECT destRectDX{destPoint->x, destPoint->y, destPoint->x + sourceRect->width(),
                  destPoint->y + sourceRect->height()};
  RECT sourceRectDX = toRECT(*sourceRect);
  // Source and destination rectangles have the same size and no filter is set, so texels are
  // copied one to one. D3DX converts them if the surface has another format.
  result = D3DXLoadSurfaceFromMemory(pSurfaceLevel, nullptr, &destRectDX, image->pImageData, D3DFMT_A8R8G8B8,
                                     image->width * 4, nullptr, &sourceRectDX, D3DX_FILTER_NONE, 0);
  // GetSurfaceLevel added a reference; it is given back before the result is checked, so both
  // outcomes release it.
  pSurfaceLevel->Release();
  if (FAILED(result))
    fatalResult(result,
                "D3DXLoadSurfaceFromMemory( pSurfaceLevel, NULL, &destRectDX, sourceData->pImageData, "
                "D3DFMT_A8R8G8B8, sourceData->width*sizeof(UColor), NULL, &sourceRectDX, D3DX_FILTER_NONE, 0 )",
                "Texture::copyImageData", __LINE__);
}

void Texture::clear(const PixelRect* rect, bool bFill) {
  PixelRect whole{0, 0, realHeight, realWidth};
  const PixelRect& area = rect ? *rect : whole;
  RECT rDX = toRECT(area);
  D3DLOCKED_RECT locked;
  HRESULT result = dxTexture->LockRect(0, &locked, &rDX, D3DLOCK_DISCARD);
  if (FAILED(result))
    fatalResult(result, "dxTexture->LockRect(0,&locked,&rDX,D3DLOCK_DISCARD)", "Texture::clear", __LINE__);
  uint32_t value = bFill ? QovGraphics::D3DFORMAT2colormask(levelDesc.Format) : 0;
  bool b16 = QovGraphics::D3DFORMAT2bits(levelDesc.Format) == 16;
  for (int32_t y = 0; y < area.height(); y++) {
    // The lock covers only the area, so pBits already points at its top left texel and both loops
    // count from 0. The pitch is still that of the full texture row.
    auto* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    if (b16)
      std::fill_n(reinterpret_cast<uint16_t*>(row), area.width(), static_cast<uint16_t>(value));
    else
      std::fill_n(reinterpret_cast<uint32_t*>(row), area.width(), value);
  }
  dxTexture->UnlockRect(0);
}

void Texture::activate() {
  qov->pQovGraphics->dxDevice->SetTexture(0, dxTexture);
  // The texture is bound on each call, but the statistics count it once per frame number. The
  // initial -1 lets frame 0 count too.
  if (lastCountedFrame >= qov->frameNumber) return;
  qov->frameStats[Qov::STAT_TEXTURES_USED]++;
  qov->frameStats[Qov::STAT_TEXTURE_PIXELS] += levelDesc.Width * levelDesc.Height;
  lastCountedFrame = qov->frameNumber;
}

// ---- mosaic

void Texture::buildMosaic(MemoryImageFile& image, const std::string& name, uint32_t flags) {
  // The frames must exist first: replaceFramesByMosaics reads their rectangles in image
  // coordinates and then deletes them.
  loadSkins(name + ".ini");
  bool bSplitX = image.width > realWidth, bSplitY = image.height > realHeight;
  qovLog("Texture::Texture", "Mosaic axis: %s %s", bSplitX ? "X" : "", bSplitY ? "Y" : "");
  // A split axis gives up one texel at each side of the cell for a copy of its neighbour's edge,
  // so that filtering across a seam finds the right colours. With 256x256 textures split on X
  // only, a cell carries 254x256 image texels.
  int32_t bx = bSplitX ? 1 : 0, by = bSplitY ? 1 : 0;
  int32_t cellW = realWidth - 2 * bx, cellH = realHeight - 2 * by;
  buildCells(image, cellW, cellH, bx, by, flags);
  qovLog("Texture::Texture", "Created %d subTextures.", static_cast<int>(subTextures->countChildren()));
  replaceFramesByMosaics(image, cellW, cellH, bx, by, name);
}

void Texture::buildCells(const MemoryImageFile& image, int32_t cellW, int32_t cellH, int32_t bx, int32_t by,
                         uint32_t flags) {
  // Cells are appended row by row from the left, the order replaceFramesByMosaics relies on for
  // its index. A 600-wide image with cellW 254 gets cells starting at 0, 254 and 508, the last one
  // 92 wide.
  for (int32_t y0 = 0; y0 < image.height; y0 += cellH) {
    for (int32_t x0 = 0; x0 < image.width; x0 += cellW) {
      int32_t x1 = std::min(x0 + cellW, image.width), y1 = std::min(y0 + cellH, image.height);
      // Cells share the parent's flags so that they get the parent's real size.
      Texture* cell = new Texture(realWidth, realHeight, flags);
      subTextures->appendChild(cell);
      // The cell never sees the image's alpha flag, and VertexBuffer::draw chooses blending by it,
      // so the parent's value is passed on.
      cell->bHasAlpha = bHasAlpha;
      // The rectangle includes the borders and may reach one texel past the image on a split axis;
      // copyCell trims it.
      copyCell(image, cell, PixelRect{x0 - bx, y0 - by, y1 + by, x1 + bx});
    }
  }
}

// Copies a cell's block with its border texels; borders past the image edge repeat the edge.
void Texture::copyCell(const MemoryImageFile& image, Texture* cell, PixelRect source) {
  PixelPoint dest;
  bool bLeft = source.left < 0, bTop = source.top < 0;
  bool bRight = source.right > image.width, bBottom = source.bottom > image.height;
  // When the border lies outside the image, the copy starts at texel 1 instead of 0. The cell's
  // own texels thus begin at 1 on a split axis in every cell, which the frame offsets bx and by
  // count on.
  if (bLeft) source.left = 0, dest.x = 1;
  if (bTop) source.top = 0, dest.y = 1;
  if (bRight) source.right = image.width;
  if (bBottom) source.bottom = image.height;
  cell->copyImageData(&image, &source, &dest);
  int32_t right = dest.x + source.width(), bottom = dest.y + source.height();
  D3DLOCKED_RECT locked;
  if (FAILED(cell->dxTexture->LockRect(0, &locked, nullptr, 0))) return;
  // Columns are filled before rows, and the row span is widened to take in the new columns, so the
  // corner texels get the colour of the image's corner.
  if (bLeft) copyColumn(locked, dest.x, dest.x - 1, dest.y, bottom);
  if (bRight && right < cell->realWidth) copyColumn(locked, right - 1, right, dest.y, bottom);
  int32_t rowLeft = dest.x - (bLeft ? 1 : 0), rowRight = std::min(right + (bRight ? 1 : 0), cell->realWidth);
  if (bTop) copyRow(locked, dest.y, dest.y - 1, rowLeft, rowRight);
  if (bBottom && bottom < cell->realHeight) copyRow(locked, bottom - 1, bottom, rowLeft, rowRight);
  cell->dxTexture->UnlockRect(0);
}

void Texture::replaceFramesByMosaics(const MemoryImageFile& image, int32_t cellW, int32_t cellH, int32_t bx,
                                     int32_t by, const std::string&) {
  std::vector<Texture*> cellList;
  for (BasicLink* node = subTextures->firstChild; node; node = node->next)
    cellList.push_back(static_cast<Texture*>(node));
  // Rounds up to match the loop in buildCells: for width 600 and cellW 254, 599 / 254 + 1 = 3.
  int32_t cellsPerRow = (image.width - 1) / cellW + 1;
  std::vector<Skin*> mosaics;
  for (Skin* frameSkin : frames) {
    // The cast holds because loadSkins, which filled the list, adds only Quad objects.
    auto* frame = static_cast<Quad*>(frameSkin);
    const PixelRect& r = frame->pixelRect;
    int32_t firstCol = r.left / cellW, firstRow = r.top / cellH;
    // The right edge is exclusive, hence the -1: a frame from 200 to 300 with cellW 254 spans
    // columns 0 and 1. An empty frame at the right edge of a 508-wide image gets firstCol 2 and
    // lastCol 1, so no column is visited and no cell beyond the grid is looked up.
    int32_t lastCol = std::max(firstCol - 1, (r.right - 1) / cellW);
    int32_t lastRow = std::max(firstRow - 1, (r.bottom - 1) / cellH);
    auto* mosaic = new MosaicTexture(lastCol - firstCol + 1, lastRow - firstRow + 1);
    int32_t i = 0;
    for (int32_t row = firstRow; row <= lastRow; row++) {
      for (int32_t col = firstCol; col <= lastCol; col++) {
        Texture* cell = cellList[static_cast<size_t>(cellsPerRow * row + col)];
        Quad* quad = new Quad(cell);
        quad->rebuild();
        // Each quad takes the part of the frame inside its cell, moved past the border. With bx 1,
        // the frame from 200 to 300 becomes 201 to 255 in column 0 and 1 to 47 in column 1,
        // together 54 + 46 = 100 texels.
        quad->setTextureRect(std::clamp(r.left - col * cellW, 0, cellW) + bx,
                             std::clamp(r.top - row * cellH, 0, cellH) + by,
                             std::clamp(r.bottom - row * cellH, 0, cellH) + by,
                             std::clamp(r.right - col * cellW, 0, cellW) + bx);
        // The cell's destructor deletes this quad through its frames list; the mosaic holds the
        // same pointer, in row order.
        cell->frames.push_back(quad);
        mosaic->cells[static_cast<size_t>(i++)] = quad;
      }
    }
    mosaic->buildGeometry();
    // Carries over the half-unit shift and the ini adjustments made in loadSkins.
    mosaic->origin = frame->origin;
    mosaics.push_back(mosaic);
    // Deleted last, since r refers into the frame.
    delete frame;
  }
  // The mosaics stand in the same order as the frames they replace, so frame indexes stay valid.
  frames = std::move(mosaics);
}
