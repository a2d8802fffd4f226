/*
 * Reads what the video and image tools print for a sampled clip. FrameCounts turns the video
 * tool's per-stretch frame counts into the count list the image tool's -segments takes.
 * FromToolOutput then joins both outputs into one SegmentSamples, whose stretches must match one
 * for one in order and frame count. Any mismatch or malformed pair rejects the whole output rather
 * than keeping part of it.
 */
#include "engine/SegmentSamples.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// Splits on newlines and drops a trailing '\r', so CRLF output still matches the sscanf patterns;
// a last line without a newline is kept.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string SegmentSamples::FrameCounts(const std::string& videoOutput, int measured)
{
    std::vector<int> stretches;
    long long clip = 0;
    for (const std::string& line : Lines(videoOutput)) {
        int number = 0;
        double at = 0.0;
        int frames = 0;
        double seconds = 0.0;
        // A line matching neither pattern leaves `clip` unchanged; a later clip line overwrites an
        // earlier one.
        if (std::sscanf(line.c_str(), "video.dll: segment %d at %lf s: %d frames in %lf s", &number,
                &at, &frames, &seconds)
            == 4)
            stretches.push_back(frames);
        else
            std::sscanf(line.c_str(), "video.dll: clip of %lld frames", &clip);
    }
    // A stretch that is the whole clip is the GIF itself: all of it is encoded.
    if (stretches.size() == 1 && stretches[0] == clip)
        measured = 0;
    std::string counts;
    for (int frames : stretches) {
        if (!counts.empty())
            counts += ',';
        // At least half of a stretch brings the picture up to date.
        const int last = std::min(measured, frames / 2);
        // Example: stretches 8,8,5 with measured 4 give "4+4,4+4,3+2", since 5/2 = 2 caps the last
        // one; measured 0 gives "8,8,5", and a 1-frame stretch always stays "1".
        if (last > 0)
            counts += std::to_string(frames - last) + '+' + std::to_string(last);
        else
            counts += std::to_string(frames);
    }
    return counts;
}

bool SegmentSamples::FromToolOutput(
    const std::string& videoOutput, const std::string& imageOutput, SegmentSamples* samples)
{
    SegmentSamples s;
    bool clipSeen = false;
    for (const std::string& line : Lines(videoOutput)) {
        int number = 0;
        double at = 0.0;
        int frames = 0;
        double seconds = 0.0;
        int decoded = 0;
        long long clip = 0;
        long long clipDecoded = 0;
        // The decoded count after the comma is optional: five fields carry it, four leave it 0
        // (not told).
        const int fields
            = std::sscanf(line.c_str(), "video.dll: segment %d at %lf s: %d frames in %lf s, %d",
                &number, &at, &frames, &seconds, &decoded);
        if (fields >= 4) {
            // Stretches must be numbered 1, 2, 3... with no gap or repeat, and each must have at
            // least one frame.
            if (number != static_cast<int>(s.Segments.size()) + 1 || frames < 1)
                return false;
            SegmentSample segment;
            segment.SourceFrames = frames;
            segment.VideoSeconds = seconds;
            segment.DecodedFrames = fields == 5 ? std::max(decoded, 0) : 0;
            s.Segments.push_back(segment);
        } else if (std::sscanf(
                       line.c_str(), "video.dll: clip of %lld frames, %lld", &clip, &clipDecoded)
            >= 1) {
            // A clip line needs only its frame count; a missing or negative decoded count is
            // stored as 0.
            s.ClipFrames = clip;
            s.ClipDecoded = std::max(clipDecoded, 0LL);
            clipSeen = true;
        }
    }
    // Without a clip line, any stretch, or a positive clip count, the samples cannot be scaled.
    if (!clipSeen || s.Segments.empty() || s.ClipFrames < 1)
        return false;
    size_t encoded = 0;
    for (const std::string& line : Lines(imageOutput)) {
        int number = 0;
        int width = 0;
        int height = 0;
        int frames = 0;
        double seconds = 0.0;
        int consumed = 0;
        // %n records where the header ends so the byte pairs after the colon can be read; it stays
        // 0 when the colon was not reached.
        if (std::sscanf(line.c_str(), "imgconv: segment %d: %dx%d, %d frames in %lf s:%n", &number,
                &width, &height, &frames, &seconds, &consumed)
                != 5
            || consumed == 0)
            continue;
        // Image stretches must follow the video ones in order and agree on frame count; an extra
        // image stretch is refused.
        if (number != static_cast<int>(encoded) + 1 || encoded >= s.Segments.size()
            || frames != s.Segments[encoded].SourceFrames || width < 1 || height < 1)
            return false;
        SegmentSample& segment = s.Segments[encoded++];
        segment.ImageSeconds = seconds;
        // The width and height kept are those of the last stretch read.
        s.Width = width;
        s.Height = height;
        std::istringstream pairs(line.substr(static_cast<size_t>(consumed)));
        // Example: a tail " 1:5000 4:300 7:280" gives GIF frames starting at source frames 1, 4
        // and 7; starts must rise strictly and stay within the stretch.
        for (std::string pair; pairs >> pair;) {
            SampledGifFrame frame;
            if (std::sscanf(pair.c_str(), "%d:%lld", &frame.Start, &frame.Bytes) != 2
                || frame.Start < 1 || frame.Start > frames || frame.Bytes < 0
                || (!segment.GifFrames.empty() && frame.Start <= segment.GifFrames.back().Start))
                return false;
            segment.GifFrames.push_back(frame);
        }
        // Every stretch needs a GIF frame at source frame 1, the one GifEstimate reads as the
        // header frame.
        if (segment.GifFrames.empty() || segment.GifFrames.front().Start != 1)
            return false;
    }
    // Every video stretch must have had its image line.
    if (encoded != s.Segments.size())
        return false;
    s.Whole = s.Segments.size() == 1 && s.Segments[0].SourceFrames == s.ClipFrames;
    *samples = std::move(s);
    return true;
}
