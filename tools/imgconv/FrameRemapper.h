#pragma once

#include <cstdint>
#include <vector>

namespace imgconv {

// Maps RGBA pixels onto a palette with error diffusion (Floyd-Steinberg, serpentine). The
// nearest entry is searched among the few that can be nearest anywhere in a small cube of
// colour space, worked out once per cube and palette: exact, and a fraction of the cost of a
// search of the whole palette. One remapper per palette, used by one thread.
class FrameRemapper
{
public:
    // `palette`: r, g, b per entry; `usable[i]` false leaves entry i out of every search
    // (see-through entries). `transparent` is the index written for see-through pixels.
    FrameRemapper(
        const std::vector<uint8_t>& palette, const std::vector<bool>& usable, int transparent);

    // `strength` 0..1 scales the error passed on, fully on smooth areas, less on busy ones.
    // With `refine`, the entries first move to the mean of the pixels nearest to them.
    // Returns the mean squared colour error (r, g and b alike) of the opaque pixels as mapped,
    // or infinity as soon as that is sure to exceed `giveUpAbove` (`out` then incomplete).
    double Remap(const uint8_t* rgba, int width, int height, float strength, bool refine,
        uint8_t* out, double giveUpAbove = kNoLimit);
    static constexpr double kNoLimit = 1e300;
    // The palette as used, r, g, b per entry.
    const std::vector<uint8_t>& Palette() const { return m_palette; }

    // The nearest usable entry to a colour, or the transparent index when there is none.
    int Nearest(int r, int g, int b);

private:
    static constexpr int kCellBits = 3; // a cube of 8 levels a side
    static constexpr int kCellsPerSide = 256 >> kCellBits;

    const int32_t* Candidates(int r, int g, int b);
    void MoveToMeans(const std::vector<uint64_t>& sums);
    void BuildCell(int cell);
    // The candidates of the cube of twice a cell's side around low*: their count, then
    // their positions in m_entry*.
    const int32_t* ParentEntries(int lowR, int lowG, int lowB);

    std::vector<uint8_t> m_palette;
    // The usable entries, one array per channel (searched several at a time).
    std::vector<int32_t> m_entryR, m_entryG, m_entryB, m_entryIndex;
    int m_transparent;
    // Per cell: where its list starts in m_lists (-1 while not yet needed). A list is its
    // count of blocks, then blocks of candidates, closest to the cell first (see BuildCell).
    std::vector<int32_t> m_cellStart;
    std::vector<int32_t> m_lists;
    std::vector<int32_t> m_parentStart; // as m_cellStart, for the larger cubes
    std::vector<int32_t> m_parentLists;
    std::vector<int32_t> m_nearBox; // scratch: per entry, its least distance to the cell
    std::vector<uint32_t> m_order; // scratch: the cell's candidates, by distance and entry
};

} // namespace imgconv
