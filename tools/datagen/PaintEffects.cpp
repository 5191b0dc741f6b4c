// Light, fire, smoke and beam sprites.
#include <cmath>

#include "Paint.h"

namespace {

// Draws animated and still effect pictures with cairo, one cell at a time, and enters each painter
// in a table by name. A painter gets a cairo context and a cell; the cell gives its size, centre,
// radius, frame index, animation phase and the row of arguments that picks colours and options.
// Coordinates start at the cell's top-left corner, with y growing downwards. The painters share no
// changing state and may run in any order. Those that use random numbers seed their own generator
// on each call, so the result doesn't depend on what was painted before.
const Rgb PAINT_EFFECTS_WHITE{1, 1, 1};
// The length must agree with the `% 4` in playerRing, which wraps higher frame indices back to the
// first colour.
const Rgb PLAYER_COLORS[4] = {{0.25, 0.6, 1}, {1, 0.3, 0.3}, {0.3, 1, 0.3}, {1, 0.9, 0.25}};

// circleBlur and friends: softer with each frame.
void glow(cairo_t* cr, const PaintCell& c) {
  double softness = 0.3 + 0.7 * c.phase();
  Rgb col = cellColor(c);
  cairo_pattern_t* p = cairo_pattern_create_radial(c.cx(), c.cy(), 0, c.cx(), c.cy(), c.r());
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 1);
  // This stop ends the nearly solid core. At phase 0 softness is 0.3 and the stop sits at 0.73 of
  // the radius; at phase 1 softness is 1 and it has moved in to 0.1, so the fade-out takes up
  // almost the whole disc.
  cairo_pattern_add_color_stop_rgba(p, 1 - softness * 0.9, col.r, col.g, col.b, 0.8);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  // The context holds its own reference to the source pattern, so this gives back just the one
  // from the create call. Each pattern made by a painter needs this matching destroy.
  cairo_pattern_destroy(p);
}

void sparkle(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  int rays = int(c.row.number("rays", 4));
  glowDisc(cr, c.cx(), c.cy(), c.r() * 0.6, col);
  for (int i = 0; i < rays; i++) {
    // Each ray is an ellipse through the centre that sticks out on both sides, so half a turn is
    // enough. With 4 rays the angles are 0, 45, 90 and 135 degrees, which shows as eight points.
    double a = PI * i / rays;
    cairo_save(cr);
    cairo_translate(cr, c.cx(), c.cy());
    cairo_rotate(cr, a);
    cairo_pattern_t* p = fadeBand(-c.r(), 0, c.r(), 0, col);
    // Cairo ties a pattern to the transformation in force when it becomes the source, so the
    // translate and rotate must come first for the fade to follow the ray.
    cairo_set_source(cr, p);
    ellipse(cr, 0, 0, c.r(), c.r() * (i % 2 ? 0.05 : 0.09));
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
  }
}

void ring(cairo_t* cr, const PaintCell& c) {
  double width = c.row.number("width", 3);
  setColor(cr, cellColor(c));
  cairo_set_line_width(cr, width);
  // A stroke lies half on each side of its path. Pulling the path in by the full width keeps the
  // outer edge inside the radius: for width 3 it ends at r - 1.5.
  cairo_arc(cr, c.cx(), c.cy(), c.r() - width, 0, 2 * PI);
  cairo_stroke(cr);
}

void playerRing(cairo_t* cr, const PaintCell& c) {
  Rgb col = PLAYER_COLORS[c.index % 4];
  // Stops run between the two circles, not from the centre: 0.6 falls at 0.84 r and 0.75 at 0.9 r.
  // Cairo extends the end stops beyond the circles, so the transparent first stop keeps the middle
  // of the ring empty.
  cairo_pattern_t* p = cairo_pattern_create_radial(c.cx(), c.cy(), c.r() * 0.6, c.cx(), c.cy(), c.r());
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.6, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.75, col.r, col.g, col.b, 0.8);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// A cluster of puffs that grows, greys and fades.
void smoke(cairo_t* cr, const PaintCell& c) {
  // The fixed seed gives each frame the same random sequence, so a puff keeps its angle and
  // relative size while phase moves and swells it. Adding or reordering draws inside the loop
  // changes all later puffs.
  std::mt19937 rng(77);
  double t = c.phase();
  double alpha = 0.8 * (1 - t);
  for (int i = 0; i < 7; i++) {
    double a = uniform(rng, 0, 2 * PI), d = uniform(rng, 0, 0.35) * c.r() * (0.6 + t);
    double rr = c.r() * (0.3 + 0.3 * t) * uniform(rng, 0.7, 1.0);
    double x = c.cx() + d * std::cos(a), y = c.cy() + d * std::sin(a);
    // The gradient starts up and to the left of the puff's centre, which makes it look lit from
    // there. The offset is about 0.42 rr, so the start point stays inside the outer circle.
    cairo_pattern_t* p = cairo_pattern_create_radial(x - rr * 0.3, y - rr * 0.3, 0, x, y, rr);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.75, 0.75, 0.75, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.35, 0.35, 0.38, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, rr, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

// Fireball: white-hot core, orange flames, dark smoke as it ends.
void explosion(cairo_t* cr, const PaintCell& c) {
  // Seeded alike for each frame, as in smoke, so the same nine fireballs grow through the
  // animation.
  std::mt19937 rng(99);
  double t = c.phase();
  // The square root makes the blast quick at first: 0.35 at t = 0, already 0.675 at t = 0.25, then
  // slowing towards 1.
  double grow = 0.35 + 0.65 * std::sqrt(t);
  // The first mix reaches full orange at t = 2/3 and is capped there; the second follows t
  // squared, so the smoke colour stays weak early on (0.25 at half time) and takes over at the
  // end.
  Rgb hot = Rgb{1, 1, 0.7}.mix({1, 0.45, 0.05}, std::min(1.0, t * 1.5)).mix({0.3, 0.25, 0.25}, t * t);
  for (int i = 0; i < 9; i++) {
    double a = uniform(rng, 0, 2 * PI), d = uniform(rng, 0.1, 0.45) * c.r() * grow;
    double rr = c.r() * grow * uniform(rng, 0.35, 0.55);
    double x = c.cx() + d * std::cos(a), y = c.cy() + d * std::sin(a);
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, rr);
    cairo_pattern_add_color_stop_rgba(p, 0, hot.r, hot.g, hot.b, 1 - t * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0.7, hot.r * 0.9, hot.g * 0.5, hot.b * 0.3, (1 - t) * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.2, 0.1, 0.05, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, rr, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  // The flash has its own opacity, falling from 1 to about 0.2 at the cut-off. Without the test it
  // would turn negative after t = 0.5.
  if (t < 0.4) glowDisc(cr, c.cx(), c.cy(), c.r() * grow * 0.5, {1, 1, 0.8}, 1 - t * 2);
}

void hazard(cairo_t* cr, const PaintCell& c) {
  setColor(cr, {1, 0.85, 0.1});
  cairo_paint(cr);
  setColor(cr, {0.1, 0.1, 0.1});
  // One slanted stripe per cell height, half as wide as that step, so black and yellow are equal.
  // With h = 32 each is 16 wide. The pattern joins end to end when the width is a whole multiple
  // of the height.
  for (double x = -c.h; x < c.w; x += c.h) {
    cairo_move_to(cr, x, c.h);
    cairo_line_to(cr, x + c.h / 2, c.h);
    cairo_line_to(cr, x + c.h, 0);
    cairo_line_to(cr, x + c.h / 2, 0);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
}

// A teardrop of energy pointing right.
void energy(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.8, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0.5);
  cairo_set_source(cr, p);
  cairo_move_to(cr, 0, c.cy());
  // The outline leaves the point at the left, swells to one unit from the top and bottom edges at
  // 0.85 w, and rounds off at the right edge.
  cairo_curve_to(cr, c.w * 0.5, c.cy() - c.h * 0.1, c.w * 0.7, 1, c.w * 0.85, 1);
  cairo_curve_to(cr, c.w, 1, c.w, c.h - 1, c.w * 0.85, c.h - 1);
  cairo_curve_to(cr, c.w * 0.7, c.h - 1, c.w * 0.5, c.cy() + c.h * 0.1, 0, c.cy());
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Frame 0 takes a tint (grey), frame 1 is white.
void spark(cairo_t* cr, const PaintCell& c) {
  Rgb col = c.index == 0 ? Rgb{0.8, 0.8, 0.8} : PAINT_EFFECTS_WHITE;
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 1);
  cairo_set_source(cr, p);
  // The ellipse tapers at both ends, while the gradient fades towards the left alone, so the right
  // end stays bright.
  ellipse(cr, c.cx(), c.cy(), c.w / 2, c.h * 0.2);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void splat(cairo_t* cr, const PaintCell& c) {
  std::mt19937 rng(5);
  Rgb col = cellColor(c);
  setColor(cr, col, 0.9);
  ellipse(cr, c.cx(), c.cy(), c.r() * 0.45, c.r() * 0.4);
  cairo_fill(cr);
  for (int i = 0; i < 10; i++) {
    // A drop's centre lies at most 0.85 r out and its radius is at most 0.14 r, so drops stay
    // within 0.99 r of the centre.
    double a = uniform(rng, 0, 2 * PI), d = uniform(rng, 0.4, 0.85) * c.r();
    cairo_arc(cr, c.cx() + d * std::cos(a), c.cy() + d * std::sin(a), c.r() * uniform(rng, 0.05, 0.14), 0, 2 * PI);
    cairo_fill(cr);
  }
  // This compares the argument's text, not the resulting colour; a near-white such as fffffe gets
  // no yolk.
  if (c.row.arg("color") == "ffffff") {  // egg white with a yolk
    setColor(cr, {1, 0.75, 0.1});
    cairo_arc(cr, c.cx(), c.cy(), c.r() * 0.22, 0, 2 * PI);
    cairo_fill(cr);
  }
}

void blackHole(cairo_t* cr, const PaintCell& c) {
  // The opaque black first stop also fills everything inside 0.3 r, which forms the dark disc.
  cairo_pattern_t* p = cairo_pattern_create_radial(c.cx(), c.cy(), c.r() * 0.3, c.cx(), c.cy(), c.r());
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.15, 0.6, 0.3, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.4, 0.3, 0.1, 0.6, 0.6);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.1, 0, 0.3, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 3; i++) {  // swirl arms
    setColor(cr, {0.8, 0.6, 1}, 0.5);
    for (double t = 0; t < 1; t += 0.02) {
      // Arms start 120 degrees apart and turn by about 4 radians while moving out from 0.32 r to
      // about 0.92 r.
      double a = 2 * PI * i / 3 + t * 4, d = c.r() * (0.32 + 0.6 * t);
      // With no current point the first line_to acts as a move_to. The stroke after the loop
      // clears the path, so the arms don't get joined to each other.
      cairo_line_to(cr, c.cx() + d * std::cos(a), c.cy() + d * std::sin(a));
    }
    cairo_stroke(cr);
  }
}

void sun(cairo_t* cr, const PaintCell& c) {
  glowDisc(cr, c.cx(), c.cy(), c.r(), {1, 0.7, 0.2});
  shadedDisc(cr, c.cx(), c.cy(), c.r() * 0.55, {1, 0.85, 0.3});
}

// Vertical beam strip, brighter in the middle (tiles along y).
void beam(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  // The gradient runs across x alone, so all rows are equal; any change along y would show seams
  // between tiles.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.3, col.r, col.g, col.b, 0.7);
  cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.7, col.r, col.g, col.b, 0.7);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// Beam that narrows from bottom (source) to top.
void taperBeam(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  // The band spans the full width at each height, so the narrow top shows just its middle fifth,
  // from 0.4 w to 0.6 w.
  cairo_pattern_t* p = fadeBand(0, 0, c.w, 0, col);
  cairo_set_source(cr, p);
  cairo_move_to(cr, 0, c.h);
  cairo_line_to(cr, c.w, c.h);
  cairo_line_to(cr, c.w * 0.6, 0);
  cairo_line_to(cr, c.w * 0.4, 0);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Horizontal jagged bolt across the strip.
void lightning(cairo_t* cr, const PaintCell& c) {
  std::mt19937 rng = cellRandom(c);
  Rgb col = cellColor(c);
  for (int pass = 0; pass < 2; pass++) {
    // Both passes walk a copy of the same generator state, so the thin white core follows the wide
    // coloured stroke exactly. Drawing from `rng` itself would give the core a different path.
    std::mt19937 path = rng;
    cairo_move_to(cr, 0, c.cy());
    for (double x = 8; x < c.w; x += 8) cairo_line_to(cr, x, c.cy() + uniform(path, -0.35, 0.35) * c.h);
    // Starting and ending at mid-height lets strips join end to end.
    cairo_line_to(cr, c.w, c.cy());
    setColor(cr, pass ? PAINT_EFFECTS_WHITE : col, pass ? 1 : 0.6);
    cairo_set_line_width(cr, pass ? 2 : 6);
    cairo_stroke(cr);
  }
}

// Glowing band with wobbling brightness; "noisy" adds grain.
void plasma(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_pattern_t* p = fadeBand(0, 0, 0, c.h, col);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  std::mt19937 rng = cellRandom(c);
  int blobs = c.row.number("noisy", 0) > 0 ? 60 : 10;
  for (int i = 0; i < blobs; i++) {
    // Blob centres stay within 0.2 h of the middle and the radius bound is 0.3 h, which together
    // just reach the cell's edge.
    double x = uniform(rng, 0, c.w), y = c.cy() + uniform(rng, -0.2, 0.2) * c.h;
    glowDisc(cr, x, y, uniform(rng, 2, c.h * 0.3), col, 0.5);
  }
}

// A tentacle strip: frame 0 a purple limb with suckers, frame 1 its tip.
void tentacle(cairo_t* cr, const PaintCell& c) {
  Rgb col{0.6, 0.25, 0.7};
  // For the limb the right edge spans 0.15 h to 0.85 h; for the tip it shrinks to 0.45 h to 0.55
  // h. The left edge is the same in both, so the tip fits onto a limb.
  double tip = c.index == 1 ? 1.0 : 0.0;
  cairo_move_to(cr, 0, c.h * 0.15);
  cairo_line_to(cr, c.w, c.h * (0.15 + 0.3 * tip));
  cairo_line_to(cr, c.w, c.h * (0.85 - 0.3 * tip));
  cairo_line_to(cr, 0, c.h * 0.85);
  cairo_close_path(cr);
  fillOutlined(cr, col, 1.5);
  setColor(cr, {0.9, 0.7, 0.9});
  for (double x = 8; x < c.w; x += 16) {
    ellipse(cr, x, c.h * 0.68, 3, 2);
    cairo_fill(cr);
  }
}

// Bullet: an elongated glowing bolt pointing up.
// A shot lying along +x, its bright head at the right: the game turns shots by their heading.
void bolt(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, col.r, col.g, col.b, 0);
  cairo_pattern_add_color_stop_rgba(p, 0.7, col.r, col.g, col.b, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 1);
  cairo_set_source(cr, p);
  ellipse(cr, c.cx(), c.cy(), c.w * 0.48, c.h * 0.4);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  setColor(cr, PAINT_EFFECTS_WHITE);
  // The white core covers 0.5 w to 0.9 w, in the brighter right half.
  ellipse(cr, c.w * 0.7, c.cy(), c.w * 0.2, c.h * 0.15);
  cairo_fill(cr);
}

void orb(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  glowDisc(cr, c.cx(), c.cy(), c.r(), col);
  setColor(cr, PAINT_EFFECTS_WHITE);
  cairo_arc(cr, c.cx(), c.cy(), c.r() * 0.25, 0, 2 * PI);
  cairo_fill(cr);
}

// A zigzag streak along +x.
void zigzag(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_move_to(cr, 0, c.cy());
  for (int i = 1; i <= 6; i++) cairo_line_to(cr, c.w * i / 6.0, c.cy() + (i % 2 ? -1 : 1) * c.h * 0.3);
  setColor(cr, col, 0.7);
  cairo_set_line_width(cr, 4);
  // The path must survive this stroke, because the narrower white one below reuses it.
  cairo_stroke_preserve(cr);
  setColor(cr, PAINT_EFFECTS_WHITE);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// Engine flame pointing down; one colour per player.
void flame(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, c.h);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 0.3, col.r, col.g, col.b, 0.9);
  cairo_pattern_add_color_stop_rgba(p, 1, col.r, col.g, col.b, 0);
  cairo_set_source(cr, p);
  cairo_move_to(cr, c.w * 0.1, 0);
  // The last control point sits straight above the tip, as does the first one of the next curve,
  // so both sides arrive vertically and meet in a sharp point.
  cairo_curve_to(cr, c.w * 0.1, c.h * 0.5, c.cx(), c.h * 0.8, c.cx(), c.h);
  cairo_curve_to(cr, c.cx(), c.h * 0.8, c.w * 0.9, c.h * 0.5, c.w * 0.9, 0);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Frame 0: a dashed strip (its height is the strip width); frame 1: an arrow tip.
void dashes(cairo_t* cr, const PaintCell& c) {
  setColor(cr, PAINT_EFFECTS_WHITE, 0.9);
  if (c.index == 0) {
    // Each 16-unit step holds 2 units of gap, a 10-unit dash and 4 more of gap. A width that is a
    // multiple of 16 therefore repeats evenly: 64 gives four dashes.
    for (double x = 0; x < c.w; x += 16) cairo_rectangle(cr, x + 2, c.h * 0.3, 10, c.h * 0.4);
  } else {
    cairo_move_to(cr, 0, c.h * 0.1);
    cairo_line_to(cr, c.w * 0.6, c.cy());
    cairo_line_to(cr, 0, c.h * 0.9);
    cairo_close_path(cr);
  }
  cairo_fill(cr);
}

void comet(cairo_t* cr, const PaintCell& c) {
  glowDisc(cr, c.cx(), c.cy(), c.r(), {0.5, 0.8, 1});
  shadedDisc(cr, c.cx(), c.cy(), c.r() * 0.3, {0.8, 0.9, 1});
}

// Tail strip: bright at the left (the head), fading to the right.
void cometTail(cairo_t* cr, const PaintCell& c) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, c.w, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.9, 0.95, 1, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.3, 0.5, 1, 0);
  cairo_set_source(cr, p);
  // The tail is 0.4 h tall at the head and opens to the full height at the right, where it has
  // faded out.
  cairo_move_to(cr, 0, c.cy() - c.h * 0.2);
  cairo_curve_to(cr, c.w * 0.4, 0, c.w * 0.7, 0, c.w, 0);
  cairo_line_to(cr, c.w, c.h);
  cairo_curve_to(cr, c.w * 0.7, c.h, c.w * 0.4, c.h, 0, c.cy() + c.h * 0.2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

}  // namespace

// The painters are local to this unit, so the table is the way to reach them from outside; a new
// painter needs an entry here. The keys are independent of the function names.
void addEffectPainters(PainterTable& t) {
  t["glow"] = glow;
  t["sparkle"] = sparkle;
  t["ring"] = ring;
  t["playerRing"] = playerRing;
  t["smoke"] = smoke;
  t["explosion"] = explosion;
  t["hazard"] = hazard;
  t["energy"] = energy;
  t["spark"] = spark;
  t["splat"] = splat;
  t["blackHole"] = blackHole;
  t["sun"] = sun;
  t["beam"] = beam;
  t["taperBeam"] = taperBeam;
  t["lightning"] = lightning;
  t["plasma"] = plasma;
  t["tentacle"] = tentacle;
  t["bolt"] = bolt;
  t["orb"] = orb;
  t["zigzag"] = zigzag;
  t["flame"] = flame;
  t["dashes"] = dashes;
  t["comet"] = comet;
  t["cometTail"] = cometTail;
}
