#pragma once

#include "tools/common/Outcome.h"
#include "tools/video/FrameSource.h"
#include "tools/video/VideoOptions.h"

#include <optional>

namespace video {

// Runs one extraction: decodes the clip, takes the frames for the requested rate and writes
// them. Gives the number of files written, or the reason none could be. The files are
// numbered from `firstNumber`, so several stretches of one clip can follow each other; they
// may share one opening of the file in `opened` (opened here when empty or unable to seek).
// `decoded` counts the frames decoded, those before the start included.
Outcome<long long> ExtractFrames(const VideoOptions& options, long long firstNumber = 1,
    std::optional<FrameSource>* opened = nullptr, long long* decoded = nullptr);

} // namespace video
