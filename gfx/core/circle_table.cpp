// The circle table: quarter-circle half-widths in 14-bit fixed point, so that
// drawing circles and ellipses needs no square roots.
#include <cmath>

#include "core/draw_state.h"

namespace olvane {

void build_circle_table(int32_t *table) {
    const double r2 = 16384.0 * 16384.0;
    for (int k = 0; k < CIRCLE_TABLE_SIZE; ++k) {
        double k1 = k + 1;
        table[k] = int32_t(std::sqrt(r2 - k1 * k1));
    }
}

}  // namespace olvane
