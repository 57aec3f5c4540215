// Every example of the language reference compiles.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "harness.h"

// Checks that the examples in the language reference still compile, without running them. The loop
// walks the file line by line, gathers the text between an opening basic fence and the next bare
// fence, and compiles each block as its own program.
TEST(Docs, EveryExampleCompiles) {
    std::ifstream f(QUORB_SOURCE_DIR "/docs/language.md");
    ASSERT_TRUE(f.good());
    std::string line, block;
    bool in = false;
    int examples = 0, at = 0, start = 0;
    while (std::getline(f, line)) {
        ++at;
        if (!in && line == "```basic") {
            in = true;
            block.clear();
            start = at;
            continue;
        }
        if (in && line == "```") {
            in = false;
            ++examples;
            quorb::ProgramImage image;
            std::vector<quorb::compiler::Diagnostic> d;
            bool ok = quorb::compiler::compile("example.bas", block, nullptr, image, d);
            std::string errors;
            for (auto &x : d)
                if (x.severity == quorb::compiler::Diagnostic::Severity::ERROR) errors += x.message + "\n";
            // A failed example doesn't stop the loop, so one run reports them all.
            EXPECT_TRUE(ok) << "the example at line " << start << ":\n" << block << errors;
            continue;
        }
        if (in) block += line + "\n";
    }
    // Guards against a pass with nothing tested, as when the fences are spelled differently.
    EXPECT_GE(examples, 10);
}
