// The triangles' set-up: makeTriangle() works out once a frame, as a triangle is queued, what
// every band's set-up of it starts from; setUpRows() makes from that one band's starting values
// for walkRows().

#include "rasterizer_p.h"

using namespace Raster;

namespace {

// The three edges a->b, b->c, c->a, with the top-left rule's bias.
std::array<Edge, 3> edgesOf(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c)
{
    auto edge = [](const ScreenVertex &from, const ScreenVertex &to) {
        const qint64 dx = to.x - from.x, dy = to.y - from.y;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        return Edge{from.x, from.y, dx, dy, topLeft ? 0 : -1};
    };
    return {edge(a, b), edge(b, c), edge(c, a)};
}

DepthPlane depthPlaneOf(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c)
{
    const double area = double((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double zx =
        (double(b.z - a.z) * double(c.y - a.y) - double(c.z - a.z) * double(b.y - a.y)) / area;
    const double zy =
        (double(c.z - a.z) * double(b.x - a.x) - double(b.z - a.z) * double(c.x - a.x)) / area;
    return {a.z - zx * double(a.x) - zy * double(a.y), zx, zy};
}

// Where the sloped edge in `slot` crosses the sample line at `y`, as a column bound: the inside
// lies left of it for dy > 0 and right of it for dy < 0 (E >= 0, that is dy * (x - x0) <=
// dx * (y - y0) + bias), loose by up to a pixel for the samples' offsets across it. The slot's
// values are whole numbers under 2^53, so y - y0 is exact taken in doubles too.
double columnBoundOf(const Triangle &t, std::size_t slot, qint64 y)
{
    const double x =
        t.slotX0[slot] +
        (t.slotDx[slot] * (double(y) - t.slotY0[slot]) + t.slotBias[slot]) / t.slotDy[slot];
    return (x - t.slotOffset[slot]) / SubPixel;
}

// A slot that no edge takes: an unbounded stand-in, on the right for slots 0 and 1, else left.
void fillStandIn(Triangle &t, std::size_t slot)
{
    constexpr double Unbounded = std::numeric_limits<double>::infinity();
    const double bound = slot < 2 ? Unbounded : -Unbounded;
    t.crossing[slot] = {bound, bound, bound, bound};
    t.crossingStep[slot] = 0;
    t.crossingDivisor[slot] = 1;
    t.slotEdge[slot] = -1;
    t.slotX0[slot] = bound;
    t.slotY0[slot] = 0;
    t.slotDx[slot] = 0;
    t.slotDy[slot] = 1;
    t.slotBias[slot] = 0;
    t.slotSlope[slot] = 0;
}

// The slot of sloped edge `i`. Its crossings are the edge function at the samples of row 0 and
// column 0, the part common to the four worked out once, in doubles: every term and partial sum
// is a whole number under 2^53 (see Edge), so exact. Written out, as GCC keeps the loop.
void fillSlot(Triangle &t, std::size_t slot, std::size_t i)
{
    const Edge &edge = t.edges[i];
    const double x0 = double(edge.x0), y0 = double(edge.y0), dx = double(edge.dx),
                 dy = double(edge.dy), bias = double(edge.bias);
    const double origin = dy * x0 - dx * y0 + bias;
    std::array<double, 4> &crossing = t.crossing[slot];
    crossing[0] = origin + dx * double(SampleY[0]) - dy * double(SampleX[0]);
    crossing[1] = origin + dx * double(SampleY[1]) - dy * double(SampleX[1]);
    crossing[2] = origin + dx * double(SampleY[2]) - dy * double(SampleX[2]);
    crossing[3] = origin + dx * double(SampleY[3]) - dy * double(SampleX[3]);
    t.crossingStep[slot] = dx * double(SubPixel);
    t.crossingDivisor[slot] = dy * double(SubPixel);
    t.slotEdge[slot] = int(i);
    t.slotX0[slot] = x0;
    t.slotY0[slot] = y0;
    t.slotDx[slot] = dx;
    t.slotDy[slot] = dy;
    t.slotBias[slot] = bias;
    t.slotSlope[slot] = dx / dy;
}

} // namespace

bool Raster::makeTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c,
                          quint32 argb, int width, int height, Triangle &t)
{
    const qint64 minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const qint64 minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    t.firstRow = int(std::max<qint64>(0, minY / SubPixel));
    t.lastRow = int(std::min<qint64>(height - 1, maxY / SubPixel));
    t.boxFirstColumn = int(std::max<qint64>(0, minX / SubPixel));
    t.boxLastColumn = int(std::min<qint64>(width - 1, maxX / SubPixel));
    if (t.firstRow > t.lastRow || maxX < 0 || t.boxFirstColumn > t.boxLastColumn)
        return false; // above, below or beside the image
    t.edges = edgesOf(a, b, c);
    t.plane = depthPlaneOf(a, b, c);
    t.argb = argb;
    t.zAtColumn0[0] = t.plane.z0 + t.plane.zx * double(SampleX[0]);
    t.zAtColumn0[1] = t.plane.z0 + t.plane.zx * double(SampleX[1]);
    t.zAtColumn0[2] = t.plane.z0 + t.plane.zx * double(SampleX[2]);
    t.zAtColumn0[3] = t.plane.z0 + t.plane.zx * double(SampleX[3]);

    // Right-hand edges take slots 0 and 1, left-hand ones 2 and 3, in edge order; missing ones
    // are unbounded stand-ins. Each slot is written once.
    std::array<int, 4> slotEdge{-1, -1, -1, -1};
    std::size_t rightSlots = 0, leftSlots = 2;
    t.flat = -1;
    for (std::size_t i = 0; i < 3; ++i) {
        const qint64 dy = t.edges[i].dy;
        if (dy == 0)
            t.flat = int(i);
        else
            slotEdge[dy > 0 ? rightSlots++ : leftSlots++] = int(i);
    }
    for (std::size_t slot = 0; slot < 4; ++slot) {
        t.slotOffset[slot] = double(slot < 2 ? SampleXMin : SampleXMax);
        if (slotEdge[slot] < 0)
            fillStandIn(t, slot);
        else
            fillSlot(t, slot, std::size_t(slotEdge[slot]));
    }
    return true;
}

void Raster::setUpRows(const Triangle &t, int firstRow, RowSetup &setup)
{
    setup.boxFirstColumn = t.boxFirstColumn;
    setup.boxLastColumn = t.boxLastColumn;
    setup.argb = t.argb;

    const DepthPlane &plane = t.plane;
    const qint64 firstRowTop = qint64(firstRow) * SubPixel;
    // Written out, here and below: GCC keeps loops of four as loops.
    setup.rowZ[0] = t.zAtColumn0[0] + plane.zy * double(firstRowTop + SampleY[0]);
    setup.rowZ[1] = t.zAtColumn0[1] + plane.zy * double(firstRowTop + SampleY[1]);
    setup.rowZ[2] = t.zAtColumn0[2] + plane.zy * double(firstRowTop + SampleY[2]);
    setup.rowZ[3] = t.zAtColumn0[3] + plane.zy * double(firstRowTop + SampleY[3]);
    setup.rowStepZ = plane.zy * double(SubPixel);
    setup.columnStepZ = plane.zx * double(SubPixel);

    // Whole numbers under 2^53 throughout, so exact (a stand-in stays infinite).
    const double rows = firstRow;
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const double moved = t.crossingStep[slot] * rows;
        const std::array<double, 4> &from = t.crossing[slot];
        std::array<double, 4> &to = setup.crossing[slot];
        to[0] = from[0] + moved;
        to[1] = from[1] + moved;
        to[2] = from[2] + moved;
        to[3] = from[3] + moved;
    }
    setup.crossingStep = t.crossingStep;
    setup.crossingDivisor = t.crossingDivisor;

    // A stand-in's bound is its infinite x0 (columnBoundOf()'s too, less two divisions), step 0.
    const auto bound = [&](std::size_t slot, qint64 sampleY) {
        return t.slotEdge[slot] < 0 ? t.slotX0[slot]
                                    : columnBoundOf(t, slot, firstRowTop + sampleY);
    };
    for (std::size_t i = 0; i < 2; ++i) {
        setup.rightFirst[i] = bound(i, SampleY[0]);
        setup.rightLast[i] = bound(i, SampleY[3]);
        setup.rightStep[i] = t.slotSlope[i];
        setup.leftFirst[i] = bound(i + 2, SampleY[0]);
        setup.leftLast[i] = bound(i + 2, SampleY[3]);
        setup.leftStep[i] = t.slotSlope[i + 2];
    }
    setup.flat = t.flat;
    setup.flatE = {};
    setup.flatStep = 0;
    if (t.flat >= 0) {
        const Edge &edge = t.edges[std::size_t(t.flat)];
        for (std::size_t k = 0; k < 4; ++k)
            setup.flatE[k] = edge.at(SampleX[k], firstRowTop + SampleY[k]);
        setup.flatStep = edge.dx * SubPixel;
    }
}
