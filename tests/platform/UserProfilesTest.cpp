/*
 * Checks that the configuration folder, and the three profile paths built from it, are given only
 * where the current user owns the way there, and are empty otherwise. Each table row gets a fresh
 * scratch folder under /tmp and runs its setup. Its HOME and XDG_CONFIG_HOME are then pointed into
 * that folder through an Environment that restores them on scope exit. ConfigFolder and the paths
 * are then compared with the row's expected folder. Rows that need folders owned by a second user
 * run only in their own test, which skips when spare_user gives no id. The no-home test forks, so
 * that becoming that user happens only in the child.
 */
#include "platform/UserProfiles.h"

#include "tests/support/SpareUser.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets HOME and XDG_CONFIG_HOME for one test and puts the old values back.
class Environment
{
public:
    // Keeps nullopt for a variable that was not set, so the destructor can tell "unset" from "set
    // to an empty string".
    Environment()
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME" }) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // A variable that was unset before the test is unset again here, not left set by the test.
    ~Environment()
    {
        for (const auto& [name, value] : m_saved)
            Set(name, value);
    }
    // nullopt removes the variable; the 1 lets setenv overwrite a value that is already there.
    static void Set(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // Each variable's name with its value from before the test.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// One row: the environment to set, the layout to build, and the folder ConfigFolder must return.
struct FolderCase
{
    const char* name;
    std::optional<std::string> home; // relative to the scratch folder, as is the rest
    std::optional<std::string> xdg;
    // Prepares the scratch folder; `other` is another user's id, or none.
    std::function<void(const std::string& root, std::optional<uid_t> other)> setup;
    const char* expected; // the folder, relative to the scratch folder; "" for none
    // Rows with true run only when CheckFolderCases is called with true, and the other rows only
    // when it is called with false.
    bool needsOtherUser;
    bool xdgAsGiven = false; // XDG_CONFIG_HOME exactly as written, not in the scratch folder
};

// chmod after creation makes the mode exactly the one given (for example 0777) whatever the umask
// is; only the last folder in the chain gets it.
void MakeFolder(const std::string& path, mode_t mode)
{
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
}

// The configuration folder is used only where the user owns the way to it, so another user
// can never plant settings there (nor read what is saved); anything else gives no folder.
// The cases of another user's folders, or the others.
void CheckFolderCases(bool ofAnotherUser)
{
    // May be nullopt; chownTo dereferences it, so only rows with needsOtherUser may call chownTo,
    // and those run only after the caller has checked for an id.
    const std::optional<uid_t> other = spare_user::Id();
    // The group is set to the same number as the user.
    auto chownTo = [](const std::string& path, std::optional<uid_t> uid) {
        ASSERT_EQ(::chown(path.c_str(), *uid, static_cast<gid_t>(*uid)), 0) << path;
    };
    // Expected folders end in a slash, so each profile path is the folder with a file name
    // appended.
    const FolderCase cases[] = {
        { "own XDG folder", std::nullopt, "cfg",
            [](const std::string& r, auto) { MakeFolder(r + "/cfg", 0700); }, "cfg/sablewick/",
            false },
        { "XDG folder made on demand", std::nullopt, "cfg", nullptr, "cfg/sablewick/", false },
        { "home's .config", "home", std::nullopt,
            [](const std::string& r, auto) { MakeFolder(r + "/home", 0755); },
            "home/.config/sablewick/", false },
        { "home with a trailing slash", "home/", std::nullopt,
            [](const std::string& r, auto) { MakeFolder(r + "/home", 0755); },
            "home/.config/sablewick/", false },
        { "a .config kept elsewhere through a link", "home", std::nullopt,
            [](const std::string& r, auto) {
                MakeFolder(r + "/home", 0755);
                MakeFolder(r + "/dotfiles", 0700);
                // The expected result still reads home/.config, so the returned folder keeps the
                // link as it is rather than resolving it to dotfiles.
                fs::create_symlink(r + "/dotfiles", r + "/home/.config");
            },
            "home/.config/sablewick/", false },
        { "a relative XDG_CONFIG_HOME is ignored", "home", "cfg",
            [](const std::string& r, auto) { MakeFolder(r + "/home", 0755); },
            "home/.config/sablewick/", false, true },
        { "world-writable .config (a shared /tmp/.config)", "tmp", std::nullopt,
            [](const std::string& r, auto) {
                // Both .config and the application's folder are writable by everyone, which must
                // give no folder even though both exist.
                MakeFolder(r + "/tmp/.config", 0777);
                MakeFolder(r + "/tmp/.config/sablewick", 0777);
            },
            "", false },
        { "world-writable sablewick folder", std::nullopt, "cfg",
            [](const std::string& r, auto) { MakeFolder(r + "/cfg/sablewick", 0777); }, "", false },
        { "a file in the folder's place", std::nullopt, "cfg",
            [](const std::string& r, auto) {
                MakeFolder(r + "/cfg", 0700);
                // A regular file stands where the folder should be, so there is no folder.
                std::FILE* f = std::fopen((r + "/cfg/sablewick").c_str(), "w");
                if (f)
                    std::fclose(f);
            },
            "", false },
        { "a folder that cannot be made", std::nullopt, "file/cfg",
            [](const std::string& r, auto) {
                // A plain file named "file" makes file/cfg impossible to create.
                std::FILE* f = std::fopen((r + "/file").c_str(), "w");
                if (f)
                    std::fclose(f);
            },
            "", false },
        { ".config of another user", "home", std::nullopt,
            [&](const std::string& r, std::optional<uid_t> uid) {
                // Another user owns the .config under a home that the test user owns.
                MakeFolder(r + "/home/.config", 0755);
                chownTo(r + "/home/.config", uid);
            },
            "", true },
        { "sablewick folder of another user", std::nullopt, "cfg",
            [&](const std::string& r, std::optional<uid_t> uid) {
                // The application's folder itself belongs to another user.
                MakeFolder(r + "/cfg/sablewick", 0700);
                chownTo(r + "/cfg/sablewick", uid);
            },
            "", true },
        { "sablewick a link to another user's folder", std::nullopt, "cfg",
            [&](const std::string& r, std::optional<uid_t> uid) {
                // The link is owned by the test user, but it leads to a folder owned by another
                // user, so the check must go by what the link reaches.
                MakeFolder(r + "/cfg", 0700);
                MakeFolder(r + "/theirs", 0700);
                chownTo(r + "/theirs", uid);
                fs::create_symlink(r + "/theirs", r + "/cfg/sablewick");
            },
            "", true },
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call runs only its own half of the table.
        if (c.needsOtherUser != ofAnotherUser)
            continue;
        char dir[] = "/tmp/userprofilesXXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        const std::string root = dir;
        // The "made on demand" row has no setup, so the folder checked below must have been
        // created by the calls themselves.
        if (c.setup)
            c.setup(root, other);
        Environment environment;
        // A nullopt stays nullopt, so that Set unsets the variable rather than pointing it at the
        // scratch root.
        auto under = [&](const std::optional<std::string>& relative) {
            return relative ? std::optional<std::string>(root + "/" + *relative) : std::nullopt;
        };
        Environment::Set("HOME", under(c.home));
        // With xdgAsGiven the value "cfg" stays relative, and the expected result falls back to
        // HOME's .config.
        Environment::Set("XDG_CONFIG_HOME", c.xdgAsGiven ? c.xdg : under(c.xdg));

        // An empty expected folder means that every path must also be an empty string.
        const std::string expected = *c.expected ? root + "/" + c.expected : "";
        EXPECT_EQ(ConfigFolder(), expected);
        EXPECT_EQ(ApplicationProfilePath(), *c.expected ? expected + "sablewick.INI" : "");
        EXPECT_EQ(SharedUserProfilePath(), *c.expected ? expected + "user-profile.ini" : "");
        EXPECT_EQ(RememberedAnswersPath(), *c.expected ? expected + "answers.ini" : "");
        // The expected folder must exist after the calls, as a directory owned by the effective
        // user.
        if (*c.expected) {
            struct stat st = {};
            ASSERT_EQ(::stat(expected.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        // Removed before the next row, so that each row starts from an empty scratch folder.
        fs::remove_all(root);
    }
}

TEST(ConfigFolder, IsUsedOnlyWhereTheUserOwnsTheWay)
{
    CheckFolderCases(false);
}

TEST(ConfigFolder, IsNotUsedWhereAnotherUserOwnsTheWay)
{
    // Without a spare user id, the rows that need another owner cannot be built.
    if (!spare_user::Id())
        GTEST_SKIP() << "needs root to make folders of another user";
    CheckFolderCases(true);
}

// With neither HOME nor an entry in the user database there is no home, so no folder at
// all: not a shared fallback such as /tmp/.config that another user could make first.
TEST(ConfigFolder, NoHomeAndNoUserEntryGiveNoFolder)
{
    const std::optional<uid_t> other = spare_user::Id();
    if (!other)
        GTEST_SKIP() << "needs root to become a user without an entry";
    // Only the child drops to the other user, so the test process keeps its own identity and
    // environment.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The exit codes are 3 when the child could not become the user, 1 when any path was
    // non-empty, and 0 when all were empty.
    if (child == 0) {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        if (!spare_user::Become(*other))
            ::_exit(3);
        const bool none = ConfigFolder().empty() && ApplicationProfilePath().empty()
            && SharedUserProfilePath().empty() && RememberedAnswersPath().empty();
        ::_exit(none ? 0 : 1);
    }
    int status = 0;
    // The result comes only from the child's exit code; a child ended by a signal fails the
    // WIFEXITED check.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
