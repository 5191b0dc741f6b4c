// Ships, enemies' machines, pick-ups and props.
#include <algorithm>
#include <cmath>

#include "Paint.h"

namespace {

const Rgb PAINT_OBJECTS_WHITE{1, 1, 1};
const Rgb PAINT_OBJECTS_BLACK{0, 0, 0};
const Rgb METAL{0.7, 0.72, 0.78};

// The player's ship pointing up, centred, `size` across; `squeeze` narrows one side (banking).
void shipShape(cairo_t* cr, double size, double squeeze, const Rgb& col) {
  // Expects the origin at the ship's centre. With s as half the size, the nose is at -s and
  // negative y points up.
  double s = size / 2;
  for (int side = -1; side <= 1; side += 2) {  // wings
    // At squeeze 0.6 the right wing shrinks to 0.4 of its width and the left one grows to 1.18; at
    // 0 both are full width.
    double k = side > 0 ? 1 - squeeze : 1 + squeeze * 0.3;
    cairo_move_to(cr, 0, -s * 0.2);
    cairo_line_to(cr, side * s * 0.95 * k, s * 0.55);
    cairo_line_to(cr, side * s * 0.9 * k, s * 0.75);
    cairo_line_to(cr, 0, s * 0.5);
    cairo_close_path(cr);
    // The narrowed wing also darkens, from 0.8 to 0.62 at squeeze 0.6, which makes it look tilted
    // away from the light.
    fillOutlined(cr, col.scaled(side > 0 ? 0.8 - squeeze * 0.3 : 0.9), 1);
  }
  // Drawn after the wings so that it covers the place where they meet. The hull itself ignores
  // squeeze.
  cairo_move_to(cr, 0, -s);  // hull
  cairo_curve_to(cr, s * 0.3, -s * 0.5, s * 0.3, s * 0.5, s * 0.2, s * 0.8);
  cairo_line_to(cr, -s * 0.2, s * 0.8);
  cairo_curve_to(cr, -s * 0.3, s * 0.5, -s * 0.3, -s * 0.5, 0, -s);
  // Runs across the hull from left to right with a white streak at 40%, which makes the flat
  // outline look round.
  cairo_pattern_t* p = cairo_pattern_create_linear(-s * 0.3, 0, s * 0.3, 0);
  cairo_pattern_add_color_stop_rgb(p, 0, col.r, col.g, col.b);
  cairo_pattern_add_color_stop_rgb(p, 0.4, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 1, col.r * 0.5, col.g * 0.5, col.b * 0.5);
  cairo_set_source(cr, p);
  // The path is kept for the dark outline below. The context holds its own reference to the
  // pattern, so it can be destroyed at once.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  setColor(cr, col.scaled(0.3));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  ellipse(cr, 0, -s * 0.25, s * 0.1, s * 0.22);  // cockpit
  setColor(cr, {0.2, 0.6, 1});
  cairo_fill(cr);
}

// Bank frames (lean=1): frame 0 level, later frames lean further; turn=1: headings round a circle.
void ship(cairo_t* cr, const PaintCell& c) {
  // This shift is still in force on return, as are the transforms in asteroid, giftbox and
  // fryingPan, so code that draws afterwards with the same context has to restore it first.
  cairo_translate(cr, c.cx(), c.cy());
  double squeeze = 0;
  // Turning and banking exclude each other. When banking with four frames, indexes 0 to 3 give
  // squeezes of 0, 0.2, 0.4 and 0.6. A single frame stays level, which also avoids dividing by
  // zero.
  if (c.row.number("turn", 0) > 0) cairo_rotate(cr, 2 * PI * c.phase());
  else squeeze = c.count > 1 ? 0.6 * c.index / (c.count - 1) : 0;
  shipShape(cr, c.w * 0.9, squeeze, cellColor(c));
}

void ghostShip(cairo_t* cr, const PaintCell& c) {
  // Draws the whole ship opaque into a group and then fades it once. Fading each part on its own
  // would let the wings show through the hull.
  cairo_push_group(cr);
  cairo_translate(cr, c.cx(), c.cy());
  shipShape(cr, c.w * 0.9, 0, {0.5, 0.8, 1});
  // Popping the group also undoes the translate, so the paint below works in the original
  // coordinates.
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, 0.45);
}

// Saucer with a dome; its rim lights chase round over the frames.
void saucer(cairo_t* cr, const PaintCell& c) {
  Rgb col = cellColor(c);
  // The dome goes first because the rim, drawn next, hides its lower part.
  ellipse(cr, c.cx(), c.h * 0.4, c.w * 0.2, c.h * 0.3);
  setColor(cr, {0.5, 0.9, 1}, 0.8);
  cairo_fill(cr);
  ellipse(cr, c.cx(), c.h * 0.6, c.w * 0.48, c.h * 0.2);
  // The gradient spans 0.4 to 0.8 of the height, the same extent as the rim ellipse, so the full
  // range from white to dark shows.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, c.h * 0.4, 0, c.h * 0.8);
  cairo_pattern_add_color_stop_rgb(p, 0, 1, 1, 1);
  cairo_pattern_add_color_stop_rgb(p, 1, col.r * 0.4, col.g * 0.4, col.b * 0.4);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  for (int i = 0; i < 6; i++) {
    // Two of the six lamps are lit at a time: 0 and 3 at index 0, 2 and 5 at index 1, 1 and 4 at
    // index 2. The pattern then repeats, so a frame count divisible by three loops without a jump.
    bool lit = (i + c.index) % 3 == 0;
    setColor(cr, lit ? Rgb{1, 1, 0.3} : Rgb{0.5, 0.2, 0.1});
    // Subtracting 2.5 centres the row: the outer lamps sit 0.35 of the width from the middle,
    // inside the rim's 0.48.
    cairo_arc(cr, c.cx() + (i - 2.5) * c.w * 0.14, c.h * 0.62, c.h * 0.05, 0, 2 * PI);
    cairo_fill(cr);
  }
}

// A lumpy rock turning a full circle over the frames; lava=1 adds glowing cracks.
void asteroid(cairo_t* cr, const PaintCell& c) {
  // Index 0 is used for every frame, so the random numbers, and with them the rock's shape, stay
  // the same while it turns. Seeding from c would give each frame a different rock.
  PaintCell shape{c.row, 0, 1, c.w, c.h};
  std::mt19937 rng = cellRandom(shape);
  double r = c.r() * 0.9;
  cairo_translate(cr, c.cx(), c.cy());
  cairo_rotate(cr, 2 * PI * c.phase());
  cairo_new_path(cr);
  for (int i = 0; i < 11; i++) {
    // Corners are evenly spaced in angle and only their distance varies, so the outline never
    // crosses itself or goes beyond r.
    double a = 2 * PI * i / 11, d = r * uniform(rng, 0.72, 1.0);
    cairo_line_to(cr, d * std::cos(a), d * std::sin(a));
  }
  cairo_close_path(cr);
  Rgb col = cellColor(c);
  // Set up in the rotated coordinates, so the bright side turns together with the rock.
  cairo_pattern_t* p = cairo_pattern_create_radial(-r * 0.4, -r * 0.4, 1, 0, 0, r);
  Rgb light = col.mix(PAINT_OBJECTS_WHITE, 0.3), dark = col.scaled(0.4);
  cairo_pattern_add_color_stop_rgb(p, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(p, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  bool lava = c.row.number("lava", 0) > 0;
  // Carries on with the same generator, so the spots keep their places from frame to frame. Adding
  // or removing a draw above would move them all.
  for (int i = 0; i < 4; i++) {  // craters or lava cracks
    double a = uniform(rng, 0, 2 * PI), d = uniform(rng, 0, r * 0.5);
    setColor(cr, lava ? Rgb{1, 0.4, 0.05} : dark, lava ? 0.9 : 0.8);
    cairo_arc(cr, d * std::cos(a), d * std::sin(a), r * uniform(rng, 0.1, 0.2), 0, 2 * PI);
    cairo_fill(cr);
  }
}

// A gold coin spinning about its vertical axis.
void coin(cairo_t* cr, const PaintCell& c) {
  // Half a turn per cycle is enough because both faces look alike: the width is full at phase 0,
  // about 0.71 at 0.25, zero at 0.5 and full again at 1.
  double squash = std::fabs(std::cos(PI * c.phase()));
  // The floor of 1.5 keeps a thin edge visible when the coin is seen side on.
  double rx = std::max(c.r() * 0.9 * squash, 1.5), ry = c.r() * 0.9;
  ellipse(cr, c.cx(), c.cy(), rx, ry);
  fillOutlined(cr, {1, 0.8, 0.15}, 1.2);
  ellipse(cr, c.cx(), c.cy(), rx * 0.7, ry * 0.7);
  setColor(cr, {0.85, 0.6, 0.05});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  setColor(cr, PAINT_OBJECTS_WHITE, 0.7);
  // The glint is sized from rx, so it narrows along with the coin.
  ellipse(cr, c.cx() - rx * 0.3, c.cy() - ry * 0.4, rx * 0.15, ry * 0.2);
  cairo_fill(cr);
}

void drumstick(cairo_t* cr, double cx, double cy, double r) {
  // The bone is stroked first so that the meat covers its upper end.
  setColor(cr, {0.95, 0.92, 0.85});
  cairo_set_line_width(cr, r * 0.25);
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, cx + r * 0.8, cy + r * 0.8);
  cairo_stroke(cr);
  ellipse(cr, cx - r * 0.15, cy - r * 0.15, r * 0.6, r * 0.5);
  fillOutlined(cr, {0.75, 0.4, 0.15}, 1);
}

}  // namespace

// A hamburger of radius r around (x, y): domed bun with sesame seeds, lettuce, cheese, patty,
// flat bottom bun.
void hamburger(cairo_t* cr, double x, double y, double r) {
  // Works upwards from the bottom bun, each layer overlapping the one before, so changing the
  // order changes what is hidden. Everything scales with r, which lets food and burger share it at
  // different sizes.
  const Rgb bun{0.92, 0.62, 0.28};
  roundRect(cr, x - r * 0.85, y + r * 0.45, r * 1.7, r * 0.35, r * 0.15);
  fillOutlined(cr, bun, 1);
  roundRect(cr, x - r * 0.9, y + r * 0.12, r * 1.8, r * 0.36, r * 0.16);
  fillOutlined(cr, {0.42, 0.22, 0.1}, 1);
  // The two lower corners lie at different heights, so the slice hangs unevenly over the patty.
  cairo_move_to(cr, x - r * 0.95, y + r * 0.08);
  cairo_line_to(cr, x + r * 0.95, y + r * 0.08);
  cairo_line_to(cr, x + r * 0.55, y + r * 0.3);
  cairo_line_to(cr, x + r * 0.2, y + r * 0.12);
  cairo_close_path(cr);
  fillOutlined(cr, {1, 0.82, 0.15}, 1);
  // The lower edge is a zigzag of nine points, dipping to 0.16 r at odd steps and 0.04 r at even
  // ones. The top edge is hidden by the bun drawn next.
  cairo_move_to(cr, x - r * 0.98, y);
  for (int i = 0; i <= 8; i++)
    cairo_line_to(cr, x - r * 0.98 + r * 1.96 * i / 8, y + (i % 2 ? r * 0.16 : r * 0.04));
  cairo_line_to(cr, x + r * 0.98, y - r * 0.05);
  cairo_close_path(cr);
  fillOutlined(cr, {0.35, 0.75, 0.2}, 1);
  cairo_move_to(cr, x - r * 0.9, y);
  // A curve with both control points 0.85 r up peaks at three quarters of that, about 0.64 r, so
  // the highest seed at 0.48 r still lies on the bun.
  cairo_curve_to(cr, x - r * 0.9, y - r * 0.85, x + r * 0.9, y - r * 0.85, x + r * 0.9, y);
  cairo_close_path(cr);
  fillOutlined(cr, bun, 1);
  setColor(cr, {1, 0.97, 0.85});
  static const double seeds[5][2] = {{-0.45, -0.3}, {-0.15, -0.48}, {0.2, -0.42}, {0.5, -0.25}, {0.05, -0.22}};
  for (const auto& seed : seeds) {
    ellipse(cr, x + seed[0] * r, y + seed[1] * r, r * 0.07, r * 0.04);
    cairo_fill(cr);
  }
}

namespace {

// Food types 0-8: drumstick, burger, pizza, hot dog, ice cream, doughnut, cheese, apple, roast.
void food(cairo_t* cr, const PaintCell& c) {
  double x = c.cx(), y = c.cy(), r = c.r() * 0.85;
  // Indexes past 8 start over, so index 9 is a drumstick again.
  switch (c.index % 9) {
    case 0: drumstick(cr, x, y, r); break;
    case 1: hamburger(cr, x, y, r); break;
    case 2:
      cairo_move_to(cr, x, y + r);
      cairo_line_to(cr, x - r * 0.8, y - r * 0.7);
      cairo_curve_to(cr, x - r * 0.3, y - r, x + r * 0.3, y - r, x + r * 0.8, y - r * 0.7);
      cairo_close_path(cr);
      fillOutlined(cr, {1, 0.8, 0.3}, 1);
      setColor(cr, {0.8, 0.1, 0.1});
      // The middle topping sits 0.3 r lower than the outer two, following the slice as it narrows
      // towards its tip.
      for (int i = 0; i < 3; i++) {
        cairo_arc(cr, x + (i - 1) * r * 0.3, y - r * 0.35 + (i % 2) * r * 0.3, r * 0.12, 0, 2 * PI);
        cairo_fill(cr);
      }
      break;
    case 3:
      roundRect(cr, x - r, y - r * 0.3, r * 2, r * 0.6, r * 0.3);
      fillOutlined(cr, {0.95, 0.7, 0.35}, 1);
      // The sausage is 2.1 r long against the bun's 2 r, so 0.05 r sticks out at each end.
      roundRect(cr, x - r * 1.05, y - r * 0.12, r * 2.1, r * 0.24, r * 0.12);
      fillOutlined(cr, {0.7, 0.2, 0.15}, 1);
      break;
    case 4:
      cairo_move_to(cr, x - r * 0.45, y);
      cairo_line_to(cr, x, y + r);
      cairo_line_to(cr, x + r * 0.45, y);
      cairo_close_path(cr);
      fillOutlined(cr, {0.85, 0.6, 0.3}, 1);
      // The scoop comes after the cone and reaches 0.38 r below its top edge, hiding the flat rim.
      cairo_arc(cr, x, y - r * 0.1, r * 0.48, 0, 2 * PI);
      fillOutlined(cr, {1, 0.7, 0.8}, 1);
      break;
    case 5:
      cairo_arc(cr, x, y, r * 0.85, 0, 2 * PI);
      // The inner circle runs the opposite way to the outer one, so under cairo's default winding
      // rule the two cancel and leave a hole. Run the same way, it would be filled in.
      cairo_arc_negative(cr, x, y, r * 0.3, 2 * PI, 0);
      fillOutlined(cr, {0.9, 0.5, 0.7}, 1);
      break;
    case 6:
      cairo_move_to(cr, x - r, y + r * 0.5);
      cairo_line_to(cr, x + r, y + r * 0.5);
      cairo_line_to(cr, x + r, y - r * 0.1);
      cairo_line_to(cr, x - r, y - r * 0.6);
      cairo_close_path(cr);
      fillOutlined(cr, {1, 0.85, 0.2}, 1);
      setColor(cr, {0.85, 0.65, 0.1});
      cairo_arc(cr, x + r * 0.3, y + r * 0.15, r * 0.15, 0, 2 * PI);
      cairo_fill(cr);
      break;
    case 7:
      cairo_arc(cr, x, y + r * 0.1, r * 0.8, 0, 2 * PI);
      fillOutlined(cr, {0.85, 0.1, 0.1}, 1);
      setColor(cr, {0.2, 0.7, 0.2});
      ellipse(cr, x + r * 0.25, y - r * 0.75, r * 0.3, r * 0.12);
      cairo_fill(cr);
      break;
    default:
      ellipse(cr, x, y, r, r * 0.65);
      fillOutlined(cr, {0.7, 0.35, 0.1}, 1);
      // A half-size drumstick laid over the roast serves as its leg.
      drumstick(cr, x + r * 0.5, y - r * 0.2, r * 0.5);
      break;
  }
}

// Wrapped box; wobbles over the frames.
void giftbox(cairo_t* cr, const PaintCell& c) {
  cairo_translate(cr, c.cx(), c.cy());
  // Rocks by up to 0.15 radians, about 9 degrees, each way. The sine is zero at phase 0 and 1, so
  // the loop closes smoothly.
  cairo_rotate(cr, 0.15 * std::sin(2 * PI * c.phase()));
  double s = c.r() * 0.8;
  cairo_rectangle(cr, -s, -s * 0.7, 2 * s, 1.6 * s);
  fillOutlined(cr, cellColor(c), 1);
  setColor(cr, {1, 0.9, 0.3});
  // Both ribbon strips go into one path and are filled together; their top and left edges line up
  // with the box.
  cairo_rectangle(cr, -s * 0.15, -s * 0.7, s * 0.3, 1.6 * s);
  cairo_rectangle(cr, -s, -s * 0.05, 2 * s, s * 0.3);
  cairo_fill(cr);
}

// A bow that flutters over the frames.
void giftbow(cairo_t* cr, const PaintCell& c) {
  // Ranges from 0.6 to 1. At 0.6 the loops end 0.088 of the width from the middle, still under the
  // knot's radius of 0.1, so no gap opens.
  double flutter = 0.8 + 0.2 * std::sin(2 * PI * c.phase());
  for (int side = -1; side <= 1; side += 2) {
    ellipse(cr, c.cx() + side * c.w * 0.22, c.cy(), c.w * 0.22 * flutter, c.h * 0.18);
    fillOutlined(cr, cellColor(c), 1);
  }
  cairo_arc(cr, c.cx(), c.cy(), c.w * 0.1, 0, 2 * PI);
  fillOutlined(cr, cellColor(c).scaled(0.8), 1);
}

// Frame 0: the box, frame 1: its ribbon.
void present(cairo_t* cr, const PaintCell& c) {
  // Both frames take their measurements from this s, so the ribbon fits exactly when it is laid
  // over the box. Any index other than 0 draws the ribbon.
  double s = c.r() * 0.8;
  if (c.index == 0) {
    cairo_rectangle(cr, c.cx() - s, c.cy() - s * 0.8, 2 * s, 1.8 * s);
    fillOutlined(cr, {0.2, 0.5, 0.9}, 1.5);
    return;
  }
  setColor(cr, {1, 0.2, 0.3});
  cairo_rectangle(cr, c.cx() - s * 0.15, c.cy() - s * 0.8, s * 0.3, 1.8 * s);
  cairo_rectangle(cr, c.cx() - s, c.cy() - s * 0.05, 2 * s, s * 0.3);
  cairo_fill(cr);
  for (int side = -1; side <= 1; side += 2) {
    ellipse(cr, c.cx() + side * s * 0.35, c.cy() - s * 0.95, s * 0.35, s * 0.2);
    fillOutlined(cr, {1, 0.2, 0.3}, 1);
  }
}

// Nucleus with three electron orbits; electrons move over the frames.
void atom(cairo_t* cr, const PaintCell& c) {
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 3; i++) {
    cairo_save(cr);
    cairo_translate(cr, c.cx(), c.cy());
    // The orbits are turned by 0, 60 and 120 degrees.
    cairo_rotate(cr, PI * i / 3);
    setColor(cr, {0.5, 0.8, 1});
    ellipse(cr, 0, 0, c.r() * 0.9, c.r() * 0.3);
    cairo_stroke(cr);
    // Starts the electrons a third of a turn apart. The glow below uses the same 0.9 and 0.3 radii
    // as the orbit ellipse, so each electron stays on its line.
    double a = 2 * PI * (c.phase() + i / 3.0);
    glowDisc(cr, c.r() * 0.9 * std::cos(a), c.r() * 0.3 * std::sin(a), c.r() * 0.2, {0.6, 0.9, 1});
    cairo_restore(cr);
  }
  // Painted last, over the point where the orbits cross.
  shadedDisc(cr, c.cx(), c.cy(), c.r() * 0.22, {1, 0.3, 0.3});
}

void rocketShape(cairo_t* cr, const PaintCell& c, const Rgb& body) {
  // Since w is half of c.w, the fin tips reach that far on both sides of x. The fins go first and
  // the body covers their roots.
  double w = c.w * 0.5, x = c.cx();
  for (int side = -1; side <= 1; side += 2) {
    cairo_move_to(cr, x + side * w * 0.4, c.h * 0.55);
    cairo_line_to(cr, x + side * w, c.h * 0.8);
    cairo_line_to(cr, x + side * w * 0.4, c.h * 0.78);
    cairo_close_path(cr);
    fillOutlined(cr, {0.8, 0.15, 0.1}, 1);
  }
  // The outline begins and ends at the nose, so it needs no explicit close.
  cairo_move_to(cr, x, c.h * 0.05);
  cairo_curve_to(cr, x + w * 0.5, c.h * 0.2, x + w * 0.45, c.h * 0.5, x + w * 0.4, c.h * 0.8);
  cairo_line_to(cr, x - w * 0.4, c.h * 0.8);
  cairo_curve_to(cr, x - w * 0.45, c.h * 0.5, x - w * 0.5, c.h * 0.2, x, c.h * 0.05);
  fillOutlined(cr, body, 1);
  setColor(cr, {0.2, 0.5, 0.9});
  cairo_arc(cr, x, c.h * 0.35, w * 0.15, 0, 2 * PI);
  cairo_fill(cr);
}

void rocket(cairo_t* cr, const PaintCell& c) { rocketShape(cr, c, {0.9, 0.9, 0.92}); }

// The super missile lying along +x, nose at the right edge: the game turns its sprite by the
// heading, so the nose leads the flight. The tail sits 13 units behind the centre, where the
// exhaust trail starts; a flickering flame fills the frame behind it.
void missile(cairo_t* cr, const PaintCell& c) {
  // The nose stops one unit short of the edge to leave room for the outline. Lengths along the
  // flight axis are fixed units, while thickness follows c.h.
  const double tail = c.cx() - 13, nose = c.w - 1, y = c.cy(), half = c.h * 0.2;
  // Stays between 0.6 and 1: about 0.92 at index 0, 0.98 at index 1 and 0.72 at index 2, which
  // gives an uneven flicker.
  const double flick = 0.6 + 0.4 * std::fabs(std::sin(PI * (c.index + 1) * 0.7));
  // Fades from pale yellow at the tail to fully transparent at x = 0, so the flame is not cut off
  // at the frame's edge.
  cairo_pattern_t* p = cairo_pattern_create_linear(tail, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.6, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.4, 0, 0);
  cairo_set_source(cr, p);
  // Centre and radius change together, so the front end stays at tail + 4, under the body, while
  // the back end moves between 7.6 and 10 units behind the tail.
  ellipse(cr, tail - 3 * flick, y, 4 + 3 * flick, half * 0.8);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  for (int side = -1; side <= 1; side += 2) {  // swept fins at the tail
    cairo_move_to(cr, tail + 8, y + side * half);
    cairo_line_to(cr, tail, y + side * c.h * 0.46);
    cairo_line_to(cr, tail + 2, y + side * half);
    cairo_close_path(cr);
    fillOutlined(cr, {0.8, 0.15, 0.1}, 1);
  }
  cairo_move_to(cr, tail, y - half);
  cairo_line_to(cr, nose - 10, y - half);
  cairo_curve_to(cr, nose - 4, y - half, nose, y - half * 0.4, nose, y);
  cairo_curve_to(cr, nose, y + half * 0.4, nose - 4, y + half, nose - 10, y + half);
  cairo_line_to(cr, tail, y + half);
  cairo_close_path(cr);
  fillOutlined(cr, {0.55, 0.6, 0.5}, 1);
  setColor(cr, {0.85, 0.2, 0.1});  // warhead band behind the nose cone
  // Inset by one unit at top and bottom so that the body's outline stays visible.
  cairo_rectangle(cr, nose - 12, y - half + 1, 2.5, 2 * half - 2);
  cairo_fill(cr);
}

// Turret heads: a domed base with a barrel at different angles.
void turret(cairo_t* cr, const PaintCell& c) {
  cairo_save(cr);
  cairo_translate(cr, c.cx(), c.cy());
  // Index 2 points straight up, and each step turns the barrel by 0.35 radians, about 20 degrees.
  // Index 4 therefore leans 40 degrees to the right.
  cairo_rotate(cr, (c.index - 2) * 0.35);
  cairo_rectangle(cr, -c.w * 0.07, -c.h * 0.48, c.w * 0.14, c.h * 0.45);
  fillOutlined(cr, METAL.scaled(0.8), 1);
  cairo_restore(cr);
  // The base is drawn over the barrel's lower end, so the barrel seems to come out from under it
  // at each angle.
  shadedDisc(cr, c.cx(), c.cy(), c.r() * 0.45, {0.6, 0.3, 0.6});
  glowDisc(cr, c.cx(), c.cy(), c.r() * 0.15, {1, 0.3, 0.3});
}

// A frying pan turning over the frames.
void fryingPan(cairo_t* cr, const PaintCell& c) {
  cairo_translate(cr, c.cx(), c.cy());
  cairo_rotate(cr, 2 * PI * c.phase());
  setColor(cr, {0.35, 0.2, 0.1});
  // The handle starts at 0.45 r(), exactly where the pan's edge ends (-0.15 + 0.6), and runs out
  // to 1. Pan and handle therefore turn about a point between them rather than about the pan's
  // middle.
  cairo_rectangle(cr, c.r() * 0.45, -c.r() * 0.08, c.r() * 0.55, c.r() * 0.16);
  cairo_fill(cr);
  cairo_arc(cr, -c.r() * 0.15, 0, c.r() * 0.6, 0, 2 * PI);
  fillOutlined(cr, {0.25, 0.25, 0.28}, 2);
  cairo_arc(cr, -c.r() * 0.15, 0, c.r() * 0.45, 0, 2 * PI);
  setColor(cr, {0.4, 0.4, 0.45});
  cairo_fill(cr);
}

// Space burger: frame 0 the burger, frame 1 its glow.
void burger(cairo_t* cr, const PaintCell& c) {
  // The glow is a separate picture, so it can be laid over or under the burger independently.
  if (c.index == 1) {
    glowDisc(cr, c.cx(), c.cy(), c.r(), {1, 0.8, 0.3});
    return;
  }
  hamburger(cr, c.cx(), c.cy(), c.r() * 0.9);
}

void fish(cairo_t* cr, const PaintCell& c) {
  // Starts at the mouth on the left, follows the back to the tail and returns along the belly,
  // mirroring the same heights. The path ends where it began.
  cairo_move_to(cr, c.w * 0.05, c.cy());
  cairo_curve_to(cr, c.w * 0.3, c.h * 0.05, c.w * 0.6, c.h * 0.05, c.w * 0.78, c.cy());
  cairo_line_to(cr, c.w * 0.97, c.h * 0.15);
  cairo_line_to(cr, c.w * 0.97, c.h * 0.85);
  cairo_line_to(cr, c.w * 0.78, c.cy());
  cairo_curve_to(cr, c.w * 0.6, c.h * 0.95, c.w * 0.3, c.h * 0.95, c.w * 0.05, c.cy());
  fillOutlined(cr, cellColor(c), 1);
  setColor(cr, PAINT_OBJECTS_BLACK);
  cairo_arc(cr, c.w * 0.2, c.h * 0.42, c.h * 0.07, 0, 2 * PI);
  cairo_fill(cr);
}

void bugle(cairo_t* cr, const PaintCell& c) {
  Rgb brass{0.95, 0.75, 0.2};
  // A narrow tube on the left that flares to the bell on the right. The loop of tubing is stroked
  // over it afterwards.
  cairo_move_to(cr, c.w * 0.1, c.h * 0.45);
  cairo_line_to(cr, c.w * 0.6, c.h * 0.42);
  cairo_line_to(cr, c.w * 0.9, c.h * 0.15);
  cairo_line_to(cr, c.w * 0.9, c.h * 0.85);
  cairo_line_to(cr, c.w * 0.6, c.h * 0.58);
  cairo_line_to(cr, c.w * 0.1, c.h * 0.55);
  cairo_close_path(cr);
  fillOutlined(cr, brass, 1.5);
  setColor(cr, brass.scaled(0.7));
  cairo_set_line_width(cr, 3);
  ellipse(cr, c.w * 0.35, c.h * 0.65, c.w * 0.2, c.h * 0.15);
  cairo_stroke(cr);
}

// A starship: saucer section, hull and two nacelles, seen from the side.
void starship(cairo_t* cr, const PaintCell& c) {
  for (int i = 0; i < 2; i++) {
    // The second nacelle is 0.1 of the height lower, which equals its thickness, so the two touch.
    roundRect(cr, c.w * 0.05, c.h * (0.15 + i * 0.1), c.w * 0.45, c.h * 0.1, c.h * 0.05);
    fillOutlined(cr, METAL, 1);
  }
  ellipse(cr, c.w * 0.45, c.h * 0.65, c.w * 0.25, c.h * 0.1);
  fillOutlined(cr, METAL, 1);
  ellipse(cr, c.w * 0.75, c.h * 0.4, c.w * 0.22, c.h * 0.12);
  fillOutlined(cr, METAL.mix(PAINT_OBJECTS_WHITE, 0.2), 1);
  setColor(cr, METAL.scaled(0.6));
  cairo_set_line_width(cr, 3);
  // Both struts are collected in one path and stroked together, over the parts they connect.
  cairo_move_to(cr, c.w * 0.3, c.h * 0.3);
  cairo_line_to(cr, c.w * 0.4, c.h * 0.6);
  cairo_move_to(cr, c.w * 0.6, c.h * 0.62);
  cairo_line_to(cr, c.w * 0.7, c.h * 0.45);
  cairo_stroke(cr);
}

void sphereShip(cairo_t* cr, const PaintCell& c) {
  shadedDisc(cr, c.cx(), c.cy(), c.r() * 0.9, METAL);
  setColor(cr, METAL.scaled(0.5));
  cairo_set_line_width(cr, 1.5);
  // The ellipses share the sphere's width and take a quarter, a half and three quarters of its
  // height, so they meet at the sides like bands round a ball. A fourth would only repeat the rim.
  for (int i = 1; i < 4; i++) {
    ellipse(cr, c.cx(), c.cy(), c.r() * 0.9, c.r() * 0.9 * i / 4);
    cairo_stroke(cr);
  }
  glowDisc(cr, c.cx(), c.cy(), c.r() * 0.25, {1, 0.2, 0.2});
}

void eggShip(cairo_t* cr, const PaintCell& c) {
  ellipse(cr, c.cx(), c.h * 0.45, c.w * 0.3, c.h * 0.42);
  fillOutlined(cr, {1, 0.97, 0.9}, 2);
  // The ring is wider than the egg and drawn over it, so the lower part of the egg appears to sit
  // in it.
  ellipse(cr, c.cx(), c.h * 0.7, c.w * 0.48, c.h * 0.12);
  fillOutlined(cr, METAL, 1.5);
  setColor(cr, {0.3, 0.7, 1});
  ellipse(cr, c.cx(), c.h * 0.35, c.w * 0.1, c.h * 0.1);
  cairo_fill(cr);
}

void raygun(cairo_t* cr, const PaintCell& c) {
  roundRect(cr, c.w * 0.15, c.h * 0.35, c.w * 0.6, c.h * 0.2, c.h * 0.08);
  fillOutlined(cr, {0.3, 0.8, 0.3}, 1);
  roundRect(cr, c.w * 0.2, c.h * 0.5, c.w * 0.15, c.h * 0.35, c.h * 0.05);
  fillOutlined(cr, {0.3, 0.5, 0.3}, 1);
  // The rings stand 0.06 of the width apart and grow towards the muzzle, with half-heights of
  // 0.08, 0.12 and 0.16.
  for (int i = 0; i < 3; i++) {
    ellipse(cr, c.w * (0.78 + i * 0.06), c.h * 0.45, c.w * 0.02, c.h * (0.08 + i * 0.04));
    fillOutlined(cr, {0.8, 0.8, 0.2}, 1);
  }
}

// Boss clothes: one item each, drawn as a flat garment.
void clothes(cairo_t* cr, const PaintCell& c) {
  std::string item = c.row.arg("item");
  double w = c.w, h = c.h;
  // A gloves row yields two pictures: index 1 is a single fist, any other index the pair. The fist
  // can also be requested directly as "glovePiece".
  if (item == "gloves" && c.index == 1) item = "glovePiece";
  if (item == "gloves") {
    // A pair of cartoon gloves, fingers up, thumbs inwards, with a cuff.
    const Rgb white{1, 1, 1}, cuff{0.85, 0.85, 0.9};
    for (int side = 0; side < 2; side++) {
      // The left glove is centred at 0.25 of the width and the right one at 0.75. mirror flips
      // only the thumb, as the rest looks much the same on both hands.
      double x = w * (0.25 + 0.5 * side), mirror = side ? -1 : 1, f = w * 0.055;
      for (int i = 0; i < 4; i++) {
        double fx = x - w * 0.13 + i * w * 0.07 * 1.05;
        // The two outer fingers start 0.08 of the height lower than the middle ones. The palm,
        // drawn next, covers the lower ends of all four.
        roundRect(cr, fx - f * 0.5, h * (0.1 + (i == 0 || i == 3 ? 0.08 : 0)), f, h * 0.4, f * 0.5);
        fillOutlined(cr, white, 1.2);
      }
      roundRect(cr, x - w * 0.15, h * 0.35, w * 0.3, h * 0.38, w * 0.06);
      fillOutlined(cr, white, 1.2);
      cairo_save(cr);
      cairo_translate(cr, x + mirror * w * 0.16, h * 0.6);
      // A positive angle turns clockwise on screen, so the left glove's thumb leans right and the
      // right glove's leans left, towards each other.
      cairo_rotate(cr, mirror * 0.9);
      roundRect(cr, -f * 0.55, -h * 0.22, f * 1.1, h * 0.3, f * 0.55);
      fillOutlined(cr, white, 1.2);
      cairo_restore(cr);
      roundRect(cr, x - w * 0.13, h * 0.72, w * 0.26, h * 0.18, w * 0.03);
      fillOutlined(cr, cuff, 1.2);
    }
  } else if (item == "glovePiece") {
    // A clenched fist: a round glove with finger creases and the thumb across them.
    cairo_arc(cr, w / 2, h / 2, w * 0.35, 0, 2 * PI);
    fillOutlined(cr, {1, 1, 1}, 1);
    setColor(cr, {0.55, 0.55, 0.6});
    cairo_set_line_width(cr, 1);
    for (int i = 1; i < 4; i++) {
      // Three creases at 0.35, 0.5 and 0.65 of the width, gathered into one path for a single
      // stroke.
      cairo_move_to(cr, w * (0.2 + i * 0.15), h * 0.2);
      cairo_line_to(cr, w * (0.2 + i * 0.15), h * 0.45);
    }
    cairo_stroke(cr);
    cairo_save(cr);  // the thumb folded across the front
    cairo_translate(cr, w * 0.45, h * 0.6);
    cairo_rotate(cr, -0.35);
    ellipse(cr, 0, 0, w * 0.22, h * 0.09);
    cairo_restore(cr);
    // The thumb's path survives the restore, because cairo does not count the path as saved state.
    fillOutlined(cr, {1, 1, 1}, 1);
  } else if (item == "scarf") {
    roundRect(cr, w * 0.05, h * 0.3, w * 0.9, h * 0.25, h * 0.1);
    // Both pieces are in one path and run the same way round, so their overlap is filled rather
    // than cut out.
    roundRect(cr, w * 0.6, h * 0.4, w * 0.15, h * 0.55, h * 0.05);
    fillOutlined(cr, {0.85, 0.15, 0.2}, 1.5);
  } else if (item == "boots") {
    for (int side = 0; side < 2; side++) {
      // Both boots use the same outline, shifted by half the width, so the toes point the same
      // way.
      double x = w * (0.1 + 0.5 * side);
      cairo_move_to(cr, x, h * 0.1);
      cairo_line_to(cr, x + w * 0.15, h * 0.1);
      cairo_line_to(cr, x + w * 0.15, h * 0.65);
      cairo_line_to(cr, x + w * 0.35, h * 0.7);
      cairo_line_to(cr, x + w * 0.35, h * 0.9);
      cairo_line_to(cr, x, h * 0.9);
      cairo_close_path(cr);
      fillOutlined(cr, {0.35, 0.2, 0.1}, 1.5);
    }
  } else if (item == "cap") {
    // From PI to 2 * PI is the upper half, since y grows downwards. Closing the path adds the flat
    // lower edge.
    cairo_arc(cr, w / 2, h * 0.7, w * 0.3, PI, 2 * PI);
    cairo_close_path(cr);
    fillOutlined(cr, {0.2, 0.3, 0.8}, 1.5);
    roundRect(cr, w * 0.5, h * 0.62, w * 0.45, h * 0.14, h * 0.06);
    fillOutlined(cr, {0.15, 0.2, 0.6}, 1.5);
  } else if (item == "underwear") {
    fractionPath(cr, w, h, {{0.2, 0.15}, {0.8, 0.15}, {0.7, 0.85}, {0.5, 0.6}, {0.3, 0.85}});
    fillOutlined(cr, {1, 0.6, 0.8}, 1.5);
    setColor(cr, {1, 1, 1});
    for (int i = 0; i < 4; i++) {
      // The dots have a fixed radius of 3, while their positions scale with the cell.
      cairo_arc(cr, w * (0.32 + i * 0.12), h * 0.35, 3, 0, 2 * PI);
      cairo_fill(cr);
    }
  } else if (item == "pants") {
    fractionPath(cr, w, h, {{0.25, 0.1}, {0.75, 0.1}, {0.8, 0.9}, {0.55, 0.9}, {0.5, 0.4}, {0.45, 0.9}, {0.2, 0.9}});
    fillOutlined(cr, {0.25, 0.35, 0.6}, 1.5);
  } else {  // coat, shirt, undershirt: a top with sleeves
    // Any name not handled above ends up here too: it gets the undershirt's colour but the shirt's
    // sleeves, hem and buttons.
    Rgb col = item == "coat" ? Rgb{0.45, 0.3, 0.2} : item == "shirt" ? Rgb{0.9, 0.9, 0.6} : Rgb{0.95, 0.95, 0.95};
    // Sets how far the sleeve tips reach: 0.2 takes them to the cell's edges at 0 and 1, while
    // 0.05 stops at 0.15 and 0.85.
    double sleeve = item == "undershirt" ? 0.05 : 0.2;
    double hem = item == "coat" ? 0.95 : 0.85;
    fractionPath(cr, w, h, {{0.35, 0.1}, {0.65, 0.1}, {0.8 + sleeve, 0.35}, {0.72, 0.42}, {0.72, hem},
                            {0.28, hem}, {0.28, 0.42}, {0.2 - sleeve, 0.35}});
    fillOutlined(cr, col, 1.5);
    if (item != "undershirt") {
      setColor(cr, col.scaled(0.5));
      // The buttons run from 0.3 to 0.69 of the height, above the shortest hem at 0.85.
      for (int i = 0; i < 4; i++) {
        cairo_arc(cr, w * 0.5, h * (0.3 + i * 0.13), 2.5, 0, 2 * PI);
        cairo_fill(cr);
      }
    }
  }
}

// A planet: shaded sphere with land masses (land=) or rings (rings=1).
void planet(cairo_t* cr, const PaintCell& c) {
  // Seeded with the index, so frames of one row get different land masses.
  std::mt19937 rng = cellRandom(c);
  double r = std::min(c.w, c.h) * 0.45;
  bool rings = c.row.number("rings", 0) > 0;
  // The rings reach 1.6 times r, or 0.64 of the height, to each side, so a ringed planet needs a
  // cell wider than it is tall.
  if (rings) r = c.h * 0.4;
  auto ringArc = [&](double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, c.cx(), c.cy());
    // Flattens the circle to a quarter of its height, as if the rings were seen at a slant.
    cairo_scale(cr, 1, 0.25);
    cairo_set_line_width(cr, r * 0.25);
    setColor(cr, {0.9, 0.8, 0.6}, 0.8);
    cairo_arc(cr, 0, 0, r * 1.6, from, to);
    cairo_restore(cr);
    cairo_stroke(cr);
  };
  // The far half, the upper arc, goes behind the sphere, and the near half is added after it.
  // Drawing both at once would spoil the depth.
  if (rings) ringArc(PI, 2 * PI);
  shadedDisc(cr, c.cx(), c.cy(), r, cellColor(c));
  if (!c.row.arg("land").empty()) {
    cairo_save(cr);
    cairo_arc(cr, c.cx(), c.cy(), r, 0, 2 * PI);
    // Land centres can lie almost a full radius out, so patches would spill over the edge without
    // this clip. The restore lifts it again; otherwise the front ring would be cut off as well.
    cairo_clip(cr);
    setColor(cr, hexColor(c.row.arg("land")), 0.9);
    for (int i = 0; i < 7; i++) {
      ellipse(cr, c.cx() + uniform(rng, -0.7, 0.7) * r, c.cy() + uniform(rng, -0.7, 0.7) * r,
              r * uniform(rng, 0.15, 0.35), r * uniform(rng, 0.1, 0.3));
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  if (rings) ringArc(0, PI);
}

// Alien ground: a strip of green hills with craters.
void surface(cairo_t* cr, const PaintCell& c) {
  std::mt19937 rng = cellRandom(c);
  cairo_move_to(cr, 0, c.h);
  // The ridge stays between 0.3 and 0.5 of the height. The outline starts and ends at the bottom
  // corners, so the ground below is filled.
  for (double x = 0; x <= c.w; x += c.w / 16) cairo_line_to(cr, x, c.h * uniform(rng, 0.3, 0.5));
  cairo_line_to(cr, c.w, c.h);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, c.h * 0.3, 0, c.h);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.4, 0.9, 0.3);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.1, 0.3, 0.1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  setColor(cr, {0.1, 0.35, 0.1});
  for (int i = 0; i < 6; i++) {
    // Crater centres lie at 0.65 of the height or lower, below the deepest possible dip in the
    // ridge at 0.5. Their sizes are in fixed units.
    ellipse(cr, uniform(rng, 0, c.w), c.h * uniform(rng, 0.65, 0.9), uniform(rng, 6, 16), 4);
    cairo_fill(cr);
  }
}

}  // namespace

// Assignment replaces an entry already stored under the same name. The shared shapes hamburger,
// drumstick, shipShape and rocketShape have no entry and are reached only through the painters
// that call them.
void addObjectPainters(PainterTable& t) {
  t["ship"] = ship;
  t["ghostShip"] = ghostShip;
  t["saucer"] = saucer;
  t["asteroid"] = asteroid;
  t["coin"] = coin;
  t["food"] = food;
  t["giftbox"] = giftbox;
  t["giftbow"] = giftbow;
  t["present"] = present;
  t["atom"] = atom;
  t["rocket"] = rocket;
  t["missile"] = missile;
  t["turret"] = turret;
  t["fryingPan"] = fryingPan;
  t["burger"] = burger;
  t["fish"] = fish;
  t["bugle"] = bugle;
  t["starship"] = starship;
  t["sphereShip"] = sphereShip;
  t["eggShip"] = eggShip;
  t["raygun"] = raygun;
  t["clothes"] = clothes;
  t["planet"] = planet;
  t["surface"] = surface;
}
