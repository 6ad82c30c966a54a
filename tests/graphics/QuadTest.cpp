/*
 * Checks quad geometry on small shapes whose answers can be worked out by hand. A quad lists its
 * corners as top left, top right, bottom right, bottom left of the source rectangle, and
 * computeQuad keeps that order when it turns or flips, so results are compared corner by corner.
 * Its quads also feed the bounds and nesting tests, which therefore depend on its placement being
 * right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/Quad.h"

namespace kestrel::graphics {
namespace {

using values::FloatPoint;

// Allows 1e-4 per coordinate because sines and cosines are not exact. The checks are non-fatal, so
// one run reports all wrong corners, with the case name.
void expectCorners(const Quad& q, const std::array<FloatPoint, 4>& want, const char* name) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].h, want[i].h, 1e-4) << name << " corner " << i;
        EXPECT_NEAR(q[i].v, want[i].v, 1e-4) << name << " corner " << i;
    }
}

// Takes edges, not a size, and does not reorder or check them, so huge values and NaN reach the
// code under test.
Quad box(float left, float top, float right, float bottom) {
    return makeQuad({left, top}, {right, top}, {right, bottom}, {left, bottom});
}

TEST(Quad, ComputeQuadPlacesRotatesSkewsAndFlips) {
    // A corner (x, y) goes to (x cos - y sin, x sin + y cos), then moves to the location: (10, 0)
    // lands on (100, 110) and (0, 20) on (80, 100).
    expectCorners(computeQuad(0, 0, 10, 20, 90, 0, false, false, 100, 100),
                  {{{100, 100}, {100, 110}, {80, 110}, {80, 100}}}, "rotation 90");
    // The registration point (3, 4) is what lands on the location, so the first corner is (100 -
    // 3, 100 - 4).
    expectCorners(computeQuad(3, 4, 10, 20, 0, 0, false, false, 100, 100),
                  {{{97, 96}, {107, 96}, {107, 116}, {97, 116}}}, "registration");
    // A flip exchanges corners within the same box: the first corner of the source moves to the
    // right side, and the area covered stays as it was.
    expectCorners(computeQuad(0, 0, 10, 20, 0, 0, true, false, 0, 0), {{{10, 0}, {0, 0}, {0, 20}, {10, 20}}}, "flipH");
    expectCorners(computeQuad(0, 0, 10, 20, 0, 0, false, true, 0, 0), {{{0, 20}, {10, 20}, {10, 0}, {0, 0}}}, "flipV");
    expectCorners(computeQuad(0, 0, 10, 20, 0, 0, true, true, 0, 0), {{{10, 20}, {0, 20}, {0, 0}, {10, 0}}}, "both");
    // Skew 30: x - sin(30) y, cos(30) y.
    const double s = std::sin(30 * 0.017453292522222223), c = std::cos(30 * 0.017453292522222223);
    expectCorners(computeQuad(0, 0, 10, 20, 0, 30, false, false, 0, 0),
                  {{{0, 0}, {10, 0}, {10 - 20 * s, 20 * c}, {-20 * s, 20 * c}}}, "skew 30");
    // Corners are held at single precision.
    const Quad q = computeQuad(0, 0, 10, 20, 33, 0, false, false, 0.1f, 0.1f);
    for (const auto& corner : q.corners)
        EXPECT_EQ(corner.h, static_cast<double>(static_cast<float>(corner.h)));
}

TEST(Quad, QuadBoundsTruncatesTheLowSidesAndRoundsUpTheHighSides) {
    // Truncation goes toward zero, so -1.5 gives -1 and not -2. On the high sides 3.2 goes up to 4
    // while 4.0 stays 4.
    EXPECT_EQ(quadBounds(makeQuad({-1.5, 0.5}, {3.2, 0.5}, {3.2, 4.0}, {-1.5, 4.0})), (values::IntRect{-1, 0, 4, 4}));
    EXPECT_EQ(quadBounds(box(2, 3, 5, 6)), (values::IntRect{2, 3, 5, 6}));
    // A high side even slightly above 100 would round up to 101, so what the cosine of 90 degrees
    // leaves over must vanish in the corners.
    EXPECT_EQ(quadBounds(computeQuad(0, 0, 10, 20, 90, 0, false, false, 100, 100)),
              (values::IntRect{80, 100, 100, 110}));
    // Values beyond the 32-bit range stop at its ends, and a NaN corner gives the default
    // rectangle.
    EXPECT_EQ(quadBounds(box(-3e10f, 0, 3e10f, 1)), (values::IntRect{INT32_MIN, 0, INT32_MAX, 1}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(quadBounds(box(nan, 0, 1, 1)), (values::IntRect{}));
}

TEST(Quad, PointInQuadCountsRightAndBottomEdgesInside) {
    // Left and top edges count as outside, so a point on the edge shared by two neighbouring boxes
    // belongs to just one of them.
    const Quad q = box(0, 0, 10, 10);
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, true},  {0, 5, false},  {10, 5, true},  {5, 0, false},  {5, 10, true},  {10, 10, true},
        {0, 0, false}, {-1, 5, false}, {11, 5, false}, {5, -1, false}, {5, 11, false}, {9.99f, 0.01f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointInQuad(q, c.x, c.y), c.inside) << c.x << ", " << c.y;
    // A diamond: the crossing uses the edge's x at the point's height.
    const Quad diamond = makeQuad({5, 0}, {10, 5}, {5, 10}, {0, 5});
    // At height 4 the right edge is at x = 9, so 8 is inside; at height 2 it is at x = 7, so 9 is
    // outside although the bounding box holds it.
    EXPECT_TRUE(pointInQuad(diamond, 5, 5));
    EXPECT_TRUE(pointInQuad(diamond, 8, 4));
    EXPECT_FALSE(pointInQuad(diamond, 9, 2));
    EXPECT_FALSE(pointInQuad(diamond, 1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(pointInQuad(diamond, nan, 5));
}

TEST(Quad, OffsetQuadMovesEveryCorner) {
    Quad q = box(0, 0, 2, 3);
    offsetQuad(q, 10, -1);
    EXPECT_EQ(q, box(10, -1, 12, 2));
}

TEST(Quad, SegmentsIntersect) {
    struct Case {
        const char* name;
        FloatPoint a, b, c, d;
        bool meet;
    };
    // Touching counts as meeting, but parallel segments do not meet, even when they overlap on one
    // line. In the fifth case the ranges overlap, yet at x = 6 the lines are at y 6 and 0, and at
    // x = 10 at 10 and 3.
    const Case cases[] = {
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"touching at an end", {0, 0}, {5, 5}, {5, 5}, {10, 0}, true},
        {"T junction", {0, 0}, {10, 0}, {5, 0}, {5, 5}, true},
        {"apart", {0, 0}, {1, 1}, {2, 2}, {3, 0}, false},
        {"ranges overlap, lines miss", {0, 0}, {10, 10}, {6, 0}, {10, 3}, false},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
        {"overlapping on one line", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentsIntersect(c.a, c.b, c.c, c.d), c.meet) << c.name;
        EXPECT_EQ(segmentsIntersect(c.c, c.d, c.a, c.b), c.meet) << c.name << " (swapped)";
    }
}

TEST(Quad, QuadsIntersectAndNest) {
    const Quad big = box(0, 0, 100, 100);
    const Quad small = box(10, 10, 20, 20);
    const Quad wide = box(-10, 40, 110, 60);   // crosses big with no corner inside it
    const Quad tall = box(40, -10, 60, 110);   // crosses wide: a plus sign
    const Quad corner = box(90, 90, 150, 150); // one corner inside big
    const Quad away = box(200, 200, 210, 210);
    // Turned about its own centre, it reaches 5 * sqrt(2), about 7.1, each way from (50, 50): well
    // inside big and clear of small.
    const Quad turned = computeQuad(5, 5, 10, 10, 45, 0, false, false, 50, 50);

    struct Case {
        const char* name;
        const Quad &a, &b;
        bool intersect, aInB;
    };
    // Nesting counts as intersecting though no edges cross, and the plus sign intersects with no
    // corner of either inside the other, so both edges and corners matter. quadInQuad has a
    // direction: small is in big, not the reverse.
    const Case cases[] = {
        {"nested", small, big, true, true},           {"container", big, small, true, false},
        {"plus sign", wide, tall, true, false},       {"band across", wide, big, true, false},
        {"corner overlap", corner, big, true, false}, {"apart", away, big, false, false},
        {"turned inside", turned, big, true, true},   {"turned apart", turned, small, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quadsIntersect(c.a, c.b), c.intersect) << c.name;
        EXPECT_EQ(quadsIntersect(c.b, c.a), c.intersect) << c.name << " (swapped)";
        EXPECT_EQ(quadInQuad(c.a, c.b), c.aInB) << c.name;
    }
}

} // namespace
} // namespace kestrel::graphics
