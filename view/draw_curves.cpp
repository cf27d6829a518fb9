// Curve sampling for the draw dialect. Each piece is sampled at t = j / 24; the formulas
// are written as the dialect defines them, so the points are the same on every host.
#include "view/draw_curves.h"

#include <cmath>
#include <cstddef>

namespace {

// Each piece gives 24 samples, at t = 0/24 through 23/24. Its end point comes from the next
// piece's first sample or from the point each sampler appends after its loop. The one exception is
// the single Bézier case, which samples t = 24/24 itself.
constexpr int SAMPLES = 24;
// Bounds for arc_segment_count and circle_point_count: held_count keeps each result between its
// minimum and 720.
constexpr int ARC_MIN_SEGMENTS = 8;
constexpr int CIRCLE_MIN_POINTS = 32;
constexpr int MAX_POINTS = 720;

// trunc(value) held within low..high (NaN gives low).
int held_count(double value, int low, int high) {
    // A NaN fails every comparison, so the negated test sends it to low along with values below
    // low. Example: an arc sweep of 10 gives 5, raised to 8; a sweep of 2000 gives 1000, held to
    // 720; a sweep of 90 gives 45. The cast happens only below high, so it stays within int.
    if (!(value >= low)) return low;
    return value >= high ? high : static_cast<int>(value);
}

struct Point {
    double x, y;
};

// No bounds check: callers keep i within 0..count-1, wrapping or reflecting it first.
Point point_at(const PointList& points, int i) { return {points.xs[i], points.ys[i]}; }

Point mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Bernstein form: t = 0 gives p0 and t = 1 gives p2, while p1 only pulls the curve toward itself.
Point quadratic(Point p0, Point p1, Point p2, double t) {
    double u = 1 - t;
    return {u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
            u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y};
}

Point cubic(Point p0, Point p1, Point p2, Point p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Uniform Catmull-Rom for one coordinate: t = 0 gives p1 and t = 1 gives p2, so consecutive pieces
// meet exactly at the control points.
double catmull_rom(double p0, double p1, double p2, double p3, double t) {
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

// The Catmull-Rom neighbour i of an open curve, reflected beyond either end.
Point open_neighbour(const PointList& points, int i) {
    // Reflection reads points 0 and 1, or n-1 and n-2, so an open path needs at least two points,
    // which sample_curve ensures. Example: first (0, 0) and second (10, 0) give the neighbour
    // (-10, 0).
    int n = points.count();
    if (i < 0) {
        Point first = point_at(points, 0), second = point_at(points, 1);
        return {2 * first.x - second.x, 2 * first.y - second.y};
    }
    if (i >= n) {
        Point last = point_at(points, n - 1), before = point_at(points, n - 2);
        return {2 * last.x - before.x, 2 * last.y - before.y};
    }
    return point_at(points, i);
}

void sample_catmull_rom(const PointList& points, bool closed, PointList& out) {
    int n = points.count();
    // A closed curve has one more piece, from the last point back to the first.
    int segments = closed ? n : n - 1;
    // out may already hold points, so the closing copy must come from this call's first sample,
    // not from index 0.
    std::size_t first_sample = out.xs.size();
    for (int i = 0; i < segments; ++i) {
        Point p0, p1, p2, p3;
        if (closed) {
            // Adding n keeps the index non-negative when i is 0.
            p0 = point_at(points, (i - 1 + n) % n);
            p1 = point_at(points, i);
            p2 = point_at(points, (i + 1) % n);
            p3 = point_at(points, (i + 2) % n);
        } else {
            p0 = open_neighbour(points, i - 1);
            p1 = point_at(points, i);
            p2 = point_at(points, i + 1);
            p3 = open_neighbour(points, i + 2);
        }
        for (int j = 0; j < SAMPLES; ++j) {
            double t = static_cast<double>(j) / SAMPLES;
            out.add(catmull_rom(p0.x, p1.x, p2.x, p3.x, t), catmull_rom(p0.y, p1.y, p2.y, p3.y, t));
        }
    }
    // Closed: repeat this call's first sample so the polyline returns to its start. Open: append
    // the last control point, which t < 1 never reaches.
    if (closed) {
        out.add(out.xs[first_sample], out.ys[first_sample]);
    } else {
        out.add(points.xs[n - 1], points.ys[n - 1]);
    }
}

}  // namespace

// The sign of the sweep is dropped, so -90 and 90 degrees both give 45 segments.
int arc_segment_count(double sweep) {
    return held_count(std::fabs(sweep) / 2, ARC_MIN_SEGMENTS, MAX_POINTS);
}

int circle_point_count(double radius) {
    // Example: radius 10 gives 20, raised to 32; radius 100 gives 200 points.
    return held_count(radius * 2, CIRCLE_MIN_POINTS, MAX_POINTS);
}

void sample_curve(const PointList& points, bool closed, PointList& out) {
    int n = points.count();
    // Fewer than two points append nothing.
    if (n < 2) return;
    if (!closed && (n == 3 || n == 4)) {
        // i runs to SAMPLES inclusive, so the Bézier gets 25 samples ending exactly on the last
        // point and needs no closing point.
        for (int i = 0; i <= SAMPLES; ++i) {
            double t = static_cast<double>(i) / SAMPLES;
            Point p =
                n == 3 ? quadratic(point_at(points, 0), point_at(points, 1), point_at(points, 2), t)
                       : cubic(point_at(points, 0), point_at(points, 1), point_at(points, 2),
                               point_at(points, 3), t);
            out.add(p.x, p.y);
        }
        return;
    }
    // Two open points, and every closed list, go to Catmull-Rom. For two open points the reflected
    // neighbours make the piece a straight segment.
    sample_catmull_rom(points, closed, out);
}

void sample_spline(const PointList& points, bool closed, PointList& out) {
    int n = points.count();
    if (n < 2) return;
    std::size_t first_sample = out.xs.size();
    for (int i = 0; i < n; ++i) {
        Point control = point_at(points, i);
        Point start, end;
        if (closed) {
            start = mid(point_at(points, (i - 1 + n) % n), control);
            end = mid(control, point_at(points, (i + 1) % n));
        } else {
            // Open ends use the end point itself as the start or end, so the curve touches both
            // ends. Example: A, B, C open gives a straight piece from A to mid(A, B) with control
            // A, then mid(A, B) via B to mid(B, C), then mid(B, C) to C.
            start = i == 0 ? control : mid(point_at(points, i - 1), control);
            end = i == n - 1 ? control : mid(control, point_at(points, i + 1));
        }
        for (int j = 0; j < SAMPLES; ++j) {
            Point p = quadratic(start, control, end, static_cast<double>(j) / SAMPLES);
            out.add(p.x, p.y);
        }
    }
    // Same closing rule as the Catmull-Rom sampler.
    if (closed) {
        out.add(out.xs[first_sample], out.ys[first_sample]);
    } else {
        out.add(points.xs[n - 1], points.ys[n - 1]);
    }
}
