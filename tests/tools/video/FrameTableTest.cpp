// video.dll and imgconv.dll over a table of frame sizes, pixel formats, rotations, pixel
// shapes, scalings, crops, stretches and captions: each picture has the size asked for and
// is ffmpeg's picture of the same frame, not only written with exit 0.
//
// A library we cannot instrument (swscale's vector stores, libpng, libimagequant) that writes
// past one of our buffers is invisible to AddressSanitizer. The Release run of the suite has
// glibc's heap checks on for every tool started here; one test below also runs the tools
// under Electric Fence, which sets every block against an unmapped page and stops the tool
// at the first byte read or written past it.

#include "../imgconv/ImgconvTestSupport.h"
#include "PngFile.h"
#include "tests/support/ProcessRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

const std::string kVideo = SABLEWICK_BIN_DIR "video.dll";
const std::string kImgconv = SABLEWICK_BIN_DIR "imgconv.dll";

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// Electric Fence, where the build has no sanitizer of its own (the two cannot share a
// process).
std::string FenceLibrary()
{
#ifdef SABLEWICK_SANITIZED
    return {};
#else
    for (const char* candidate : { "/usr/lib/libefence.so", "/usr/lib/libefence.so.0",
             "/usr/lib/x86_64-linux-gnu/libefence.so.0" })
        if (::access(candidate, R_OK) == 0)
            return candidate;
    return {};
#endif
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension = ".png")
{
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == extension)
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Peak signal-to-noise ratio in dB (0 for different sizes, 99 for equal pictures), of the
// colours or of the brightness alone.
double Psnr(const PngFile& a, const PngFile& b, bool brightness = false)
{
    if (!a.ok || !b.ok || a.width != b.width || a.height != b.height)
        return 0.0;
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
        if (brightness) {
            const auto y = [](const std::vector<uint8_t>& p, size_t at) {
                return 0.299 * p[at] + 0.587 * p[at + 1] + 0.114 * p[at + 2];
            };
            const double d = y(a.rgb, i) - y(b.rgb, i);
            sum += d * d;
            ++count;
            continue;
        }
        for (size_t c = 0; c < 3; ++c) {
            const double d = double(a.rgb[i + c]) - double(b.rgb[i + c]);
            sum += d * d;
            ++count;
        }
    }
    if (sum == 0.0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

struct Clip
{
    explicit Clip(std::string codedSize, std::string pixelFormat = "yuv420p")
        : size(std::move(codedSize))
        , format(std::move(pixelFormat))
    { }

    std::string size; // WxH as coded
    std::string format;
    // rawvideo in NUT takes any size and pixel format and decodes into frames that point
    // into the packet; libx264 in MP4 decodes into the decoder's own padded frames and
    // carries a rotation.
    bool x264 = false;
    int rotation = 0;
    std::string aspect; // sample aspect ratio, "4/3"; empty for square pixels
    int frames = 3;
};

class FrameTable : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_root = fs::temp_directory_path() / ("frame-table-test-" + std::to_string(::getpid()));
        fs::create_directories(s_root);
        s_ffmpeg = programOnPath("ffmpeg");
        s_fence = FenceLibrary();
    }
    static void TearDownTestSuite() { fs::remove_all(s_root); }

    static std::string Name(const Clip& c)
    {
        std::string name = c.size + "-" + c.format + (c.x264 ? "-x264" : "-raw") + "-r"
            + std::to_string(c.rotation) + "-" + std::to_string(c.frames);
        if (!c.aspect.empty())
            name += "-sar" + c.aspect.substr(0, c.aspect.find('/')) + "_"
                + c.aspect.substr(c.aspect.find('/') + 1);
        return name;
    }

    // The clip, made once per suite.
    static fs::path Make(const Clip& c)
    {
        const fs::path path = s_root / (Name(c) + (c.x264 ? ".mp4" : ".nut"));
        if (fs::exists(path))
            return path;
        // testsrc2 draws only even sizes of 2 or more: cut the picture from a larger one.
        const int width = std::stoi(c.size);
        const int height = std::stoi(c.size.substr(c.size.find('x') + 1));
        std::string filters = "testsrc2=size=" + std::to_string(std::max(2, width + width % 2))
            + "x" + std::to_string(std::max(2, height + height % 2)) + ":rate=10,format=rgb24,crop="
            + std::to_string(width) + ":" + std::to_string(height) + ":0:0";
        if (!c.aspect.empty())
            filters += ",setsar=" + c.aspect;
        std::string args = "-nostdin -v error -y -f lavfi -i " + filters + " -frames:v "
            + std::to_string(c.frames) + " -pix_fmt " + c.format;
        args += c.x264 ? " -c:v libx264 -preset ultrafast" : " -c:v rawvideo";
        if (c.rotation == 0) {
            EXPECT_EQ(Ffmpeg(Words(args + " " + path.string())).exitCode, 0) << Name(c);
            return path;
        }
        // The rotation stays only when the stream is copied.
        const fs::path upright = s_root / ("upright-" + path.filename().string());
        EXPECT_EQ(Ffmpeg(Words(args + " " + upright.string())).exitCode, 0) << Name(c);
        EXPECT_EQ(Ffmpeg({ "-nostdin", "-v", "error", "-y", "-i", upright.string(), "-c", "copy",
                             "-metadata:s:v", "rotate=" + std::to_string(c.rotation),
                             path.string() })
                      .exitCode,
            0)
            << Name(c);
        return path;
    }

    static ToolRun Ffmpeg(const std::vector<std::string>& args)
    {
        return runProgram(s_ffmpeg, args);
    }

    // A tool, under Electric Fence when `fenced` and there is one; EF_ALIGNMENT=1 puts the end
    // of every block, not only of those of a multiple of 16 bytes, against the fence.
    // fontconfig marks its own offsets by the lowest bit of a pointer, so a caption needs
    // blocks on even addresses (`alignment` 2).
    static ToolRun Tool(const std::string& tool, const std::vector<std::string>& args,
        bool fenced = false, int alignment = 1)
    {
        if (!fenced || s_fence.empty())
            return runProgram(tool, args);
        std::vector<std::string> wrapped { "LD_PRELOAD=" + s_fence,
            "EF_ALIGNMENT=" + std::to_string(alignment), tool };
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        return runProgram(programOnPath("env"), wrapped);
    }

    // video.dll on a clip, into a fresh folder; `options` come after -r.
    static ToolRun Extract(const fs::path& clip, const std::vector<std::string>& options,
        const fs::path& folder, const std::vector<std::string>& leading = {},
        const std::string& pattern = "f%04d.png", bool fenced = false, int alignment = 1)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> args = leading;
        args.insert(args.end(), { "-i", clip.string(), "-y" });
        // -s comes before -r, the rest after it.
        std::vector<std::string> rest;
        for (size_t i = 0; i < options.size(); ++i) {
            if (options[i] == "-s" && i + 1 < options.size()) {
                args.insert(args.end(), { options[i], options[i + 1] });
                ++i;
            } else {
                rest.push_back(options[i]);
            }
        }
        args.insert(args.end(), { "-r", "10" });
        args.insert(args.end(), rest.begin(), rest.end());
        args.push_back((folder / pattern).string());
        return Tool(kVideo, args, fenced, alignment);
    }

    // ffmpeg's pictures of the clip as displayed (turned, square pixels), then `filters`:
    // on the RGB picture where `rgbFirst` (a crop's exact pixels), else on the decoded frames
    // (a scaler converting as it scales).
    std::vector<fs::path> Reference(const fs::path& clip, const std::string& filters,
        const fs::path& folder, bool rgbFirst)
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string chain = "scale=iw*sar:ih,setsar=1";
        if (rgbFirst)
            chain += ",format=rgb24";
        if (!filters.empty())
            chain += "," + filters;
        if (!rgbFirst)
            chain += ",format=rgb24";
        const ToolRun r = Ffmpeg({ "-nostdin", "-v", "error", "-y", "-i", clip.string(), "-vf",
            chain, (folder / "r%04d.png").string() });
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return FilesIn(folder);
    }

    // Runs a row: our images of the right size and count, each matching ffmpeg's.
    void Check(const Clip& clip, const std::vector<std::string>& options,
        const std::string& filters, int width, int height, double minPsnr,
        bool rgbFirst = true, bool brightness = false)
    {
        const fs::path file = Make(clip);
        const std::string label = Name(clip) + " " + ::testing::PrintToString(options);
        const fs::path ours = s_root / "ours";
        const ToolRun run = Extract(file, options, ours);
        ASSERT_EQ(run.exitCode, 0) << label << "\n" << run.output;
        const auto images = FilesIn(ours);
        const auto reference = Reference(file, filters, s_root / "theirs", rgbFirst);
        ASSERT_EQ(images.size(), size_t(clip.frames)) << label;
        ASSERT_EQ(reference.size(), images.size()) << label;
        for (size_t i = 0; i < images.size(); ++i) {
            const PngFile a = readPng(images[i].string());
            const PngFile b = readPng(reference[i].string());
            ASSERT_TRUE(a.ok) << label;
            ASSERT_EQ(a.width, width) << label;
            ASSERT_EQ(a.height, height) << label;
            ASSERT_GE(Psnr(a, b, brightness), minPsnr) << label << " frame " << i + 1;
        }
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_ffmpeg.empty()) << "no ffmpeg on PATH";
    }

    static fs::path s_root;
    static std::string s_ffmpeg;
    static std::string s_fence;
};

fs::path FrameTable::s_root;
std::string FrameTable::s_ffmpeg;
std::string FrameTable::s_fence;

// The same conversion as ffmpeg's (swscale either way): equal but for rounding in a few
// vector paths.
constexpr double kSame = 48.0;
// A scaled picture: the same filter, its taps placed alike.
constexpr double kScaled = 40.0;
constexpr double kScaledTurned = 33.0; // brightness only

TEST_F(FrameTable, EveryWidthUpTo64)
{
    for (int height : { 2, 33 }) // an even height takes swscale's vector path
        for (int width = 1; width <= 64; ++width) {
            const Clip clip { std::to_string(width) + "x" + std::to_string(height) };
            Check(clip, {}, "", width, height, kSame);
        }
}

TEST_F(FrameTable, CommonAndOddSizes)
{
    const struct
    {
        const char* size;
        bool x264;
    } sizes[] = {
        { "426x240", true }, { "360x640", true }, { "648x360", true }, { "200x120", true },
        { "24x24", true }, { "8x8", true }, { "2x2", true }, { "1080x1920", true },
        { "1080x1080", true }, { "1080x1350", true }, { "540x960", true }, { "1000x600", true },
        { "640x360", true }, { "854x480", true }, { "720x1280", true }, { "1280x720", true },
        { "1920x1080", true }, { "321x239", false }, { "1x1", false }, { "999x17", false },
        { "3840x2160", true },
    };
    for (const auto& s : sizes) {
        Clip clip { s.size };
        clip.x264 = s.x264;
        clip.frames = 2;
        const int width = std::stoi(s.size);
        const int height = std::stoi(std::string(s.size).substr(std::string(s.size).find('x') + 1));
        Check(clip, {}, "", width, height, kSame);
    }
}

TEST_F(FrameTable, PixelFormats)
{
    for (const char* format :
        { "yuv420p", "yuv422p", "yuv444p", "yuv420p10le", "nv12", "gray", "rgb24" })
        for (const char* size : { "426x240", "77x45", "8x8" }) {
            Clip clip { size, format };
            const int width = std::stoi(size);
            const int height = std::stoi(std::string(size).substr(std::string(size).find('x') + 1));
            Check(clip, {}, "", width, height, kSame);
        }
    // The same formats from a real decoder (4:4:4, 4:2:2 and 10 bits are High profiles).
    for (const char* format : { "yuv420p", "yuv422p", "yuv444p", "yuv420p10le", "gray" }) {
        Clip clip { "426x240", format };
        clip.x264 = true;
        Check(clip, {}, "", 426, 240, kSame);
    }
}

TEST_F(FrameTable, RotationsAndPixelShapes)
{
    for (int rotation : { 0, 90, 180, 270 })
        for (const char* size : { "426x240", "200x120" }) {
            Clip clip { size };
            clip.x264 = true;
            clip.rotation = rotation;
            int width = std::stoi(size);
            int height = std::stoi(std::string(size).substr(std::string(size).find('x') + 1));
            if (rotation % 180 != 0)
                std::swap(width, height);
            Check(clip, {}, "", width, height, kSame);
        }
    // Pixels 4/3 and 2 times as wide as tall: shown wider, scaled like ffmpeg's iw*sar.
    const struct
    {
        const char* size;
        const char* aspect;
        int width, height;
    } shapes[] = {
        { "360x240", "4/3", 480, 240 },
        { "200x120", "2/1", 400, 120 },
        { "426x240", "1/2", 213, 240 },
    };
    for (const auto& s : shapes) {
        Clip clip { s.size };
        clip.x264 = true;
        clip.aspect = s.aspect;
        Check(clip, {}, "", s.width, s.height, kScaled);
    }
}

TEST_F(FrameTable, Scaling)
{
    const struct
    {
        const char* clip;
        bool x264;
        int rotation;
        const char* size; // -s
        const char* filter; // ffmpeg's
        int width, height;
    } rows[] = {
        { "426x240", true, 0, "200x112", "scale=200:112", 200, 112 },
        { "426x240", true, 0, "213xauto", "scale=213:120", 213, 120 },
        { "1080x1920", true, 0, "autox640", "scale=360:640", 360, 640 },
        { "1080x1920", true, 0, "424x240", "scale=424:240", 424, 240 },
        { "1920x1080", true, 0, "8x8", "scale=8:8", 8, 8 },
        { "321x239", false, 0, "1000x700", "scale=1000:700", 1000, 700 },
        { "64x33", false, 0, "1x1", "scale=1:1", 1, 1 },
        { "426x240", true, 90, "120x200", "scale=120:200", 120, 200 },
        { "426x240", true, 270, "100xauto", "scale=100:178", 100, 178 },
    };
    for (const auto& r : rows) {
        Clip clip { r.clip };
        clip.x264 = r.x264;
        clip.rotation = r.rotation;
        // ffmpeg turns the frame before it scales, and so scales its colour as if sited
        // along the other side; we scale the frame as coded: compare the brightness there.
        const bool turned = r.rotation != 0;
        Check(clip, { "-s", r.size }, r.filter, r.width, r.height,
            turned ? kScaledTurned : kScaled, false, turned);
    }
}

TEST_F(FrameTable, CropsAtEdgesAndOddPlaces)
{
    const struct
    {
        const char* clip;
        bool x264;
        int rotation;
        const char* crop; // W:H:X:Y of the displayed picture
        const char* size; // -s, or empty
        int width, height;
    } rows[] = {
        { "321x239", false, 0, "161:119:1:1", "", 161, 119 },
        { "321x239", false, 0, "1:1:320:238", "", 1, 1 }, // the last pixel
        { "321x239", false, 0, "321:239:0:0", "", 321, 239 },
        { "321x239", false, 0, "3:238:318:1", "", 3, 238 }, // the right edge, odd rows
        { "426x240", true, 0, "200:120:13:7", "", 200, 120 },
        { "426x240", true, 0, "424:240:2:0", "", 424, 240 },
        { "426x240", true, 0, "99:99:327:141", "", 99, 99 }, // the bottom right corner
        { "426x240", true, 0, "161:119:1:1", "80x60", 80, 60 },
        { "426x240", true, 0, "160:120:40:60", "80x60", 80, 60 },
        { "320x240", true, 90, "120:200:100:40", "", 120, 200 },
        { "320x240", true, 270, "120:200:100:40", "", 120, 200 },
        { "320x240", true, 90, "121:199:3:5", "", 121, 199 },
        { "320x240", true, 180, "121:199:3:5", "", 121, 199 },
        { "77x45", false, 0, "8:8:69:37", "", 8, 8 },
    };
    for (const auto& r : rows) {
        Clip clip { r.clip };
        clip.x264 = r.x264;
        clip.rotation = r.rotation;
        std::string filter = std::string("crop=") + r.crop;
        std::vector<std::string> options { "-crop", r.crop };
        if (*r.size) {
            options.insert(options.end(), { "-s", r.size });
            std::string scale = r.size;
            scale[scale.find('x')] = ':';
            filter += ",scale=" + scale;
        }
        // Scaled from a crop on whole chroma samples, the scaler takes the decoded frame's
        // part; from anywhere else, the exact part of the converted picture.
        const std::string crop = r.crop;
        const bool evenCorner = std::stoi(crop.substr(crop.find(':', crop.find(':') + 1) + 1)) % 2 == 0
            && std::stoi(crop.substr(crop.rfind(':') + 1)) % 2 == 0;
        Check(clip, options, filter, r.width, r.height, *r.size ? kScaled : kSame,
            !*r.size || !evenCorner);
    }
    // Other formats' chroma at odd places: 4:2:2 halves columns only, NV12 both ways.
    for (const char* format : { "yuv422p", "nv12", "yuv444p", "gray", "yuv420p10le" }) {
        Clip clip { "77x45", format };
        Check(clip, { "-crop", "31:21:5:3" }, "crop=31:21:5:3", 31, 21, kSame);
    }
}

// Stretches for the estimate are frames of the whole extraction, of its size.
TEST_F(FrameTable, StretchesAreFramesOfTheWhole)
{
    for (const char* size : { "1080x1920", "1080x1350", "540x960", "1000x600", "426x240", "24x24" }) {
        Clip clip { size };
        clip.x264 = true;
        clip.frames = 20;
        const fs::path file = Make(clip);
        const ToolRun whole = Extract(file, {}, s_root / "whole");
        ASSERT_EQ(whole.exitCode, 0) << size << "\n" << whole.output;
        const ToolRun part = Extract(file, {}, s_root / "part", { "-segments", "3x4" });
        ASSERT_EQ(part.exitCode, 0) << size << "\n" << part.output;
        std::vector<PngFile> frames;
        for (const auto& f : FilesIn(s_root / "whole"))
            frames.push_back(readPng(f.string()));
        ASSERT_EQ(frames.size(), 20u) << size;
        const auto stretches = FilesIn(s_root / "part");
        ASSERT_FALSE(stretches.empty()) << size;
        for (const auto& f : stretches) {
            const PngFile image = readPng(f.string());
            ASSERT_EQ(image.width, frames[0].width) << size;
            ASSERT_EQ(image.height, frames[0].height) << size;
            double best = 0.0;
            for (const auto& frame : frames)
                best = std::max(best, Psnr(image, frame));
            EXPECT_EQ(best, 99.0) << size << " " << f.filename();
        }
    }
}

// A caption on small, odd and cropped pictures: drawn, nothing else of the picture moved.
TEST_F(FrameTable, CaptionsOnEverySize)
{
    const struct
    {
        const char* size;
        bool x264;
        std::vector<std::string> options;
        int width, height;
    } rows[] = {
        { "426x240", true, {}, 426, 240 },
        { "200x120", true, {}, 200, 120 },
        { "24x24", true, {}, 24, 24 },
        { "321x239", false, {}, 321, 239 },
        { "321x239", false, { "-crop", "161:119:1:1" }, 161, 119 },
        { "1080x1920", true, { "-s", "autox480" }, 270, 480 },
    };
    for (const auto& r : rows) {
        Clip clip { r.size };
        clip.x264 = r.x264;
        const fs::path file = Make(clip);
        const ToolRun plain = Extract(file, r.options, s_root / "plain");
        ASSERT_EQ(plain.exitCode, 0) << r.size << "\n" << plain.output;
        auto options = r.options;
        options.insert(options.end(), { "-caption", "Hi there", "-captionat", "bottom" });
        const ToolRun captioned = Extract(file, options, s_root / "captioned");
        ASSERT_EQ(captioned.exitCode, 0) << r.size << "\n" << captioned.output;
        const auto a = FilesIn(s_root / "plain");
        const auto b = FilesIn(s_root / "captioned");
        ASSERT_EQ(a.size(), b.size()) << r.size;
        const PngFile before = readPng(a[0].string());
        const PngFile after = readPng(b[0].string());
        ASSERT_EQ(after.width, r.width) << r.size;
        ASSERT_EQ(after.height, r.height) << r.size;
        EXPECT_NE(before.rgb, after.rgb) << r.size << ": no caption drawn";
        // The top row lies outside a caption at the bottom.
        EXPECT_TRUE(std::equal(before.rgb.begin(), before.rgb.begin() + r.width * 3,
            after.rgb.begin()))
            << r.size;
    }
}

// imgconv.dll makes a GIF of every size's frames: its frames, its size, close to them.
TEST_F(FrameTable, GifsOfEverySize)
{
    for (const char* size : { "426x240", "360x640", "200x120", "24x24", "8x8", "2x2", "1x1",
             "321x239", "999x17", "1080x1920", "3840x2160" }) {
        Clip clip { size };
        clip.x264 = std::string(size) != "321x239" && std::string(size) != "999x17"
            && std::string(size) != "1x1";
        clip.frames = 3;
        const fs::path file = Make(clip);
        const fs::path frames = s_root / "gif-frames";
        const ToolRun extracted = Extract(file, {}, frames);
        ASSERT_EQ(extracted.exitCode, 0) << size << "\n" << extracted.output;
        const fs::path gif = s_root / "out.gif";
        fs::remove(gif);
        const ToolRun made = Tool(kImgconv,
            { "-delay", "10", "-loop", "0", (frames / "*.png").string(), gif.string() });
        ASSERT_EQ(made.exitCode, 0) << size << "\n" << made.output;
        const imgconv_test::GifInfo info = imgconv_test::ReadGif(gif.string());
        ASSERT_TRUE(info.ok) << size;
        const auto pngs = FilesIn(frames);
        const PngFile first = readPng(pngs[0].string());
        EXPECT_EQ(info.width, first.width) << size;
        EXPECT_EQ(info.height, first.height) << size;
        ASSERT_FALSE(info.frames.empty()) << size;
        // Frames that change nothing are merged into the one before: never more frames.
        EXPECT_LE(info.frames.size(), pngs.size()) << size;
        imgconv_test::Image expected;
        expected.width = first.width;
        expected.height = first.height;
        for (size_t i = 0; i < first.rgb.size(); i += 3)
            expected.rgba.insert(
                expected.rgba.end(), { first.rgb[i], first.rgb[i + 1], first.rgb[i + 2], 255 });
        EXPECT_LT(imgconv_test::MeanError(expected, info.frames[0].canvas), 12.0) << size;
    }
}

// The rows that once wrote past the end of a picture, and every image format, under Electric
// Fence: the tool stops at the first stray byte, where the heap checks see it only when the
// damaged block is next used.
TEST_F(FrameTable, NoToolReadsOrWritesPastABuffer)
{
    if (s_fence.empty())
        GTEST_SKIP() << "Electric Fence runs in the build without sanitizers";
    const struct
    {
        const char* size;
        int rotation;
        std::vector<std::string> leading, options;
        const char* pattern;
    } rows[] = {
        { "426x240", 0, {}, {}, "f%04d.png" },
        { "200x120", 0, {}, {}, "f%04d.jpg" },
        { "24x24", 0, {}, {}, "f%04d.bmp" },
        { "2x2", 0, {}, {}, "f%04d.tga" },
        { "8x8", 0, {}, {}, "f%04d.pcx" },
        { "1080x1920", 0, { "-segments", "3x4" }, {}, "f%04d.png" },
        { "320x240", 90, {}, { "-crop", "120:200:100:40" }, "f%04d.png" },
        { "426x240", 0, {}, { "-crop", "161:119:1:1", "-s", "80x60" }, "f%04d.png" },
        { "200x120", 0, {}, { "-caption", "Hi" }, "f%04d.png" },
    };
    for (const auto& r : rows) {
        Clip clip { r.size };
        clip.x264 = true;
        clip.rotation = r.rotation;
        // Electric Fence maps pages for every block: few frames, but enough for stretches.
        clip.frames = r.leading.empty() ? 4 : 20;
        const fs::path folder = s_root / "fenced";
        const bool caption = std::find(r.options.begin(), r.options.end(), "-caption")
            != r.options.end();
        const ToolRun run = Extract(
            Make(clip), r.options, folder, r.leading, r.pattern, true, caption ? 2 : 1);
        ASSERT_EQ(run.exitCode, 0) << r.size << " " << r.pattern << "\n" << run.output;
        EXPECT_FALSE(fs::is_empty(folder)) << r.size;
    }
    // HDR frames go through libavfilter's tone mapping, a crop's planes copied for it first.
    const fs::path hdr = s_root / "hdr.mp4";
    const ToolRun made265 = Ffmpeg({ "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=200x120:rate=10:duration=0.4", "-pix_fmt", "yuv420p10le", "-c:v", "libx265",
        "-x265-params", "log-level=error", "-color_primaries", "bt2020", "-colorspace",
        "bt2020nc", "-color_trc", "smpte2084", hdr.string() });
    ASSERT_EQ(made265.exitCode, 0) << made265.output;
    for (const std::vector<std::string>& options :
        { std::vector<std::string> {}, std::vector<std::string> { "-crop", "101:61:3:5" } }) {
        const ToolRun run = Extract(hdr, options, s_root / "fenced-hdr", {}, "f%04d.png", true);
        ASSERT_EQ(run.exitCode, 0) << "HDR\n" << run.output;
    }

    Clip clip { "426x240" };
    clip.x264 = true;
    clip.frames = 4;
    const fs::path frames = s_root / "fenced-frames";
    ASSERT_EQ(Extract(Make(clip), {}, frames).exitCode, 0);
    const ToolRun made = Tool(kImgconv,
        { "-delay", "10", "-loop", "0", (frames / "*.png").string(), (s_root / "f.gif").string() },
        true);
    EXPECT_EQ(made.exitCode, 0) << made.output;
}

} // namespace
