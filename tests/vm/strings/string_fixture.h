// A memory manager opened per test and helpers to make and read strings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quorb_vm.h"

class StringTest : public ::testing::Test {
protected:
    void SetUp() override { VM_OpenMemoryManager(100); }
    void TearDown() override {
        for (int i = 0; i < 8 && VM_UsedBankQuantity() > 0; ++i) VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }

    // A type-1 string holding text with the given spare capacity.
    static int32_t str(const std::string &text, int32_t spare = 0) {
        const int32_t h = VM_NewQuorbStr(static_cast<int32_t>(text.size()) + spare);
        if (!text.empty()) VM_PeekMemToStr(h, text.data(), static_cast<int32_t>(text.size()));
        return h;
    }
    // A string of the given type holding text, with spare room, laid out as
    // the host lays out its own strings (type 3 without the count).
    static int32_t host_str(int32_t type, const std::string &text, int32_t spare = 3) {
        const auto n = static_cast<int32_t>(text.size());
        const bool counted = type != 3;
        const int32_t h = VM_TypedAlloc(n + spare + (counted ? 5 : 1), type, 0);
        auto *m = static_cast<char *>(VM_BankPtr(h));
        if (counted) std::memcpy(m, &n, 4);
        std::memcpy(m + (counted ? 4 : 0), text.data(), text.size());
        return h;
    }
    static std::string text(int32_t h) {
        const char *c = VM_StrFirstChrPtr(h);
        return c ? std::string(c, static_cast<size_t>(VM_StrLen(h))) : std::string();
    }
    // The zero byte sits right after the characters.
    static bool terminated(int32_t h) { return VM_StrFirstChrPtr(h)[VM_StrLen(h)] == 0; }
};
