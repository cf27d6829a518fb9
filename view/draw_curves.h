// The sampled polylines of the draw dialect's curves: quadratic and cubic Bézier curves,
// chains of quadratic pieces (`spline`) and Catmull-Rom splines, 24 samples per piece.
#pragma once

#include <vector>

// A list of real points.
struct PointList {
    std::vector<double> xs, ys;
    void add(double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    }
    int count() const { return static_cast<int>(xs.size()); }
    void clear() {
        xs.clear();
        ys.clear();
    }
};

// Segments of an arc of `sweep` degrees: half the sweep, held within 8..720.
int arc_segment_count(double sweep);
// Points of a circle or ellipse whose larger radius is `radius`: twice it, within 32..720.
int circle_point_count(double radius);

// `curve` through the points (two or more): a Bézier curve for exactly three or four
// points without `closed`, else a Catmull-Rom spline. The samples are appended to `out`.
void sample_curve(const PointList& points, bool closed, PointList& out);
// `spline`: one quadratic piece per point, between the midpoints of its neighbours.
void sample_spline(const PointList& points, bool closed, PointList& out);
