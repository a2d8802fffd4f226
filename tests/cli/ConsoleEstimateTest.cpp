// sablewick-cli --estimate on generated clips with the real tools: the printed range holds
// the real GIF's size, nothing is written, and a stop leaves no tool and no file.
#include "tests/support/Processes.h"
#include "tests/support/ProgramCopy.h"
#include "tests/support/ScriptFiles.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct ProgramRun
{
    int status = -1;
    std::string out;
    std::string err;
};

class ConsoleEstimate : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = fs::temp_directory_path() / ("cliestimate-" + std::to_string(::getpid()));
        test_program::MakeProgramCopy(s_dir / "bin",
            "[TellurvaneInfo]\nStart=0\nEnd=Default\nResolutionX=Default\n"
            "ResolutionY=Default\nVBRValue=Default\nImagesPerSecond=0.10\n"
            "TimeDelay=0.00\nFileFormat=0\nLoop=0\n");
        // Long enough that the estimate samples stretches rather than taking all of it;
        // moving content, so that every frame costs bytes.
        ASSERT_TRUE(test_program::MakeClip(Clip(), "testsrc2=s=160x120:r=25:d=12"));
        ASSERT_TRUE(
            test_program::MakeClip((s_dir / "long.mp4").string(), "testsrc2=s=640x360:r=25:d=120"));
        std::ofstream(s_dir / "junk.mp4") << "this is no video at all\n";
        fs::create_directories(s_dir / "work");
        fs::create_directories(s_dir / "tmp");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static std::string Clip() { return (s_dir / "clip.mp4").string(); }
    static fs::path Tmp() { return s_dir / "tmp"; }

    // Runs the program in the work folder with TMPDIR in the test's own folder.
    static ProgramRun Run(const std::vector<std::string>& args)
    {
        std::string line = "cd '" + (s_dir / "work").string() + "' && TMPDIR='" + Tmp().string()
            + "' ../bin/sablewick-cli";
        for (const std::string& a : args)
            line += " '" + a + "'";
        line += " > ../out.log 2> ../err.log";
        ProgramRun r;
        const int status = std::system(line.c_str());
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = test_files::ReadFile(s_dir / "out.log");
        r.err = test_files::ReadFile(s_dir / "err.log");
        return r;
    }

    // Every file under `folder` (folders themselves are not counted).
    static std::vector<std::string> FilesUnder(const fs::path& folder)
    {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (!e.is_directory())
                files.push_back(e.path().string());
        return files;
    }

    // Starts the program with TMPDIR in the test's folder, its standard output in `out`;
    // in a process group of its own when asked, as a shell's job is.
    static pid_t Start(const std::vector<std::string>& args, const fs::path& out, bool ownGroup)
    {
        const std::string program = (s_dir / "bin" / "sablewick-cli").string();
        const std::string tmp = Tmp().string();
        std::vector<std::string> argv = { program };
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (ownGroup)
                ::setpgid(0, 0);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            std::vector<char*> pointers;
            for (std::string& a : argv)
                pointers.push_back(a.data());
            pointers.push_back(nullptr);
            ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
        return pid;
    }

    // The tools `pid` runs, once it runs one (empty after 20 s).
    static std::vector<pid_t> AwaitTools(pid_t pid)
    {
        std::vector<pid_t> tools;
        test_wait::Until([&] {
            tools = test_processes::ChildrenOf(pid);
            return !tools.empty();
        });
        return tools;
    }

    static std::vector<nlohmann::json> JsonLines(const std::string& text)
    {
        std::vector<nlohmann::json> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            try {
                lines.push_back(nlohmann::json::parse(line));
            } catch (const nlohmann::json::exception&) {
                ADD_FAILURE() << "not JSON: " << line;
            }
        }
        return lines;
    }

    static inline fs::path s_dir;
};

TEST_F(ConsoleEstimate, TheRealGifLiesInThePrintedRange)
{
    const ProgramRun json = Run({ "--estimate", "--json", "--size", "160x120", Clip() });
    ASSERT_EQ(json.status, 0) << json.out << json.err;
    const nlohmann::json e = nlohmann::json::parse(json.out);
    EXPECT_EQ(e["input"], Clip());
    EXPECT_EQ(e["width"], 160);
    EXPECT_EQ(e["height"], 120);
    EXPECT_EQ(e["frames"], 120);
    EXPECT_GT(e["seconds"].get<double>(), 0.0);
    // Nothing written: no GIF, no frame, no temporary file.
    EXPECT_TRUE(FilesUnder(s_dir / "work").empty());
    EXPECT_TRUE(FilesUnder(Tmp()).empty());

    const ProgramRun convert = Run({ "-q", "--size", "160x120", Clip() });
    ASSERT_EQ(convert.status, 0) << convert.err;
    const auto real = static_cast<long long>(fs::file_size(s_dir / "work" / "clip.gif"));
    EXPECT_LE(e["low"].get<long long>(), real) << json.out;
    EXPECT_GE(e["high"].get<long long>(), real) << json.out;
    fs::remove(s_dir / "work" / "clip.gif");
}

// A file's shape reaches its estimate: the frames it counts are the GIF's, and the real
// GIF lies in its range.
TEST_F(ConsoleEstimate, TheShapeOfTheGifIsEstimatedAsItIsMade)
{
    const struct
    {
        std::vector<std::string> shape;
        long long frames;
    } cases[] = {
        { { "--speed", "2" }, 60 },
        { { "--bounce" }, 238 },
        { { "--trim", "2-6", "--speed", "0.5" }, 80 },
        { { "--crop", "80:60:10:10", "--reverse" }, 120 },
    };
    for (const auto& c : cases) {
        std::vector<std::string> estimate = { "--estimate", "--json", "--size", "160x120" };
        estimate.insert(estimate.end(), c.shape.begin(), c.shape.end());
        estimate.push_back(Clip());
        const ProgramRun json = Run(estimate);
        ASSERT_EQ(json.status, 0) << c.shape[0] << json.out << json.err;
        const nlohmann::json e = nlohmann::json::parse(json.out);
        EXPECT_EQ(e["frames"], c.frames) << c.shape[0];

        std::vector<std::string> convert = { "-q", "--size", "160x120" };
        convert.insert(convert.end(), c.shape.begin(), c.shape.end());
        convert.push_back(Clip());
        const ProgramRun made = Run(convert);
        ASSERT_EQ(made.status, 0) << c.shape[0] << made.err;
        const auto real = static_cast<long long>(fs::file_size(s_dir / "work" / "clip.gif"));
        EXPECT_LE(e["low"].get<long long>(), real) << c.shape[0] << json.out;
        EXPECT_GE(e["high"].get<long long>(), real) << c.shape[0] << json.out;
        fs::remove(s_dir / "work" / "clip.gif");
    }
}

TEST_F(ConsoleEstimate, PrintsOneLinePerFileAndFailsForWhatIsNoVideo)
{
    const std::string junk = (s_dir / "junk.mp4").string();
    const ProgramRun r = Run({ "--estimate", Clip(), junk });
    EXPECT_EQ(r.status, 1);
    // One line: the size and its range, the clip's own frame size, 10 frames a second of 12 s.
    const std::string head = Clip() + ": about ";
    EXPECT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("B ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\u2013"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("), 120 frames of 160\u00d7120, "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 12), " to convert\n") << r.out;
    EXPECT_NE(r.err.find(junk + ": no estimate: "), std::string::npos) << r.err;
    EXPECT_TRUE(FilesUnder(s_dir / "work").empty());
    EXPECT_TRUE(FilesUnder(Tmp()).empty());
}

TEST_F(ConsoleEstimate, SaysWhetherTheGifWouldFitTheMaxSize)
{
    const struct
    {
        const char* size;
        const char* verdict;
    } cases[] = {
        { "1k", "; the GIF made without --max-size too big for 1 kB\n" },
        { "500M", "; the GIF made without --max-size fits in 500 MB\n" },
    };
    for (const auto& c : cases) {
        const ProgramRun r = Run({ "--estimate", "--max-size", c.size, Clip() });
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_GT(r.out.size(), std::string(c.verdict).size());
        EXPECT_EQ(r.out.substr(r.out.size() - std::string(c.verdict).size()), c.verdict) << r.out;
    }
}

TEST_F(ConsoleEstimate, AStoppedEstimateLeavesNoToolAndNoFile)
{
    const std::string program = (s_dir / "bin" / "sablewick-cli").string();
    const std::string clip = (s_dir / "long.mp4").string();
    const std::string tmp = Tmp().string();
    // At 25 frames a second, stretches of a long clip: the tools run for a while.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl(program.c_str(), program.c_str(), "--estimate", "--rate", "25", clip.c_str(),
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<pid_t> tools;
    for (int i = 0; i < 2000 && tools.empty(); ++i) {
        tools = test_processes::ChildrenOf(pid);
        if (tools.empty())
            std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(tools.empty()) << "no tool started";
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    for (pid_t tool : tools) {
        EXPECT_FALSE(test_processes::Alive(tool)) << "tool " << tool << " outlived the stop";
        if (test_processes::Alive(tool))
            ::kill(tool, SIGKILL);
    }
    EXPECT_TRUE(FilesUnder(Tmp()).empty());
    EXPECT_TRUE(FilesUnder(s_dir / "work").empty());
}

// A reason that is not UTF-8 (a tool names a file whose name is not) is shown, not kept:
// every file still gets its line, and the reason has no tool's name before it.
TEST_F(ConsoleEstimate, ReasonsThatAreNotUtf8StillGiveEveryJsonLine)
{
    const fs::path latin1 = s_dir / "caf\xe9.mp4";
    std::ofstream(latin1).close();
    fs::create_directories(s_dir / "d\xff");
    const fs::path inFolder = s_dir / "d\xff" / "a.mp4";
    std::ofstream(inFolder).close();
    const ProgramRun r
        = Run({ "--estimate", "--json", latin1.string(), inFolder.string(), Clip() });
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<nlohmann::json> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_TRUE(lines[0]["input"].is_array()) << lines[0];
    EXPECT_TRUE(lines[1]["input"].is_array()) << lines[1];
    for (std::size_t i : { 0u, 1u }) {
        ASSERT_TRUE(lines[i]["reason"].is_string()) << lines[i];
        const std::string reason = lines[i]["reason"];
        EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
        EXPECT_EQ(reason.find("video.dll"), std::string::npos) << reason;
        EXPECT_TRUE(lines[i]["bytes"].is_null());
    }
    EXPECT_EQ(lines[2]["input"], Clip());
    EXPECT_TRUE(lines[2]["bytes"].is_number()) << lines[2];
    EXPECT_TRUE(lines[2]["reason"].is_null()) << lines[2];
}

// What cannot be estimated says why, file by file: a format that is no animation, an edit
// the clip cannot take.
TEST_F(ConsoleEstimate, RefusalsSayWhy)
{
    const struct
    {
        std::vector<std::string> options;
        const char* reason;
    } cases[] = {
        { { "--format", "jpg" }, "only an animated GIF is estimated" },
        { { "--crop", "500:500:0:0" }, "lies outside the 160x120 picture" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = { "--estimate", "--json" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Clip());
        const ProgramRun r = Run(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::vector<nlohmann::json> lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), 1u) << r.out << r.err;
        ASSERT_TRUE(lines[0]["reason"].is_string()) << lines[0];
        EXPECT_NE(lines[0]["reason"].get<std::string>().find(c.reason), std::string::npos)
            << lines[0];
        EXPECT_TRUE(FilesUnder(Tmp()).empty());
    }
}

// With --json a stop by any of the stopping signals gives every file its line, as a
// conversion does: the file cut short, then those never started.
TEST_F(ConsoleEstimate, AStopGivesEveryFileAJsonLine)
{
    const std::string clip = (s_dir / "long.mp4").string();
    const struct
    {
        int signal;
        const char* name;
        int status;
    } cases[]
        = { { SIGINT, "SIGINT", 130 }, { SIGHUP, "SIGHUP", 129 }, { SIGTERM, "SIGTERM", 130 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = s_dir / "stopped.out";
        const pid_t pid
            = Start({ "--estimate", "--json", "--rate", "25", clip, Clip() }, out, false);
        ASSERT_FALSE(AwaitTools(pid).empty()) << "no tool started";
        ::kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::vector<nlohmann::json> lines = JsonLines(test_files::ReadFile(out));
        ASSERT_EQ(lines.size(), 2u) << test_files::ReadFile(out);
        EXPECT_EQ(lines[0]["input"], clip);
        EXPECT_EQ(lines[0]["reason"], std::string("stopped by ") + c.name);
        EXPECT_EQ(lines[1]["input"], Clip());
        EXPECT_EQ(lines[1]["reason"], std::string("not started: stopped by ") + c.name);
        for (const nlohmann::json& line : lines)
            EXPECT_TRUE(line["bytes"].is_null()) << line;
        EXPECT_TRUE(test_wait::Until([] { return FilesUnder(Tmp()).empty(); }));
    }
}

// Ctrl+Z stops the estimate's tools with the program (they run in process groups of their
// own, which the terminal's stop does not reach), and fg continues them.
TEST_F(ConsoleEstimate, AJobControlStopPausesTheToolsWithTheProgram)
{
    const fs::path out = s_dir / "paused.out";
    const pid_t pid
        = Start({ "--estimate", "--rate", "25", (s_dir / "long.mp4").string() }, out, true);
    const std::vector<pid_t> tools = AwaitTools(pid);
    ASSERT_FALSE(tools.empty()) << "no tool started";
    ::kill(pid, SIGTSTP);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto stopped = [](pid_t tool) { return test_processes::State(tool) == 'T'; };
    for (pid_t tool : tools)
        EXPECT_TRUE(test_wait::Until([&] { return stopped(tool); }))
            << "tool " << tool << " went on";
    ::kill(pid, SIGCONT);
    for (pid_t tool : tools)
        EXPECT_TRUE(test_wait::Until([&] { return !stopped(tool); }))
            << "tool " << tool << " stayed stopped";
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(test_files::ReadFile(out).find(" to convert\n"), std::string::npos)
        << test_files::ReadFile(out);
}

} // namespace
