/*
 * Tests the console option parser and how its result lands in the stored settings. Each case
 * splits a command line into words, passes them to ParseConsoleOptions, checks its Error, copies
 * the settings that Stored() parses, applies the parsed options with ApplyOverrides and then
 * inspects a settings field or the option strings that VideoArguments and ImageArguments build.
 * Refusals come from either of the two steps: bad values at parsing, and combinations that need
 * the file's own settings at ApplyOverrides. The last tests check the text of ConsoleOptionsHelp.
 */
#include "cli/ConsoleOptions.h"

#include "engine/ToolCommandLines.h"

#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

// Splits on runs of whitespace with no quoting, as a shell would for simple words: "--start 7
// a.mp4" gives three words and "" gives none.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The settings file a freshly reset and confirmed options dialog leaves.
ConversionSettings Stored()
{
    // Stored settings hold ImagesPerSecond=1.00 and TimeDelay=12.00; the assertions in the first
    // test show these become "-r" "1.00" for the video tool and "-delay" "8" for the image tool.
    return ParseSettings("[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
                         "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=1.00\n"
                         "TimeDelay=12.00\nFileFormat=0\nLoop=0\n");
}

// Each option reaches the tools' option strings in the form the settings file would give.
TEST(ConsoleOptions, EachOptionReachesTheToolOptions)
{
    // A tool's options as the stored settings give them: the option leaves them alone.
    const char* const kAsStored = nullptr;
    // Rows that give only two pieces leave absent null, so no absence is checked for them.
    const struct
    {
        const char* line;
        const char* video; // piece expected in the video tool's options, or kAsStored
        const char* image; // piece expected in the image tool's options, or kAsStored
        const char* absent = nullptr; // piece in neither tool's options, if any
    } cases[] = {
        {"--start 7", "\"-ss\" \"7\"", kAsStored},
        {"--start=7 --end 19", "\"-t\" \"12\"", kAsStored},
        {"--end 30", "\"-t\" \"30\"", kAsStored},
        {"--end default", kAsStored, kAsStored, "\"-t\""},
        {"--end 30 --end default", kAsStored, kAsStored, "\"-t\""},
        {"--size 320x240", "\"-s\" \"320x240\"", kAsStored},
        {"--size 480xauto", "\"-s\" \"480xauto\"", kAsStored},
        {"--size autox0090", "\"-s\" \"autox90\"", kAsStored},
        {"--quality 4", "\"-qscale\" \"4.00\"", kAsStored},
        {"--quality 0.125", "\"-qscale\" \"0.13\"", kAsStored},
        // A new frame rate plays the GIF in real time: the stored delay goes.
        {"--interval 0.5", "\"-r\" \"2.00\"", "\"-loop\" \"0\"", "\"-delay\""},
        {"--rate 15", "\"-r\" \"15.00\"", "\"-loop\" \"0\"", "\"-delay\""},
        {"--rate 3", "\"-r\" \"3.00\"", "\"-loop\" \"0\"", "\"-delay\""},
        {"--rate 0.01", "\"-r\" \"0.01\"", "\"-loop\" \"0\"", "\"-delay\""},
        {"--playback-fps 10", kAsStored, "\"-delay\" \"10\""},
        {"--loop 3", kAsStored, "\"-loop\" \"3\""},
        {"--loop forever", kAsStored, "\"-loop\" \"0\""},
    };
    // Parsed once; each row works on its own copy, so one row's overrides cannot reach the next.
    const ConversionSettings stored = Stored();
    // What the rows change or keep out is there in the stored settings' own options.
    ASSERT_NE(VideoArguments(stored).find("\"-r\" \"1.00\""), std::string::npos);
    // Without these two pieces in the stored options, the rows that expect "-delay" to disappear,
    // or "-r" to change, would pass whether or not the option did anything.
    ASSERT_NE(ImageArguments(stored).find("\"-delay\" \"8\""), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row gets a trailing "a.mp4", so the test also checks that the option consumed
        // exactly its own value and left the file name as the only input.
        const ParsedConsoleOptions parsed =
            ParseConsoleOptions(Words(std::string(c.line) + " a.mp4"));
        ASSERT_EQ(parsed.Error, "");
        EXPECT_EQ(parsed.Options.Files, std::vector<std::string>({"a.mp4"}));
        ConversionSettings s = stored;
        ASSERT_EQ(ApplyOverrides(parsed.Options, s), "");
        const std::string video = VideoArguments(s);
        const std::string image = ImageArguments(s);
        // A null piece means the option must leave that tool's whole string exactly as the stored
        // settings give it, not just lack a piece.
        if (c.video)
            EXPECT_NE(video.find(c.video), std::string::npos) << video;
        else
            EXPECT_EQ(video, VideoArguments(stored));
        if (c.image)
            EXPECT_NE(image.find(c.image), std::string::npos) << image;
        else
            EXPECT_EQ(image, ImageArguments(stored));
        // The absent piece must be gone from both tools, e.g. "--rate 15" drops the stored
        // "-delay" so the GIF plays in real time.
        if (c.absent) {
            EXPECT_EQ(video.find(c.absent), std::string::npos) << video;
            EXPECT_EQ(image.find(c.absent), std::string::npos) << image;
        }
    }
}

// Checks the text ApplyOverrides writes into a settings field, in the file's own spelling, such as
// "Default" for auto or a number with two decimals.
TEST(ConsoleOptions, FormatsAndSizesAsTheFileStoresThem)
{
    const struct
    {
        const char* line;
        // A pointer to a string member, so one table can check a different settings key in each
        // row.
        std::string ConversionSettings::*field;
        const char* stored;
    } cases[] = {
        {"--format gif", &ConversionSettings::FileFormat, "0"},
        {"--format gif-frames", &ConversionSettings::FileFormat, "1"},
        {"--format JPG", &ConversionSettings::FileFormat, "2"},
        {"--format pcx", &ConversionSettings::FileFormat, "6"},
        {"--size auto", &ConversionSettings::ResolutionX, "Default"},
        {"--size autoxauto", &ConversionSettings::ResolutionY, "Default"},
        {"--size 6000x1", &ConversionSettings::ResolutionX, "6000"},
        {"--quality 255", &ConversionSettings::VBRValue, "255.00"},
        {"--quality default", &ConversionSettings::VBRValue, "Default"},
        {"--interval 100", &ConversionSettings::ImagesPerSecond, "100.00"},
        {"--playback-fps 0", &ConversionSettings::TimeDelay, "0.00"},
        {"--loop 1000", &ConversionSettings::Loop, "1000"},
        // Later options win.
        {"--format png --format bmp", &ConversionSettings::FileFormat, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(c.line));
        ASSERT_EQ(parsed.Error, "");
        ConversionSettings s = Stored();
        ASSERT_EQ(ApplyOverrides(parsed.Options, s), "");
        // Reads the member the row names; for "--format png --format bmp" FileFormat must be "4",
        // the later option's code.
        EXPECT_EQ(s.*(c.field), c.stored);
    }
}

// A stored GIF frame rate belongs to the stored interval: a new interval plays in real time.
TEST(ConsoleOptions, ANewIntervalPlaysInRealTimeUnlessAFrameRateIsGiven)
{
    // The stored TimeDelay of "12.00" stays unless the frame rate changes; --rate or --interval
    // reset it to "0.00", and an explicit --playback-fps wins in either order.
    const struct
    {
        const char* line;
        const char* timeDelay;
    } cases[] = {
        {"", "12.00"},
        {"--loop 2", "12.00"},
        {"--rate 15", "0.00"},
        {"--interval 2", "0.00"},
        {"--rate 15 --playback-fps 5", "5.00"},
        {"--playback-fps 5 --interval 2", "5.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(c.line));
        ASSERT_EQ(parsed.Error, "");
        ConversionSettings s = Stored();
        ASSERT_EQ(ApplyOverrides(parsed.Options, s), "");
        EXPECT_EQ(s.TimeDelay, c.timeDelay);
    }
}

// These refusals all happen at parsing, so ApplyOverrides is never called; the message only has to
// contain the option's name somewhere.
TEST(ConsoleOptions, BadValuesAreRefusedNamingTheOption)
{
    const struct
    {
        const char* line;
        const char* named;
    } cases[] = {
        {"--start -4", "--start"},
        {"--start 1.5", "--start"},
        {"--start 7x", "--start"},
        {"--start", "--start"},
        {"--end 0", "--end"},
        {"--end abc", "--end"},
        {"--size 320", "--size"},
        {"--size 0x240", "--size"},
        {"--size 6001x240", "--size"},
        {"--size 320xabc", "--size"},
        {"--size x", "--size"},
        {"--quality 0", "--quality"},
        {"--quality 255.001", "--quality"},
        {"--quality 1e2", "--quality"},
        {"--format gifs", "--format"},
        {"--loop 1001", "--loop"},
        {"--loop -1", "--loop"},
        {"--loop never", "--loop"},
        {"--interval 0.005", "--interval"},
        {"--interval 100.01", "--interval"},
        {"--rate 0", "--rate"},
        {"--rate 101", "--rate"},
        {"--rate nan", "--rate"},
        {"--playback-fps 100.5", "--playback-fps"},
        {"--playback-fps -3", "--playback-fps"},
        {"--mkdir=yes", "--mkdir"},
        {"--colour red", "--colour"},
        {"-x", "-x"},
        {"--gif-quality 0", "--gif-quality"},
        {"--gif-quality 101", "--gif-quality"},
        {"--gif-quality 50.5", "--gif-quality"},
        {"--gif-quality", "--gif-quality"},
        {"--max-size 0", "--max-size"},
        {"--max-size 0k", "--max-size"},
        // "2 MB" as two words: a budget of 2 bytes and a file named MB.
        {"--max-size 2 MB", "--max-size"},
        {"--max-size 999", "--max-size"},
        {"--max-size 0.9k", "--max-size"},
        {"--max-size 2GB", "--max-size"},
        {"--max-size -1", "--max-size"},
        {"--max-size M", "--max-size"},
        {"--max-size 1000000M", "--max-size"},
        {"--max-size 1000000000k", "--max-size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // An empty Error would make find return npos and fail the row, so each line must be
        // refused.
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(std::string(c.line)));
        EXPECT_NE(parsed.Error.find(c.named), std::string::npos) << parsed.Error;
    }
}

// The GIF options go to the image tool only, for the GIF formats only; the window's
// command lines (no such options) keep their exact form.
TEST(ConsoleOptions, GifQualityAndMaxSizeReachTheImageToolForGifOnly)
{
    // A null image means the parse succeeds but ApplyOverrides refuses, since whether the format
    // is a GIF format is known only once the file's FileFormat is merged.
    const struct
    {
        const char* line;
        const char* image; // the image tool's options; nullptr: refused
        const char* named; // the option a refusal names
    } cases[] = {
        {"", "\"-delay\" \"8\" \"-loop\" \"0\"", ""},
        {"--gif-quality 60", "\"-delay\" \"8\" \"-loop\" \"0\" \"-quality\" \"60\"", ""},
        {"--gif-quality=007", "\"-quality\" \"7\"", ""},
        {"--max-size 2M", "\"-loop\" \"0\" \"-max-size\" \"2000000\"", ""},
        {"--max-size 750k --gif-quality 100", "\"-quality\" \"100\" \"-max-size\" \"750000\"", ""},
        {"--max-size 4096", "\"-max-size\" \"4096\"", ""},
        // As the window takes a size.
        {"--max-size 2MB", "\"-max-size\" \"2000000\"", ""},
        {"--max-size 1.5M", "\"-max-size\" \"1500000\"", ""},
        {"--max-size=750kB", "\"-max-size\" \"750000\"", ""},
        {"--max-size 1k", "\"-max-size\" \"1000\"", ""},
        {"--max-size 999999M", "\"-max-size\" \"999999000000\"", ""},
        {"--format gif-frames --gif-quality 30", "\"-quality\" \"30\"", ""},
        {"--format gif-frames --max-size 1M", nullptr, "--max-size"},
        {"--format jpg --gif-quality 50", nullptr, "--gif-quality"},
        {"--format png --max-size 1M", nullptr, "--max-size"},
        {"--format pcx --gif-quality 50 --max-size 1M", nullptr, "--max-size"},
        // The format is checked once the file's own format is known, whatever the order.
        {"--gif-quality 50 --format bmp", nullptr, "--gif-quality"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(c.line));
        // Even the refused rows must parse cleanly: the format check belongs to ApplyOverrides.
        ASSERT_EQ(parsed.Error, "");
        ConversionSettings s = Stored();
        const std::string error = ApplyOverrides(parsed.Options, s);
        if (!c.image) {
            // The error must start with the refused option's name, e.g. "--gif-quality 50 --format
            // bmp" names --gif-quality although --format came last.
            EXPECT_EQ(error.rfind(c.named, 0), 0u) << error;
            continue;
        }
        ASSERT_EQ(error, "");
        const std::string image = ImageArguments(s);
        EXPECT_NE(image.find(c.image), std::string::npos) << image;
        // The GIF options must never change the video tool's options.
        EXPECT_EQ(VideoArguments(s), VideoArguments(Stored()));
    }
    // With neither option in effect, the image options keep exactly the form the window's command
    // lines use, with no -quality or -max-size appended.
    EXPECT_EQ(ImageArguments(Stored()), "\"-delay\" \"8\" \"-loop\" \"0\"")
        << "the window's image options";
}

// --fit-by stands for the settings' FitBy; the GIF options replace the file's own keys.
TEST(ConsoleOptions, FitByAndTheGifOptionsReplaceTheFilesKeys)
{
    // A null fitBy means ParseConsoleOptions itself refuses the line, with an error that starts
    // with "--fit-by".
    const struct
    {
        const char* line;
        const char* fitBy; // nullptr: refused
        const char* image;
    } cases[] = {
        {"", "frames", "\"-loop\" \"0\" \"-quality\" \"20\" \"-max-size\" \"10000000\""},
        {"--fit-by quality", "quality", "\"-max-size\" \"10000000\""},
        {"--fit-by=FRAMES", "frames", "\"-max-size\" \"10000000\""},
        {"--gif-quality 70 --max-size 2M", "frames",
            "\"-loop\" \"0\" \"-quality\" \"70\" \"-max-size\" \"2000000\""},
        {"--fit-by size", nullptr, ""},
        {"--fit-by", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(c.line));
        if (!c.fitBy) {
            EXPECT_EQ(parsed.Error.rfind("--fit-by", 0), 0u) << parsed.Error;
            continue;
        }
        ASSERT_EQ(parsed.Error, "");
        ConversionSettings s = Stored();
        // These stand for the file's own GifQuality, MaxSize and FitBy keys; "10M" shows up as
        // "-max-size" "10000000" unless an option replaces it.
        s.GifQuality = "20";
        s.MaxSize = "10M";
        s.FitBy = "frames";
        ASSERT_EQ(ApplyOverrides(parsed.Options, s), "");
        EXPECT_EQ(s.FitBy, c.fitBy);
        // The empty line keeps the file's quality 20 and size, while "--gif-quality 70 --max-size
        // 2M" replaces both.
        EXPECT_NE(ImageArguments(s).find(c.image), std::string::npos) << ImageArguments(s);
    }
    // The help must name --fit-by and the settings keys the GIF options stand for.
    const std::string help = ConsoleOptionsHelp();
    for (const char* piece : {"--fit-by HOW", "[FitBy]", "[GifQuality]", "[MaxSize]"})
        EXPECT_NE(help.find(piece), std::string::npos) << piece;
}

// The file's Start is 20, so "--end 20" fails because the end must lie after the start, while
// "--end 5 --start 2" passes because the start given on the command line counts whatever its
// place.
TEST(ConsoleOptions, TheEndIsCheckedAgainstTheStartOfTheFileOrTheCommandLine)
{
    ConversionSettings s = Stored();
    s.Start = "20";
    const struct
    {
        const char* line;
        bool ok;
    } cases[] = {
        {"--end 21", true},          {"--end 20", false},
        {"--end 5 --start 2", true}, {"--start 30 --end 25", false},
        {"--end default", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedConsoleOptions parsed = ParseConsoleOptions(Words(c.line));
        ASSERT_EQ(parsed.Error, "");
        // A fresh copy per row, so a start set by one row does not carry into the next.
        ConversionSettings copy = s;
        const std::string error = ApplyOverrides(parsed.Options, copy);
        EXPECT_EQ(error.empty(), c.ok) << error;
        if (!c.ok) {
            // A refused end is reported under --end, even when --start made it invalid.
            EXPECT_EQ(error.rfind("--end", 0), 0u) << error;
        }
    }
}

// Options and files may mix; after "--" every word is a file, even "-b.mp4", "--start" and "-".
TEST(ConsoleOptions, SwitchesFilesAndTheEndOfOptions)
{
    const ParsedConsoleOptions parsed =
        ParseConsoleOptions(Words("-q a.mp4 -o out --mkdir -v -- -b.mp4 --start -"));
    ASSERT_EQ(parsed.Error, "");
    // -q and then -v: the later one sets the level.
    EXPECT_EQ(parsed.Options.Level, Verbosity::Verbose);
    EXPECT_TRUE(parsed.Options.MakeFolder);
    EXPECT_EQ(parsed.Options.OutputFolder, "out");
    EXPECT_EQ(parsed.Options.Files, std::vector<std::string>({"a.mp4", "-b.mp4", "--start", "-"}));
    // --help is honoured even after other options.
    EXPECT_TRUE(ParseConsoleOptions(Words("--start 3 --help")).Options.Help);
    EXPECT_FALSE(parsed.Options.Json);
    EXPECT_TRUE(ParseConsoleOptions(Words("a.mp4 --json")).Options.Json);
    // A switch that takes no value refuses "=1" with this exact message.
    EXPECT_EQ(ParseConsoleOptions(Words("--json=1 a.mp4")).Error, "--json takes no value");
}

// Each piece pairs an option with its value name and the settings key in brackets, checked on the
// text as read.
TEST(ConsoleOptions, HelpNamesEveryOptionWithItsSettingsKey)
{
    const std::string help = ConsoleOptionsHelp();
    // The text as read, without its line breaks and indents.
    std::string flat;
    // A newline becomes a blank and a blank after a blank is dropped, so a phrase wrapped onto an
    // indented line, like "[ResolutionX, ResolutionY]", still matches.
    for (char c : help)
        if (c != '\n' && !(c == ' ' && !flat.empty() && flat.back() == ' '))
            flat += c;
        else if (c == '\n')
            flat += ' ';
    for (const char* piece : {"--start SECONDS",
                              "[Start]",
                              "--end SECONDS",
                              "[End]",
                              "--size WxH",
                              "[ResolutionX, ResolutionY]",
                              "--quality Q",
                              "[VBRValue]",
                              "--format FORMAT",
                              "[FileFormat]",
                              "--loop N",
                              "[Loop]",
                              "--interval SECONDS",
                              "--rate FPS",
                              "[ImagesPerSecond]",
                              "--playback-fps FPS",
                              "[TimeDelay]",
                              "-v",
                              "-q",
                              "--mkdir",
                              "--gif-quality Q",
                              "--max-size SIZE",
                              "--json",
                              "A name that is not UTF-8 is an array of its bytes (0 to 255)",
                              "-o FOLDER"})
        EXPECT_NE(flat.find(piece), std::string::npos) << piece;
    // Checks the raw lines, not the flattened text: each must fit in 79 columns.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
}

// The options stand under headings, in this order, each under its own.
TEST(ConsoleOptions, HelpGroupsTheOptions)
{
    // Each group lists options that must appear after its heading and before the next one; the two
    // leading blanks, and the trailing blank of short switches like "  -v ", keep an option from
    // matching inside a longer one.
    const std::string help = ConsoleOptionsHelp();
    const struct
    {
        const char* heading;
        std::vector<const char*> options;
    } groups[] = {
        {"Output:", {"  -o FOLDER", "  --mkdir", "  --format FORMAT", "  -n "}},
        {"Timing:", {"  --start SECONDS", "  --end SECONDS", "  --rate FPS", "  --loop N"}},
        {"Shape of each file:", {"  --trim START-END", "  --crop W:H:X:Y", "  --caption TEXT"}},
        {"Size and quality:", {"  --size WxH", "  --gif-quality Q", "  --max-size SIZE"}},
        {"Reporting:", {"  --json", "  -v ", "  -q "}},
        {"Other:", {"  --estimate", "  -h "}},
    };
    // The position of the previous heading, so the headings must appear in the table's order.
    std::size_t previous = 0;
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        SCOPED_TRACE(groups[g].heading);
        // The heading must end its line, so the same words inside an option's description do not
        // count.
        const std::size_t at = help.find(std::string(groups[g].heading) + "\n");
        ASSERT_NE(at, std::string::npos) << help;
        EXPECT_GE(at, previous);
        previous = at;
        // The last group runs to the end of the help.
        const std::size_t next = g + 1 < std::size(groups)
            ? help.find(std::string(groups[g + 1].heading) + "\n")
            : help.size();
        for (const char* option : groups[g].options) {
            // The search starts at the heading, so an option must appear after it and before the
            // next heading.
            const std::size_t where = help.find(option, at);
            EXPECT_TRUE(where != std::string::npos && where < next) << option;
        }
    }
}

} // namespace
