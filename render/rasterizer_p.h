#pragma once

// The rasteriser's private types and its paths, for the rasteriser's own sources only.
//
// drawMesh() clips, projects, snaps and queues triangles (makeTriangle()); resolve() takes the
// image a band of rows at a time, hands each triangle that reaches the band to the path's
// drawTriangle, which sets up the band's rows and draws them, then resolves the rows with the
// path's resolveRow.
//
// A row is drawn from two kinds of column bounds: the loose ones (looseColumns()) fix the columns
// it may draw and where its depth sums start; the exact ones (sampleSpans()) give the columns
// where each sample is inside every edge. Pixels with all four inside take only the depth test,
// the few at a row's ends test each sample against its span: no edge function per sample.

#include "rasterizer.h"

#include <QVector4D>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace Raster {

// Sub-pixel precision: positions are snapped to 1/256 pixel (8 fractional bits). With the guard
// band that clipping keeps to, coordinates stay under 2^24 in these units, so edge functions
// (products of two coordinate differences) fit easily in 64 bits and are exact.
constexpr qint64 SubPixel = 256;

// The fixed 4-sample pattern (a rotated grid), in 1/256 pixel from the pixel's top-left corner:
// (0.375, 0.125), (0.875, 0.375), (0.125, 0.625), (0.625, 0.875). No two samples share a row or
// a column, so near-horizontal and near-vertical edges get four steps of coverage.
constexpr std::array<qint64, 4> SampleX{96, 224, 32, 160};
constexpr std::array<qint64, 4> SampleY{32, 96, 160, 224};
constexpr qint64 SampleXMin = 32, SampleXMax = 224;

// Rows in a band of the sample buffer.
constexpr int BandRows = 16;
constexpr float FarthestDepth = 1.0f; // the far plane

struct ScreenVertex
{
    qint64 x, y; // 1/256 pixel
    double z;    // depth, 0 (near) to 1 (far)
};

// One edge function E(p) = dx * (p.y - y0) - dy * (p.x - x0) + bias, in 1/256 pixel. With the
// corners in positive order, a point is inside when all three are positive; the bias of -1 on
// edges that are neither top nor left applies the top-left rule, so a sample exactly on an edge
// shared by two triangles is drawn once.
struct Edge
{
    qint64 x0, y0, dx, dy, bias;
    qint64 at(qint64 x, qint64 y) const { return dx * (y - y0) - dy * (x - x0) + bias; }
};

// Depth is affine in screen space: z = z0 + zx * x + zy * y (x, y in 1/256 pixel).
struct DepthPlane
{
    double z0, zx, zy;
};

// A queued triangle: what every set-up of some of its rows starts from, worked out once a frame
// when it is queued, its corners taken in the order that gives a positive area.
struct Triangle
{
    std::array<Edge, 3> edges; // a->b, b->c, c->a
    DepthPlane plane;
    // RowSetup::crossing and its steps at image row 0 (whole numbers, so moved on to a band's
    // first row exactly), each slot's edge (-1: a stand-in), the flat edge (or -1), and each
    // sample's depth at column 0 less its row's term.
    std::array<std::array<double, 4>, 4> crossing;
    std::array<double, 4> crossingStep, crossingDivisor;
    std::array<int, 4> slotEdge;
    int flat;
    std::array<double, 4> zAtColumn0;
    // columnBoundOf()'s operands by slot as doubles (whole numbers, so exact), the sample offset
    // it takes off, and the slope dx / dy; a stand-in's x0 is infinite, dx 0 and dy 1, which gives
    // the unbounded bound by the same operations.
    std::array<double, 4> slotX0, slotY0, slotDx, slotDy, slotBias, slotOffset, slotSlope;
    quint32 argb;
    int firstRow, lastRow;             // within the image
    int boxFirstColumn, boxLastColumn; // within the image
};

// Columns `first` to `last` of a row: those a frame drew into, or its loose columns.
struct Run
{
    int first = std::numeric_limits<int>::max();
    int last = -1;
    bool isEmpty() const { return first > last; }
    void add(int from, int to)
    {
        first = std::min(first, from);
        last = std::max(last, to);
    }
    void add(Run other) { add(other.first, other.last); }
    Run operator&(Run other) const
    {
        return Run{std::max(first, other.first), std::min(last, other.last)};
    }
};

// What walkRows() draws a triangle's rows from, made by setUpRows(); row by row, all moves on by
// a constant.
struct RowSetup
{
    // Where each sample line crosses each sloped edge, as n / d: the edge function at column 0
    // (n) over what it loses a column (d, times -1). Sample k is inside the edge from column
    // ceil(n / d) on (d < 0) or up to floor(n / d) (d > 0). Slots 0 and 1 bound the row on the
    // right, 2 and 3 on the left; a missing one is an unbounded stand-in (n infinite, d 1). n and
    // its steps are whole numbers under 2^53, so exact.
    std::array<std::array<double, 4>, 4> crossing;
    std::array<double, 4> crossingStep, crossingDivisor;
    // The loose bounds (columnBoundOf()) of the slots at the row's first and last sample lines,
    // and their steps a row (the slopes); a stand-in's are unbounded.
    std::array<double, 2> rightFirst, rightLast, rightStep, leftFirst, leftLast, leftStep;
    int flat; // the edge with dy == 0, or -1 (a triangle has at most one)
    std::array<qint64, 4> flatE;
    qint64 flatStep;
    // The depths at the four samples of column 0 in the first row, and their steps.
    std::array<double, 4> rowZ;
    double rowStepZ, columnStepZ;
    int boxFirstColumn, boxLastColumn;
    quint32 argb;
};

// Makes the queued form of a triangle whose corners are in positive order, for an image `width`
// pixels wide and `height` high; false when it lies wholly above, below or beside the image.
bool makeTriangle(const ScreenVertex &a, const ScreenVertex &b, const ScreenVertex &c, quint32 argb,
                  int width, int height, Triangle &t);

// The starting values at row `firstRow` of a queued triangle, for walkRows(). Each band sets its
// rows up afresh rather than moving the previous band's on: they then do not depend on the band
// height, and the sums along a band stay short.
void setUpRows(const Triangle &t, int firstRow, RowSetup &setup);

// The band of rows being drawn: BandRows rows of samples, 4 a pixel, `width` pixels wide.
// Outside `used` (per band row) they hold the background and the farthest depth; `drawn` (per
// image row) collects the columns that this frame drew.
struct Band
{
    quint32 *color;
    float *depth;
    std::size_t width;
    int top;
    Run *used;
    Run *drawn;
};

// Without branches: the comparisons are hard to predict along a triangle's edge.
inline int floorToInt(double x)
{
    const int i = int(x);
    return i - int(x < double(i));
}

inline int ceilToInt(double x)
{
    const int i = int(x);
    return i + int(x > double(i));
}

// The loose columns of a row: each edge's bound taken at the looser of its two sample lines, so
// that nothing between them is missed, within the box. Empty (first > last) when a flat edge
// keeps both outer sample lines out.
inline Run looseColumns(const RowSetup &setup, const std::array<double, 2> &right0,
                        const std::array<double, 2> &right1, const std::array<double, 2> &left0,
                        const std::array<double, 2> &left1, const std::array<qint64, 4> &flatE)
{
    double lowest = setup.boxFirstColumn, highest = setup.boxLastColumn;
    for (std::size_t i = 0; i < 2; ++i) {
        highest = std::min(highest, std::max(right0[i], right1[i]));
        lowest = std::max(lowest, std::min(left0[i], left1[i]));
    }
    if (setup.flat >= 0 && flatE[0] < 0 && flatE[3] < 0)
        highest = -1;
    // Within the box now, so the conversions to int are safe.
    return {ceilToInt(lowest - 1e-6), floorToInt(highest + 1e-6)};
}

// The columns lo[k] to hi[k] of a row where sample k is inside every edge, within `first` to
// `last` (empty where lo[k] > hi[k]), from the row's crossings (RowSetup::crossing). The rounded
// quotients floor and ceil exactly: for whole n and d under 2^53, n / d is rounded by at most
// |n / d| * 2^-53 < 1 / |d|, less than its distance to any whole number it is not.
inline void sampleSpans(const std::array<std::array<double, 4>, 4> &n,
                        const std::array<double, 4> &d, bool flat,
                        const std::array<qint64, 4> &flatE, int first, int last,
                        std::array<int, 4> &lo, std::array<int, 4> &hi)
{
    for (std::size_t k = 0; k < 4; ++k) {
        const double right = std::min(n[0][k] / d[0], n[1][k] / d[1]);
        const double left = std::max(n[2][k] / d[2], n[3][k] / d[3]);
        hi[k] = floorToInt(std::max(std::min(right, double(last)), double(first - 1)));
        lo[k] = ceilToInt(std::min(std::max(left, double(first)), double(last + 1)));
        if (flat && flatE[k] < 0)
            hi[k] = first - 1;
    }
}

// A row that draws, as walkRows() hands it on: from the first column any sample takes to the
// last, every sample inside from innerFirst to innerLast (none where innerFirst > innerLast).
struct RowRun
{
    int row, start, innerFirst, innerLast, end;
};

// The scalar row loop: sets up rows `firstRow` to `lastRow` of a triangle, adds each row's run to
// the band's `used` and `drawn`, and hands each row that draws to `drawRun(setup, run, lo, hi,
// z)` with its samples' spans (sampleSpans()) and depths at `run.start`. The portable path draws
// from it, and the vector path without double lanes.
template <typename DrawRun>
Q_ALWAYS_INLINE void walkRows(const Triangle &t, const Band &band, int firstRow, int lastRow,
                              DrawRun drawRun)
{
    RowSetup setup;
    setUpRows(t, firstRow, setup);
    std::array<std::array<double, 4>, 4> crossing = setup.crossing;
    std::array<double, 2> right0 = setup.rightFirst, right1 = setup.rightLast;
    std::array<double, 2> left0 = setup.leftFirst, left1 = setup.leftLast;
    std::array<qint64, 4> flatE = setup.flatE;
    std::array<double, 4> rowZ = setup.rowZ;
    const float zStep = float(setup.columnStepZ);

    for (int row = firstRow; row <= lastRow; ++row) {
        const auto [firstColumn, lastColumn] =
            looseColumns(setup, right0, right1, left0, left1, flatE);
        if (firstColumn <= lastColumn) {
            std::array<int, 4> lo, hi;
            sampleSpans(crossing, setup.crossingDivisor, setup.flat >= 0, flatE, firstColumn,
                        lastColumn, lo, hi);
            const int start = *std::min_element(lo.begin(), lo.end());
            const int end = *std::max_element(hi.begin(), hi.end());
            const int innerFirst = std::max(*std::max_element(lo.begin(), lo.end()), start);
            const int innerLast = std::min(*std::min_element(hi.begin(), hi.end()), end);
            if (start <= end) {
                band.drawn[row].add(start, end);
                band.used[row - band.top].add(start, end);
                // The depths run from the loose first column, whatever is drawn.
                std::array<float, 4> z;
                for (std::size_t k = 0; k < 4; ++k)
                    z[k] = float(rowZ[k] + setup.columnStepZ * firstColumn);
                for (int column = firstColumn; column < start; ++column)
                    for (float &value : z)
                        value += zStep;
                drawRun(setup, RowRun{row, start, innerFirst, innerLast, end}, lo, hi, z);
            }
        }
        for (std::size_t slot = 0; slot < 4; ++slot)
            for (double &value : crossing[slot])
                value += setup.crossingStep[slot];
        for (std::size_t i = 0; i < 2; ++i) {
            right0[i] += setup.rightStep[i];
            right1[i] += setup.rightStep[i];
            left0[i] += setup.leftStep[i];
            left1[i] += setup.leftStep[i];
        }
        for (qint64 &value : flatE)
            value += setup.flatStep;
        for (std::size_t k = 0; k < 4; ++k)
            rowZ[k] += setup.rowStepZ;
    }
}

// The paths. drawTriangle draws rows `firstRow` to `lastRow` of a queued triangle into the band,
// adding each row's run to `used` and `drawn`. resolveRow resolves the `columns` of a band row
// (`samples`, `depths` at its start) into `pixels` (the pixel of `columns.first`; not read when
// `columns` is empty), each the mean of its samples made opaque, then puts the background and
// the farthest depth back into the samples of `used`, which may reach beyond `columns`. Every
// path computes each span, bound and depth by the same operations in the same order, so all give
// the same pixels; the portable path is the reference.
using DrawTriangleFunction = void (*)(const Triangle &t, const Band &band, int firstRow,
                                      int lastRow);
using ResolveRowFunction = void (*)(quint32 *samples, float *depths, quint32 *pixels, Run columns,
                                    Run used, quint32 background);

// Portable C++, one sample at a time: the reference (rasterizer_portable.cpp).
void drawTrianglePortable(const Triangle &t, const Band &band, int firstRow, int lastRow);
void resolveRowPortable(quint32 *samples, float *depths, quint32 *pixels, Run columns, Run used,
                        quint32 background);

// One pixel's samples' mean, made opaque: four equal samples (a triangle's inside, the
// background) are their own mean, (4c + 2) / 4 being c; others have their channels summed two at
// a time in 16-bit fields of one word (at most 4 * 255 + 2, so no field spills into the next).
inline quint32 resolvePixel(const quint32 *sample)
{
    const quint32 first = sample[0];
    quint32 pixel = first;
    if (sample[1] != first || sample[2] != first || sample[3] != first) {
        quint32 blueRed = 0x00020002u, greenAlpha = 0x00020002u; // rounds to nearest
        for (std::size_t k = 0; k < 4; ++k) {
            blueRed += sample[k] & 0x00FF00FFu;
            greenAlpha += (sample[k] >> 8) & 0x00FF00FFu;
        }
        pixel = ((blueRed >> 2) & 0x00FF00FFu) | (((greenAlpha >> 2) & 0x00FF00FFu) << 8);
    }
    return pixel | 0xFF000000u;
}

// Puts the background and the farthest depth back into the samples of columns `from` to `to`.
inline void clearSamples(quint32 *samples, float *depths, int from, int to, quint32 background)
{
    if (from > to)
        return;
    const auto first = std::size_t(from) * 4;
    const auto count = std::size_t(to - from + 1) * 4;
    std::fill_n(samples + first, count, background);
    std::fill_n(depths + first, count, FarthestDepth);
}

// Every path's resolveRow around its own loops: outside `used` the band holds the background, so
// those pixels take it unread (`fill(from, to, pixel)` fills pixels [from, to)); the others are
// resolved and cleared by `resolveAndClear(samples, depths, pixels, from, to, background)`.
template <typename Fill, typename ResolveAndClear>
Q_ALWAYS_INLINE void resolveRowWith(quint32 *samples, float *depths, quint32 *pixels, Run columns,
                                    Run used, quint32 background, Fill fill,
                                    ResolveAndClear resolveAndClear)
{
    // What `used` holds outside `columns` is cleared here, the rest by resolveAndClear().
    const Run inside = used & columns;
    if (inside.isEmpty()) {
        clearSamples(samples, depths, used.first, used.last, background);
    } else {
        clearSamples(samples, depths, used.first, inside.first - 1, background);
        clearSamples(samples, depths, inside.last + 1, used.last, background);
    }
    if (columns.isEmpty())
        return;
    const quint32 backgroundPixel = background | 0xFF000000u;
    quint32 *const end = pixels + (columns.last - columns.first + 1);
    if (inside.isEmpty()) {
        fill(pixels, end, backgroundPixel);
        return;
    }
    fill(pixels, pixels + (inside.first - columns.first), backgroundPixel);
    fill(pixels + (inside.last + 1 - columns.first), end, backgroundPixel);
    resolveAndClear(samples, depths, pixels + (inside.first - columns.first), inside.first,
                    inside.last + 1, background);
}

// The vector path (rasterizer_vector.cpp): vectorTargets() lists the Highway targets compiled
// here that this processor runs, the fastest last; vectorPath() gives a target's functions.
std::vector<qint64> vectorTargets();
const char *vectorTargetName(qint64 target);
void vectorPath(qint64 target, DrawTriangleFunction &draw, ResolveRowFunction &resolve);

} // namespace Raster

struct SoftwareRasterizerPrivate
{
    QSize size;
    QImage image;
    bool imageValid = false; // the image holds the previous frame
    quint32 background = 0;
    SoftwareRasterizer::Path path = SoftwareRasterizer::Path::Portable;
    Raster::DrawTriangleFunction drawTriangle = Raster::drawTrianglePortable;
    Raster::ResolveRowFunction resolveRow = Raster::resolveRowPortable;

    // This frame's triangles are the first `queued`, in drawing order; the rest are slots kept
    // from earlier frames, which makeTriangle() fills in place rather than a copy being pushed.
    std::vector<Raster::Triangle> triangles;
    std::size_t queued = 0;
    std::vector<Raster::Run> drawn;         // per image row, this frame
    std::vector<Raster::Run> previousDrawn; // per image row, the previous frame

    // The band's samples and runs (Raster::Band).
    std::vector<quint32> bandColor;
    std::vector<float> bandDepth;
    std::array<Raster::Run, Raster::BandRows> bandUsed;
    bool bandClean = false; // holds the current background everywhere but bandUsed

    // Scratch space of drawMesh, kept to save an allocation per mesh.
    std::vector<QVector4D> clip;
    std::vector<unsigned> codes;
    std::vector<Raster::ScreenVertex> screen;
    std::vector<char> onScreen;
};
