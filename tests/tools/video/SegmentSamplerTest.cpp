// Where video.dll -segments puts its stretches, and how it reads the option.
#include "tools/video/SegmentSampler.h"

#include "tests/support/ProcessRun.h"
#include "tests/tools/video/PngFile.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using video::SegmentRequest;

namespace {

TEST(SegmentSampler, SpreadsTheStretchesOverTheRange)
{
    const struct
    {
        SegmentRequest request;
        double rate;
        double length;
        std::vector<double> starts;
    } cases[] = {
        // 3 stretches of 1 s over 30 s: each in the middle of its 10 s.
        { { 3, 10 }, 10.0, 30.0, { 4.5, 14.5, 24.5 } },
        // The stretches would cover the range anyway: one, from the start.
        { { 3, 10 }, 10.0, 3.0, { 0.0 } },
        { { 3, 10 }, 10.0, 2.5, { 0.0 } },
        // A stretch never reaches past the end of the range.
        { { 2, 20 }, 10.0, 4.5, { 0.125, 2.375 } },
        { { 1, 6 }, 2.0, 10.0, { 3.5 } },
    };
    for (const auto& c : cases) {
        const std::vector<double> starts = video::SegmentStarts(c.request, c.rate, c.length);
        ASSERT_EQ(starts.size(), c.starts.size()) << c.length;
        for (size_t i = 0; i < starts.size(); ++i) {
            EXPECT_NEAR(starts[i], c.starts[i], 1e-9) << c.length << " #" << i;
            EXPECT_LE(starts[i] + c.request.frames / c.rate, c.length + 1e-9);
        }
    }
}

TEST(SegmentSampler, ShortensTheStretchesOfAShortClip)
{
    const struct
    {
        SegmentRequest request;
        long long clipFrames;
        int count;
        int frames;
    } cases[] = {
        { { 3, 6 }, 1000, 3, 6 }, // an eighth would be 125 frames: as asked
        { { 3, 6 }, 144, 3, 6 }, // exactly an eighth
        { { 3, 6 }, 100, 3, 4 }, // 12.5 frames: 4 each
        { { 3, 6 }, 72, 3, 3 }, // 9: 3 each
        { { 3, 6 }, 60, 2, 3 }, // 7.5: 3 each, so 2 of them
        { { 3, 6 }, 10, 2, 3 }, { { 3, 2 }, 10, 2, 2 }, // never longer than asked
        { { 2, 6 }, 10, 2, 3 }, { { 1, 6 }, 10, 1, 6 }, // a preview as asked
    };
    for (const auto& c : cases) {
        const SegmentRequest plan = video::Shortened(c.request, c.clipFrames);
        EXPECT_EQ(plan.count, c.count) << c.clipFrames;
        EXPECT_EQ(plan.frames, c.frames) << c.clipFrames;
    }
}

TEST(SegmentSampler, TakesOnlyALeadingOption)
{
    const struct
    {
        std::vector<std::string> args;
        bool ok;
        bool taken;
        int count;
        int frames;
        size_t rest;
    } cases[] = {
        { { "-segments", "3x6", "-i", "a.mp4" }, true, true, 3, 6, 2 },
        { { "-i", "a.mp4", "-segments", "3x6" }, true, false, 0, 0, 4 }, // not first: not ours
        { { "-segments", "64x1000" }, true, true, 64, 1000, 0 },
        { { "-segments" }, false, false, 0, 0, 1 },
        { { "-segments", "3" }, false, false, 0, 0, 2 },
        { { "-segments", "0x6" }, false, false, 0, 0, 2 },
        { { "-segments", "65x6" }, false, false, 0, 0, 2 },
        { { "-segments", "3x-6" }, false, false, 0, 0, 2 },
        { { "-segments", "3x6x" }, false, false, 0, 0, 2 },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        const auto taken = video::TakeSegmentOption(args);
        ASSERT_EQ(static_cast<bool>(taken), c.ok) << c.args.back();
        EXPECT_EQ(args.size(), c.rest);
        if (!c.ok)
            continue;
        ASSERT_EQ(taken.Value().has_value(), c.taken);
        if (c.taken) {
            EXPECT_EQ(taken.Value()->count, c.count);
            EXPECT_EQ(taken.Value()->frames, c.frames);
        }
    }
}

// The tool on a clip: stretches numbered on without gaps, a line for each, the whole
// range's frame count, and in each stretch the very frames an extraction of that stretch
// alone gives (the stretches share one opening of the file and seek in it).
TEST(SegmentSampler, WritesTheStretchesOfAClipInOneRun)
{
    const fs::path dir = fs::temp_directory_path() / ("segments-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string clip = (dir / "clip.mp4").string();
    ASSERT_EQ(runProgram(programOnPath("ffmpeg"),
                  { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc2=size=96x64:rate=25:duration=24", "-c:v", "mpeg4", "-g", "25", "-bf",
                      "2", clip })
                  .exitCode,
        0);
    const ToolRun r = runProgram(SABLEWICK_BIN_DIR "video.dll",
        { "-segments", "3x6", "-i", clip, "-y", "-ss", "0", "-r", "10.00",
            (dir / "f%08d.png").string() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // 24 s at 25 frames a second.
    EXPECT_NE(r.out.find("video.dll: clip of 240 frames, 600 decoded\n"), std::string::npos)
        << r.out;
    std::istringstream lines(r.out);
    std::vector<std::string> starts;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("video.dll: segment ", 0) == 0) {
            EXPECT_NE(line.find(": 6 frames in "), std::string::npos) << line;
            // 0.6 s at 25 frames a second, and those from the keyframe before.
            const long decoded = std::atol(line.substr(line.find(" s, ") + 4).c_str());
            EXPECT_GE(decoded, 15) << line;
            EXPECT_LE(decoded, 15 + 25) << line;
            const size_t at = line.find(" at ") + 4;
            starts.push_back(line.substr(at, line.find(" s:") - at));
        }
    ASSERT_EQ(starts.size(), 3u);
    const auto name = [&](const char* stem, int n) {
        char text[32];
        std::snprintf(text, sizeof text, "%s%08d.png", stem, n);
        return (dir / text).string();
    };
    EXPECT_FALSE(fs::exists(name("f", 19)));
    for (size_t k = 0; k < starts.size(); ++k) {
        const ToolRun alone = runProgram(SABLEWICK_BIN_DIR "video.dll",
            { "-i", clip, "-y", "-ss", starts[k], "-t", "0.6", "-r", "10.00",
                (dir / "g%08d.png").string() });
        ASSERT_EQ(alone.exitCode, 0) << alone.output;
        for (int j = 1; j <= 6; ++j) {
            const PngFile sampled = readPng(name("f", static_cast<int>(6 * k) + j));
            const PngFile single = readPng(name("g", j));
            ASSERT_TRUE(sampled.ok && single.ok) << starts[k] << " frame " << j;
            EXPECT_EQ(sampled.rgb, single.rgb) << "stretch at " << starts[k] << ", frame " << j;
        }
    }
    fs::remove_all(dir);
}

// A range that starts after the clip's only keyframe: the stretches lie inside the range,
// never at the keyframe before it, however near that is to where a stretch should go.
TEST(SegmentSampler, StretchesStayInsideARangeThatStartsLater)
{
    const fs::path dir = fs::temp_directory_path() / ("segstart-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string clip = (dir / "clip.mp4").string();
    ASSERT_EQ(
        runProgram(programOnPath("ffmpeg"),
            { "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                "testsrc2=size=96x64:rate=25:duration=8", "-c:v", "mpeg4", "-g", "250", clip })
            .exitCode,
        0);
    const ToolRun r = runProgram(SABLEWICK_BIN_DIR "video.dll",
        { "-segments", "3x8", "-i", clip, "-y", "-ss", "1", "-t", "5", "-r", "12.50",
            (dir / "f%08d.png").string() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::istringstream lines(r.out);
    int segments = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("video.dll: segment ", 0) == 0) {
            ++segments;
            const double at = std::atof(line.substr(line.find(" at ") + 4).c_str());
            EXPECT_GE(at, 0.0) << line;
            EXPECT_LE(at, 5.0) << line;
        }
    EXPECT_GE(segments, 2) << r.out;
    fs::remove_all(dir);
}

} // namespace
