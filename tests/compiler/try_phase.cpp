/*
 * Splits the compile of the file named by TRYC into lexing, parsing, generating and freeing, and
 * prints the seconds of each, three times over; skipped when TRYC is unset.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <iostream>
#include "compiler/compiler.h"
#include "compiler/lexer.h"
#include "compiler/parser.h"
#include "compiler/gen.h"
TEST(Try, Phase) {
    const char *p = std::getenv("TRYC");
    if (!p) GTEST_SKIP();
    std::ifstream f(p);
    std::stringstream ss; ss << f.rdbuf();
    std::string text = ss.str();
    using C = std::chrono::steady_clock;
    for (int k = 0; k < 3; ++k) {
    auto t0 = C::now();
    std::vector<quorb::compiler::LexError> le;
    { auto toks = quorb::compiler::lex(text, le); }
    // The tokens have already gone out of scope here, so the lex figure includes freeing them.
    auto t1 = C::now();
    {
    quorb::compiler::Program prog; quorb::compiler::Sources src; std::vector<quorb::compiler::Diagnostic> d;
    quorb::compiler::parse("big.bas", text, nullptr, prog, src, d);
    auto t2 = C::now();
    quorb::ProgramImage img;
    quorb::compiler::generate(prog, src, img, d);
    auto t3 = C::now();
    std::cout << "lex " << std::chrono::duration<double>(t1 - t0).count() << " parse(incl lex) " << std::chrono::duration<double>(t2 - t1).count()
              << " gen " << std::chrono::duration<double>(t3 - t2).count();
    // Restarted just before the brace that destroys img, d, src and prog, so the free figure
    // leaves out the printing above.
    t0 = C::now();
    }
    std::cout << " free " << std::chrono::duration<double>(C::now() - t0).count() << "\n";
    }
}
