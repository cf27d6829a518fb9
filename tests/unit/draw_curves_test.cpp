// The draw dialect's point counts and curve sampling: arc and circle counts at their
// limits, and that each kind of curve has the samples and ends it is defined with.
#include <gtest/gtest.h>

#include <cmath>

#include "view/draw_curves.h"

namespace {

PointList points(std::initializer_list<std::pair<double, double>> list) {
    PointList out;
    for (auto [x, y] : list) out.add(x, y);
    return out;
}

TEST(DrawCurves, ArcAndCirclePointCounts) {
    struct Case {
        double sweep;
        int segments;
    };
    for (Case c : {Case{10, 8}, Case{-10, 8}, Case{0, 8}, Case{90, 45}, Case{2000, 720},
                   Case{1e300, 720}, Case{NAN, 8}})
        EXPECT_EQ(arc_segment_count(c.sweep), c.segments) << c.sweep;
    EXPECT_EQ(circle_point_count(0), 32);
    EXPECT_EQ(circle_point_count(100.7), 201);
    EXPECT_EQ(circle_point_count(1e18), 720);
}

TEST(DrawCurves, BezierCurvesHave25SamplesFromEndToEnd) {
    PointList out;
    sample_curve(points({{0, 0}, {10, 20}, {20, 0}}), false, out);
    ASSERT_EQ(out.count(), 25);
    EXPECT_DOUBLE_EQ(out.xs[12], 10);
    EXPECT_DOUBLE_EQ(out.ys[12], 10);  // halfway to the control point
    EXPECT_DOUBLE_EQ(out.xs[24], 20);
    out.clear();
    sample_curve(points({{0, 0}, {0, 30}, {30, 30}, {30, 0}}), false, out);
    ASSERT_EQ(out.count(), 25);
    EXPECT_DOUBLE_EQ(out.ys[12], 22.5);  // 3/4 of the control points' height
}

TEST(DrawCurves, CatmullRomPassesThroughEveryPoint) {
    PointList through = points({{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}});
    PointList open, closed;
    sample_curve(through, false, open);
    ASSERT_EQ(open.count(), 4 * 24 + 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(open.xs[i * 24], through.xs[i]);
        EXPECT_DOUBLE_EQ(open.ys[i * 24], through.ys[i]);
    }
    sample_curve(through, true, closed);
    ASSERT_EQ(closed.count(), 5 * 24 + 1);
    EXPECT_DOUBLE_EQ(closed.xs[120], closed.xs[0]);
    PointList two;
    sample_curve(points({{0, 0}, {10, 0}}), false, two);
    EXPECT_EQ(two.count(), 25);
}

TEST(DrawCurves, SplineRunsBetweenMidpoints) {
    PointList open, closed;
    PointList square = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    sample_spline(square, false, open);
    ASSERT_EQ(open.count(), 4 * 24 + 1);
    EXPECT_DOUBLE_EQ(open.xs[0], 0);   // the first piece starts at the first point
    EXPECT_DOUBLE_EQ(open.xs[24], 5);  // the second at the midpoint of the first two
    EXPECT_DOUBLE_EQ(open.ys[96], 10);
    sample_spline(square, true, closed);
    ASSERT_EQ(closed.count(), 4 * 24 + 1);
    EXPECT_DOUBLE_EQ(closed.xs[0], 0);
    EXPECT_DOUBLE_EQ(closed.ys[0], 5);  // midpoint of the last and first points
    EXPECT_DOUBLE_EQ(closed.xs[96], closed.xs[0]);
}

}  // namespace
