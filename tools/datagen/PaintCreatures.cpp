// Didozids, their boss forms, eggs and feathers.
#include <algorithm>
#include <cmath>

#include "Paint.h"

namespace {

const Rgb BEAK{1, 0.6, 0.1};
const Rgb COMB{0.9, 0.1, 0.1};
const Rgb BLACK{0, 0, 0};
const Rgb WHITE{1, 1, 1};

// h runs from 0 to 1 round the colour wheel. Each channel is a clamped ramp, and s sets how far it
// may drop: h = 0 gives red at v and the others at v * (1 - s).
Rgb hsv(double h, double s, double v) {
  double r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
  auto f = [&](double x) { return v * (1 - s + s * std::clamp(x, 0.0, 1.0)); };
  return {f(r), f(g), f(b)};
}

// Head with eyes, beak and comb, centred at (x, y) with radius r.
void head(cairo_t* cr, double x, double y, double r, const Rgb& feathers, bool angry) {
  // The comb goes first so that the head disc covers its lower part.
  setColor(cr, COMB);
  for (int i = -1; i <= 1; i++) {
    cairo_arc(cr, x + i * r * 0.3, y - r * 0.95, r * 0.22, 0, 2 * PI);
    cairo_fill(cr);
  }
  cairo_arc(cr, x, y, r, 0, 2 * PI);
  fillOutlined(cr, feathers, r * 0.06);
  for (int side = -1; side <= 1; side += 2) {
    setColor(cr, WHITE);
    ellipse(cr, x + side * r * 0.38, y - r * 0.15, r * 0.26, r * 0.3);
    cairo_fill(cr);
    setColor(cr, BLACK);
    // The pupils sit a little closer to the middle than the eye whites.
    cairo_arc(cr, x + side * r * 0.34, y - r * 0.1, r * 0.13, 0, 2 * PI);
    cairo_fill(cr);
    if (angry) {
      cairo_set_line_width(cr, r * 0.1);
      // The brow slopes down towards the beak, which makes the frown.
      cairo_move_to(cr, x + side * r * 0.7, y - r * 0.55);
      cairo_line_to(cr, x + side * r * 0.1, y - r * 0.35);
      cairo_stroke(cr);
    }
  }
  cairo_move_to(cr, x - r * 0.22, y + r * 0.2);
  cairo_line_to(cr, x + r * 0.22, y + r * 0.2);
  cairo_line_to(cr, x, y + r * 0.65);
  cairo_close_path(cr);
  fillOutlined(cr, BEAK, r * 0.05);
}

// Skin colours: a wheel of hues, the last one gold (the rare skin).
Rgb skinColor(int index, int count) {
  // Needs more than one skin, so a single-frame texture falls through to the near-white skin
  // below.
  if (index == count - 1 && count > 1) return {1, 0.82, 0.2};
  if (index == 0) return {0.95, 0.95, 0.95};
  // Only reached for indexes 1 to count - 2, so count is at least 3 and the division is sound.
  // With six skins, index 2 has hue 0.4.
  return hsv(double(index) / (count - 1), 0.45, 0.95);
}

void didozid(cairo_t* cr, const PaintCell& c) {
  Rgb col = skinColor(c.index, c.count);
  ellipse(cr, c.cx(), c.h * 0.66, c.w * 0.32, c.h * 0.3);
  fillOutlined(cr, col, 1.2);
  setColor(cr, BEAK);  // feet
  for (int side = -1; side <= 1; side += 2) {
    cairo_rectangle(cr, c.cx() + side * c.w * 0.12 - 2, c.h * 0.92, 5, 3);
    cairo_fill(cr);
  }
  // Drawn last to overlap the body. blink() repeats this centre and radius, so change both
  // together.
  head(cr, c.cx(), c.h * 0.33, c.w * 0.22, col, false);
}

// Eyelids at the eye positions of the body frame.
void blink(cairo_t* cr, const PaintCell& c) {
  // The same head position and radius as in didozid(). The lids are slightly larger than the eyes
  // (0.28 against 0.26 of r) so that no white shows around them.
  double r = c.w * 0.22, y = c.h * 0.33;
  for (int side = -1; side <= 1; side += 2) {
    ellipse(cr, c.cx() + side * r * 0.38, y - r * 0.15, r * 0.28, r * 0.32);
    fillOutlined(cr, {0.92, 0.88, 0.85}, 1);
    setColor(cr, BLACK);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, c.cx() + side * r * 0.38 - r * 0.25, y - r * 0.1);
    cairo_line_to(cr, c.cx() + side * r * 0.38 + r * 0.25, y - r * 0.1);
    cairo_stroke(cr);
  }
}

// One wing, pivoting at (px, py), raised by `lift` radians.
void wing(cairo_t* cr, double px, double py, double length, double lift, int side, const Rgb& col) {
  cairo_save(cr);
  cairo_translate(cr, px, py);
  // A side of -1 mirrors the wing. Because the rotation comes after the mirroring, a positive lift
  // raises the wing on both sides.
  cairo_scale(cr, side, 1);
  cairo_rotate(cr, -lift);
  cairo_move_to(cr, 0, 0);
  cairo_curve_to(cr, length * 0.4, -length * 0.5, length * 0.9, -length * 0.3, length, 0);
  cairo_line_to(cr, length * 0.8, length * 0.12);
  cairo_line_to(cr, length * 0.6, length * 0.05);
  cairo_line_to(cr, length * 0.4, length * 0.2);
  cairo_close_path(cr);
  // Cairo keeps the path across a restore, so the shape stays in place while the outline is
  // stroked without the mirroring and rotation.
  cairo_restore(cr);
  fillOutlined(cr, col, 1.2);
}

// Wing pair: frames go from wings down to wings up (played ping-pong).
void wings(cairo_t* cr, const PaintCell& c) {
  // Runs from -0.6 to 0.8 radians with both ends included; a single frame gets 0.1.
  double lift = -0.6 + 1.4 * (c.count > 1 ? double(c.index) / (c.count - 1) : 0.5);
  Rgb col = cellColor(c);
  for (int side = -1; side <= 1; side += 2)
    wing(cr, c.cx() + side * c.w * 0.12, c.h * 0.6, c.w * 0.38, lift, side, col);
}

// A didozid dangling from a balloon that grows with each stage.
void balloon(cairo_t* cr, const PaintCell& c) {
  // From 30% to full size; max() prevents a division by zero for a single frame.
  double grow = 0.3 + 0.7 * double(c.index) / std::max(1, c.count - 1);
  double r = c.w * 0.4 * grow;
  // The vertical radius is r * 1.1, so the top edge stays at 5% of the height while the balloon
  // grows downwards.
  double by = c.h * 0.05 + r * 1.1;
  setColor(cr, {0.3, 0.3, 0.3});
  cairo_set_line_width(cr, 1);
  // The string starts just inside the balloon's lower edge, and the balloon painted afterwards
  // hides that end.
  cairo_move_to(cr, c.cx(), by + r);
  cairo_line_to(cr, c.cx(), c.h * 0.85);
  cairo_stroke(cr);
  ellipse(cr, c.cx(), by, r, r * 1.1);
  // The inner circle is shifted up and left, which puts the highlight there.
  cairo_pattern_t* p = cairo_pattern_create_radial(c.cx() - r * 0.4, by - r * 0.4, 1, c.cx(), by, r * 1.1);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 0.7, 0.7);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.8, 0.05, 0.1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A big hen: introBoss and the naked boss (plucked: pink skin, a few feathers).
void hen(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  bool plucked = c.row.number("plucked", 0) > 0;
  ellipse(cr, c.cx(), c.h * 0.62, c.w * 0.36, c.h * 0.32);
  fillOutlined(cr, col, 3);
  if (!plucked)
    for (int side = -1; side <= 1; side += 2) wing(cr, c.cx() + side * c.w * 0.2, c.h * 0.6, c.w * 0.3, 0.3, side, col.scaled(0.85));
  setColor(cr, col.scaled(0.7));
  cairo_set_line_width(cr, 2);
  // Four columns by three rows centred on the body; the count of 0 skips the loop for a feathered
  // hen.
  for (int i = 0; i < (plucked ? 12 : 0); i++) {  // goose bumps
    cairo_arc(cr, c.cx() + (i % 4 - 1.5) * c.w * 0.12, c.h * (0.5 + 0.08 * (i / 4)), 2, 0, 2 * PI);
    cairo_stroke(cr);
  }
  setColor(cr, BEAK);
  for (int side = -1; side <= 1; side += 2) {
    cairo_rectangle(cr, c.cx() + side * c.w * 0.15 - 4, c.h * 0.9, 8, c.h * 0.08);
    cairo_fill(cr);
  }
  head(cr, c.cx(), c.h * 0.26, c.w * 0.2, col, true);
}

// Frame 0: the boss body; frame 1: a foot.
void bossBody(cairo_t* cr, const PaintCell& c) {
  Rgb col{0.95, 0.93, 0.88};
  if (c.index == 1) {
    cairo_set_line_width(cr, c.w * 0.08);
    setColor(cr, BEAK);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The three toes start at one point and are stroked together as a single path.
    for (int i = -1; i <= 1; i++) {
      cairo_move_to(cr, c.cx(), c.h * 0.2);
      cairo_line_to(cr, c.cx() + i * c.w * 0.35, c.h * 0.85);
    }
    cairo_stroke(cr);
    return;
  }
  ellipse(cr, c.cx(), c.cy(), c.w * 0.42, c.h * 0.45);
  fillOutlined(cr, col, 3);
  setColor(cr, col.scaled(0.8));
  cairo_set_line_width(cr, 2);
  // Angles 0 to PI are the lower half, as y points down. The spacing is twice the radius, so
  // neighbouring scallops touch.
  for (int i = 0; i < 5; i++) {  // feather scallops
    cairo_arc(cr, c.cx() + (i - 2) * c.w * 0.14, c.h * 0.65, c.w * 0.07, 0, PI);
    cairo_stroke(cr);
  }
}

// Head frames: calm to furious (picked by hit pulse).
void bossHead(cairo_t* cr, const PaintCell& c) {
  // phase() stays below 1, so the red tint is never complete: with four frames the last gets 0.75
  // of it. The frown starts at frame 1.
  Rgb col = Rgb{0.95, 0.93, 0.88}.mix({1, 0.4, 0.4}, c.phase());
  head(cr, c.cx(), c.h * 0.55, c.r() * 0.7, col, c.index > 0);
}

// A big wing strip (bent along its length): a rounded top edge and rows of feathers below.
void bigWing(cairo_t* cr, const PaintCell& c) {
  Rgb col{0.95, 0.93, 0.88};
  cairo_move_to(cr, 0, c.h * 0.3);
  cairo_curve_to(cr, c.w * 0.4, 0, c.w * 0.8, 0, c.w, c.h * 0.3);
  cairo_line_to(cr, c.w, c.h * 0.6);
  cairo_line_to(cr, 0, c.h * 0.6);
  cairo_close_path(cr);
  fillOutlined(cr, col, 2);
  // Long flight feathers hanging from the strip, longest in the middle.
  const int FEATHERS = 7;
  // Painted from right to left, so each feather overlaps its right-hand neighbour.
  for (int i = FEATHERS - 1; i >= 0; i--) {
    // A quarter wider than its share of the strip, which leaves no gaps between feathers.
    double x = c.w * (i + 0.5) / FEATHERS, half = c.w * 0.5 / FEATHERS * 1.25;
    // This is the y of the tip, not a distance from the strip: about 0.77 of the height at the
    // ends and 0.94 in the middle.
    double length = c.h * (0.72 + 0.22 * std::sin(PI * (i + 0.5) / FEATHERS));
    cairo_move_to(cr, x - half, c.h * 0.4);
    // The limit keeps the tip and its outline inside the frame.
    cairo_curve_to(cr, x - half, length * 0.8, x - half * 0.4, length, x, std::min(length, c.h - 1.5));
    cairo_curve_to(cr, x + half * 0.4, length, x + half, length * 0.8, x + half, c.h * 0.4);
    cairo_close_path(cr);
    fillOutlined(cr, col.mix({0.8, 0.78, 0.72}, (i % 2) * 0.5), 1.5);
  }
  // Covert feathers: a scalloped row along the strip.
  setColor(cr, col.scaled(0.75));
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 10; i++) {
    cairo_arc(cr, c.w * (i + 0.5) / 10, c.h * 0.38, c.w * 0.05, 0.1, PI - 0.1);
    // Without a new sub-path Cairo would join each arc to the next with a straight line, as all
    // ten are stroked at once.
    cairo_new_sub_path(cr);
  }
  cairo_stroke(cr);
}

// Frame 0: the mother hen; frame 1: a crack overlay.
void motherHen(cairo_t* cr, const PaintCell& c) {
  if (c.index == 1) {
    setColor(cr, BLACK, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, c.cx(), c.h * 0.2);
    // Zigzags between 18 units right and 14 left of the centre, going down from 0.2 to 0.83 of the
    // height.
    for (int i = 1; i < 8; i++) cairo_line_to(cr, c.cx() + (i % 2 ? 18 : -14), c.h * (0.2 + i * 0.09));
    cairo_stroke(cr);
    return;
  }
  Rgb col{0.6, 0.35, 0.2};
  ellipse(cr, c.cx(), c.h * 0.6, c.w * 0.45, c.h * 0.35);
  fillOutlined(cr, col, 3);
  setColor(cr, {0.8, 0.8, 0.85});  // metal plates: a space hen
  for (int i = 0; i < 4; i++) {
    cairo_rectangle(cr, c.w * (0.2 + 0.16 * i), c.h * 0.72, c.w * 0.12, c.h * 0.08);
    cairo_fill(cr);
  }
  head(cr, c.cx(), c.h * 0.25, c.w * 0.18, col.mix({1, 1, 1}, 0.2), true);
}

// Only builds the path; the caller paints it. The sides are widest below the centre, at ry * 0.3,
// which gives the blunt lower end.
void eggShape(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_move_to(cr, 0, -ry);
  cairo_curve_to(cr, rx * 0.8, -ry, rx, ry * 0.1, rx, ry * 0.3);
  cairo_curve_to(cr, rx, ry * 0.8, rx * 0.5, ry, 0, ry);
  cairo_curve_to(cr, -rx * 0.5, ry, -rx, ry * 0.8, -rx, ry * 0.3);
  cairo_curve_to(cr, -rx, ry * 0.1, -rx * 0.8, -ry, 0, -ry);
  cairo_close_path(cr);
  cairo_restore(cr);
}

void fillEgg(cairo_t* cr, const PaintCell& c, const Rgb& col) {
  eggShape(cr, c.cx(), c.cy(), c.w * 0.4, c.h * 0.45);
  cairo_pattern_t* p = cairo_pattern_create_radial(c.w * 0.35, c.h * 0.3, 1, c.cx(), c.cy(), c.h * 0.5);
  Rgb dark = col.scaled(0.7);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 0.5, col.r, col.g, col.b);
  cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, p);
  // Keeps the path, because the outline below strokes the same shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  setColor(cr, dark.scaled(0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void egg(cairo_t* cr, const PaintCell& c) { fillEgg(cr, c, cellColor(c)); }

// Egg frames: plain, spotted, golden, golden and spotted.
void eggs(cairo_t* cr, const PaintCell& c) {
  // Bit 1 of the frame number selects gold and bit 0 adds spots, so frame 3 has both.
  fillEgg(cr, c, c.index & 2 ? Rgb{1, 0.8, 0.2} : Rgb{1, 0.97, 0.9});
  if (c.index & 1) {
    setColor(cr, {0.55, 0.4, 0.3});
    for (int i = 0; i < 5; i++) {
      // (i * 7) % 5 - 2 gives -2, 0, 2, -1, 1, so the five spots look scattered yet each has its
      // own column.
      cairo_arc(cr, c.cx() + ((i * 7) % 5 - 2) * c.w * 0.1, c.h * (0.3 + i * 0.1), 1.8, 0, 2 * PI);
      cairo_fill(cr);
    }
  }
}

// Egg hitting the ground: cracks, then a spreading yolk splat.
void eggBreak(cairo_t* cr, const PaintCell& c) {
  double t = c.phase();
  if (t < 0.3) {  // the crack runs further across the shell frame by frame
    // Passes a cell with index 0 to get the plain egg whatever the current frame is.
    eggs(cr, PaintCell{c.row, 0, 1, c.w, c.h});
    setColor(cr, BLACK);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, c.w * 0.2, c.cy());
    // Two more segments per frame: with ten frames the crack ends at 0.4 of the width in frame 0
    // and 0.8 in frame 2.
    for (int i = 1; i <= 2 + 2 * c.index; i++) cairo_line_to(cr, c.w * (0.2 + i * 0.1), c.cy() + (i % 2 ? 3 : -3));
    cairo_stroke(cr);
    return;
  }
  // Rescales the rest of the animation to start at 0; it stays below 1 because phase() does.
  double spread = (t - 0.3) / 0.7;
  setColor(cr, WHITE, 1 - spread * 0.5);
  ellipse(cr, c.cx(), c.h * 0.75, c.w * (0.2 + 0.28 * spread), c.h * (0.1 + 0.08 * spread));
  cairo_fill(cr);
  setColor(cr, {1, 0.75, 0.1});
  ellipse(cr, c.cx(), c.h * 0.73, c.w * 0.12, c.h * 0.07);
  cairo_fill(cr);
  setColor(cr, {1, 0.97, 0.9});  // shell halves
  for (int side = -1; side <= 1; side += 2) {
    cairo_arc(cr, c.cx() + side * c.w * (0.2 + 0.2 * spread), c.h * 0.62, c.w * 0.1, 0, PI);
    cairo_fill(cr);
  }
}

// A feather tumbling: one full turn over the frames.
void feather(cairo_t* cr, const PaintCell& c) {
  cairo_translate(cr, c.cx(), c.cy());
  // The last frame stops one step short of a full turn, so looping does not show the same angle
  // twice. The context is still moved and rotated on return.
  cairo_rotate(cr, 2 * PI * c.phase());
  double l = c.r() * 0.9;
  cairo_move_to(cr, 0, -l);
  cairo_curve_to(cr, l * 0.45, -l * 0.5, l * 0.35, l * 0.5, 0, l * 0.8);
  cairo_curve_to(cr, -l * 0.35, l * 0.5, -l * 0.45, -l * 0.5, 0, -l);
  fillOutlined(cr, {0.97, 0.97, 0.95}, 0.8);
  setColor(cr, {0.6, 0.6, 0.6});
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 0, -l * 0.8);
  cairo_line_to(cr, 0, l);
  cairo_stroke(cr);
}

// A zidi: a little green alien blob with antennae and three eyes.
void zidi(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_set_line_width(cr, c.w * 0.03);
  setColor(cr, col.scaled(0.6));
  // Antennae come before the body, which then covers their roots.
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, c.cx() + side * c.w * 0.1, c.h * 0.3);
    cairo_line_to(cr, c.cx() + side * c.w * 0.25, c.h * 0.08);
    cairo_stroke(cr);
    cairo_arc(cr, c.cx() + side * c.w * 0.25, c.h * 0.08, c.w * 0.04, 0, 2 * PI);
    cairo_fill(cr);
  }
  ellipse(cr, c.cx(), c.h * 0.58, c.w * 0.36, c.h * 0.34);
  fillOutlined(cr, col, 2);
  for (int i = -1; i <= 1; i++) {
    setColor(cr, WHITE);
    cairo_arc(cr, c.cx() + i * c.w * 0.15, c.h * 0.5, c.w * 0.08, 0, 2 * PI);
    cairo_fill(cr);
    setColor(cr, BLACK);
    cairo_arc(cr, c.cx() + i * c.w * 0.15, c.h * 0.51, c.w * 0.035, 0, 2 * PI);
    cairo_fill(cr);
  }
}

// Intro star layers: 0 glow (layer A), 1 star outline (layer C), 2-5 coloured stars (layer B).
void zidiStar(cairo_t* cr, const PaintCell& c) {
  static const Rgb colors[4] = {{1, 0.9, 0.2}, {0.3, 1, 0.4}, {1, 0.4, 0.8}, {0.4, 0.7, 1}};
  if (c.index == 0) {
    glowDisc(cr, c.cx(), c.cy(), c.r(), {1, 1, 0.6});
    return;
  }
  // With the path cleared, the first cairo_line_to() below acts as a move, so the star needs no
  // separate starting point.
  cairo_new_path(cr);
  for (int i = 0; i < 10; i++) {
    // Ten points 36 degrees apart, starting at the top and alternating between 0.9 and 0.4 of the
    // radius, make a five-pointed star.
    double a = -PI / 2 + PI * i / 5, d = c.r() * (i % 2 ? 0.4 : 0.9);
    cairo_line_to(cr, c.cx() + d * std::cos(a), c.cy() + d * std::sin(a));
  }
  cairo_close_path(cr);
  if (c.index == 1) {
    setColor(cr, WHITE);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
  } else {
    // Frame 2 takes the first colour; the modulo keeps the index within the table for any later
    // frame.
    fillOutlined(cr, colors[(c.index - 2) % 4], 2);
  }
}

}  // namespace

// Assignment replaces a painter already stored under the same name, so names must be unique across
// all the groups that fill this table.
void addCreaturePainters(PainterTable& t) {
  t["didozid"] = didozid;
  t["blink"] = blink;
  t["wings"] = wings;
  t["balloon"] = balloon;
  t["hen"] = hen;
  t["bossBody"] = bossBody;
  t["bossHead"] = bossHead;
  t["bigWing"] = bigWing;
  t["motherHen"] = motherHen;
  t["egg"] = egg;
  t["eggs"] = eggs;
  t["eggBreak"] = eggBreak;
  t["feather"] = feather;
  t["zidi"] = zidi;
  t["zidiStar"] = zidiStar;
}
