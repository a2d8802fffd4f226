#pragma once

#include "tools/imgconv/ImgconvOptions.h"
#include "tools/imgconv/PngFrame.h"
#include "tools/imgconv/QuantizeSettings.h"

#include <string>
#include <utility>
#include <vector>

namespace imgconv {

// Takes a leading "-segments ..." off `args`: the frames, in name order, fall into
// stretches of that many frames each; an entry "W+M" is a stretch of W frames that only
// bring the shown picture up to date, then M encoded ones, and gives -W and M in `counts`.
// False, with `error`, for a bad value; true with `counts` empty when the first argument is
// something else.
bool TakeSegmentCounts(
    std::vector<std::string>& args, std::vector<int>& counts, std::string& error);

// The lines --help adds for the option.
const char* SegmentHelpText();

// Encodes each stretch as an animation of its own with the command's options, writing no
// file (a size budget is not applied: the estimate is of the GIF without one), and prints
// for each "imgconv: segment N: WxH, F frames in T s: S:B S:B ..." where each S:B is a GIF
// frame that starts at source frame S of the stretch and takes B bytes (the first also
// holds the file's header). A stretch W+M only compares its first W frames, bringing the
// picture a viewer sees up to date, and then encodes its last M frames against that
// picture, as a long GIF's later frames are encoded: what moved slowly is redrawn once it
// has drifted past the still threshold. Its S:B start with the first stretch's first frame
// (the GIF's one first frame), then W+1 on.
bool EncodeSegments(const CommandLine& command, const std::vector<std::string>& files,
    const std::vector<int>& counts, const QuantizeSettings& settings, int threads,
    std::string& error);

// A stretch of frames measured as a GIF of its own, or (with `warm`) from the picture its
// first `warm` frames leave shown, as EncodeSegments describes.
struct MeasuredStretch
{
    std::vector<std::string> files;
    int warm = 0;
    // Filled in: each GIF frame's first source frame (from 1) and its bytes, the first
    // frame's with the file's header; the time the stretch took.
    PngSize size;
    std::vector<std::pair<long, long long>> frames;
    double seconds = 0.0;
};

// Measures the stretches as EncodeSegments does, without printing. The command's output
// and size budget are not used.
bool MeasureStretches(const CommandLine& command, std::vector<MeasuredStretch>& stretches,
    const QuantizeSettings& settings, int threads, std::string& error);

} // namespace imgconv
