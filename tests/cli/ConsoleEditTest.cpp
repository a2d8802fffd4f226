// The console program's shaping options (--trim, --crop, --speed, --reverse, --bounce,
// --caption, --caption-at): what they make of every file, and what they refuse.
#include "cli/ConsoleOptions.h"
#include "engine/ToolCommandLines.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/ScriptFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Splits a line on whitespace into separate arguments, with no quoting; runs of spaces give no
// empty words, and an empty line gives an empty list.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Parses the same settings text on every call: 1.00 images a second, a 12.00 delay, and Default or
// zero for the rest. Each case takes a fresh copy, so one case's overrides never reach the next.
ConversionSettings Stored()
{
    return ParseSettings("[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
                         "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=1.00\n"
                         "TimeDelay=12.00\nFileFormat=0\nLoop=0\n");
}

// Each case appends "a.mp4" as the last argument, since parsing needs an input file. The case must
// pass both ParseConsoleOptions and ApplyOverrides with no error before the two tools' option
// lines are compared.
TEST(ConsoleEdit, OptionsShapeEveryFile)
{
    // The stored options' lines, with the shape's pieces in their places.
    const std::string plain = "\"-y\" \"-ss\" \"0\"    \"-r\" \"1.00\"";
    // The image tool's line for the stored settings. The order options (--reverse, --bounce)
    // append an "-order" pair to it; every other option leaves it as it is.
    const std::string image = "\"-delay\" \"8\" \"-loop\" \"0\"";
    // Most shaping options append their own quoted pairs to the plain video line. A trim replaces
    // the "-ss" start instead, and adds "-to" only when the end is given: "1.5-4" gives "-ss 1.5 …
    // -to 4", while "00:00:01.250-" gives "-ss 1.25" and no "-to". A caption always carries
    // "-captionat", which is "bottom" unless --caption-at says otherwise.
    const struct
    {
        std::vector<std::string> args;
        std::string video; // the video tool's options
        std::string image; // and the image tool's
    } cases[] = {
        { { "--trim", "1.5-4" }, "\"-y\" \"-ss\" \"1.5\"    \"-r\" \"1.00\" \"-to\" \"4\"", image },
        { { "--trim", "00:00:01.250-" }, "\"-y\" \"-ss\" \"1.25\"    \"-r\" \"1.00\"", image },
        { { "--crop", "320:240:8:16" }, plain + " \"-crop\" \"320:240:8:16\"", image },
        { { "--speed", "2" }, plain + " \"-speed\" \"2\"", image },
        { { "--speed=0.5x" }, plain + " \"-speed\" \"0.5\"", image },
        { { "--reverse" }, plain, image + " \"-order\" \"reverse\"" },
        { { "--bounce" }, plain, image + " \"-order\" \"bounce\"" },
        { { "--caption", "Hello, world" },
            plain + " \"-caption\" \"Hello, world\" \"-captionat\" \"bottom\"", image },
        { { "--caption-at", "top", "--caption", "Two\nlines" },
            plain + " \"-caption\" \"Two\nlines\" \"-captionat\" \"top\"", image },
    };
    // Checks the no-edit lines first, because every expected string below is built from them; a
    // wrong baseline would otherwise show up as every case failing.
    ASSERT_EQ(VideoArguments(Stored()), plain);
    ASSERT_EQ(ImageArguments(Stored()), image);
    for (const auto& c : cases) {
        // Traces by the first argument, so the two caption cases appear as "--caption" and
        // "--caption-at".
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.push_back("a.mp4");
        const ParsedConsoleOptions parsed = ParseConsoleOptions(args);
        ASSERT_EQ(parsed.Error, "");
        ConversionSettings s = Stored();
        ASSERT_EQ(ApplyOverrides(parsed.Options, s), "");
        EXPECT_EQ(VideoArguments(s, parsed.Options.Edit), c.video);
        EXPECT_EQ(ImageArguments(s, parsed.Options.Edit), c.image);
    }
    // Without them every file converts as the settings say.
    EXPECT_TRUE(ParseConsoleOptions({ "a.mp4" }).Options.Edit.IsEmpty());
}

// Each case must be refused while parsing, with a message that starts by naming the option.
TEST(ConsoleEdit, BadValuesAreRefusedNamingTheOption)
{
    const struct
    {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        { { "--trim", "4-1.5" }, "--trim: the trim end 1.5 s is not after its start 4 s" },
        { { "--trim", "2-2" }, "--trim: the trim end 2 s is not after its start 2 s" },
        { { "--trim", "5" }, "--trim: '5' is not START-END" },
        { { "--trim", "a-b" }, "--trim: 'a-b' is not START-END" },
        { { "--trim", "1:75-2" }, "--trim: '1:75-2' is not START-END" },
        { { "--trim", "1-2", "--start", "1" }, "--trim: takes the place of --start and --end" },
        { { "--end", "9", "--trim", "1-2" }, "--trim: takes the place of --start and --end" },
        { { "--crop", "0:10:0:0" }, "--crop: the crop 0:10:0:0 is empty" },
        { { "--crop", "10:0:5:5" }, "--crop: the crop 10:0:5:5 is empty" },
        { { "--crop", "10x10" }, "--crop: '10x10' is not W:H:X:Y" },
        { { "--crop", "10:10:-1:0" }, "--crop: '10:10:-1:0' is not W:H:X:Y" },
        { { "--speed", "5" }, "--speed: the speed 5 is outside 0.25 to 4" },
        { { "--speed", "0.2" }, "--speed: the speed 0.2 is outside 0.25 to 4" },
        { { "--speed", "fast" }, "--speed: 'fast' is not a speed from 0.25 to 4" },
        { { "--speed", "4.0001" }, "--speed: the speed 4.0001 is outside 0.25 to 4" },
        { { "--crop", "1:1:999999:999999" },
            "--crop: the crop 1:1:999999:999999 lies outside any picture" },
        { { "--caption", "\n" }, "--caption: the caption has nothing to show" },
        { { "--caption", "" }, "--caption: the caption is empty" },
        { { "--caption", "a\nb\nc" }, "--caption: the caption has 3 lines; at most 2" },
        { { "--caption", "ding\a" }, "--caption: the caption holds the control character U+0007" },
        { { "--caption", std::string(1000, 'x') },
            "--caption: the caption has 1000 characters; at most 200 fit a frame" },
        { { "--caption", "caf\xE9" }, "--caption: the caption is not UTF-8 text" },
        { { "--caption-at", "middle", "--caption", "x" },
            "--caption-at: 'middle' is not top or bottom" },
        { { "--caption-at", "top" }, "--caption-at: places a --caption, and none is given" },
        { { "--reverse=yes" }, "--reverse takes no value" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<std::string> args = c.args;
        args.push_back("a.mp4");
        // rfind(c.error, 0) returns 0 only when the error begins with the expected text, so the
        // parser may add more after it. On failure the options are parsed a second time just to
        // print the actual message.
        EXPECT_EQ(ParseConsoleOptions(args).Error.rfind(c.error, 0), 0u)
            << ParseConsoleOptions(args).Error;
    }

    // The order of the frames is the image tool's: still images have none.
    ParsedConsoleOptions parsed = ParseConsoleOptions(Words("--format png --bounce a.mp4"));
    // "--format png --bounce" parses cleanly. It is refused only by ApplyOverrides, the step that
    // sees the format and the edit together.
    ASSERT_EQ(parsed.Error, "");
    ConversionSettings s = Stored();
    EXPECT_EQ(ApplyOverrides(parsed.Options, s),
        "--bounce: applies to GIF output only, and the format is png");
}

TEST(ConsoleEdit, HelpNamesTheShapingOptions)
{
    // Each option must appear in the help text exactly with its value placeholder, for example
    // "--trim START-END".
    const std::string help = ConsoleOptionsHelp();
    for (const char* piece : { "--trim START-END", "--crop W:H:X:Y", "--speed S", "--reverse",
             "--bounce", "--caption TEXT", "--caption-at PLACE" })
        EXPECT_NE(help.find(piece), std::string::npos) << piece;
}

// The program itself, on a clip of its own, with the real tools.
class ConsoleEditProgram : public testing::Test
{
protected:
    // The suite's folder carries the process id, so concurrent runs of the suite get separate
    // folders. The program copy's settings have CRLF line ends. Both clips are 2 s at 10 frames a
    // second: 64x48 and 128x48.
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("cliedit-" + std::to_string(::getpid()));
        test_program::MakeProgramCopy(s_dir / "bin",
            "[TellurvaneInfo]\r\nStart=0\r\nEnd=Default\r\nResolutionX=Default\r\n"
            "ResolutionY=Default\r\nVBRValue=Default\r\nImagesPerSecond=0.10\r\n"
            "TimeDelay=0.00\r\nFileFormat=0\r\nLoop=0\r\n");
        ASSERT_TRUE(test_program::MakeClip(s_dir / "clip.mp4", "testsrc2=s=64x48:r=10:d=2"));
        ASSERT_TRUE(test_program::MakeClip(s_dir / "wide.mp4", "testsrc2=s=128x48:r=10:d=2"));
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // A new output folder for each test, numbered by the shared counter, so the emptiness checks
    // see only that test's files.
    void SetUp() override
    {
        m_out = s_dir / ("out" + std::to_string(s_count++));
        fs::create_directories(m_out);
    }

    // The exit status, plus what the program wrote to standard output and standard error. The
    // status stays -1 when the program did not exit normally.
    struct Run
    {
        int status = -1;
        std::string out;
        std::string err;
    };

    // Runs from the suite's folder so that relative names like "clip.mp4" resolve there. Each
    // argument is single-quoted for the shell. out.log and err.log are overwritten on every call.
    Run Convert(const std::vector<std::string>& args)
    {
        std::string line
            = "cd '" + s_dir.string() + "' && ./bin/sablewick-cli -o '" + m_out.string() + "'";
        for (const std::string& a : args)
            line += " '" + a + "'";
        line += " > out.log 2> err.log";
        Run r;
        const int status = std::system(line.c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = test_files::ReadFile(s_dir / "out.log");
        r.err = test_files::ReadFile(s_dir / "err.log");
        return r;
    }

    // "WIDTH,HEIGHT,FRAMES" of a GIF, as ffprobe reads it.
    static std::string Probe(const fs::path& gif)
    {
        // -count_frames makes ffprobe decode the stream to count frames. csv=p=0 prints just
        // "width,height,frames". Any failure returns "unreadable", which never matches an expected
        // triple.
        const std::string line = "ffprobe -v error -count_frames -select_streams v:0 "
                                 "-show_entries stream=width,height,nb_read_frames -of csv=p=0 '"
            + gif.string() + "' > '" + (s_dir / "probe.log").string() + "'";
        if (std::system(line.c_str()) != 0)
            return "unreadable";
        std::string text = test_files::ReadFile(s_dir / "probe.log");
        // Strips the trailing newline and any empty trailing fields, so the output "32,24,8\n"
        // compares as "32,24,8".
        while (!text.empty() && (text.back() == '\n' || text.back() == ','))
            text.pop_back();
        return text;
    }

    static fs::path s_dir;
    static int s_count;
    fs::path m_out;
};

fs::path ConsoleEditProgram::s_dir;
int ConsoleEditProgram::s_count = 0;

// Trimming 0.5–1.5 leaves 1 s, which is 10 frames at --rate 10. Twice the speed halves that to 5.
// A bounce plays forward and then back without repeating the ends: 2×5−2 = 8. The crop makes both
// clips 32x24, whatever their own size.
TEST_F(ConsoleEditProgram, EveryFileTakesTheShape)
{
    // 1 s at 10 frames a second, at twice the speed: 5 frames; bouncing: 8.
    const Run r = Convert({ "--rate", "10", "--trim", "0.5-1.5", "--crop", "32:24:8:8", "--speed",
        "2", "--bounce", "--caption", "Hi", "clip.mp4", "wide.mp4" });
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Probe(m_out / "clip.gif"), "32,24,8");
    EXPECT_EQ(Probe(m_out / "wide.gif"), "32,24,8");

    // "-1" leaves the start open and ends at 1 s, giving 10 frames. A reverse keeps the frame
    // count, and with no crop the clip stays 64x48. This run overwrites the clip.gif made above.
    const Run reversed = Convert({ "--rate", "10", "--trim", "-1", "--reverse", "clip.mp4" });
    ASSERT_EQ(reversed.status, 0) << reversed.out << reversed.err;
    EXPECT_EQ(Probe(m_out / "clip.gif"), "64,48,10");
}

// A width of 100 exceeds the 64-wide clip but fits the 128-wide one. The failure is per file: the
// run ends with status 1, and wide.mp4 still converts.
TEST_F(ConsoleEditProgram, AShapeAFileCannotTakeFailsThatFileWithTheReason)
{
    // The crop fits the wide picture only; the trim ends past both clips.
    Run r = Convert({ "--crop", "100:40:0:0", "clip.mp4", "wide.mp4" });
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("clip.mp4: Failed (the crop 100:40:0:0 lies outside the 64x48 picture)"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("wide.mp4: Success"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(m_out / "clip.gif"));
    EXPECT_TRUE(fs::exists(m_out / "wide.gif"));

    // Removes the one output, so the is_empty check after the trim run proves the failing file
    // wrote nothing.
    fs::remove(m_out / "wide.gif");
    // The clip lasts 2 s, so an end of 5 s lies past it.
    r = Convert({ "--trim", "1-5", "clip.mp4" });
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(
        r.out.find("Failed (the end 5 s lies past the end of the video (2 s))"), std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::is_empty(m_out));
}

// These values are refused before any file is converted: status 2, no output, and a message naming
// the option. For "--format jpg --reverse" the refusal names --reverse, which is why the expected
// name is switched.
TEST_F(ConsoleEditProgram, BadValuesStopTheRunWithStatusTwo)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> {
             { "--speed", "9" },
             { "--crop", "0:0:0:0" },
             { "--trim", "3-1" },
             { "--caption", std::string(1000, 'x') },
             { "--caption", "bell\a" },
             { "--format", "jpg", "--reverse" },
         }) {
        std::vector<std::string> line = args;
        line.push_back("clip.mp4");
        const Run r = Convert(line);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find(args[0] == "--format" ? "--reverse" : args[0]), std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::is_empty(m_out)) << args[0];
    }
}

} // namespace
