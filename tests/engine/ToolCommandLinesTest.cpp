/*
 * Checks how conversion settings and per-file edits become the option strings and full command
 * lines for a video tool and an image tool. Settings text goes through ParseSettings into
 * ConversionSettings. VideoArguments and ImageArguments turn those settings, optionally with a
 * FileEdit, into quoted option strings. BuildToolOptions can first fold both into a ToolOptions
 * whose values may still be changed before the same functions read it. VideoCommandLine and
 * AnimationImageCommandLine wrap the options with tool, input and output paths, SplitCommandLine
 * proves the quoting splits back as intended, and LookupOutputFormat, OutputPath and
 * NumberedOutputPattern pick the output's mode and name.
 */
#include "engine/CommandLineSplitter.h"
#include "engine/ToolCommandLines.h"
#include "engine/ToolOptions.h"

#include <gtest/gtest.h>

namespace {

// The settings a freshly reset and confirmed options dialog stores.
ConversionSettings ResetSettings()
{
    // Every test starts from these values and overrides single fields, so a change here shifts
    // every expected string below. Here only Start 0 and ImagesPerSecond 1.00 produce video
    // options, TimeDelay 0.00 produces no delay, and FileFormat 0 picks the animated GIF.
    return ParseSettings("[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
                         "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=1.00\n"
                         "TimeDelay=0.00\nFileFormat=0\nLoop=0\n");
}

TEST(CommandLines, WorkedExample)
{
    const ConversionSettings s = ResetSettings();
    const std::string video = VideoCommandLine("/apps/conv/video.dll", "/clips/party.avi",
                                               VideoArguments(s),
                                               "/tmp/priv/DasmereTemp%08d.png");
    const std::string image = AnimationImageCommandLine(
        "/apps/conv/imgconv.dll", ImageArguments(s), "/tmp/priv/DasmereTemp*.png",
        OutputPath("/out/", "/clips/party.avi", LookupOutputFormat(s.FileFormat).Extension));
    // Options left at Default produce no text but keep the blanks that would have separated them,
    // hence the run of spaces before "-r". The image line likewise has a double space where the
    // empty delay would go.
    EXPECT_EQ(video, "\"/apps/conv/video.dll\" \"-i\" \"/clips/party.avi\" \"-y\" \"-ss\" \"0\"    "
                     "\"-r\" \"1.00\" \"/tmp/priv/DasmereTemp%08d.png\"");
    EXPECT_EQ(image, "\"/apps/conv/imgconv.dll\"  \"-loop\" \"0\" \"/tmp/priv/DasmereTemp*.png\" "
                     "\"/out/party.gif\"");

    ConversionSettings t = s;
    t.Start = "10";
    t.End = "25";
    t.ResolutionX = "320";
    t.ResolutionY = "240";
    t.VBRValue = "4.00";
    t.ImagesPerSecond = "0.50";
    t.TimeDelay = "10.00";
    // End 25 with Start 10 becomes a duration of 15. ImagesPerSecond is read as seconds per image,
    // so 0.50 becomes a rate of 1 / 0.50 = 2.00.
    EXPECT_EQ(VideoArguments(t), "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"  "
                                 "\"-qscale\" \"4.00\" \"-r\" \"2.00\"");
    // The delay is 100 divided by TimeDelay: 100 / 10.00 = 10.
    EXPECT_EQ(ImageArguments(t), "\"-delay\" \"10\" \"-loop\" \"0\"");
}

// One row of the video table: each field overrides the matching setting on top of the reset
// values, and expected is the whole VideoArguments string.
struct VideoCase
{
    const char* start;
    const char* end;
    const char* x;
    const char* y;
    const char* quality;
    const char* interval;
    const char* expected;
};

TEST(CommandLines, VideoArgumentPieces)
{
    // An unreadable start drops -ss yet -t still comes from End. A size needs two usable sides, so
    // 6001 drops it. "320abc" passes through unchecked. Quality 255 is kept and printed with two
    // decimals, while 255.01 is dropped. Interval 8 gives 1 / 8 = 0.125, shown as 0.13, and an
    // interval of 0 or unreadable text falls back to 1.00.
    const VideoCase cases[] = {
        {"5", "Default", "Default", "Default", "Default", "1.00",
         "\"-y\" \"-ss\" \"5\"    \"-r\" \"1.00\""},
        {"ERROR", "12", "Default", "Default", "Default", "1.00",
         "\"-y\"  \"-t\" \"12\"   \"-r\" \"1.00\""},
        {"-3", "10", "Default", "Default", "Default", "1.00",
         "\"-y\"  \"-t\" \"13\"   \"-r\" \"1.00\""},
        {"0", "Default", "320", "Default", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
        {"0", "Default", "320", "6001", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
        {"0", "Default", "320abc", "240", "0.01", "8",
         "\"-y\" \"-ss\" \"0\"  \"-s\" \"320abcx240\"  \"-qscale\" \"0.01\" \"-r\" \"0.13\""},
        {"0", "Default", "Default", "Default", "255", "100",
         "\"-y\" \"-ss\" \"0\"   \"-qscale\" \"255.00\" \"-r\" \"0.01\""},
        {"0", "Default", "Default", "Default", "255.01", "0",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
        {"0", "1", "Default", "Default", "ERROR", "ERROR",
         "\"-y\" \"-ss\" \"0\" \"-t\" \"1\"   \"-r\" \"1.00\""},
        // "auto" on one side keeps the proportions; alone or against "Default" it is no size.
        {"0", "Default", "480", "auto", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"  \"-s\" \"480xauto\"   \"-r\" \"1.00\""},
        {"0", "Default", "Auto", "90", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"  \"-s\" \"autox90\"   \"-r\" \"1.00\""},
        {"0", "Default", "auto", "auto", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
        {"0", "Default", "auto", "Default", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
        {"0", "Default", "6001", "auto", "Default", "1.00",
         "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\""},
    };
    for (const VideoCase& c : cases) {
        ConversionSettings s = ResetSettings();
        s.Start = c.start;
        s.End = c.end;
        s.ResolutionX = c.x;
        s.ResolutionY = c.y;
        s.VBRValue = c.quality;
        s.ImagesPerSecond = c.interval;
        // The streamed values name the failing row, since the rows carry no label.
        EXPECT_EQ(VideoArguments(s), c.expected) << c.start << " " << c.end << " " << c.x;
    }
}

TEST(CommandLines, ImageArgumentPieces)
{
    // Each row is TimeDelay, Loop and the expected ImageArguments. The delay is 100 / TimeDelay
    // with the fraction dropped: 3 gives 33, 0.7 gives 142 and 0.01 gives 10000. A zero or
    // unreadable delay leaves only the leading blank. Loop counts from 0 to 1000 pass through,
    // while 1001, -1 and unreadable text fall back to 0.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"3", "0", "\"-delay\" \"33\" \"-loop\" \"0\""},
        {"0.7", "0", "\"-delay\" \"142\" \"-loop\" \"0\""},
        {"100", "0", "\"-delay\" \"1\" \"-loop\" \"0\""},
        {"0.01", "1000", "\"-delay\" \"10000\" \"-loop\" \"1000\""},
        {"0.00", "1001", " \"-loop\" \"0\""},
        {"0", "-1", " \"-loop\" \"0\""},
        {"ERROR", "ERROR", " \"-loop\" \"0\""},
    };
    for (const auto& [rate, loop, expected] : cases) {
        ConversionSettings s = ResetSettings();
        s.TimeDelay = rate;
        s.Loop = loop;
        EXPECT_EQ(ImageArguments(s), expected) << rate << " " << loop;
    }
}

TEST(CommandLines, MissingSettingsFileGivesEmptyOptions)
{
    // A default ConversionSettings stands for a missing settings file and yields no options at
    // all, not even -y or -loop.
    EXPECT_EQ(VideoArguments(ConversionSettings {}), "");
    EXPECT_EQ(ImageArguments(ConversionSettings {}), "");
}

TEST(CommandLines, OutputFormatTable)
{
    // Only the exact strings 1 to 6 select another format. "01", " 2", out-of-range and unreadable
    // values all fall back to an animated GIF, the same as 0.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"1", "StillGIF", ".gif"}, {"2", "No", ".jpg"},        {"3", "No", ".png"},
        {"4", "No", ".bmp"},       {"5", "No", ".tga"},        {"6", "No", ".pcx"},
        {"0", "AnimationGIF", ".gif"}, {"01", "AnimationGIF", ".gif"},
        {" 2", "AnimationGIF", ".gif"}, {"7", "AnimationGIF", ".gif"},
        {"-1", "AnimationGIF", ".gif"}, {"ERROR", "AnimationGIF", ".gif"},
    };
    for (const auto& [stored, mode, extension] : cases) {
        const OutputFormat f = LookupOutputFormat(stored);
        EXPECT_EQ(f.Mode, mode) << stored;
        EXPECT_EQ(f.Extension, extension) << stored;
    }
}

TEST(CommandLines, OutputNames)
{
    // Only the directory and the last extension of the input are dropped, and a dot in a directory
    // name is not taken for an extension.
    EXPECT_EQ(OutputPath("/out/", "/clips/my.party.avi", ".gif"), "/out/my.party.gif");
    EXPECT_EQ(OutputPath("/out/", "/clips/party", ".gif"), "/out/party.gif");
    EXPECT_EQ(OutputPath("/out/", "/clips.d/a.b.c.avi", ".gif"), "/out/a.b.c.gif");
    // The %d counter goes before the last extension of the file name, or at the end when the name
    // has none.
    EXPECT_EQ(NumberedOutputPattern("/out/my.party.jpg"), "/out/my.party%d.jpg");
    EXPECT_EQ(NumberedOutputPattern("/out.d/party"), "/out.d/party%d");
    // Unlike the animation line, the still GIF line puts the input pattern before the options; the
    // options' leading blank gives the double space.
    EXPECT_EQ(StillGifImageCommandLine("/a/imgconv.dll", "/t/DasmereTemp*.png",
                                       " \"-loop\" \"0\"", "/o/x%d.gif"),
              "\"/a/imgconv.dll\" \"/t/DasmereTemp*.png\"  \"-loop\" \"0\" \"/o/x%d.gif\"");
}

TEST(CommandLines, OddPathsRoundTripThroughTheSplitter)
{
    // Paths chosen to stress quoting: blanks, percent signs, embedded quotes, backslashes before a
    // quote or at the end, non-ASCII text, a lone quote, an empty path and a tab.
    const std::string paths[] = {
        "/plain/path.avi",
        "/with blanks/and  two.avi",
        "/100% sure/%d %08d.avi",
        "/quote\"in/the\"name.avi",
        "/back\\slash/and\\\"quote.avi",
        "/trailing backslash\\",
        "/two trailing\\\\",
        "/ünïcødé/видео 動画.mp4",
        "\"",
        "",
        "/tab\there",
    };
    for (const std::string& p : paths) {
        const std::string line =
            VideoCommandLine("/bin/video.dll", p, "\"-y\"  \"-r\" \"1.00\"", p + "%d.png");
        // Splitting must give back the input path and the derived output path unchanged. The runs
        // of blanks in the options string must not turn into empty arguments.
        const std::vector<std::string> args = SplitCommandLine(line);
        const std::vector<std::string> expected = {"/bin/video.dll", "-i", p, "-y", "-r", "1.00",
                                                   p + "%d.png"};
        EXPECT_EQ(args, expected) << line;
    }
    // Ordinary paths are quoted without any escaping.
    EXPECT_EQ(QuotePath("/a\\b/c d"), "\"/a\\b/c d\"");
}

// One edit row. An empty video or image string means the edit must leave that tool's options the
// same as with no edit.
struct EditCase
{
    const char* name;
    FileEdit edit;
    const char* video;
    const char* image;
};

TEST(CommandLines, EditsMakeTheirOwnPieces)
{
    ConversionSettings s = ResetSettings();
    s.Start = "10";
    s.End = "25";
    s.ResolutionX = "320";
    s.ResolutionY = "240";
    s.ImagesPerSecond = "0.30"; // 3.33 frames per second
    s.TimeDelay = "10.00";
    const std::string plainVideo = VideoArguments(s);
    const std::string plainImage = ImageArguments(s);
    // Fixes the baseline the unchanged rows are compared with: 1 / 0.30 = 3.33, End 25 minus Start
    // 10 gives -t 15, and no quality is set.
    ASSERT_EQ(plainVideo, "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\"");

    // Builds a FileEdit from default values plus one change, so each row shows only the fields it
    // sets.
    const auto edit = [](auto change) {
        FileEdit e;
        change(e);
        return e;
    };
    // Trims replace Start and End: -ss takes TrimStart, or 0 without it, -t disappears, and -to
    // TrimEnd is appended at the end. Speed, crop, caption and caption timing follow -r in that
    // order. The caption sits at the bottom unless placed otherwise. Frame order touches only the
    // image options.
    const EditCase cases[] = {
        { "no edit", FileEdit {}, "", "" },
        { "trim replaces start and end",
            edit([](FileEdit& e) {
                e.TrimStart = 1.5;
                e.TrimEnd = 4.25;
            }),
            "\"-y\" \"-ss\" \"1.5\"  \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-to\" \"4.25\"", "" },
        { "trim start only: to the end",
            edit([](FileEdit& e) { e.TrimStart = 2; }),
            "\"-y\" \"-ss\" \"2\"  \"-s\" \"320x240\"   \"-r\" \"3.33\"", "" },
        { "trim end only: from the beginning",
            edit([](FileEdit& e) { e.TrimEnd = 0.04; }),
            "\"-y\" \"-ss\" \"0\"  \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-to\" \"0.04\"", "" },
        { "speed 2", edit([](FileEdit& e) { e.Speed = 2; }),
            "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-speed\" "
            "\"2\"",
            "" },
        { "speed 0.25 with a crop",
            edit([](FileEdit& e) {
                e.Speed = 0.25;
                e.Crop = CropRect { 1, 2, 3, 4 };
            }),
            "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-speed\" "
            "\"0.25\" \"-crop\" \"1:2:3:4\"",
            "" },
        { "crop", edit([](FileEdit& e) { e.Crop = CropRect { 100, 50, 8, 16 }; }),
            "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-crop\" "
            "\"100:50:8:16\"",
            "" },
        { "caption at the bottom throughout", edit([](FileEdit& e) { e.Caption = "Hi there"; }),
            "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-caption\" "
            "\"Hi there\" \"-captionat\" \"bottom\"",
            "" },
        { "caption with quotes, on top, for a while",
            edit([](FileEdit& e) {
                e.Caption = "say \"hi\"\\";
                e.CaptionAt = CaptionPlace::Top;
                e.CaptionFrom = 1;
                e.CaptionTo = 2.5;
            }),
            "\"-y\" \"-ss\" \"10\" \"-t\" \"15\" \"-s\" \"320x240\"   \"-r\" \"3.33\" \"-caption\" "
            "\"say \\\"hi\\\"\\\\\" \"-captionat\" \"top\" \"-captionfrom\" \"1\" \"-captionto\" "
            "\"2.5\"",
            "" },
        { "reverse", edit([](FileEdit& e) { e.Order = FrameOrder::Reverse; }), "",
            "\"-delay\" \"10\" \"-loop\" \"0\" \"-order\" \"reverse\"" },
        { "bounce", edit([](FileEdit& e) { e.Order = FrameOrder::Bounce; }), "",
            "\"-delay\" \"10\" \"-loop\" \"0\" \"-order\" \"bounce\"" },
    };
    for (const EditCase& c : cases) {
        EXPECT_EQ(VideoArguments(s, c.edit), *c.video ? c.video : plainVideo) << c.name;
        EXPECT_EQ(ImageArguments(s, c.edit), *c.image ? c.image : plainImage) << c.name;
    }

    // Every argument reaches the tool as it was meant, the caption's quotes included.
    const FileEdit& quoted = cases[8].edit;
    ASSERT_EQ(std::string(cases[8].name), "caption with quotes, on top, for a while");
    const std::vector<std::string> args = SplitCommandLine(VideoArguments(s, quoted));
    // 17 arguments: nine plain ones from -y to 3.33, then -caption with its text at index 10, then
    // three pairs for placement and timing.
    ASSERT_EQ(args.size(), 17u);
    EXPECT_EQ(args[10], "say \"hi\"\\");
    // Without a settings file there is nothing to add an edit to.
    EXPECT_EQ(VideoArguments(ConversionSettings {}, quoted), "");
    EXPECT_EQ(ImageArguments(ConversionSettings {}, cases[9].edit), "");
}

} // namespace

namespace {

// Fitting and estimates change values in a file's options; each lands in its own place of
// the command lines, and the rest stay as they were.
TEST(CommandLines, ChangedValuesLandInTheirPlaces)
{
    ConversionSettings s = ResetSettings();
    s.TimeDelay = "10.00";
    // MaxSize 150k reaches the image tool as -max-size 150000.
    s.MaxSize = "150k";
    FileEdit edit;
    edit.TrimStart = 1.5;
    edit.Order = FrameOrder::Bounce;
    // BuildToolOptions folds settings and edit together once, and the command line functions then
    // read only the resulting ToolOptions. Here that gives -ss 1.5 from the trim, no -to, and the
    // bounce order for the image tool.
    ToolOptions o = BuildToolOptions(s, edit);
    EXPECT_EQ(VideoCommandLine("/a/video.dll", "/c/in.mp4", o, "/t/F%08d.png"),
        "\"/a/video.dll\" \"-i\" \"/c/in.mp4\" \"-y\" \"-ss\" \"1.5\"    \"-r\" \"1.00\" "
        "\"/t/F%08d.png\"");
    EXPECT_EQ(AnimationImageCommandLine("/a/imgconv.dll", o, "/t/F*.png", "/o/in.gif"),
        "\"/a/imgconv.dll\" \"-delay\" \"10\" \"-loop\" \"0\" \"-max-size\" \"150000\" "
        "\"-order\" \"bounce\" \"/t/F*.png\" \"/o/in.gif\"");

    // A trial of the fitting: fewer and smaller frames, each shown longer.
    o.Rate = 0.5;
    o.Width = "160";
    o.Height = "90";
    o.Delay = 20;
    // Rate is printed as stored, 0.5 as 0.50, unlike ImagesPerSecond in the settings, which is
    // inverted. Delay 20 is likewise used as it stands.
    EXPECT_EQ(VideoArguments(o), "\"-y\" \"-ss\" \"1.5\"  \"-s\" \"160x90\"   \"-r\" \"0.50\"");
    EXPECT_EQ(ImageArguments(o),
        "\"-delay\" \"20\" \"-loop\" \"0\" \"-max-size\" \"150000\" \"-order\" \"bounce\"");

    // An estimate's stretches, before the input and before the image options.
    o.Segments = "3x8";
    o.MeasuredFrames = "4,4,4";
    // Segments goes to the video tool before -i. MeasuredFrames reaches the image tool as its own
    // -segments before the other options, and an output of "-" is quoted like any path.
    EXPECT_EQ(VideoCommandLine("/a/video.dll", "/c/in.mp4", o, "/t/F%08d.png"),
        "\"/a/video.dll\" \"-segments\" \"3x8\" \"-i\" \"/c/in.mp4\" \"-y\" \"-ss\" \"1.5\"  "
        "\"-s\" \"160x90\"   \"-r\" \"0.50\" \"/t/F%08d.png\"");
    EXPECT_EQ(AnimationImageCommandLine("/a/imgconv.dll", o, "/t/F*.png", "-"),
        "\"/a/imgconv.dll\" \"-segments\" \"4,4,4\" \"-delay\" \"20\" \"-loop\" \"0\" "
        "\"-max-size\" \"150000\" \"-order\" \"bounce\" \"/t/F*.png\" \"-\"");

    // Without a settings file the tools get no options, whatever the values say.
    EXPECT_EQ(VideoArguments(BuildToolOptions(ConversionSettings {}, edit)), "");
    EXPECT_EQ(ImageArguments(BuildToolOptions(ConversionSettings {}, edit)), "");
}

} // namespace
