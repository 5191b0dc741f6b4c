/*
 * Lays the sheets painted from a manifest out in a grid, eight to a row, on one page for checking
 * by eye. writeContactSheet asks paintAll for the sheets, sizes the page by their number and hands
 * each to drawTile, which converts the pixels to a cairo surface, scales it into its square and
 * writes the label in the strip below. Surfaces are released by hand, so each create needs its
 * destroy.
 */
#include "ContactSheet.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "Generator.h"

namespace {

constexpr int TILE = 256, LABEL = 16, COLUMNS = 8;

cairo_surface_t* surfaceOf(const Sheet& sheet) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sheet.width, sheet.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < sheet.height; y++)
    for (int x = 0; x < sheet.width; x++) {
      UColor c = sheet.pixels[size_t(y) * size_t(sheet.width) + size_t(x)];
      uint32_t a = c.getA();
      // Cairo's ARGB32 wants colour premultiplied by alpha: 200 at alpha 128 becomes 200 * 128 /
      // 255 = 100.
      uint32_t word = (a << 24) | ((c.getR() * a / 255) << 16) | ((c.getG() * a / 255) << 8) | (c.getB() * a / 255);
      std::memcpy(data + size_t(y) * size_t(stride) + 4 * size_t(x), &word, 4);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

void drawTile(cairo_t* cr, const std::string& name, const Sheet& sheet, double x0, double y0) {
  for (int i = 0; i < TILE / 16; i++)
    for (int j = 0; j < TILE / 16; j++) {
      double grey = (i + j) % 2 ? 0.3 : 0.22;
      cairo_set_source_rgb(cr, grey, grey, grey + 0.04);
      cairo_rectangle(cr, x0 + i * 16, y0 + j * 16, 16, 16);
      cairo_fill(cr);
    }
  // Shrinks large sheets but never enlarges small ones: 1024 x 512 gets 0.25 and fills 256 x 128.
  double scale = std::min(1.0, double(TILE) / std::max(sheet.width, sheet.height));
  cairo_save(cr);
  cairo_translate(cr, x0, y0);
  cairo_scale(cr, scale, scale);
  cairo_surface_t* image = surfaceOf(sheet);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(image);
  cairo_set_source_rgba(cr, 0, 1, 1, 0.35);
  // Undoes the scale, so outlines stay one page pixel wide.
  cairo_set_line_width(cr, 1 / scale);
  for (const SheetFrame& f : sheet.frames) cairo_rectangle(cr, f.left + 0.5, f.top + 0.5, f.width - 1, f.height - 1);
  if (sheet.frames.size() > 1) cairo_stroke(cr);
  // The path survives cairo_restore, so the unstroked rectangle of a one-frame sheet must be
  // dropped here.
  cairo_new_path(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_font_size(cr, 11);
  cairo_move_to(cr, x0 + 2, y0 + TILE + 12);
  std::string label = name + " (" + std::to_string(sheet.frames.size()) + ")";
  cairo_show_text(cr, label.c_str());
}

}  // namespace

bool writeContactSheet(const Manifest& manifest, const std::string& pngPath) {
  std::vector<std::pair<std::string, Sheet>> sheets = paintAll(manifest);
  int rows = int((sheets.size() + COLUMNS - 1) / COLUMNS);
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, COLUMNS * TILE, rows * (TILE + LABEL));
  cairo_t* cr = cairo_create(page);
  cairo_set_source_rgb(cr, 0.08, 0.08, 0.1);
  cairo_paint(cr);
  for (size_t i = 0; i < sheets.size(); i++)
    drawTile(cr, sheets[i].first, sheets[i].second, double(i % COLUMNS) * TILE, double(i / COLUMNS) * (TILE + LABEL));
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(page, pngPath.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(page);
  return ok;
}
