/*
 * Compiles the file named by TRYC five times, printing success, diagnostic count, code size and
 * seconds for each pass; skipped when TRYC is unset.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <iostream>
#include "compiler/compiler.h"
TEST(Try, Compile) {
    const char *p = std::getenv("TRYC");
    if (!p) GTEST_SKIP();
    std::ifstream f(p);
    std::stringstream ss; ss << f.rdbuf();
    std::string text = ss.str();
    for (int k = 0; k < 5; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    // Fresh on each pass, so the printed counts belong to that pass alone.
    quorb::ProgramImage img; std::vector<quorb::compiler::Diagnostic> d;
    bool ok = quorb::compiler::compile("big.bas", text, nullptr, img, d);
    auto t1 = std::chrono::steady_clock::now();
    std::cout << ok << " " << d.size() << " diags " << img.code.size() << " words " << std::chrono::duration<double>(t1 - t0).count() << " s\n";
    }
}
