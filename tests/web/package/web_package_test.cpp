// Packaging a program and its folder as a page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "web_package.h"

namespace fs = std::filesystem;

namespace {

// The parent folders are made first because opening a stream does not create them. The temporary
// stream closes at the end of its statement, so the text is on disk on return.
void write(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path &p) {
    // A file that cannot be opened reads as empty text, so a missing copy shows up as a failed
    // comparison.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WebPackage : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test works in a folder bearing its own name, so tests do not see each other's
        // files. What an interrupted run left there is removed first.
        root = fs::temp_directory_path() /
               ("quorb-web-package-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        for (const char *f : {"index.html", "quorb_page.js", "quorb.js", "quorb.wasm"})
            write(root / "runtime" / f, std::string("page file ") + f);
        write(root / "game" / "main.qasm", "END\n");
        write(root / "game" / "level.txt", "level");
        write(root / "game" / "art" / "ship.png", "png bytes");
#if !defined(_WIN32)
        // The quotes in this name must be escaped in the JSON list.
        write(root / "game" / "odd \"name\".txt", "odd");  // (no such name on Windows)
#endif
        // A hidden file and a plain file inside a hidden folder: both must stay out of the
        // package.
        write(root / "game" / ".hidden", "secret");
        write(root / "game" / ".git" / "config", "secret");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(WebPackage, CopiesThePageAndTheFolderAndListsTheFiles) {
    std::string error;
    ASSERT_TRUE(quorb::host::package_web((root / "game" / "main.qasm").string(), (root / "out").string(),
                                         (root / "runtime").string(), error))
        << error;
    EXPECT_EQ(read(root / "out" / "quorb.wasm"), "page file quorb.wasm");
    EXPECT_EQ(read(root / "out" / "index.html"), "page file index.html");
    EXPECT_EQ(read(root / "out" / "game" / "art" / "ship.png"), "png bytes");
    EXPECT_FALSE(fs::exists(root / "out" / "game" / ".hidden"));
    EXPECT_FALSE(fs::exists(root / "out" / "game" / ".git"));
    const std::string odd =
#if !defined(_WIN32)
        ",\n    \"odd \\\"name\\\".txt\"";
#else
        "";
#endif
    // Comparing the whole text fixes the order, the indentation and the commas. Paths are relative
    // to the program's folder, and no "runner" key appears when the runtime has no runner folder.
    EXPECT_EQ(read(root / "out" / "files.json"),
              "{\n  \"program\": \"main.qasm\",\n  \"files\": [\n    \"art/ship.png\",\n    \"level.txt\",\n"
              "    \"main.qasm\"" + odd + "\n  ]\n}\n");
}

TEST_F(WebPackage, TheRunnersOwnFilesGoToTheirFolderAndTheirList) {
    // Listed relative to the runner folder, so as "font/table.txt" without "runner/" in front.
    write(root / "runtime" / "runner" / "font" / "table.txt", "font table");
    std::string error;
    ASSERT_TRUE(quorb::host::package_web((root / "game" / "level.txt").string(), (root / "out").string(),
                                         (root / "runtime").string(), error))
        << error;
    EXPECT_EQ(read(root / "out" / "runner" / "font" / "table.txt"), "font table");
    const std::string manifest = read(root / "out" / "files.json");
    EXPECT_NE(manifest.find("\"program\": \"level.txt\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("  ],\n  \"runner\": [\n    \"font/table.txt\"\n  ]\n}\n"), std::string::npos) << manifest;
}

TEST_F(WebPackage, AnOutputFolderInsideTheProgramsFolderIsNotPackedIntoItself) {
    std::string error;
    // The second run starts with the first run's output already under game/web, where a plain walk
    // of the folder would pick it up.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(quorb::host::package_web((root / "game" / "main.qasm").string(), (root / "game" / "web").string(),
                                             (root / "runtime").string(), error))
            << error;
    EXPECT_FALSE(fs::exists(root / "game" / "web" / "game" / "web"));
    EXPECT_EQ(read(root / "game" / "web" / "files.json").find("web/"), std::string::npos);
}

TEST_F(WebPackage, SaysWhatIsMissing) {
    std::string error;
    EXPECT_FALSE(quorb::host::package_web((root / "game" / "none.qasm").string(), (root / "out").string(),
                                          (root / "runtime").string(), error));
    EXPECT_NE(error.find("none.qasm: no such program"), std::string::npos) << error;
    // Removed only now, so that the first failure can come only from the missing program.
    fs::remove(root / "runtime" / "quorb.wasm");
    EXPECT_FALSE(quorb::host::package_web((root / "game" / "main.qasm").string(), (root / "out").string(),
                                          (root / "runtime").string(), error));
    EXPECT_NE(error.find("quorb.wasm: missing"), std::string::npos) << error;
    // Neither failed call may leave an output folder behind.
    EXPECT_FALSE(fs::exists(root / "out"));
}

}  // namespace
