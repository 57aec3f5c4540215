// The runner's font: a glyph table (text) and the picture it names (a
// binary PGM beside it, made by quorb_fontgen). The table:
//
//   quorb-font 1
//   picture NAME.pgm
//   line-height H
//   fallback C                    the character drawn for one the font lacks
//   glyph C X Y WIDTH HEIGHT ADVANCE   one per character: its cell in the
//                                      picture and how far the pen moves
//
// Characters are string bytes (0 to 255). A picture pixel above 127 is ink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorb::host {

class Font {
public:
    // Reads the table and its picture; false with a message naming the file.
    // The font is unchanged on failure.
    bool load(const std::string &table_path, std::string &why);
    bool loaded() const { return line_height_ > 0; }

    int32_t line_height() const { return line_height_; }
    // A string's lines are split at '\n'. Width: the widest line's advances;
    // height: the number of lines times the line height (0 for ""). Both
    // stop growing at 2^31 - 1.
    int32_t width(const char *text, int32_t length) const;
    int32_t height(const char *text, int32_t length) const;

    // Each ink pixel of the string, top left of its first line at (x, y).
    template <class Plot>
    void each_pixel(const char *text, int32_t length, int32_t x, int32_t y, Plot &&plot) const {
        // Far past any surface nothing shows: the pen stops there rather
        // than running out of range.
        constexpr int32_t kFar = 1 << 30;
        int32_t pen = x;
        for (int32_t k = 0; k < length; ++k) {
            auto c = static_cast<uint8_t>(text[k]);
            if (c == '\n') {
                pen = x;
                if (y > kFar) return;
                y += line_height_;
                continue;
            }
            if (pen > kFar) continue;
            const Glyph &g = glyph(c);
            for (const Run &r : g.runs)
                for (int32_t i = 0; i < r.length; ++i) plot(pen + r.x + i, y + r.y);
            pen += g.advance;
        }
    }

    // The default font's table: $QUORB_FONT when set, else font/quorb_font.txt
    // in the runner's folder, else ../share/quorb/font/quorb_font.txt from it
    // (an installed runner). The first that exists; the first otherwise.
    static std::string default_path();

private:
    struct Run {
        int32_t x, y, length;  // a row of ink pixels in the glyph's cell
    };
    struct Glyph {
        bool present = false;
        int32_t advance = 0;
        std::vector<Run> runs;
    };
    const Glyph &glyph(uint8_t c) const { return glyphs_[c].present ? glyphs_[c] : glyphs_[fallback_]; }

    int32_t line_height_ = 0;
    uint8_t fallback_ = 0;
    Glyph glyphs_[256];
};

}  // namespace quorb::host
