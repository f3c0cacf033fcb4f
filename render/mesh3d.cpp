/*
 * Builds the unit sphere and disk as vertex lists with index triples. Each puts its pole or centre
 * vertices apart from rings of `axes` vertices, and finds a ring vertex through a lambda that
 * wraps the segment index, so the last segment closes onto the first.
 */
#include "mesh3d.h"

#include <cmath>
#include <numbers>

namespace {

quint32 index(std::size_t i)
{
    return static_cast<quint32>(i);
}

} // namespace

Mesh3D SphereMesh(int axes, int bands)
{
    Mesh3D mesh;
    const auto segments = static_cast<std::size_t>(axes);
    const auto rows = static_cast<std::size_t>(bands);
    // The reserved counts are exact: axes 3 and bands 2 give 5 vertices (two poles, one ring) and
    // 6 triangles, three per cap.
    mesh.vertices.reserve(2 + (rows - 1) * segments);
    mesh.triangles.reserve(2 * segments * (rows - 1));

    // One vertex per pole; every ring in between has `axes` vertices.
    mesh.vertices.emplace_back(0.0f, -0.5f, 0.0f);
    for (std::size_t band = 1; band < rows; ++band) {
        // Latitude runs from 0 at the -y pole to pi at the +y pole, so with bands 2 the single
        // ring lies at y = 0 with radius 0.5.
        const double latitude = std::numbers::pi * double(band) / double(rows);
        const double y = -0.5 * std::cos(latitude);
        const double r = 0.5 * std::sin(latitude);
        for (std::size_t s = 0; s < segments; ++s) {
            const double longitude = 2 * std::numbers::pi * double(s) / double(segments);
            mesh.vertices.emplace_back(float(r * std::cos(longitude)), float(y),
                                       float(r * std::sin(longitude)));
        }
    }
    const std::size_t bottom = mesh.vertices.size();
    mesh.vertices.emplace_back(0.0f, 0.5f, 0.0f);

    auto ring = [&](std::size_t band, std::size_t s) {
        // Segment s of ring `band` sits after the top pole and the earlier rings; with 8 segments,
        // ring(2, 8) wraps to 1 + 8 + 0 = 9, the ring's first vertex.
        return index(1 + (band - 1) * segments + s % segments);
    };
    // Band by band, so that consecutive triangles lie side by side across the screen rather
    // than above one another: the rasteriser then walks its buffers row by row.
    for (std::size_t s = 0; s < segments; ++s)
        mesh.triangles.push_back({0, ring(1, s), ring(1, s + 1)});
    // Each quad between two neighbouring rings is split along the diagonal from ring(band, s) to
    // ring(band + 1, s + 1).
    for (std::size_t band = 1; band + 1 < rows; ++band) {
        for (std::size_t s = 0; s < segments; ++s) {
            mesh.triangles.push_back({ring(band, s), ring(band + 1, s), ring(band + 1, s + 1)});
            mesh.triangles.push_back({ring(band, s), ring(band + 1, s + 1), ring(band, s + 1)});
        }
    }
    for (std::size_t s = 0; s < segments; ++s)
        mesh.triangles.push_back({ring(rows - 1, s), index(bottom), ring(rows - 1, s + 1)});
    return mesh;
}

Mesh3D DiskMesh(int axes, int rings)
{
    Mesh3D mesh;
    const auto segments = static_cast<std::size_t>(axes);
    const auto circles = static_cast<std::size_t>(rings);
    mesh.vertices.reserve(1 + circles * segments);

    mesh.vertices.emplace_back(0.0f, 0.0f, 0.0f);
    for (std::size_t c = 1; c <= circles; ++c) {
        // Circle c has radius 0.5 * c / rings, so the outermost reaches diameter 1; with rings 2
        // the radii are 0.25 and 0.5.
        const double r = 0.5 * double(c) / double(circles);
        for (std::size_t s = 0; s < segments; ++s) {
            const double angle = 2 * std::numbers::pi * double(s) / double(segments);
            mesh.vertices.emplace_back(float(r * std::cos(angle)), 0.0f,
                                       float(r * std::sin(angle)));
        }
    }

    auto at = [&](std::size_t c, std::size_t s) {
        return c == 0 ? 0u : index(1 + (c - 1) * segments + s % segments);
    };
    // The -y face, wound as the sphere's upper cap; the +y face is the same triangles reversed.
    std::vector<std::array<quint32, 3>> top;
    for (std::size_t s = 0; s < segments; ++s) {
        top.push_back({at(0, s), at(1, s), at(1, s + 1)});
        for (std::size_t c = 1; c < circles; ++c) {
            top.push_back({at(c, s), at(c + 1, s), at(c + 1, s + 1)});
            top.push_back({at(c, s), at(c + 1, s + 1), at(c, s + 1)});
        }
    }
    mesh.triangles = top;
    // Swapping each triangle's last two corners reverses its winding for the +y face; axes 3 and
    // rings 1 give 3 triangles per face, 6 in all.
    for (const auto &t : top)
        mesh.triangles.push_back({t[0], t[2], t[1]});
    return mesh;
}
