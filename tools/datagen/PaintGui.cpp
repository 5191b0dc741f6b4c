// Interface pieces, signs, logos and backdrops.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Paint.h"

namespace {

const Rgb WHITE{1, 1, 1};
const Rgb BLACK{0, 0, 0};

// A rounded panel with a light top shading; `opacity` 1 hides whatever lies behind it.
void bevelPanel(cairo_t* cr, double x, double y, double w, double h, const Rgb& fill, const Rgb& edge, double radius,
                double opacity = 0.92) {
  roundRect(cr, x + 1, y + 1, w - 2, h - 2, radius);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  Rgb top = fill.mix(WHITE, 0.15);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, std::min(1.0, opacity + 0.03));
  cairo_pattern_add_color_stop_rgba(p, 1, fill.r, fill.g, fill.b, opacity);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  setColor(cr, edge);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// Frame 0: the trough; frame 1: the fill.
void bar(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  if (c.index == 0) {
    bevelPanel(cr, 0, 0, c.w, c.h, {0.08, 0.08, 0.12}, {0.5, 0.5, 0.6}, c.h * 0.3);
    return;
  }
  roundRect(cr, 2, 3, c.w - 4, c.h - 6, (c.h - 6) * 0.4);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, c.h);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 0.4, col.r, col.g, col.b);
  cairo_pattern_add_color_stop_rgb(p, 1, col.r * 0.5, col.g * 0.5, col.b * 0.5);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Arrow pointer with its tip at the cell's centre: the game draws the pointer's sprite centred
// on the pointer's position, so the tip is where a click lands.
void pointer(cairo_t* cr, const PaintCell& c) {
  double s = c.w / 64;
  cairo_save(cr);
  cairo_translate(cr, c.w / 2 - 1, c.h / 2 - 1);
  cairo_move_to(cr, 1, 1);
  cairo_line_to(cr, 1, 24 * s);
  cairo_line_to(cr, 7 * s, 18 * s);
  cairo_line_to(cr, 12 * s, 28 * s);
  cairo_line_to(cr, 16 * s, 26 * s);
  cairo_line_to(cr, 11 * s, 17 * s);
  cairo_line_to(cr, 19 * s, 17 * s);
  cairo_close_path(cr);
  setColor(cr, WHITE);
  cairo_fill_preserve(cr);
  setColor(cr, BLACK);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The studio emblem: a stylised tree in a circle.
void emblem(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_arc(cr, c.cx(), c.cy(), c.h * 0.45, 0, 2 * PI);
  fillOutlined(cr, {0.1, 0.15, 0.1}, 3);
  setColor(cr, {0.5, 0.3, 0.15});
  cairo_rectangle(cr, c.cx() - 5, c.cy(), 10, c.h * 0.3);
  cairo_fill(cr);
  for (int i = 0; i < 3; i++) {
    cairo_move_to(cr, c.cx(), c.h * (0.1 + i * 0.13));
    cairo_line_to(cr, c.cx() + c.h * (0.15 + i * 0.07), c.h * (0.3 + i * 0.13));
    cairo_line_to(cr, c.cx() - c.h * (0.15 + i * 0.07), c.h * (0.3 + i * 0.13));
    cairo_close_path(cr);
    fillOutlined(cr, col.mix(WHITE, 0.1 * i), 1);
  }
}

void stripes(cairo_t* cr, const PaintCell& c, const Rgb* colors, int n, bool vertical) {
  for (int i = 0; i < n; i++) {
    setColor(cr, colors[i]);
    if (vertical) cairo_rectangle(cr, c.w * i / n, 0, c.w / n + 0.5, c.h);
    else cairo_rectangle(cr, 0, c.h * i / n, c.w, c.h / n + 0.5);
    cairo_fill(cr);
  }
}

// Flags: English, French, German, Italian, Spanish, Japanese, Korean, Polish.
void flags(cairo_t* cr, const PaintCell& c) {
  static const Rgb fr[3] = {{0, 0.2, 0.6}, {1, 1, 1}, {0.9, 0.1, 0.2}};
  static const Rgb de[3] = {{0, 0, 0}, {0.85, 0, 0}, {1, 0.8, 0}};
  static const Rgb it[3] = {{0, 0.55, 0.3}, {1, 1, 1}, {0.8, 0.1, 0.2}};
  static const Rgb es[4] = {{0.75, 0.05, 0.1}, {1, 0.77, 0}, {1, 0.77, 0}, {0.75, 0.05, 0.1}};
  static const Rgb pl[2] = {{1, 1, 1}, {0.86, 0.08, 0.24}};
  switch (c.index) {
    case 0: {
      setColor(cr, {0, 0.14, 0.4});
      cairo_paint(cr);
      cairo_set_line_width(cr, c.h * 0.12);
      setColor(cr, WHITE);
      cairo_move_to(cr, 0, 0); cairo_line_to(cr, c.w, c.h);
      cairo_move_to(cr, c.w, 0); cairo_line_to(cr, 0, c.h);
      cairo_stroke(cr);
      cairo_set_line_width(cr, c.h * 0.3);
      cairo_move_to(cr, c.cx(), 0); cairo_line_to(cr, c.cx(), c.h);
      cairo_move_to(cr, 0, c.cy()); cairo_line_to(cr, c.w, c.cy());
      cairo_stroke(cr);
      setColor(cr, {0.8, 0.05, 0.15});
      cairo_set_line_width(cr, c.h * 0.16);
      cairo_move_to(cr, c.cx(), 0); cairo_line_to(cr, c.cx(), c.h);
      cairo_move_to(cr, 0, c.cy()); cairo_line_to(cr, c.w, c.cy());
      cairo_stroke(cr);
      break;
    }
    case 1: stripes(cr, c, fr, 3, true); break;
    case 2: stripes(cr, c, de, 3, false); break;
    case 3: stripes(cr, c, it, 3, true); break;
    case 4: stripes(cr, c, es, 4, false); break;
    case 5:
    case 6:
      setColor(cr, WHITE);
      cairo_paint(cr);
      setColor(cr, c.index == 5 ? Rgb{0.75, 0, 0.15} : Rgb{0.8, 0.1, 0.2});
      cairo_arc(cr, c.cx(), c.cy(), c.h * 0.3, c.index == 5 ? 0 : PI, c.index == 5 ? 2 * PI : 2 * PI);
      cairo_fill(cr);
      if (c.index == 6) {
        setColor(cr, {0, 0.2, 0.55});
        cairo_arc(cr, c.cx(), c.cy(), c.h * 0.3, 0, PI);
        cairo_fill(cr);
      }
      break;
    default: stripes(cr, c, pl, 2, false); break;
  }
  setColor(cr, BLACK, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, c.w - 1, c.h - 1);
  cairo_stroke(cr);
}

// Display test pieces. Frame 0, the alignment dot: one opaque white texel at (3, 3), transparent
// around it. The game sets this frame's origin to its top-left corner, so the pixel three to the
// right of and below each dot's position shows that texel; filtering reads texels 1 to 4 only,
// all inside the frame. Frame 1 an opaque white quad, frame 2 unused (empty), frame 3 a faint
// white quad.
void testQuads(cairo_t* cr, const PaintCell& c) {
  if (c.index == 0) {
    setColor(cr, WHITE);
    cairo_rectangle(cr, 3, 3, 1, 1);
    cairo_fill(cr);
    return;
  }
  if (c.index == 2) return;
  setColor(cr, WHITE, c.index == 3 ? 0.3 : 1.0);
  cairo_paint(cr);
}

void crosshair(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {0.3, 1, 0.3});
  cairo_set_line_width(cr, 2);
  cairo_arc(cr, c.cx(), c.cy(), c.r() * 0.6, 0, 2 * PI);
  cairo_move_to(cr, c.cx(), 0); cairo_line_to(cr, c.cx(), c.h * 0.35);
  cairo_move_to(cr, c.cx(), c.h * 0.65); cairo_line_to(cr, c.cx(), c.h);
  cairo_move_to(cr, 0, c.cy()); cairo_line_to(cr, c.w * 0.35, c.cy());
  cairo_move_to(cr, c.w * 0.65, c.cy()); cairo_line_to(cr, c.w, c.cy());
  cairo_stroke(cr);
}

// Simplified coastlines as (longitude, latitude) outlines in degrees, drawn by hand from
// general geographic knowledge at the scale of a menu picture.
struct Outline {
  bool ice;
  std::vector<std::pair<double, double>> points;
};

const std::vector<Outline>& landOutlines() {
  static const std::vector<Outline> land = {
      // North and Central America
      {false, {{-168, 66}, {-162, 70}, {-141, 70}, {-128, 70}, {-115, 68}, {-95, 72}, {-82, 69}, {-80, 63},
               {-92, 58}, {-86, 55}, {-79, 55}, {-77, 60}, {-70, 61}, {-64, 59}, {-56, 52}, {-60, 46},
               {-66, 44}, {-70, 41}, {-76, 38}, {-76, 35}, {-81, 31}, {-80, 26}, {-82, 27}, {-84, 30},
               {-90, 29}, {-97, 27}, {-97, 22}, {-92, 18}, {-88, 21}, {-87, 16}, {-83, 15}, {-83, 10},
               {-77, 8}, {-80, 7}, {-86, 11}, {-92, 14}, {-98, 16}, {-105, 20}, {-106, 23}, {-112, 29},
               {-110, 23}, {-115, 30}, {-118, 34}, {-121, 36}, {-124, 40}, {-124, 47}, {-123, 49},
               {-130, 55}, {-137, 59}, {-147, 61}, {-153, 59}, {-158, 57}, {-163, 55}, {-158, 59},
               {-162, 60}, {-166, 62}, {-165, 64}}},
      // Greenland
      {true, {{-73, 78}, {-60, 82}, {-35, 83}, {-20, 82}, {-18, 76}, {-22, 70}, {-32, 68}, {-41, 63},
              {-44, 60}, {-50, 62}, {-53, 67}, {-55, 71}, {-60, 76}}},
      // South America
      {false, {{-77, 8}, {-72, 12}, {-63, 11}, {-60, 8}, {-52, 5}, {-50, 0}, {-44, -2}, {-35, -5}, {-35, -9},
               {-39, -13}, {-39, -18}, {-41, -22}, {-48, -26}, {-49, -29}, {-53, -34}, {-58, -35},
               {-57, -38}, {-62, -39}, {-65, -42}, {-65, -47}, {-69, -51}, {-68, -55}, {-72, -53},
               {-75, -48}, {-74, -42}, {-73, -37}, {-71, -30}, {-70, -23}, {-70, -18}, {-76, -14},
               {-80, -6}, {-81, -2}, {-79, 1}, {-78, 7}}},
      // Europe and Asia
      {false, {{-10, 36}, {-9, 43}, {-2, 43}, {-1, 46}, {-5, 48}, {2, 51}, {8, 54}, {9, 57}, {11, 55},
               {13, 54}, {20, 55}, {21, 57}, {24, 60}, {22, 60}, {21, 63}, {25, 66}, {22, 66}, {17, 62},
               {19, 60}, {17, 57}, {12, 56}, {10, 59}, {5, 59}, {5, 62}, {14, 67}, {20, 70}, {28, 71},
               {41, 67}, {44, 68}, {54, 68}, {60, 70}, {69, 73}, {80, 73}, {88, 75}, {104, 78}, {113, 74},
               {130, 72}, {141, 73}, {160, 70}, {172, 70}, {180, 69}, {180, 65}, {177, 62}, {170, 60},
               {163, 59}, {157, 51}, {156, 57}, {163, 62}, {152, 59}, {141, 59}, {135, 55}, {141, 52},
               {141, 48}, {135, 43}, {129, 41}, {127, 39}, {129, 35}, {126, 35}, {125, 38}, {121, 40},
               {119, 38}, {122, 37}, {120, 34}, {122, 30}, {120, 26}, {117, 23}, {111, 21}, {108, 22},
               {106, 19}, {109, 12}, {105, 9}, {103, 10}, {101, 13}, {100, 8}, {103, 2}, {104, 1},
               {101, 3}, {98, 8}, {98, 16}, {94, 17}, {92, 22}, {89, 22}, {86, 20}, {80, 15}, {80, 10},
               {77, 8}, {74, 14}, {73, 20}, {69, 22}, {67, 25}, {62, 25}, {57, 26}, {56, 24}, {60, 22},
               {52, 16}, {45, 13}, {43, 15}, {39, 22}, {35, 28}, {33, 30}, {35, 33}, {36, 36}, {30, 36},
               {27, 37}, {26, 40}, {29, 41}, {28, 44}, {30, 46}, {33, 45}, {38, 47}, {39, 44}, {41, 41},
               {36, 41}, {29, 41}, {26, 40}, {23, 40}, {23, 37}, {21, 38}, {19, 42}, {15, 45}, {12, 45},
               {14, 42}, {18, 40}, {16, 38}, {13, 41}, {9, 44}, {3, 43}, {0, 39}, {-2, 37}, {-5, 36}}},
      // Africa
      {false, {{-17, 21}, {-13, 27}, {-10, 30}, {-6, 35}, {10, 37}, {11, 33}, {20, 31}, {25, 32}, {32, 31},
               {34, 28}, {38, 22}, {43, 12}, {51, 12}, {49, 6}, {41, -2}, {39, -7}, {40, -15}, {35, -20},
               {35, -25}, {32, -29}, {27, -34}, {20, -35}, {18, -32}, {14, -23}, {12, -17}, {13, -9},
               {9, -1}, {9, 4}, {5, 6}, {0, 5}, {-5, 5}, {-8, 4}, {-13, 8}, {-17, 13}}},
      // Madagascar
      {false, {{44, -25}, {47, -25}, {50, -15}, {49, -12}, {44, -17}}},
      // Arabian shore of the Red Sea is part of Asia; Great Britain and Ireland
      {false, {{-5, 50}, {1, 51}, {2, 53}, {-1, 55}, {-2, 57}, {-4, 59}, {-6, 58}, {-5, 55}, {-3, 54}, {-5, 52}}},
      {false, {{-10, 52}, {-6, 52}, {-6, 55}, {-8, 55}, {-10, 54}}},
      // Iceland
      {false, {{-24, 65}, {-20, 66}, {-14, 66}, {-14, 64}, {-19, 63}, {-22, 64}}},
      // Japan
      {false, {{130, 31}, {132, 34}, {135, 34}, {140, 35}, {141, 38}, {142, 41}, {140, 41}, {139, 38},
               {136, 37}, {133, 36}, {130, 34}}},
      {false, {{140, 42}, {145, 43}, {145, 44}, {142, 45}, {140, 44}}},
      // Indonesia, the Philippines, New Guinea
      {false, {{95, 5}, {98, 4}, {106, -3}, {106, -6}, {102, -4}, {97, 2}}},
      {false, {{105, -6}, {115, -8}, {114, -9}, {105, -7}}},
      {false, {{109, 1}, {110, -3}, {116, -4}, {119, 1}, {117, 7}, {114, 4}}},
      {false, {{119, -1}, {121, 1}, {125, 1}, {121, -2}, {123, -5}, {120, -5}}},
      {false, {{120, 18}, {122, 18}, {124, 13}, {126, 7}, {122, 7}, {121, 14}}},
      {false, {{131, -1}, {141, -3}, {147, -6}, {150, -10}, {143, -9}, {138, -8}, {134, -4}}},
      // Australia
      {false, {{114, -22}, {122, -18}, {126, -14}, {130, -12}, {136, -12}, {136, -15}, {140, -17}, {142, -11},
               {146, -19}, {153, -25}, {153, -30}, {150, -37}, {146, -39}, {140, -38}, {138, -35}, {135, -35},
               {131, -31}, {124, -34}, {115, -34}, {115, -30}}},
      {false, {{145, -41}, {148, -41}, {148, -43}, {146, -43}}},
      // New Zealand
      {false, {{172, -34}, {175, -37}, {178, -38}, {175, -41}, {173, -41}}},
      {false, {{173, -41}, {174, -42}, {171, -45}, {167, -46}, {168, -44}}},
      // Sri Lanka
      {false, {{80, 10}, {82, 7}, {81, 6}, {80, 7}}},
      // Antarctica
      {true, {{-180, -78}, {-150, -77}, {-120, -74}, {-90, -72}, {-75, -70}, {-60, -64}, {-58, -63}, {-62, -70},
              {-45, -78}, {-20, -74}, {0, -70}, {30, -69}, {60, -67}, {90, -66}, {120, -66}, {150, -68},
              {165, -71}, {170, -77}, {180, -78}, {180, -90}, {-180, -90}}},
  };
  return land;
}

// Equirectangular world map: ocean shaded by latitude, continents from the outline table with
// a lighter shore, ice caps white, a faint graticule every 30 degrees.
void worldmap(cairo_t* cr, const PaintCell& c) {
  cairo_pattern_t* sea = cairo_pattern_create_linear(0, 0, 0, c.h);
  cairo_pattern_add_color_stop_rgb(sea, 0, 0.05, 0.15, 0.32);
  cairo_pattern_add_color_stop_rgb(sea, 0.5, 0.06, 0.25, 0.48);
  cairo_pattern_add_color_stop_rgb(sea, 1, 0.05, 0.15, 0.32);
  cairo_set_source(cr, sea);
  cairo_paint(cr);
  cairo_pattern_destroy(sea);
  auto x = [&](double lon) { return (lon + 180) / 360 * c.w; };
  auto y = [&](double lat) { return (90 - lat) / 180 * c.h; };
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Outline& outline : landOutlines()) {
    cairo_new_path(cr);
    for (const auto& [lon, lat] : outline.points) cairo_line_to(cr, x(lon), y(lat));
    cairo_close_path(cr);
    const Rgb ground = outline.ice ? Rgb{0.9, 0.93, 0.97} : Rgb{0.3, 0.55, 0.25};
    setColor(cr, ground.mix(WHITE, 0.35), 0.6);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    setColor(cr, ground);
    cairo_fill_preserve(cr);
    setColor(cr, ground.scaled(0.6));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  setColor(cr, WHITE, 0.12);
  cairo_set_line_width(cr, 1);
  for (int lon = -150; lon < 180; lon += 30) { cairo_move_to(cr, x(lon), 0); cairo_line_to(cr, x(lon), c.h); }
  for (int lat = -60; lat <= 60; lat += 30) { cairo_move_to(cr, 0, y(lat)); cairo_line_to(cr, c.w, y(lat)); }
  cairo_stroke(cr);
}

void pushpin(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {0.6, 0.6, 0.6});
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, c.cx(), c.cy());
  cairo_line_to(cr, c.cx(), c.h);
  cairo_stroke(cr);
  shadedDisc(cr, c.cx(), c.h * 0.35, c.r() * 0.6, {0.9, 0.1, 0.1});
}

void marker(cairo_t* cr, const PaintCell& c) {
  cairo_move_to(cr, c.cx(), c.h * 0.95);
  cairo_curve_to(cr, c.w * 0.1, c.h * 0.5, c.w * 0.1, c.h * 0.05, c.cx(), c.h * 0.05);
  cairo_curve_to(cr, c.w * 0.9, c.h * 0.05, c.w * 0.9, c.h * 0.5, c.cx(), c.h * 0.95);
  fillOutlined(cr, {1, 0.8, 0.1}, 1.5);
  setColor(cr, WHITE);
  cairo_arc(cr, c.cx(), c.h * 0.35, c.r() * 0.25, 0, 2 * PI);
  cairo_fill(cr);
}

void frameBox(cairo_t* cr, const PaintCell& c) {
  setColor(cr, cellColor(c));
  cairo_set_line_width(cr, 2);
  double dash[] = {6, 4};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_rectangle(cr, 2, 2, c.w - 4, c.h - 4);
  cairo_stroke(cr);
}

// Title and subtitle, each with a blurred glow frame.
void logo(cairo_t* cr, const PaintCell& c) {
  bool title = c.index < 2, glowing = c.index % 2 == 0;
  std::string text = title ? "QZ5" : "SPACE_SHOOTER";
  double size = title ? c.h * 0.8 : c.h * 0.4;
  Rgb col = title ? Rgb{1, 0.85, 0.2} : Rgb{0.6, 0.85, 1};
  if (glowing) {
    for (int i = 6; i >= 1; i--) {
      cairo_push_group(cr);
      centredText(cr, text, c.cx() + (i % 3 - 1) * i * 0.6, c.cy() + (i % 2 ? 1 : -1) * i * 0.4, size, col);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, 0.15);
    }
    return;
  }
  centredText(cr, text, c.cx(), c.cy(), size, col);
}

void starDots(cairo_t* cr, const PaintCell& c, int count) {
  std::mt19937 rng = cellRandom(c);
  for (int i = 0; i < count; i++) {
    double x = uniform(rng, 0, c.w), y = uniform(rng, 0, c.h), b = uniform(rng, 0.3, 1);
    double size = b > 0.95 ? 1.6 : 0.8;
    setColor(cr, Rgb{b, b, b}.mix({0.7, 0.8, 1}, uniform(rng, 0, 0.5)));
    cairo_arc(cr, x, y, size, 0, 2 * PI);
    cairo_fill(cr);
  }
}

void stars(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {0.01, 0.01, 0.04});
  cairo_paint(cr);
  starDots(cr, c, 500);
}

// Hyperspace: stars stretched into streaks.
void hyperspace(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {0.02, 0.0, 0.08});
  cairo_paint(cr);
  std::mt19937 rng = cellRandom(c);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 300; i++) {
    double x = uniform(rng, 0, c.w), y = uniform(rng, 0, c.h), l = uniform(rng, 10, 60);
    setColor(cr, Rgb{0.6, 0.7, 1}.mix(WHITE, uniform(rng, 0, 1)), uniform(rng, 0.3, 1));
    cairo_set_line_width(cr, uniform(rng, 0.8, 2));
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + l);
    cairo_stroke(cr);
  }
}

// The galaxy map fills the whole screen: stars and arm dust keep their density at any size.
void galaxy(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {0.01, 0.01, 0.03});
  cairo_paint(cr);
  starDots(cr, c, int(200 * c.w * c.h / (512.0 * 512.0)));
  std::mt19937 rng(17);
  const int dust = int(1500 * c.r() / 256.0);
  for (int i = 0; i < dust; i++) {
    double t = uniform(rng, 0, 1), arm = double(i % 2) * PI;
    double a = arm + t * 3 * PI + uniform(rng, -0.3, 0.3), d = t * c.r() * 0.9;
    double x = c.cx() + d * std::cos(a), y = c.cy() + d * std::sin(a) * 0.6;
    setColor(cr, Rgb{1, 0.9, 0.7}.mix({0.5, 0.6, 1}, t), 0.5 * (1 - t) + 0.1);
    cairo_arc(cr, x, y, uniform(rng, 0.8, 2.5), 0, 2 * PI);
    cairo_fill(cr);
  }
  cairo_save(cr);
  cairo_translate(cr, c.cx(), c.cy());
  cairo_scale(cr, 1, 0.6);
  glowDisc(cr, 0, 0, c.r() * 0.3, {1, 0.85, 0.6});
  cairo_restore(cr);
}

// 9-patch panels, opaque so that a dialog reads over any screen: frame 0 normal, frame 1 the
// hover glow, frame 2 a highlighted panel that stays dark enough for light titles.
void panel(cairo_t* cr, const PaintCell& c) {
  Rgb fill = cellColor(c), light = hexColor(c.row.arg("light", "80c0ff"));
  static const double lift[] = {0.0, 0.35, 0.15};
  bool highlight = c.index > 0;
  bevelPanel(cr, 0, 0, c.w, c.h, fill.mix(light, lift[std::min(c.index, 2)]), highlight ? WHITE : light,
             std::min(c.h * 0.4, 20.0), c.index == 1 ? 0.92 : 1.0);
}

// Speech bubble: frame 0 white, frame 1 a thought-style yellow.
void bubble(cairo_t* cr, const PaintCell& c) {
  Rgb fill = c.index == 0 ? Rgb{1, 1, 1} : Rgb{1, 1, 0.75};
  roundRect(cr, 2, 2, c.w - 4, c.h - 4, 14);
  setColor(cr, fill, 0.95);
  cairo_fill_preserve(cr);
  setColor(cr, BLACK);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// HUD icons, each in a box of `size` whose top-left corner is (x, y).
void shipIcon(cairo_t* cr, double x, double y, double size) {
  cairo_move_to(cr, x + size * 0.5, y);
  cairo_line_to(cr, x + size * 0.62, y + size * 0.45);
  cairo_line_to(cr, x + size, y + size * 0.8);
  cairo_line_to(cr, x + size * 0.6, y + size * 0.75);
  cairo_line_to(cr, x + size * 0.5, y + size);
  cairo_line_to(cr, x + size * 0.4, y + size * 0.75);
  cairo_line_to(cr, x, y + size * 0.8);
  cairo_line_to(cr, x + size * 0.38, y + size * 0.45);
  cairo_close_path(cr);
  fillOutlined(cr, {0.85, 0.9, 1}, 1);
}

void missileIcon(cairo_t* cr, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x + size / 2, y + size / 2);
  cairo_rotate(cr, PI / 4);
  const double l = size * 0.62, r = size * 0.14;
  cairo_move_to(cr, 0, -l);
  cairo_line_to(cr, r, -l + r * 2);
  cairo_line_to(cr, r, l - r * 2);
  cairo_line_to(cr, r * 2.4, l);
  cairo_line_to(cr, -r * 2.4, l);
  cairo_line_to(cr, -r, l - r * 2);
  cairo_line_to(cr, -r, -l + r * 2);
  cairo_close_path(cr);
  cairo_restore(cr);
  fillOutlined(cr, {1, 0.45, 0.3}, 1);
}

// A lightning bolt: the weapon's firepower.
void boltIcon(cairo_t* cr, double x, double y, double size) {
  cairo_move_to(cr, x + size * 0.62, y);
  cairo_line_to(cr, x + size * 0.18, y + size * 0.56);
  cairo_line_to(cr, x + size * 0.48, y + size * 0.56);
  cairo_line_to(cr, x + size * 0.34, y + size);
  cairo_line_to(cr, x + size * 0.84, y + size * 0.4);
  cairo_line_to(cr, x + size * 0.54, y + size * 0.4);
  cairo_close_path(cr);
  fillOutlined(cr, {1, 0.9, 0.25}, 1);
}

// A drumstick: the food collected.
void drumstickIcon(cairo_t* cr, double x, double y, double size) {
  setColor(cr, {0.95, 0.93, 0.85});
  cairo_set_line_width(cr, size * 0.14);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x + size * 0.45, y + size * 0.55);
  cairo_line_to(cr, x + size * 0.12, y + size * 0.88);
  cairo_stroke(cr);
  cairo_arc(cr, x + size * 0.1, y + size * 0.8, size * 0.09, 0, 2 * PI);
  cairo_arc(cr, x + size * 0.2, y + size * 0.92, size * 0.09, 0, 2 * PI);
  cairo_fill(cr);
  ellipse(cr, x + size * 0.62, y + size * 0.38, size * 0.36, size * 0.3);
  fillOutlined(cr, {0.75, 0.42, 0.15}, 1);
}

// The bottom panel's icons stand over its four numbers, whose left ends lie at `xs` in the frame.
void bottomPanel(cairo_t* cr, const PaintCell& c, const Rgb& tint, const double xs[4], double badgeX) {
  bevelPanel(cr, 0, 0, c.w, c.h, tint, tint.mix(WHITE, 0.5), 12, 1.0);
  using Icon = void (*)(cairo_t*, double, double, double);
  static const Icon icons[4] = {shipIcon, missileIcon, boltIcon, drumstickIcon};
  for (int i = 0; i < 4; i++) icons[i](cr, xs[i], 4, 19);
  centredText(cr, c.index == 1 ? "1" : "2", badgeX, c.h * 0.5, 20, tint.mix(WHITE, 0.6));
}

// HUD: 0 score panel (low, so the bonus notices below it stay in the clear), 1-2 bottom panels
// (player 1 blue, player 2 red), 3 heat gauge fill, 4 bonus banner (tinted by each notice).
void hud(cairo_t* cr, const PaintCell& c) {
  if (c.index == 3) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.9, 0.2);
    cairo_pattern_add_color_stop_rgb(p, 1, 1, 0.1, 0.05);
    cairo_set_source(cr, p);
    roundRect(cr, 0, 0, c.w, c.h, c.h / 2);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return;
  }
  if (c.index == 1 || c.index == 2) {
    // Player 1's panel shows from x = 66 (its origin lies off the left edge), player 2's up to
    // w - 66; the numbers start 96, 136, 176, 216 (player 1) or 51, 91, 131, 171 (player 2) in;
    // the player's number stands before the first icon.
    static const double left[4] = {96, 136, 176, 216}, right[4] = {51, 91, 131, 171};
    if (c.index == 1) bottomPanel(cr, c, {0.1, 0.22, 0.45}, left, 80);
    else bottomPanel(cr, c, {0.42, 0.12, 0.12}, right, 35);
    return;
  }
  if (c.index == 0) {
    bevelPanel(cr, 0, 0, c.w, c.h, {0.08, 0.16, 0.34}, {0.5, 0.65, 0.9}, 10, 1.0);
    return;
  }
  // The banner: a mid-grey ribbon that takes the notice's tint and stays dark enough for the
  // half-transparent white texts, fading out towards its right end.
  roundRect(cr, 0, 1, c.w - 1, c.h - 2, (c.h - 2) / 2);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.4, 0.4, 0.4, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.75, 0.38, 0.38, 0.38, 0.95);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.34, 0.34, 0.34, 0.6);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  setColor(cr, WHITE, 0.8);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// Medals: a coloured disc with a star and a ribbon, one colour per medal.
void medal(cairo_t* cr, const PaintCell& c) {
  Rgb col{0.0, 0.0, 0.0};
  double h = c.phase();
  col = {0.5 + 0.5 * std::cos(2 * PI * h), 0.5 + 0.5 * std::cos(2 * PI * (h - 0.33)), 0.5 + 0.5 * std::cos(2 * PI * (h - 0.66))};
  setColor(cr, col.scaled(0.7));
  cairo_move_to(cr, c.w * 0.3, 0); cairo_line_to(cr, c.w * 0.45, c.h * 0.45);
  cairo_line_to(cr, c.w * 0.55, c.h * 0.45); cairo_line_to(cr, c.w * 0.7, 0);
  cairo_close_path(cr);
  cairo_fill(cr);
  shadedDisc(cr, c.cx(), c.h * 0.62, c.r() * 0.55, {1, 0.8, 0.25});
  cairo_new_path(cr);
  for (int i = 0; i < 10; i++) {
    double a = -PI / 2 + PI * i / 5, d = c.r() * (i % 2 ? 0.16 : 0.38);
    cairo_line_to(cr, c.cx() + d * std::cos(a), c.h * 0.62 + d * std::sin(a));
  }
  cairo_close_path(cr);
  fillOutlined(cr, col, 1);
}

// Draws `half` on the left half of the frame and its mirror image on the right half: a picture
// that reads the same when a scene mirrors it.
template <class Half>
void mirroredHalves(cairo_t* cr, const PaintCell& c, Half half) {
  for (int side = 0; side < 2; side++) {
    cairo_save(cr);
    if (side == 1) {
      cairo_translate(cr, c.w, 0);
      cairo_scale(cr, -1, 1);
    }
    cairo_rectangle(cr, 0, 0, c.w / 2, c.h);
    cairo_clip(cr);
    half();
    cairo_restore(cr);
  }
}

// A traffic cone standing on (x, y), `height` tall.
void trafficCone(cairo_t* cr, double x, double y, double height) {
  const double base = height * 0.42, top = height * 0.08;
  cairo_move_to(cr, x - base, y);
  cairo_line_to(cr, x - top, y - height);
  cairo_line_to(cr, x + top, y - height);
  cairo_line_to(cr, x + base, y);
  cairo_close_path(cr);
  fillOutlined(cr, {1, 0.45, 0.05}, 1.5);
  setColor(cr, WHITE);
  for (double band : {0.35, 0.65}) {
    const double w = base + (top - base) * band;
    cairo_rectangle(cr, x - w * 0.92, y - height * band - height * 0.06, w * 1.84, height * 0.12);
    cairo_fill(cr);
  }
  roundRect(cr, x - base * 1.25, y - 3, base * 2.5, 6, 2);
  fillOutlined(cr, {0.9, 0.35, 0.05}, 1);
}

// Road works without words, so that it reads the same however a scene turns it: a hard hat over
// a striped barrier between two traffic cones on a yellow board, mirror-symmetric.
void roadWorks(cairo_t* cr, const PaintCell& c, const Rgb& board) {
  mirroredHalves(cr, c, [&] {
    roundRect(cr, c.w * 0.03, c.h * 0.06, c.w * 0.94, c.h * 0.88, 10);
    fillOutlined(cr, board, 3);
    setColor(cr, BLACK);
    cairo_set_line_width(cr, 3);
    roundRect(cr, c.w * 0.07, c.h * 0.13, c.w * 0.86, c.h * 0.74, 7);
    cairo_stroke(cr);
    // The barrier: a red and white plank striped towards the middle, on two legs.
    const double top = c.h * 0.56, height = c.h * 0.13;
    setColor(cr, {0.25, 0.25, 0.25});
    cairo_rectangle(cr, c.w * 0.27, top, 4, c.h * 0.27);
    cairo_fill(cr);
    cairo_rectangle(cr, c.w * 0.2, top, c.w * 0.3, height);
    fillOutlined(cr, WHITE, 1.5);
    cairo_save(cr);
    cairo_rectangle(cr, c.w * 0.2, top, c.w * 0.3, height);
    cairo_clip(cr);
    setColor(cr, {0.85, 0.1, 0.1});
    for (double x = c.w * 0.2 - height; x < c.w * 0.5; x += height * 1.6) {
      cairo_move_to(cr, x, top + height);
      cairo_line_to(cr, x + height * 0.8, top + height);
      cairo_line_to(cr, x + height * 1.6, top);
      cairo_line_to(cr, x + height * 0.8, top);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
    cairo_restore(cr);
    trafficCone(cr, c.w * 0.15, c.h * 0.84, c.h * 0.42);
    // The hard hat, white on the yellow board: a dome with a ridge over a wide brim.
    const double hx = c.w / 2, hy = c.h * 0.44, r = c.h * 0.2;
    const Rgb hat{0.97, 0.97, 0.95};
    cairo_arc(cr, hx, hy, r, PI, 2 * PI);
    cairo_close_path(cr);
    fillOutlined(cr, hat, 2);
    roundRect(cr, hx - r * 1.45, hy - 2, r * 2.9, 7, 3);
    fillOutlined(cr, hat, 2);
    cairo_rectangle(cr, hx - r * 0.12, hy - r * 1.02, r * 0.24, r * 1.0);
    fillOutlined(cr, hat.scaled(0.85), 1.5);
  });
}

// Signs: a board with lettering; shape rect, banner, board (with posts), arrows, or works (road
// works in pictures).
void sign(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  std::string shape = c.row.arg("shape", "rect");
  if (shape == "works") return roadWorks(cr, c, col);
  double top = 0.08, bottom = shape == "board" ? 0.72 : 0.92;
  if (shape == "board") {
    setColor(cr, {0.4, 0.25, 0.1});
    cairo_rectangle(cr, c.w * 0.2, c.h * 0.7, 6, c.h * 0.3);
    cairo_rectangle(cr, c.w * 0.8 - 6, c.h * 0.7, 6, c.h * 0.3);
    cairo_fill(cr);
  }
  if (shape == "arrows") {
    for (int i = 0; i < 3; i++) {
      cairo_save(cr);
      cairo_translate(cr, c.cx(), c.cy());
      cairo_rotate(cr, i * 2.1);
      cairo_move_to(cr, 0, -4); cairo_line_to(cr, c.w * 0.3, -4); cairo_line_to(cr, c.w * 0.3, -12);
      cairo_line_to(cr, c.w * 0.45, 0); cairo_line_to(cr, c.w * 0.3, 12); cairo_line_to(cr, c.w * 0.3, 4);
      cairo_line_to(cr, 0, 4);
      cairo_close_path(cr);
      cairo_restore(cr);
      fillOutlined(cr, {0.2, 0.5, 0.9}, 1.5);
    }
    centredText(cr, c.row.arg("text"), c.cx(), c.cy(), c.h * 0.25, col);
    return;
  }
  roundRect(cr, c.w * 0.04, c.h * top, c.w * 0.92, c.h * (bottom - top), 8);
  fillOutlined(cr, col, 3);
  if (c.row.arg("icon") == "burger") {  // a hamburger over the lettering
    hamburger(cr, c.cx(), c.h * 0.4, c.h * 0.24);
    centredText(cr, c.row.arg("text"), c.cx(), c.h * 0.75, c.h * 0.18, WHITE);
    return;
  }
  int lines = 1;
  for (char ch : c.row.arg("text")) lines += ch == '/';
  centredText(cr, c.row.arg("text"), c.cx(), c.h * (top + bottom) / 2, c.h * 0.55 / (lines + 0.6), WHITE);
}

}  // namespace

void addGuiPainters(PainterTable& t) {
  t["bar"] = bar;
  t["pointer"] = pointer;
  t["emblem"] = emblem;
  t["flags"] = flags;
  t["testQuads"] = testQuads;
  t["crosshair"] = crosshair;
  t["worldmap"] = worldmap;
  t["pushpin"] = pushpin;
  t["marker"] = marker;
  t["frameBox"] = frameBox;
  t["logo"] = logo;
  t["stars"] = stars;
  t["hyperspace"] = hyperspace;
  t["galaxy"] = galaxy;
  t["panel"] = panel;
  t["bubble"] = bubble;
  t["hud"] = hud;
  t["medal"] = medal;
  t["sign"] = sign;
}
