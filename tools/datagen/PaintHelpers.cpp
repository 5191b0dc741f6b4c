/*
 * Supplies the building blocks that painters share: colour parsing, path shapes, shaded fills,
 * outlined text and repeatable random numbers, plus the table that maps names to painters. Path
 * helpers such as ellipse, roundRect, polygon and fractionPath only add an outline to the cairo
 * context, and the caller then fills or strokes it. The disc and text helpers draw straight away
 * and leave an empty path behind. The painter table and the font face are each built on first use
 * and then shared, while everything else works only from its arguments and the state of the
 * context.
 */
#include <cmath>
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sstream>
#include <stdexcept>
#include <vector>

#include "Paint.h"

namespace {

const char* const BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Shared by every thread: created once, kept for the program's life.
cairo_font_face_t* boldFace() {
  // A throw inside the initialiser leaves the static unset, so the next call tries to load the
  // font again.
  static cairo_font_face_t* const face = [] {
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
    // FreeType returns 0 on success, so any nonzero result stops the chain and throws.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, BOLD_FONT, 0, &ftFace))
      throw std::runtime_error(std::string("cannot load ") + BOLD_FONT);
    // The cairo face keeps using ftFace, so neither it nor the library may be released while the
    // face is in use.
    return cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  }();
  return face;
}

// Empty text gives an empty list, and a trailing separator adds no empty last item. An empty item
// in the middle is kept: "a,,b" gives three.
std::vector<std::string> splitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream stream(text);
  while (std::getline(stream, item, separator)) items.push_back(item);
  return items;
}

}  // namespace

const PainterTable& painters() {
  // Initialising a function-local static is thread-safe, so simultaneous first calls still build
  // one table.
  static const PainterTable table = [] {
    PainterTable t;
    addEffectPainters(t);
    addCreaturePainters(t);
    addObjectPainters(t);
    addGuiPainters(t);
    return t;
  }();
  return table;
}

// Reads the digits as RRGGBB without a leading '#'. "ff8000" gives 1, 128/255 and 0. Text that
// holds no hex digits makes stoul throw.
Rgb hexColor(const std::string& hex) {
  unsigned long v = std::stoul(hex, nullptr, 16);
  return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}

// A "colors" list wins over "color" and is cycled by index: with two entries, index 3 takes 3 % 2
// = 1, the second one.
Rgb cellColor(const PaintCell& cell, const std::string& fallback) {
  std::string list = cell.row.arg("colors");
  if (!list.empty()) {
    std::vector<std::string> items = splitList(list, ',');
    return hexColor(items[size_t(cell.index) % items.size()]);
  }
  return hexColor(cell.row.arg("color", fallback));
}

void setColor(cairo_t* cr, const Rgb& c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // A zero scale would make the matrix non-invertible and put the context into an error state that
  // stops all later drawing, hence the 0.01 floor.
  cairo_scale(cr, rx > 0.01 ? rx : 0.01, ry > 0.01 ? ry : 0.01);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
  // The path outlives the restore, so a later stroke has an even width instead of one stretched by
  // the scale.
  cairo_restore(cr);
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
  cairo_new_sub_path(cr);
  // Each arc starts where the next straight side ends, and cairo joins them with lines. A radius
  // of half the height gives round ends.
  cairo_arc(cr, x + w - radius, y + radius, radius, -PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, PI / 2, PI);
  cairo_arc(cr, x + radius, y + radius, radius, PI, 3 * PI / 2);
  cairo_close_path(cr);
}

// The angle points at the first corner. As y grows downwards, 0 is right and -PI / 2 is up.
void polygon(cairo_t* cr, double cx, double cy, double radius, int sides, double angle) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < sides; i++) {
    double a = angle + 2 * PI * i / sides;
    cairo_line_to(cr, cx + radius * std::cos(a), cy + radius * std::sin(a));
  }
  cairo_close_path(cr);
}

void glowDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c, double alpha) {
  // Fades from a white core through the colour to nothing at the rim, so the disc has no hard
  // edge.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, alpha);
  cairo_pattern_add_color_stop_rgba(p, 0.2, c.r, c.g, c.b, alpha * 0.9);
  cairo_pattern_add_color_stop_rgba(p, 0.55, c.r, c.g, c.b, alpha * 0.35);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, radius, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void shadedDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c) {
  // The highlight lies about 0.49 radius from the centre, so its small circle stays inside the big
  // one and the gradient covers the whole disc.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.35, radius * 0.05,
                                                   cx, cy, radius);
  Rgb light = c.mix({1, 1, 1}, 0.5);
  Rgb dark = c.scaled(0.35);
  cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(p, 0.5, c.r, c.g, c.b);
  cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, radius, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void fractionPath(cairo_t* cr, double w, double h, std::initializer_list<std::pair<double, double>> points) {
  cairo_new_sub_path(cr);
  for (const auto& [x, y] : points) cairo_line_to(cr, w * x, h * y);
  cairo_close_path(cr);
}

// The caller owns the returned pattern and must destroy it.
cairo_pattern_t* fadeBand(double x0, double y0, double x1, double y1, const Rgb& c) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  return p;
}

// Uses up the current path: the fill keeps it for the stroke, which then clears it. The source
// colour and line width stay changed afterwards.
void fillOutlined(cairo_t* cr, const Rgb& c, double lineWidth) {
  setColor(cr, c);
  cairo_fill_preserve(cr);
  setColor(cr, c.scaled(0.4));
  cairo_set_line_width(cr, lineWidth);
  cairo_stroke(cr);
}

void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, const Rgb& c) {
  cairo_save(cr);
  cairo_set_font_face(cr, boldFace());
  cairo_set_font_size(cr, size);
  std::vector<std::string> lines = splitList(text, '/');
  double lineStep = size * 1.15;
  // Centres the block of lines on cy: three lines of size 10 are 11.5 apart and start 11.5 above
  // it. The cast to double comes before the subtraction, so an empty text can't wrap round.
  double y = cy - lineStep * (double(lines.size()) - 1) / 2;
  for (std::string line : lines) {
    for (char& ch : line)
      if (ch == '_') ch = ' ';
    cairo_text_extents_t ext;
    cairo_text_extents(cr, line.c_str(), &ext);
    // Subtracting the bearing centres the visible ink rather than the pen position, and 0.36 of
    // the size drops the baseline so that the letters straddle y.
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, y + size * 0.36);
    cairo_text_path(cr, line.c_str());
    setColor(cr, c);
    cairo_fill_preserve(cr);
    setColor(cr, c.scaled(0.3));
    cairo_set_line_width(cr, size / 14);
    cairo_stroke(cr);
    y += lineStep;
  }
  cairo_restore(cr);
}

std::mt19937 cellRandom(const PaintCell& cell) {
  // The same seed and index give the same sequence on each run; seed 1 with index 3 starts from
  // 7922.
  return std::mt19937(uint32_t(cell.row.number("seed", 1)) * 7919u + uint32_t(cell.index));
}

double uniform(std::mt19937& rng, double lo, double hi) {
  // Keeps 24 bits, so the fraction stays below 1 and hi is not reached. Standard distributions may
  // differ between libraries, but this arithmetic does not.
  return lo + (hi - lo) * (double(rng() >> 8) / double(1u << 24));
}
