// A memory manager and a fresh temporary folder per test, with helpers to
// make files of given bytes and read them back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "quorb_vm.h"
#include "support/temp_folder.h"

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { VM_OpenMemoryManager(100); }
    void TearDown() override {
        // One call may leave banks in use, so freeing repeats until the count is 0. The limit of
        // eight keeps a bank that never goes away from hanging the teardown.
        for (int i = 0; i < 8 && VM_UsedBankQuantity() > 0; ++i) VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }

    std::string path(const std::string &name) const { return folder_.path(name); }

    // A file of exactly these bytes; returns its path.
    std::string make_file(const std::string &name, const std::string &bytes) const {
        // The stream is a temporary that dies at the end of this statement, so the file is flushed
        // and closed before a test opens it. Binary mode keeps "\r\n" as two bytes on Windows too.
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::string contents(const std::string &name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static int32_t str(const std::string &text, int32_t spare = 0) {
        const int32_t h = VM_NewQuorbStr(static_cast<int32_t>(text.size()) + spare);
        if (!text.empty()) VM_PeekMemToStr(h, text.data(), static_cast<int32_t>(text.size()));
        return h;
    }
    // Takes its length from VM_StrLen, so zero bytes inside the text survive. A null pointer reads
    // as empty.
    static std::string text(int32_t h) {
        const char *c = VM_StrFirstChrPtr(h);
        return c ? std::string(c, static_cast<size_t>(VM_StrLen(h))) : std::string();
    }
    int32_t open_read(const std::string &name) const { return VM_FileRead(str(path(name))); }
    int32_t open_update(const std::string &name) const { return VM_FileOpen(str(path(name))); }

private:
    // Outlives TearDown, since members are destroyed only with the fixture.
    quorb::test::TempFolder folder_{"quorb_files_"};
};
