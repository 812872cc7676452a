#include "tests/support/realistic_scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <tuple>

#include "core/calibration.h"
#include "core/grid.h"
#include "core/project_file.h"
#include "core/records.h"
#include "core/state.h"
#include "tests/generation/gen_map.h"

namespace vx::scene {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Max_Turn = 14 * Pi / 180;
// Nothing comes nearer the map's edge than this.
constexpr double Margin = 200;
// Lakes, VTP polygons and coastlines each take free cells of this side, so that no two rings
// cross or touch (the polygon preparation refuses such rings).
constexpr int32_t Slot = 320;
constexpr int32_t Slots_Across = Map_Side / Slot;  // 62: the last 160 pixels stay free

using Rng = std::mt19937_64;

double Uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
int32_t Uniform_Int(Rng& rng, int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }
template <typename T, std::size_t N>
T Pick(Rng& rng, const std::array<T, N>& from) {
  return from[static_cast<std::size_t>(Uniform_Int(rng, 0, static_cast<int32_t>(N) - 1))];
}

// As the editor stores a point placed through the view transform, to 1/100 pixel.
double Hundredth(double v) { return std::round(v * 100) / 100; }

struct Builder {
  Scene scene;

  int32_t Add(const test::Ring& pts, const T_Obj_Attr& attr) {
    scene.points += static_cast<int64_t>(pts.size());
    return test::Add_Object(pts, attr);
  }
};

// A road or river: `count` points, segments of 8 to 30 pixels, the heading turning by at most
// 14 degrees at each point and smoothly (a meander, not a zigzag); near the map's edge it turns
// back inwards as hard as that allows.
std::vector<std::pair<double, double>> Meander(Rng& rng, int32_t count) {
  std::vector<std::pair<double, double>> pts;
  pts.reserve(static_cast<std::size_t>(count));
  double x = Uniform(rng, 2 * Margin, Map_Side - 2 * Margin);
  double y = Uniform(rng, 2 * Margin, Map_Side - 2 * Margin);
  double heading = Uniform(rng, 0, 2 * Pi), turn = 0;
  pts.push_back({Hundredth(x), Hundredth(y)});
  constexpr double Turn_Back = 900;
  while (static_cast<int32_t>(pts.size()) < count) {
    turn = std::clamp(0.8 * turn + Uniform(rng, -0.35, 0.35) * Max_Turn, -Max_Turn, Max_Turn);
    // The inward direction when near an edge, and whether the heading leaves the map.
    double in_x = 0, in_y = 0;
    if (x < Turn_Back) in_x = 1;
    if (x > Map_Side - Turn_Back) in_x = -1;
    if (y < Turn_Back) in_y = 1;
    if (y > Map_Side - Turn_Back) in_y = -1;
    const double dx = std::cos(heading), dy = std::sin(heading);
    if ((in_x != 0 || in_y != 0) && dx * in_x + dy * in_y < 0.5) {
      // Turn towards the inward direction: its side of the heading gives the sign.
      turn = (dx * in_y - dy * in_x) > 0 ? Max_Turn * 0.95 : -Max_Turn * 0.95;
    }
    heading += turn;
    const double step = Uniform(rng, 8, 30);
    x += step * std::cos(heading);
    y += step * std::sin(heading);
    pts.push_back({Hundredth(x), Hundredth(y)});
  }
  return pts;
}

// A star-shaped ring round (cx, cy) of mean radius r: its radius never falls below half of r
// nor rises above 1.5 r, so a ring of radius below r/2 round the same centre lies inside it.
// Segments of about 8 to 30 pixels; clockwise on the map or not.
std::vector<std::pair<double, double>> Star_Ring(Rng& rng, double cx, double cy, double r, bool clockwise) {
  std::array<double, 5> amp{}, phase{};
  double budget = 0.45;
  for (std::size_t k = 0; k < amp.size(); ++k) {
    amp[k] = Uniform(rng, 0, budget / 2);
    budget -= amp[k];
    phase[k] = Uniform(rng, 0, 2 * Pi);
  }
  auto radius = [&](double a) {
    double f = 1;
    for (std::size_t k = 0; k < amp.size(); ++k) f += amp[k] * std::sin(static_cast<double>(k + 2) * a + phase[k]);
    return r * f;
  };
  std::vector<std::pair<double, double>> pts;
  double a = 0;
  while (a < 2 * Pi - 1e-9) {
    const double d = radius(a);
    pts.push_back({Hundredth(cx + d * std::cos(a)), Hundredth(cy + d * std::sin(a))});
    const double step = Uniform(rng, 8, 24) / d;
    if (a + step > 2 * Pi - 6 / d) break;  // the closing segment stays a plain segment
    a += step;
  }
  if (!clockwise) std::reverse(pts.begin(), pts.end());
  return pts;
}

// A fjord coast: a serpentine of rows `row_len` long, `rows_apart` apart, their edges wobbling
// by a fifth of the spacing and joined by half-turns, so the line never crosses itself. Segments of 4 to
// 11 pixels (a coast is drawn finer than a road). Starts at (x0, y0), the block's top left.
std::vector<std::pair<double, double>> Fjord_Coast(Rng& rng, double x0, double y0, double row_len, double rows_apart,
                                                   int32_t count) {
  std::vector<std::pair<double, double>> pts;
  pts.reserve(static_cast<std::size_t>(count));
  const double wobble = rows_apart * 0.2, half = rows_apart / 2;
  double phase1 = Uniform(rng, 0, 2 * Pi), phase2 = Uniform(rng, 0, 2 * Pi);
  int32_t row = 0;
  double s = 0;  // distance along the current row
  bool rightwards = true;
  while (static_cast<int32_t>(pts.size()) < count) {
    const double base_y = y0 + half + row * rows_apart;
    const double off = wobble * (0.6 * std::sin(s / 97 + phase1) + 0.4 * std::sin(s / 31 + phase2));
    const double x = rightwards ? x0 + half + s : x0 + half + row_len - s;
    pts.push_back({Hundredth(x), Hundredth(base_y + off)});
    s += Uniform(rng, 4, 11);
    if (s > row_len) {
      // The half-turn round the row's end, on a circle of radius rows_apart / 2 beyond it.
      const double cx = rightwards ? x0 + half + row_len : x0 + half;
      const double cy = base_y + half;
      const double start = -Pi / 2;
      for (double t = 0.35; t < Pi - 0.3 && static_cast<int32_t>(pts.size()) < count; t += Uniform(rng, 0.3, 0.45)) {
        const double a = start + t;
        const double px = rightwards ? cx + half * std::cos(a) : cx - half * std::cos(a);
        pts.push_back({Hundredth(px), Hundredth(cy + half * std::sin(a))});
      }
      ++row;
      rightwards = !rightwards;
      s = 0;
      phase1 = Uniform(rng, 0, 2 * Pi);
      phase2 = Uniform(rng, 0, 2 * Pi);
    }
  }
  return pts;
}

// The LOD13 parallel and meridian nearest to (x, y), in pixels.
double Parallel_Near(double y) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(0, y, lat, lon);
  const double row = std::round((90 - lat) / Lod13_Height);
  double x = 0, py = 0;
  LatLon_To_Pixel(90 - row * Lod13_Height, lon, x, py);
  return py;
}
double Meridian_Near(double x) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(x, 0, lat, lon);
  const double col = std::round((lon + 180) / Lod13_Width);
  double px = 0, y = 0;
  LatLon_To_Pixel(lat, col * Lod13_Width - 180, px, y);
  return px;
}

constexpr double Deg_Per_Px = 2.0 / Map_Side;

// A shore drawn from (x0, y) to (x1, y) bulging `depth` pixels north (negative: south), its
// points 6 to 14 pixels apart and wobbling by up to 3, its ends as given.
void Bulge(Rng& rng, double x0, double x1, double y, double depth, test::Ring& out) {
  const int32_t n = std::max(4, static_cast<int32_t>(std::abs(x1 - x0) / 10));
  for (int32_t i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double bump = std::sin(t * Pi) * depth;
    out.push_back({Hundredth(x0 + (x1 - x0) * t + Uniform(rng, -2, 2)), Hundredth(y - bump + Uniform(rng, -3, 3))});
  }
}

// Coastlines against the grid, in free slots of their own, from their own random sequence:
// the rest of the region stays as it was.
void Edge_Coastlines(Builder& b, uint64_t seed, const std::vector<std::pair<int32_t, int32_t>>& free_slots,
                     std::size_t& next_slot) {
  Rng rng(seed ^ 0x35C0A57ULL);
  auto coast = [&](const test::Ring& pts, int16_t right, const std::string& text) {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 3;
    a.Fermer_Line = 0;
    a.Land_On_Right = right;
    a.Alt_Coast = 0;
    a.Line_Texture = 4106;
    a.Largeur = 12;
    a.Text = text;
    b.scene.edge_coastlines.push_back(b.Add(pts, a));
  };
  // Two slots side by side, free of everything else, for each coastline.
  auto slot = [&](double& x, double& y) {
    while (next_slot < free_slots.size()) {
      const auto [c, r] = free_slots[next_slot++];
      if (std::find(free_slots.begin() + static_cast<std::ptrdiff_t>(next_slot), free_slots.end(),
                    std::pair<int32_t, int32_t>{c + 1, r}) == free_slots.end())
        continue;
      x = c * Slot;
      y = r * Slot;
      return true;
    }
    return false;
  };
  double x = 0, y = 0;
  // Both ends exactly on a parallel; the water in the bay or round it.
  for (int16_t right : {0, 1}) {
    if (!slot(x, y)) return;
    const double line = Parallel_Near(y + 220), x0 = Meridian_Near(x + 150) + 37.5, x1 = x0 + 300;
    test::Ring r{{Hundredth(x0), line}};
    Bulge(rng, x0, x1, line, 160, r);
    r.push_back({Hundredth(x1), line});
    coast(r, right, "Cote sur la ligne " + std::to_string(right + 1));
  }
  // Ends within a tenth of a pixel of a meridian, either side, in the middle of a row.
  for (int16_t right : {0, 1}) {
    if (!slot(x, y)) return;
    const double m0 = Meridian_Near(x + 120), m1 = Meridian_Near(x + 420);
    const double y0 = Parallel_Near(y + 200) + 50;
    test::Ring r{{m0 + (right ? 0.08 : -0.06), y0}};
    Bulge(rng, m0, m1, y0, 140, r);
    r.push_back({m1 + (right ? -0.05 : 0.09), y0});
    coast(r, right, "Cote pres du meridien " + std::to_string(right + 1));
  }
  // Along an LOD8 parallel for a stretch, its points on it exactly.
  {
    // The LOD8 line nearest the middle of the map, and a slot beside it.
    double lat = 0, lon = 0;
    Pixel_To_LatLon(Map_Side / 2.0, Map_Side / 2.0, lat, lon);
    double lx = 0, ly = 0;
    LatLon_To_Pixel(90 - std::round((90 - lat) / Lod8_Height) * Lod8_Height, lon, lx, ly);
    const double x0 = Meridian_Near(Map_Side / 2.0 + 3 * Slot) + 20;
    test::Ring r{{Hundredth(x0), Hundredth(ly - 130)}};
    r.push_back({Hundredth(x0 + 40), ly});
    for (int32_t i = 1; i <= 8; ++i) r.push_back({Hundredth(x0 + 40 + i * 20), ly});
    r.push_back({Hundredth(x0 + 260), Hundredth(ly - 90)});
    r.push_back({Hundredth(x0 + 330), Hundredth(ly - 140)});
    coast(r, 0, "Cote sur la ligne LOD8");
  }
  // Hooks that leave a meridian and come back across it, through a vertex of the piece on
  // the line the exit takes: a few of these shapes once closed into rings crossing
  // themselves.
  for (int32_t k = 0; k < 40 && slot(x, y); ++k) {
    const double m = Meridian_Near(x + 200), p = Parallel_Near(y + 60);
    const double w = Lod13_Width / Deg_Per_Px, h = Lod13_Height / Deg_Per_Px;
    test::Ring r;
    for (const auto& [u, v] : std::array<std::pair<double, double>, 5>{
             {{2.0456, 0.5901}, {1.7556, 0.9807}, {0.8311, 2.6346}, {0.6832, 3.9276}, {1.4859, 4.2163}}})
      r.push_back({Hundredth(m - w + (u + Uniform(rng, -0.08, 0.08)) * w),
                   Hundredth(p + (v + Uniform(rng, -0.08, 0.08)) * h)});
    coast(r, static_cast<int16_t>(k % 2), "Cote en crochet " + std::to_string(k + 1));
  }
  // A coastline drawn round an island, back to its start.
  if (slot(x, y)) {
    test::Ring r = Star_Ring(rng, x + Slot, y + Slot / 2.0, 90, true);
    r.push_back(r.front());
    coast(r, 1, "Cote d'une ile");
  }
  // Two shores four pixels apart: a spit of land between two waters.
  if (slot(x, y)) {
    // The land lies between them: each has it on its right.
    const double line = Parallel_Near(y + 250), x0 = Meridian_Near(x + 100) + 20, x1 = x0 + 380;
    test::Ring r{{Hundredth(x0), Hundredth(line + 12)}};
    Bulge(rng, x0, x1, line + 12, 170, r);
    r.push_back({Hundredth(x1), Hundredth(line + 12)});
    test::Ring s2;
    for (const auto& [px, py] : r) s2.push_back({px, Hundredth(py + 4)});
    coast(r, 1, "Cote double 1");
    std::reverse(s2.begin(), s2.end());
    coast(s2, 1, "Cote double 2");
  }
  // Ends that hesitate on a parallel: the last points (and on one of the two the first ones)
  // within 0.2 px of it on alternate sides, the end itself 20 to 60 px past it, as a hand
  // clicking along a cell line leaves them.
  for (int16_t right : {0, 1}) {
    if (!slot(x, y)) return;
    const double line = Parallel_Near(y + 130), x0 = Hundredth(Meridian_Near(x + 100) + 30), x1 = x0 + 380;
    test::Ring r{{Hundredth(x0 - 25), Hundredth(line - Uniform(rng, 20, 60))}};
    if (right == 1) r.insert(r.end(), {{x0 - 18, line - 0.17}, {x0 - 13, line + 0.12}, {x0 - 8, line - 0.08}});
    r.push_back({Hundredth(x0), line + 0.15});
    Bulge(rng, x0, x1, line, -110, r);
    r.insert(r.end(), {{x1 + 8, line + 0.16}, {x1 + 13, line - 0.11}, {x1 + 18, line + 0.19}});
    r.push_back({Hundredth(x1 + 40), Hundredth(line - Uniform(rng, 20, 60))});
    coast(r, right, "Cote hesitante " + std::to_string(right + 1));
  }
  // A shore running along a parallel for three cells, its points a pixel south of it on
  // one half and a third of a pixel north on the other, before it turns away.
  for (int16_t right : {0, 1}) {
    if (!slot(x, y)) return;
    const double line = Parallel_Near(y + 160), x0 = Meridian_Near(x + 60) + 25;
    test::Ring r{{Hundredth(x0), Hundredth(line - 100)}, {Hundredth(x0 + 20), Hundredth(line - 30)}};
    for (int32_t i = 0; i <= 20; ++i)
      r.push_back({Hundredth(x0 + 40 + i * 20 + Uniform(rng, -3, 3)), line + (i < 10 ? 1.0 : -0.3)});
    r.push_back({Hundredth(x0 + 460), Hundredth(line + 40)});
    r.push_back({Hundredth(x0 + 470), Hundredth(line + 90)});
    coast(r, right, "Cote le long d'une parallele " + std::to_string(right + 1));
  }
}


constexpr std::array<int16_t, 7> Road_Textures{1024, 4096, 4097, 4098, 4099, 4100, 4108};

// A mountain road's switchbacks round (cx, cy): legs of 22 to 60 pixels back and forth, each
// leg climbing 1 to 14.5 degrees off the axis, so every turn is of 151 to 179 degrees and
// the road never crosses itself (each leg climbs above the one before).
test::Ring Switchback(Rng& rng, double cx, double cy, int32_t legs) {
  std::vector<std::pair<double, double>> uv{{0, 0}};
  double u = 0, v = 0;
  for (int32_t k = 0; k < legs; ++k) {
    const double delta = k == 0 ? 0 : Uniform(rng, 1, 14.5) * Pi / 180;
    const double target = k % 2 == 0 ? Uniform(rng, 40, 58) : Uniform(rng, 0, 18);
    v += std::abs(target - u) * std::tan(delta);
    u = target;
    uv.push_back({u, v});
  }
  const double th = Uniform(rng, 0, 2 * Pi), c = std::cos(th), s = std::sin(th);
  test::Ring r;
  for (const auto& [pu, pv] : uv) {
    const double du = pu - 29, dv = pv - v / 2;
    r.push_back({Hundredth(cx + du * c - dv * s), Hundredth(cy + du * s + dv * c)});
  }
  return r;
}

// The points every `step` pixels (at least) from p to q, both included.
test::Ring Edge_Points(std::pair<double, double> p, std::pair<double, double> q, double step) {
  const int32_t n = std::max(1, static_cast<int32_t>(std::hypot(q.first - p.first, q.second - p.second) / step));
  test::Ring r;
  for (int32_t i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    // Along a cell line its coordinate stays exact; the other as the editor stores it.
    auto at = [&](double a, double b) { return a == b ? a : i == 0 ? a : i == n ? b : Hundredth(a + (b - a) * t); };
    r.push_back({at(p.first, q.first), at(p.second, q.second)});
  }
  return r;
}

// A D-shaped ring: the straight edge p..q (points every 20 pixels, exactly on the line when
// p and q share an axis), then an arc back to p bulging to the left of p->q (side 1) or to
// its right (side -1), its radius wobbling by up to 2 pixels.
test::Ring D_Ring(Rng& rng, std::pair<double, double> p, std::pair<double, double> q, int side) {
  test::Ring r = Edge_Points(p, q, 20);
  const double mx = (p.first + q.first) / 2, my = (p.second + q.second) / 2;
  const double len = std::hypot(q.first - p.first, q.second - p.second), ex = (q.first - p.first) / len,
               ey = (q.second - p.second) / len;
  const double nx = ey * side, ny = -ex * side;  // y grows southwards: (ey, -ex) is left of p->q
  const int32_t n = std::max(6, static_cast<int32_t>(Pi * len / 2 / 14));
  for (int32_t i = 1; i < n; ++i) {
    const double a = Pi * i / n, rad = len / 2 + Uniform(rng, -2, 2);
    r.push_back({Hundredth(mx + rad * (std::cos(a) * ex + std::sin(a) * nx)),
                 Hundredth(my + rad * (std::cos(a) * ey + std::sin(a) * ny))});
  }
  return r;
}

// The LOD8 parallel and meridian nearest to (x, y), in pixels.
double Lod8_Parallel_Near(double y) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(0, y, lat, lon);
  double x = 0, py = 0;
  LatLon_To_Pixel(90 - std::round((90 - lat) / Lod8_Height) * Lod8_Height, lon, x, py);
  return py;
}
double Lod8_Meridian_Near(double x) {
  double lat = 0, lon = 0;
  Pixel_To_LatLon(x, 0, lat, lon);
  double px = 0, y = 0;
  LatLon_To_Pixel(lat, std::round((lon + 180) / Lod8_Width) * Lod8_Width - 180, px, y);
  return px;
}

// Lines that turn back on themselves, rings that touch, objects on the cell lines and a
// coastline from the map's edge, in free slots of their own and from their own random
// sequence: the rest of the region stays as it was.
void Awkward_Objects(Builder& b, uint64_t seed, const std::vector<std::pair<int32_t, int32_t>>& free_slots,
                     std::size_t next_slot) {
  Rng rng(seed ^ 0x35A3C0DEULL);
  // The slots left, less those the coastlines against the grid reach into (they take a
  // slot and the one east of it, or lie where the grid puts them).
  std::vector<std::array<double, 4>> boxes;
  for (int32_t o : b.scene.edge_coastlines) {
    std::array<double, 4> box{1e9, 1e9, -1e9, -1e9};
    for (int32_t p = St.Objects[o].First_Point;; p = St.Points[p].Next) {
      box = {std::min(box[0], St.Points[p].X), std::min(box[1], St.Points[p].Y), std::max(box[2], St.Points[p].X),
             std::max(box[3], St.Points[p].Y)};
      if (p == St.Objects[o].Last_Point) break;
    }
    boxes.push_back(box);
  }
  std::vector<std::pair<int32_t, int32_t>> slots;
  for (std::size_t i = std::min(next_slot, free_slots.size()); i < free_slots.size(); ++i) {
    const double sx = free_slots[i].first * Slot, sy = free_slots[i].second * Slot;
    bool clear = true;
    for (const auto& box : boxes)
      clear = clear && (box[0] > sx + Slot + 20 || box[2] < sx - 20 || box[1] > sy + Slot + 20 || box[3] < sy - 20);
    if (clear) slots.push_back(free_slots[i]);
  }
  // The first free slot for which `fits` holds (its top left corner), taken.
  auto slot_where = [&](double& x, double& y, const auto& fits) {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const double sx = slots[i].first * Slot, sy = slots[i].second * Slot;
      if (!fits(sx, sy)) continue;
      slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
      x = sx;
      y = sy;
      return true;
    }
    return false;
  };
  auto slot = [&](double& x, double& y) { return slot_where(x, y, [](double, double) { return true; }); };
  auto line_attr = [&](bool vtp1, const std::string& text) {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 2;
    a.Fermer_Line = 0;
    a.Land_On_Right = static_cast<int16_t>(rng() % 2);
    a.Line_Texture = Pick(rng, Road_Textures);
    if (vtp1) {
      a.Vtp1_Line = 1;
      a.Largeur = static_cast<int16_t>(Uniform_Int(rng, 6, 40));
      a.Effil_Deb = 0;
      a.Effil_Fin = 0;
      a.Flip_Vtp1_Texture = static_cast<int16_t>(rng() % 2);
    } else {
      a.Largeur = static_cast<int16_t>(Uniform_Int(rng, 4, 30));
    }
    a.Text = text;
    return a;
  };
  // Rings that touch carry a nesting code, as the user gives them: the generators refuse
  // rings without one that touch.
  auto lake_attr = [&](int16_t land, const std::string& text, const std::string& nest = "") {
    T_Obj_Attr a = New_Object_Attr();
    a.Imbrication = nest;
    a.Attrib = land;
    a.Surf_Shore = 0;
    a.Alti = 640;
    a.Text = text;
    return a;
  };
  auto vtp_attr = [&](bool vtp1, const std::string& text) {
    T_Obj_Attr a = New_Object_Attr();
    a.Attrib = 1;
    a.Land_Class_Opt = 0;
    a.Land_Class = 10;
    a.Layer_Vtp2 = 6;
    a.Lwm_Vtp2 = vtp1 ? 2 : 1;
    a.Vtp1_Spec_Nor = 1;
    a.Text = text;
    return a;
  };
  auto coast_attr = [&](const std::string& text) {
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 3;
    a.Fermer_Line = 0;
    a.Land_On_Right = 1;
    a.Alt_Coast = 0;
    a.Line_Texture = 4106;
    a.Largeur = 12;
    a.Text = text;
    return a;
  };
  double x = 0, y = 0;

  // Switchbacks: VTP1 mountain roads and wide ones.
  for (int32_t k = 0; k < 8 && slot(x, y); ++k) {
    const bool vtp1 = k < 5;
    b.scene.hairpin_lines.push_back(
        b.Add(Switchback(rng, x + Slot / 2.0, y + Slot / 2.0, Uniform_Int(rng, 8, 14)),
              line_attr(vtp1, (vtp1 ? "Lacets VTP1 " : "Lacets ") + std::to_string(k + 1))));
  }
  // Out-and-back spurs: A,B,C,B, and A,B,C,B,D going on from B.
  for (int32_t k = 0; k < 4 && slot(x, y); ++k) {
    const bool vtp1 = k % 2 == 0;
    const double h = Uniform(rng, 0, 2 * Pi), t = Uniform(rng, 40, 120) * Pi / 180 * (rng() % 2 ? 1 : -1);
    auto at = [](const std::pair<double, double>& p, double a, double d) {
      return std::pair<double, double>{Hundredth(p.first + d * std::cos(a)), Hundredth(p.second + d * std::sin(a))};
    };
    const std::pair<double, double> a0{Hundredth(x + Slot / 2.0 - 60 * std::cos(h)), Hundredth(y + Slot / 2.0 - 60 * std::sin(h))};
    const auto b0 = at(a0, h, Uniform(rng, 30, 60)), c0 = at(b0, h + t, Uniform(rng, 15, 50));
    test::Ring r{a0, b0, c0, b0};
    if (k >= 2) {
      r.push_back(at(b0, h - t / 3, Uniform(rng, 30, 50)));
      r.push_back(at(r.back(), h, Uniform(rng, 20, 40)));
    }
    b.scene.spur_lines.push_back(b.Add(r, line_attr(vtp1, (vtp1 ? "Impasse VTP1 " : "Impasse ") + std::to_string(k + 1))));
  }
  // Closed lines: a ring road, a closed VTP1 line drawn back to its start, and an open VTP1
  // line drawn back to its start.
  for (int32_t k = 0; k < 3 && slot(x, y); ++k) {
    test::Ring r = Star_Ring(rng, x + Slot / 2.0, y + Slot / 2.0, Uniform(rng, 50, 90), rng() % 2 == 0);
    T_Obj_Attr a = line_attr(k > 0, k == 0 ? "Boulevard circulaire" : "Boucle VTP1 " + std::to_string(k));
    if (k < 2) a.Fermer_Line = 1;
    if (k > 0) r.push_back(r.front());
    b.scene.closed_lines.push_back(b.Add(r, a));
  }

  // Two lakes sharing an edge, and two touching at a vertex.
  if (slot(x, y)) {
    const std::pair<double, double> p{x + 160, y + 40}, q{x + 160, y + 280};
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, p, q, 1), lake_attr(0, "Lac jumeau 1", "LJA1")));
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, q, p, 1), lake_attr(0, "Lac jumeau 2", "LJA2")));
  }
  if (slot(x, y)) {
    const std::pair<double, double> p{x + 40, y + 160}, q{x + 160, y + 160}, r{x + 280, y + 160};
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, p, q, 1), lake_attr(0, "Lac en pointe 1", "LPO1")));
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, q, r, -1), lake_attr(0, "Lac en pointe 2", "LPO2")));
  }
  // A lake on the land side of a coastline, its north edge on the coast's points.
  if (slot(x, y)) {
    const double y0 = y + 100;
    test::Ring c{{x + 10, y0 - 70}, {x + 20, y0 - 30}};
    for (int32_t i = 0; i <= 14; ++i) c.push_back({x + 20 + 20 * i, y0});
    c.push_back({x + 305, y0 - 40});
    c.push_back({x + 310, y0 - 80});
    const int32_t coast = b.Add(c, coast_attr("Cote contre un lac"));
    b.scene.edge_coastlines.push_back(coast);
    // The edge from (x + 100, y0) to (x + 220, y0): points every 20, as the coast's.
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, {x + 100, y0}, {x + 220, y0}, -1), lake_attr(0, "Lac sur la cote")));
  }
  // Islands touching their lake's shore at one of its vertices: the lake a regular ring of
  // 30 points, the island a small ring through that vertex whose sides there leave it
  // at 20 degrees to the shore's tangent, well inside the shore's 6.
  for (int32_t k = 0; k < 2 && slot(x, y); ++k) {
    const double cx = x + Slot / 2.0, cy = y + Slot / 2.0, rad = 80;
    test::Ring lake;
    for (int32_t i = 0; i < 30; ++i)
      lake.push_back({Hundredth(cx + rad * std::cos(2 * Pi * i / 30)), Hundredth(cy + rad * std::sin(2 * Pi * i / 30))});
    if (k == 1) std::reverse(lake.begin(), lake.end());
    const auto v = lake[static_cast<std::size_t>(Uniform_Int(rng, 0, 29))];
    const double vd = std::hypot(v.first - cx, v.second - cy), ux = (cx - v.first) / vd, uy = (cy - v.second) / vd;
    const double rho = 20, mx = v.first + rho * ux, my = v.second + rho * uy, a0 = std::atan2(-uy, -ux);
    test::Ring island{v};
    for (int32_t i = 1; i < 9; ++i)
      island.push_back({Hundredth(mx + rho * std::cos(a0 + 2 * Pi * i / 9)), Hundredth(my + rho * std::sin(a0 + 2 * Pi * i / 9))});
    b.scene.touching_lakes.push_back(b.Add(lake, lake_attr(0, "Lac a l'ile au bord " + std::to_string(k + 1), "IB" + std::to_string(k + 1) + "1")));
    b.scene.touching_islands.push_back(b.Add(island, lake_attr(1, "Ile au bord " + std::to_string(k + 1), "IB" + std::to_string(k + 1) + "2")));
  }
  // VTP1 and VTP2 polygons sharing an edge with a lake.
  for (int32_t k = 0; k < 2 && slot(x, y); ++k) {
    const std::pair<double, double> p{x + 40, y + 170}, q{x + 280, y + 150};
    b.scene.touching_lakes.push_back(b.Add(D_Ring(rng, p, q, 1), lake_attr(0, "Lac contre une zone " + std::to_string(k + 1))));
    b.scene.touching_vtp.push_back(b.Add(D_Ring(rng, q, p, 1), vtp_attr(k == 0, (k == 0 ? "Zone VTP1 contre un lac" : "Zone VTP2 contre un lac"))));
  }

  // On the cell lines: a lake and a VTP1 polygon with an edge along an LOD13 parallel and a
  // meridian, a VTP2 polygon along an LOD8 parallel, a VTP1 line and a road along LOD13 and
  // LOD8 lines with points on them.
  // Each ring stays 10 pixels inside its slot.
  auto lod13_inside = [](double sx, double sy) {
    const double py = Parallel_Near(sy + 100), mx = Meridian_Near(sx + 200);
    return py > sy + 10 && py < sy + 200 && mx > sx + 120 && mx < sx + 310;
  };
  for (int32_t k = 0; k < 2 && slot_where(x, y, lod13_inside); ++k) {
    const double py = Parallel_Near(y + 100), mx = Meridian_Near(x + 200);
    // Along the parallel, then down the meridian, then back round.
    test::Ring r = Edge_Points({Hundredth(mx - 100), py}, {mx, py}, 20);
    test::Ring down = Edge_Points({mx, py}, {mx, py + 90}, 20);
    r.insert(r.end(), down.begin() + 1, down.end());
    r.push_back({Hundredth(mx - 40), Hundredth(py + 110)});
    r.push_back({Hundredth(mx - 110), Hundredth(py + 60)});
    if (k == 1) std::reverse(r.begin(), r.end());
    b.scene.grid_polys.push_back(b.Add(r, k == 0 ? lake_attr(0, "Lac sur les lignes") : vtp_attr(true, "Zone VTP1 sur les lignes")));
  }
  auto lod8_parallel_inside = [](double, double sy) {
    return Lod8_Parallel_Near(sy + 160) > sy + 10 && Lod8_Parallel_Near(sy + 160) < sy + 310;
  };
  if (slot_where(x, y, lod8_parallel_inside)) {
    // South of the parallel in the slot's north half, north of it in the south half.
    const double py = Lod8_Parallel_Near(y + 160);
    b.scene.grid_polys.push_back(
        b.Add(D_Ring(rng, {x + 60, py}, {x + 260, py}, py < y + 160 ? -1 : 1), vtp_attr(false, "Zone VTP2 sur la ligne LOD8")));
  }
  auto lod8_meridian_inside = [](double sx, double sy) {
    return Lod8_Meridian_Near(sx + 160) > sx + 60 && Lod8_Meridian_Near(sx + 160) < sx + 260 &&
           Parallel_Near(sy + 160) > sy + 60 && Parallel_Near(sy + 160) < sy + 260;
  };
  if (slot_where(x, y, lod8_meridian_inside)) {
    const double mx = Lod8_Meridian_Near(x + 160), py = Parallel_Near(y + 160);
    for (int32_t k = 0; k < 2; ++k) {
      // Down the LOD8 meridian, along an LOD13 parallel (east, or west), then off across both.
      const double dir = k == 0 ? 1 : -1;
      test::Ring r{{Hundredth(mx - 80 * dir), Hundredth(py - 90)}};
      test::Ring down = Edge_Points({mx, py - 70}, {mx, py}, 20);
      r.insert(r.end(), down.begin(), down.end());
      test::Ring along = Edge_Points({mx, py}, {Hundredth(mx + 90 * dir), py}, 20);
      r.insert(r.end(), along.begin() + 1, along.end());
      r.push_back({Hundredth(mx + 130 * dir), Hundredth(py + 60)});
      b.scene.grid_lines.push_back(b.Add(r, line_attr(k == 0, k == 0 ? "Route VTP1 sur les lignes" : "Route sur les lignes")));
    }
  }

  // A coastline from the map's west edge: the column of slots there holds no ring.
  {
    const double y0 = Hundredth(Uniform(rng, 2000, Map_Side - 2000));
    test::Ring c{{0, y0}};
    for (int32_t i = 1; i <= 12; ++i)
      c.push_back({Hundredth(i * 20.0), Hundredth(y0 + 60 * std::sin(i * Pi / 12) + Uniform(rng, -3, 3))});
    c.push_back({Hundredth(250), Hundredth(y0 + 90)});
    b.scene.map_edge_coast = b.Add(c, coast_attr("Cote au bord de la carte"));
    b.scene.edge_coastlines.push_back(b.scene.map_edge_coast);
  }

  // Later additions draw from a sequence of their own, so the objects above stay the same.
  rng = Rng(seed ^ 0x44B0C1EULL);
  // Spurs that go out and come back half-way (A,B,C,D with D between B and C), the spur due
  // east or due south as a street on a grid plan; and loops closed by hand: open lines
  // whose last point is their first.
  for (int32_t k = 0; k < 2 && slot(x, y); ++k) {
    const bool vtp1 = k == 0;
    const double h = Uniform(rng, 0, 2 * Pi);
    const double cx = Hundredth(x + Slot / 2.0), cy = Hundredth(y + Slot / 2.0);
    const std::pair<double, double> a0{Hundredth(cx - 70 * std::cos(h)), Hundredth(cy - 70 * std::sin(h))};
    const std::pair<double, double> b0{cx, cy};
    const double out = Hundredth(Uniform(rng, 30, 55)) * 2;
    const double ux = k == 0 ? 1 : 0, uy = k == 0 ? 0 : 1;
    const std::pair<double, double> c0{cx + out * ux, cy + out * uy};
    const std::pair<double, double> d0{cx + out / 2 * ux, cy + out / 2 * uy};
    b.scene.spur_lines.push_back(
        b.Add({a0, b0, c0, d0}, line_attr(vtp1, (vtp1 ? "Impasse a mi-chemin VTP1 " : "Impasse a mi-chemin ") + std::to_string(k + 1))));
  }
  for (int32_t k = 0; k < 2 && slot(x, y); ++k) {
    const bool vtp1 = k == 0;
    const double cx = x + Slot / 2.0, cy = y + Slot / 2.0, rad = Uniform(rng, 60, 100);
    const int32_t n = Uniform_Int(rng, 5, 9);
    const double a0 = Uniform(rng, 0, 2 * Pi);
    test::Ring r;
    for (int32_t i = 0; i < n; ++i) {
      const double a = a0 + 2 * Pi * i / n, d = rad * Uniform(rng, 0.8, 1.1);
      r.push_back({Hundredth(cx + d * std::cos(a)), Hundredth(cy + d * std::sin(a))});
    }
    r.push_back(r.front());
    b.scene.closed_lines.push_back(
        b.Add(r, line_attr(vtp1, (vtp1 ? "Boucle fermee a la main VTP1 " : "Boucle fermee a la main ") + std::to_string(k + 1))));
  }
}

}  // namespace

int32_t Scaled_Count(int32_t full, double scale) {
  return static_cast<int32_t>(std::ceil(full * scale - 1e-9));
}

Scene Scene_Make(const Scene_Options& options) {
  Rng rng(options.seed);
  Builder b;
  Project_Arrays_Reset();

  // The project as the wizard and the calibration dialog leave it.
  St.Map_Width = Map_Side;
  St.Map_Height = Map_Side;
  St.Cal_NW_X = 0;
  St.Cal_NW_Y = 0;
  St.Cal_SE_X = Map_Side;
  St.Cal_SE_Y = Map_Side;
  St.Cal_NW_Lat = options.north;
  St.Cal_NW_Lon = 6;
  St.Cal_SE_Lat = options.north - 2;
  St.Cal_SE_Lon = 8;
  St.Cal_NW_Set = 1;
  St.Cal_SE_Set = 1;
  Calibration_Store(Calibration_Derive(St));
  St.Map_Not_Calibrated = 0;
  constexpr int32_t Tile = 2000;
  St.Tiles_Across = static_cast<int16_t>(Tiles_Needed(Map_Side, Tile));
  St.Tiles_Down = St.Tiles_Across;
  St.Tile_Count = static_cast<int16_t>(St.Tiles_Across * St.Tiles_Down);
  St.Sim_Target = 0;
  St.Alt_Unit = 0;
  St.Delta_Alt = 0;
  if (!options.output_dir.empty()) {
    St.Bgl_Name = options.output_dir + "/" + options.bgl_base + ".bgl";
    St.Bgl_Name_Excl = options.output_dir + "/" + options.bgl_base + "_Excl.bgl";
    St.Class_Bgl_Dir = options.output_dir;
    St.Raw_Dir = options.output_dir;
  }
  St.Use_Raw_Files = 0;
  St.Reuse_Raw_Files = 0;

  const double s = options.scale;
  const int32_t lines = Scaled_Count(20000, s);
  const int32_t lakes = Scaled_Count(2000, s);
  const int32_t coasts = Scaled_Count(50, s);
  const int32_t vtp = Scaled_Count(500, s);

  // Free slots for the rings and the coast blocks.
  std::vector<uint8_t> taken(static_cast<std::size_t>(Slots_Across * Slots_Across), 0);
  auto slot_free = [&](int32_t col, int32_t row) {
    return col >= 0 && row >= 0 && col < Slots_Across && row < Slots_Across &&
           taken[static_cast<std::size_t>(row * Slots_Across + col)] == 0;
  };
  auto take = [&](int32_t col, int32_t row) { taken[static_cast<std::size_t>(row * Slots_Across + col)] = 1; };

  // Coastlines: blocks of 5 x 4 slots (1600 x 1280 pixels), rows 1440 long and 48 apart.
  constexpr int32_t Coast_Cols = 5, Coast_Rows = 4;
  for (int32_t k = 0; k < coasts; ++k) {
    int32_t col = 0, row = 0;
    for (int tries = 0;; ++tries) {
      col = Uniform_Int(rng, 1, Slots_Across - Coast_Cols - 1);
      row = Uniform_Int(rng, 1, Slots_Across - Coast_Rows - 1);
      bool free = true;
      for (int32_t r = row; r < row + Coast_Rows && free; ++r)
        for (int32_t c = col; c < col + Coast_Cols && free; ++c) free = slot_free(c, r);
      if (free || tries > 10000) break;
    }
    for (int32_t r = row; r < row + Coast_Rows; ++r)
      for (int32_t c = col; c < col + Coast_Cols; ++c) take(c, r);
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 3;
    a.Fermer_Line = 0;
    a.Land_On_Right = static_cast<int16_t>(k % 2);
    a.Alt_Coast = 0;
    a.Line_Texture = 4106;
    a.Largeur = 20;
    a.Text = "Cote " + std::to_string(k + 1);
    b.scene.coastlines.push_back(
        b.Add(Fjord_Coast(rng, col * Slot + 40.0, row * Slot + 16.0, Coast_Cols * Slot - 160.0, 48, 5000), a));
  }

  std::vector<std::pair<int32_t, int32_t>> free_slots;
  for (int32_t r = 1; r < Slots_Across - 1; ++r)
    for (int32_t c = 1; c < Slots_Across - 1; ++c)
      if (slot_free(c, r)) free_slots.push_back({c, r});
  std::shuffle(free_slots.begin(), free_slots.end(), rng);
  std::size_t next_slot = 0;
  auto slot_centre = [&](double& cx, double& cy) {
    const auto [c, r] = free_slots[next_slot++ % free_slots.size()];
    cx = c * Slot + Slot / 2.0;
    cy = r * Slot + Slot / 2.0;
  };

  // Lakes of 30 to 100 pixels' mean radius (a ring reaches 1.5 times that: inside its slot);
  // one in four of the larger ones holds an island. One lake in three has a shore.
  constexpr std::array<int16_t, 4> shore_textures{4104, 4105, 4104, 4101};
  for (int32_t k = 0; k < lakes; ++k) {
    double cx = 0, cy = 0;
    slot_centre(cx, cy);
    const double r = std::exp(Uniform(rng, std::log(30.0), std::log(100.0)));
    T_Obj_Attr a = New_Object_Attr();
    a.Attrib = 0;
    a.Surf_Shore = static_cast<int16_t>(k % 3 == 0 ? 1 : 0);
    a.Largeur = static_cast<int16_t>(Uniform_Int(rng, 4, 30));
    a.Line_Texture = Pick(rng, shore_textures);
    a.Alti = std::round(Uniform(rng, 200, 1800));
    a.Text = "Lac " + std::to_string(k + 1);
    b.scene.lakes.push_back(b.Add(Star_Ring(rng, cx, cy, r, rng() % 2 == 0), a));
    if (r >= 60 && Uniform_Int(rng, 0, 3) == 0) {
      T_Obj_Attr i = New_Object_Attr();
      i.Attrib = 1;
      i.Alti = a.Alti;
      i.Text = "Ile " + std::to_string(b.scene.islands.size() + 1);
      b.scene.islands.push_back(b.Add(Star_Ring(rng, cx, cy, r * Uniform(rng, 0.2, 0.3), rng() % 2 == 0), i));
    }
  }

  // VTP polygons: fields, woods and towns, of 40 to 110 pixels' mean radius.
  constexpr std::array<int16_t, 6> land_classes{1, 2, 10, 40, 100, 135};
  for (int32_t k = 0; k < vtp; ++k) {
    double cx = 0, cy = 0;
    slot_centre(cx, cy);
    const double r = Uniform(rng, 40, 100);
    T_Obj_Attr a = New_Object_Attr();
    a.Attrib = 1;
    a.Land_Class_Opt = 0;
    a.Land_Class = Pick(rng, land_classes);
    a.Layer_Vtp2 = static_cast<int16_t>(Uniform_Int(rng, 4, 12));
    const bool vtp1 = k % 2 == 0;
    a.Lwm_Vtp2 = vtp1 ? 2 : 1;
    a.Vtp1_Spec_Nor = 1;
    a.Text = (vtp1 ? "Zone VTP1 " : "Zone VTP2 ") + std::to_string(k / 2 + 1);
    (vtp1 ? b.scene.vtp1_polys : b.scene.vtp2_polys).push_back(b.Add(Star_Ring(rng, cx, cy, r, rng() % 2 == 0), a));
  }

  // Lines: six in ten wide roads and rivers, one in ten lit roads, three in ten VTP1 roads.
  constexpr std::array<int16_t, 7> road_textures{1024, 4096, 4097, 4098, 4099, 4100, 4108};
  constexpr std::array<int16_t, 3> river_textures{4101, 4102, 4103};
  for (int32_t k = 0; k < lines; ++k) {
    const int32_t kind = k % 10;
    T_Obj_Attr a = New_Object_Attr();
    a.Surf_Shore = 2;
    a.Fermer_Line = 0;
    a.Land_On_Right = static_cast<int16_t>(rng() % 2);
    const int32_t count = Uniform_Int(rng, 50, 500);
    if (kind < 6) {
      const bool river = kind % 2 == 1;
      a.Line_Texture = river ? Pick(rng, river_textures) : Pick(rng, road_textures);
      a.Largeur = static_cast<int16_t>(river ? Uniform_Int(rng, 8, 150) : Uniform_Int(rng, 4, 30));
      a.Text = (river ? "Riviere " : "Route ") + std::to_string(k + 1);
      b.scene.wide_lines.push_back(b.Add(Meander(rng, count), a));
    } else if (kind == 6) {
      a.Line_Night = 1;
      a.Line_Texture = static_cast<int16_t>(Uniform_Int(rng, 1134, 1181));
      a.Largeur = static_cast<int16_t>(Uniform_Int(rng, 6, 30));
      a.Drive_Right = static_cast<int16_t>(rng() % 2);
      a.Layer_Scasm = 16;
      a.Text = "Route eclairee " + std::to_string(k + 1);
      b.scene.lit_lines.push_back(b.Add(Meander(rng, count), a));
    } else {
      a.Vtp1_Line = 1;
      a.Line_Texture = Pick(rng, road_textures);
      a.Largeur = static_cast<int16_t>(Uniform_Int(rng, 4, 40));
      a.Effil_Deb = static_cast<int16_t>(rng() % 4 == 0);
      a.Effil_Fin = static_cast<int16_t>(rng() % 4 == 0);
      a.Flip_Vtp1_Texture = static_cast<int16_t>(rng() % 2);
      a.Text = "Route VTP1 " + std::to_string(k + 1);
      b.scene.vtp1_lines.push_back(b.Add(Meander(rng, count), a));
    }
  }

  // Altitude points, and the cells: each key once, as the cell dialogs leave them.
  const int32_t alt_points = Scaled_Count(10000, s);
  for (int32_t k = 0; k < alt_points; ++k) {
    T_Alt_Point& p = St.Alt_Points[Alt_Point_Add()];
    p.In_Use = 1;
    p.X = Hundredth(Uniform(rng, Margin, Map_Side - Margin));
    p.Y = Hundredth(Uniform(rng, Margin, Map_Side - Margin));
    p.Alt = static_cast<float>(std::round(Uniform(rng, 150, 2500)));
  }
  std::set<std::tuple<int16_t, int16_t, int16_t, int16_t>> used;
  auto fresh_key = [&]() {
    for (;;) {
      T_Cell_Key key;
      Pixel_To_LOD8_LOD13_Nearest(Uniform(rng, Margin, Map_Side - Margin), Uniform(rng, Margin, Map_Side - Margin),
                                  key.Col8, key.Row8, key.Col13, key.Row13);
      if (used.insert({key.Col8, key.Row8, key.Col13, key.Row13}).second) return key;
    }
  };
  constexpr std::array<uint8_t, 10> lc{1, 2, 3, 10, 20, 28, 40, 70, 102, 135};
  constexpr std::array<uint8_t, 6> wc{1, 2, 3, 5, 6, 10};
  for (int32_t k = Scaled_Count(4000, s); k > 0; --k) St.LC_Cells[LC_Cell_Add()] = T_Class_Cell{fresh_key(), Pick(rng, lc)};
  for (int32_t k = Scaled_Count(2000, s); k > 0; --k) St.WC_Cells[WC_Cell_Add()] = T_Class_Cell{fresh_key(), Pick(rng, wc)};
  for (int32_t k = Scaled_Count(200, s); k > 0; --k) St.Excl_Areas[Excl_Area_Add()] = New_Excl_Area(fresh_key());

  Edge_Coastlines(b, options.seed, free_slots, next_slot);
  Awkward_Objects(b, options.seed, free_slots, next_slot);

  St.Project_Is_Open = 1;
  St.New_Project = 0;
  St.Project_Read_Failed = 0;
  return b.scene;
}

bool Scene_Map_Write(const std::string& path, int32_t side, unsigned bits) {
  const uint64_t stride = (static_cast<uint64_t>(side) * bits / 8 + 3) / 4 * 4;
  const uint32_t table = bits == 8 ? 1024 : 0;
  const uint64_t off = 54 + table, image = stride * static_cast<uint64_t>(side);
  std::vector<uint8_t> head(off, 0);
  auto put = [&](std::size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) head[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  head[0] = 'B';
  head[1] = 'M';
  put(2, std::min<uint64_t>(off + image, 0xFFFFFFFFu), 4);
  put(10, off, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(side), 4);
  put(22, static_cast<uint32_t>(side), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(34, std::min<uint64_t>(image, 0xFFFFFFFFu), 4);
  // A grey ramp: light paper tones.
  for (uint32_t i = 0; i < table / 4; ++i) put(54 + 4 * i, (160 + i * 95 / 255) * 0x010101u, 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<uint8_t> row(stride);
  for (int32_t y = 0; y < side && out; ++y) {
    for (uint64_t i = 0; i < stride; ++i)
      row[i] = static_cast<uint8_t>(bits == 8 ? ((i / 37) ^ (static_cast<uint64_t>(y) / 41)) & 0xFF
                                              : 200 + (((i / 111) ^ (static_cast<uint64_t>(y) / 43)) & 0x3F));
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
  out.close();
  return static_cast<bool>(out);
}

bool Scene_Project_Write(const std::string& project_file, const std::string& map_file, unsigned bits,
                         bool write_map, std::string& problem) {
  if (write_map && !Scene_Map_Write(map_file, Map_Side, bits)) {
    problem = "cannot write " + map_file;
    return false;
  }
  St.Map_Bitmap = map_file;
  St.Project_File = project_file;
  St.Project_Is_Open = 1;
  std::string text;
  if (!Project_File_Text(project_file, "", std::time(nullptr), text, problem)) return false;
  std::ofstream out(project_file, std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    problem = "cannot write " + project_file;
    return false;
  }
  return true;
}

}  // namespace vx::scene
