// Current directory, folders, timer, window instances and free memory.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "file_fixture.h"

namespace {

// Tests for empty first, because back() on an empty string is undefined.
bool ends_in_separator(const std::string &s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

TEST_F(FileTest, ChangeDirectory) {
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const auto before = std::filesystem::current_path();
    EXPECT_EQ(VM_CHDIR(nullptr), 0);
    EXPECT_EQ(std::filesystem::current_path(), before);
    make_file("here.txt", "x");
    const std::string dir = path("");
    EXPECT_EQ(VM_CHDIR(dir.c_str()), 0);
    EXPECT_EQ(VM_FileExist(str("here.txt")), 1);
    // A change that fails returns 0 just like one that works. Only finding here.txt again shows
    // that the directory stayed.
    EXPECT_EQ(VM_CHDIR(path("no such folder").c_str()), 0);
    EXPECT_EQ(VM_FileExist(str("here.txt")), 1);
    std::filesystem::current_path(before);
}

TEST_F(FileTest, TempFolder) {
    const int32_t h = VM_NewQuorbStr(0);
    VM_FileTempFolder(h);
    EXPECT_EQ(VM_StrBufferSize(h), 1024);
    const std::string folder = text(h);
    // The stored length must stop at the terminator and not count the rest of the 1024 characters.
    EXPECT_EQ(VM_StrLen(h), static_cast<int32_t>(std::strlen(VM_StrFirstChrPtr(h))));
    EXPECT_TRUE(ends_in_separator(folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    // A roomier string keeps its capacity.
    const int32_t big = VM_NewQuorbStr(2000);
    VM_FileTempFolder(big);
    EXPECT_EQ(text(big), folder);
    EXPECT_EQ(VM_StrBufferSize(big), 2000);
    VM_FileTempFolder(0);
}

#if !defined(_WIN32)
// The POSIX rules: TMPDIR or /tmp/; $XDG_DATA_HOME or ~/.local/share/.
TEST_F(FileTest, PosixFoldersFollowTheEnvironment) {
    const char *tmp = std::getenv("TMPDIR");
    // Copied before the first setenv, which may invalidate the pointer from getenv. The pointer
    // itself is later tested only for null, to tell an unset variable from an empty one.
    const std::string saved_tmp = tmp ? tmp : "";
    const int32_t h = str("");
    setenv("TMPDIR", "/var/tmp", 1);
    VM_FileTempFolder(h);
    EXPECT_EQ(text(h), "/var/tmp/");
    unsetenv("TMPDIR");
    VM_FileTempFolder(h);
    EXPECT_EQ(text(h), "/tmp/");
    if (tmp) setenv("TMPDIR", saved_tmp.c_str(), 1);

    const char *data = std::getenv("XDG_DATA_HOME"), *home = std::getenv("HOME");
    const std::string saved_data = data ? data : "", saved_home = home ? home : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    VM_FileApplicationDataFolder(h);
    EXPECT_EQ(text(h), "/srv/data/");
    // A relative path is passed over and HOME is used in its place.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    VM_FileApplicationDataFolder(h);
    EXPECT_EQ(text(h), "/home/someone/.local/share/");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable set the result is empty, so the text left in h by the call before must
    // be cleared.
    VM_FileApplicationDataFolder(h);
    EXPECT_EQ(text(h), "");
    if (data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
    if (home) setenv("HOME", saved_home.c_str(), 1);
}
#endif

TEST_F(FileTest, ApplicationDataFolder) {
    const int32_t h = VM_NewQuorbStr(0);
    VM_FileApplicationDataFolder(h);
    EXPECT_GE(VM_StrBufferSize(h), 32);
    const std::string folder = text(h);
    EXPECT_TRUE(folder.empty() || ends_in_separator(folder)) << folder;
    VM_FileApplicationDataFolder(0);
}

TEST(HostServices, TimerCountsMilliseconds) {
    const uint32_t a = static_cast<uint32_t>(Timer());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x2C is 60.
    const uint32_t elapsed = static_cast<uint32_t>(Timer()) - a;
    // The lower bound leaves 20 ms for a coarse clock. The upper one is wide enough for a busy
    // machine, yet a count in microseconds would reach it.
    EXPECT_GE(elapsed, 40u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(HostServices, InstancesAndMemory) {
    EXPECT_EQ(Quorb_GetHinstance(0), 0);
    EXPECT_EQ(VM_GethInstance(0), 0);
    EXPECT_GT(Quorb_AvailSysMem(), 0);
#if !defined(_WIN32)
    // No windows here: any window reads as owned by the host program itself.
    EXPECT_NE(Quorb_GetHinstance(0x1234), 0);
    EXPECT_EQ(Quorb_GetHinstance(0x1234), VM_GethInstance(0x5678));
#endif
}

}  // namespace
