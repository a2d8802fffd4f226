#include "tools/imgconv/FrameRemapper.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

namespace imgconv {

namespace {

    // The colour distance of the rest of the tool (the differ, the lossy LZW): green counts
    // most, red least.
    constexpr int kWeightR = 2;
    constexpr int kWeightG = 4;
    constexpr int kWeightB = 3;

    // Error carried into a pixel beyond this is noise of its own: streaks from a colour
    // the palette lacks.
    constexpr float kMostError = 40.0f;

    // Dithering hides banding on smooth areas; in busy ones its noise only costs bytes, and
    // the eye does not miss it. A pixel counts as smooth by how many of its neighbours are
    // within this distance (about two levels) of it, and busy ones keep this share.
    constexpr int kFlatDistance = 20;
    constexpr float kBusyShare = 0.35f;

    int Gap(int value, int low, int high)
    {
        return value < low ? low - value : (value > high ? value - high : 0);
    }

    int Far(int value, int low, int high)
    {
        return std::max(value - low, high - value);
    }

    uint8_t ToLevel(float value)
    {
        // Never negative here.
        return static_cast<uint8_t>(std::min(static_cast<int>(value + 0.5f), 255));
    }

    // Candidates are searched kLanes at a time. A block holds their r, g, b, palette
    // index and least distance to the cell, kLanes of each; unused lanes hold a colour
    // farther than any real one.
    constexpr int kLanes = 8;
    constexpr int kBlockInts = 5 * kLanes;
    constexpr int kPadLevel = 900; // its distance still fits beside the index in a key

    using Lanes = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define SABLEWICK_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SABLEWICK_WIDE_CLONES
#endif

    // The nearest candidate of a cell's list. Distance and index go into one key, so that
    // the least key is the nearest entry and, of equally near ones, the lowest index.
    SABLEWICK_WIDE_CLONES int SearchBlocks(const int32_t* list, int r, int g, int b)
    {
        const int blocks = list[0];
        const int32_t* block = list + kLanes;
        int best = INT_MAX;
        for (int k = 0; k < blocks; ++k, block += kBlockInts) {
            // Every candidate from here on is farther from the whole cell than the best.
            if (block[4 * kLanes] > best >> 8)
                break;
            // Loaded by copying: a list is not aligned for the widest registers.
            Lanes dr, dg, db, index;
            std::memcpy(&dr, block, sizeof dr);
            std::memcpy(&dg, block + kLanes, sizeof dg);
            std::memcpy(&db, block + 2 * kLanes, sizeof db);
            std::memcpy(&index, block + 3 * kLanes, sizeof index);
            dr -= r;
            dg -= g;
            db -= b;
            const Lanes key
                = (kWeightR * dr * dr + kWeightG * dg * dg + kWeightB * db * db) << 8 | index;
            for (int lane = 0; lane < kLanes; ++lane)
                best = std::min(best, static_cast<int>(key[lane]));
        }
        return best & 0xff;
    }

    // Per entry its least distance to the cube of `side` + 1 levels at low*, and the least
    // of the entries' greatest distances to it: an entry can be nearest somewhere in the
    // cube only if its least distance is within that.
    SABLEWICK_WIDE_CLONES int BoxDistances(const int32_t* r, const int32_t* g, const int32_t* b,
        int count, int lowR, int lowG, int lowB, int side, int32_t* nearBox)
    {
        int bound = INT_MAX;
        for (int i = 0; i < count; ++i) {
            const int gr = Gap(r[i], lowR, lowR + side);
            const int gg = Gap(g[i], lowG, lowG + side);
            const int gb = Gap(b[i], lowB, lowB + side);
            nearBox[i] = kWeightR * gr * gr + kWeightG * gg * gg + kWeightB * gb * gb;
            const int fr = Far(r[i], lowR, lowR + side);
            const int fg = Far(g[i], lowG, lowG + side);
            const int fb = Far(b[i], lowB, lowB + side);
            bound = std::min(bound, kWeightR * fr * fr + kWeightG * fg * fg + kWeightB * fb * fb);
        }
        return bound;
    }

    bool Alike(const uint8_t* a, const uint8_t* b)
    {
        const int dr = a[0] - b[0];
        const int dg = a[1] - b[1];
        const int db = a[2] - b[2];
        return kWeightR * dr * dr + kWeightG * dg * dg + kWeightB * db * db <= kFlatDistance;
    }

    // Per pixel of a row: of how many neighbours (`around`) how many have nearly its colour
    // (`same`). See-through neighbours are not part of the picture: they do not count.
    SABLEWICK_WIDE_CLONES void CountAlike(const uint8_t* row, const uint8_t* above,
        const uint8_t* below, int width, uint8_t* same, uint8_t* around)
    {
        std::fill_n(same, width, uint8_t { 0 });
        std::fill_n(around, width, uint8_t { 0 });
        const auto look = [&](int x, const uint8_t* other) {
            const bool counts = other[3] >= 128;
            around[x] = static_cast<uint8_t>(around[x] + counts);
            same[x] = static_cast<uint8_t>(same[x] + (counts & Alike(row + x * 4, other)));
        };
        for (int x = 1; x < width; ++x)
            look(x, row + (x - 1) * 4);
        for (int x = 0; x + 1 < width; ++x)
            look(x, row + (x + 1) * 4);
        if (above) {
            for (int x = 0; x < width; ++x)
                look(x, above + x * 4);
        }
        if (below) {
            for (int x = 0; x < width; ++x)
                look(x, below + x * 4);
        }
    }

} // namespace

FrameRemapper::FrameRemapper(
    const std::vector<uint8_t>& palette, const std::vector<bool>& usable, int transparent)
    : m_palette(palette)
    , m_transparent(transparent < 0 ? 0 : transparent)
    , m_cellStart(static_cast<size_t>(kCellsPerSide) * kCellsPerSide * kCellsPerSide, -1)
    , m_parentStart(m_cellStart.size() / 8, -1)
{
    const int count = static_cast<int>(std::min(palette.size() / 3, usable.size()));
    for (int i = 0; i < count; ++i) {
        if (usable[static_cast<size_t>(i)]) {
            m_entryR.push_back(palette[i * 3]);
            m_entryG.push_back(palette[i * 3 + 1]);
            m_entryB.push_back(palette[i * 3 + 2]);
            m_entryIndex.push_back(i);
        }
    }
    m_nearBox.resize(m_entryIndex.size());
}

const int32_t* FrameRemapper::ParentEntries(int lowR, int lowG, int lowB)
{
    constexpr int shift = kCellBits + 1;
    constexpr int perSide = 256 >> shift;
    const size_t parent = static_cast<size_t>(
        ((lowR >> shift) * perSide + (lowG >> shift)) * perSide + (lowB >> shift));
    if (m_parentStart[parent] < 0) {
        const int bound = BoxDistances(m_entryR.data(), m_entryG.data(), m_entryB.data(),
            static_cast<int>(m_entryIndex.size()), lowR >> shift << shift, lowG >> shift << shift,
            lowB >> shift << shift, (1 << shift) - 1, m_nearBox.data());
        m_order.clear();
        for (size_t i = 0; i < m_entryIndex.size(); ++i) {
            if (m_nearBox[i] <= bound)
                m_order.push_back(static_cast<uint32_t>(i));
        }
        // Count, then r, g, b and position of each, so that cells search them as they
        // search the whole palette.
        const size_t count = m_order.size();
        const size_t at = m_parentLists.size();
        m_parentStart[parent] = static_cast<int32_t>(at);
        m_parentLists.resize(at + 1 + 4 * count);
        int32_t* list = &m_parentLists[at];
        list[0] = static_cast<int32_t>(count);
        for (size_t n = 0; n < count; ++n) {
            const uint32_t i = m_order[n];
            list[1 + n] = m_entryR[i];
            list[1 + count + n] = m_entryG[i];
            list[1 + 2 * count + n] = m_entryB[i];
            list[1 + 3 * count + n] = static_cast<int32_t>(i);
        }
    }
    return &m_parentLists[static_cast<size_t>(m_parentStart[parent])];
}

void FrameRemapper::BuildCell(int cell)
{
    const int lowR = (cell / (kCellsPerSide * kCellsPerSide)) << kCellBits;
    const int lowG = (cell / kCellsPerSide % kCellsPerSide) << kCellBits;
    const int lowB = (cell % kCellsPerSide) << kCellBits;
    // Only the candidates of the cube twice as large around it can be nearest in it: each
    // of the rest is farther from all of the large cube than some candidate is at most. The
    // cell's list is the same whether made from those or from the whole palette.
    const int32_t* parent = ParentEntries(lowR, lowG, lowB);
    const int count = parent[0];
    const int32_t* position = parent + 1 + 3 * count;
    const int bound = BoxDistances(parent + 1, parent + 1 + count, parent + 1 + 2 * count, count,
        lowR, lowG, lowB, (1 << kCellBits) - 1, m_nearBox.data());
    // Closest to the cube first (of equally close ones, the earlier entry): the search ends
    // at the first block that cannot beat the best so far. Distance and place in the larger
    // cube's list, which is in the palette's order, share one key.
    m_order.clear();
    for (int n = 0; n < count; ++n) {
        if (m_nearBox[static_cast<size_t>(n)] <= bound)
            m_order.push_back(static_cast<uint32_t>(m_nearBox[static_cast<size_t>(n)]) << 8
                | static_cast<uint32_t>(n));
    }
    std::sort(m_order.begin(), m_order.end());
    const int blocks = (static_cast<int>(m_order.size()) + kLanes - 1) / kLanes;
    const size_t at = m_lists.size();
    m_cellStart[static_cast<size_t>(cell)] = static_cast<int32_t>(at);
    m_lists.resize(at + kLanes + static_cast<size_t>(blocks) * kBlockInts, kPadLevel);
    int32_t* list = &m_lists[at];
    list[0] = blocks;
    for (size_t n = 0; n < m_order.size(); ++n) {
        int32_t* block = list + kLanes + n / kLanes * kBlockInts;
        const size_t lane = n % kLanes;
        const uint32_t at = m_order[n] & 0xff;
        const size_t i = static_cast<size_t>(position[at]);
        block[lane] = m_entryR[i];
        block[kLanes + lane] = m_entryG[i];
        block[2 * kLanes + lane] = m_entryB[i];
        block[3 * kLanes + lane] = m_entryIndex[i];
        block[4 * kLanes + lane] = m_nearBox[at];
    }
}

const int32_t* FrameRemapper::Candidates(int r, int g, int b)
{
    const int cell
        = ((r >> kCellBits) * kCellsPerSide + (g >> kCellBits)) * kCellsPerSide + (b >> kCellBits);
    if (m_cellStart[static_cast<size_t>(cell)] < 0)
        BuildCell(cell);
    return &m_lists[static_cast<size_t>(m_cellStart[static_cast<size_t>(cell)])];
}

int FrameRemapper::Nearest(int r, int g, int b)
{
    if (m_entryIndex.empty())
        return m_transparent;
    return SearchBlocks(Candidates(r, g, b), r, g, b);
}

void FrameRemapper::MoveToMeans(const std::vector<uint64_t>& sums)
{
    // One step of k-means over the whole picture: each entry moves to the mean of the
    // pixels it got, which the palette search (made on a histogram) only approximates.
    bool moved = false;
    for (size_t n = 0; n < m_entryIndex.size(); ++n) {
        const int index = m_entryIndex[n];
        const uint64_t* sum = &sums[static_cast<size_t>(index) * 4];
        if (sum[3] == 0)
            continue;
        const auto mean = [&](int c) { return static_cast<int>((sum[c] + sum[3] / 2) / sum[3]); };
        const int r = mean(0), g = mean(1), b = mean(2);
        if (r != m_entryR[n] || g != m_entryG[n] || b != m_entryB[n]) {
            m_entryR[n] = r;
            m_entryG[n] = g;
            m_entryB[n] = b;
            uint8_t* colour = &m_palette[static_cast<size_t>(index) * 3];
            colour[0] = static_cast<uint8_t>(r);
            colour[1] = static_cast<uint8_t>(g);
            colour[2] = static_cast<uint8_t>(b);
            moved = true;
        }
    }
    if (moved) {
        std::fill(m_cellStart.begin(), m_cellStart.end(), -1);
        m_lists.clear();
        std::fill(m_parentStart.begin(), m_parentStart.end(), -1);
        m_parentLists.clear();
    }
}

double FrameRemapper::Remap(const uint8_t* rgba, int width, int height, float strength, bool refine,
    uint8_t* out, double giveUpAbove)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (refine && !m_entryIndex.empty()) {
        std::vector<uint64_t> sums(m_palette.size() / 3 * 4, 0);
        int lastColour = -1;
        int lastIndex = 0;
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t* p = rgba + i * 4;
            if (p[3] < 128)
                continue;
            const int colour = p[0] << 16 | p[1] << 8 | p[2];
            if (colour != lastColour) {
                lastColour = colour;
                lastIndex = Nearest(p[0], p[1], p[2]);
            }
            uint64_t* sum = &sums[static_cast<size_t>(lastIndex) * 4];
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
            ++sum[3];
        }
        MoveToMeans(sums);
    }

    // The strength of a pixel's dithering, from how many of its neighbours have nearly its
    // colour, of how many.
    const float busy = strength * kBusyShare;
    const float perSame = strength * (1.0f - kBusyShare);
    float shareFor[5][5];
    for (int around = 0; around <= 4; ++around) {
        for (int same = 0; same <= 4; ++same)
            shareFor[same][around] = around
                ? busy + perSame * static_cast<float>(same) / static_cast<float>(around)
                : strength;
    }
    std::vector<uint8_t> same(static_cast<size_t>(width));
    std::vector<uint8_t> around(static_cast<size_t>(width));
    const size_t stride = static_cast<size_t>(width) * 4;

    // Error of this row and the next, one pixel of margin on each side.
    const size_t rowFloats = (static_cast<size_t>(width) + 2) * 3;
    std::vector<float> here(rowFloats, 0.0f);
    std::vector<float> below(rowFloats, 0.0f);
    uint64_t squares = 0;
    size_t opaque = 0;
    // The sum only grows: past this, the mean is over the limit whatever the rest brings.
    // (A little beyond the exact bound, so that rounding never decides.)
    uint64_t mostSquares = UINT64_MAX;
    if (giveUpAbove < kNoLimit) {
        size_t allOpaque = 0;
        for (size_t i = 0; i < pixels; ++i)
            allOpaque += rgba[i * 4 + 3] >= 128;
        const double most = giveUpAbove * static_cast<double>(allOpaque) * (1 + 1e-9) + 1;
        if (most < 1e18)
            mostSquares = static_cast<uint64_t>(most);
    }
    for (int y = 0; y < height; ++y) {
        if (squares > mostSquares)
            return std::numeric_limits<double>::infinity();
        const uint8_t* row = rgba + static_cast<size_t>(y) * stride;
        CountAlike(row, y > 0 ? row - stride : nullptr, y + 1 < height ? row + stride : nullptr,
            width, same.data(), around.data());
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int n = 0; n < width; ++n) {
            const int x = forward ? n : width - 1 - n;
            const size_t i = static_cast<size_t>(y) * width + x;
            const uint8_t* p = rgba + i * 4;
            if (p[3] < 128) {
                out[i] = static_cast<uint8_t>(m_transparent);
                continue;
            }
            const float* e = &here[static_cast<size_t>(x + 1) * 3];
            const float r = std::clamp(p[0] + e[0], 0.0f, 255.0f);
            const float g = std::clamp(p[1] + e[1], 0.0f, 255.0f);
            const float b = std::clamp(p[2] + e[2], 0.0f, 255.0f);
            const int index = Nearest(ToLevel(r), ToLevel(g), ToLevel(b));
            out[i] = static_cast<uint8_t>(index);
            const uint8_t* chosen = &m_palette[static_cast<size_t>(index) * 3];
            // Whole numbers: an integer sum is exact, and far cheaper than a floating one.
            const int er = p[0] - chosen[0], eg = p[1] - chosen[1], eb = p[2] - chosen[2];
            squares += static_cast<uint64_t>(er * er + eg * eg + eb * eb);
            ++opaque;
            const float k = shareFor[same[static_cast<size_t>(x)]][around[static_cast<size_t>(x)]];
            const float residual[3] = {
                std::clamp((r - chosen[0]) * k, -kMostError, kMostError),
                std::clamp((g - chosen[1]) * k, -kMostError, kMostError),
                std::clamp((b - chosen[2]) * k, -kMostError, kMostError),
            };
            float* ahead = &here[static_cast<size_t>(x + step + 1) * 3];
            float* under = &below[static_cast<size_t>(x + 1) * 3];
            float* underBehind = &below[static_cast<size_t>(x - step + 1) * 3];
            float* underAhead = &below[static_cast<size_t>(x + step + 1) * 3];
            for (int c = 0; c < 3; ++c) {
                ahead[c] += residual[c] * (7.0f / 16);
                underBehind[c] += residual[c] * (3.0f / 16);
                under[c] += residual[c] * (5.0f / 16);
                underAhead[c] += residual[c] * (1.0f / 16);
            }
        }
        std::swap(here, below);
        std::fill(below.begin(), below.end(), 0.0f);
    }
    return opaque ? static_cast<double>(squares) / static_cast<double>(opaque) : 0.0;
}

} // namespace imgconv
