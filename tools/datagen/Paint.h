#pragma once
// Drawing routines for sprite frames. A painter draws one frame of a texture into a Cairo
// context whose user space is the frame: (0, 0) top-left, (w, h) bottom-right.
#include <cairo.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <string>

#include "Manifest.h"

struct PaintCell {
  const ManifestRow& row;
  int index;  // frame number
  int count;  // frames of the texture
  double w, h;
  double phase() const { return count > 1 ? double(index) / count : 0.0; }  // 0..1 over frames
  double cx() const { return w / 2; }
  double cy() const { return h / 2; }
  double r() const { return (w < h ? w : h) / 2; }
};

using Painter = std::function<void(cairo_t*, const PaintCell&)>;
using PainterTable = std::map<std::string, Painter>;

const PainterTable& painters();
void addEffectPainters(PainterTable& table);
void addCreaturePainters(PainterTable& table);
void addObjectPainters(PainterTable& table);
void addGuiPainters(PainterTable& table);

// Helpers shared by the painters.
struct Rgb {
  double r, g, b;
  Rgb mix(const Rgb& o, double t) const { return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t}; }
  Rgb scaled(double k) const { return {r * k, g * k, b * k}; }
};
Rgb hexColor(const std::string& hex);
// The row's colour: "colors=a,b,c" picks by frame index, else "color=", else the fallback.
Rgb cellColor(const PaintCell& cell, const std::string& fallback = "ffffff");
void setColor(cairo_t* cr, const Rgb& c, double alpha = 1.0);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void roundRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void polygon(cairo_t* cr, double cx, double cy, double radius, int sides, double angle);
// Radial glow: `inner` at the centre fading to transparent at radius.
void glowDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c, double alpha = 1.0);
// Sphere shading: a disc lit from the top-left.
void shadedDisc(cairo_t* cr, double cx, double cy, double radius, const Rgb& c);
// A path through points given as fractions of (w, h), closed.
void fractionPath(cairo_t* cr, double w, double h, std::initializer_list<std::pair<double, double>> points);
// Linear gradient from (x0, y0) to (x1, y1): transparent colour, white in the middle, transparent.
// The caller sets it as source and destroys it.
cairo_pattern_t* fadeBand(double x0, double y0, double x1, double y1, const Rgb& c);
// Fill the current path and stroke it with a darker outline.
void fillOutlined(cairo_t* cr, const Rgb& c, double lineWidth);
// Centred text in the bold face; '/' starts a new line, '_' is a space.
void centredText(cairo_t* cr, const std::string& text, double cx, double cy, double size, const Rgb& c);
std::mt19937 cellRandom(const PaintCell& cell);
// A hamburger of radius r around (x, y).
void hamburger(cairo_t* cr, double x, double y, double r);
double uniform(std::mt19937& rng, double lo, double hi);
constexpr double PI = 3.14159265358979323846;
