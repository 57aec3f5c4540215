/*
 * Times one compile and run of the source file whose path is in TRY, then prints errors, output
 * and seconds; skipped when TRY is unset.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <iostream>
#include "harness.h"
TEST(Try, Time) {
    const char *p = std::getenv("TRY");
    if (!p) GTEST_SKIP();
    std::ifstream f(p);
    std::stringstream ss; ss << f.rdbuf();
    auto t0 = std::chrono::steady_clock::now();
    auto o = quorb::test::compile_and_run(ss.str());
    auto t1 = std::chrono::steady_clock::now();
    std::cout << quorb::test::errors_of(o) << o.output << o.error << " " << std::chrono::duration<double>(t1 - t0).count() << " s\n";
}
