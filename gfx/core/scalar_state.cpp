// The one instance of the scalar-maths state, constant-initialised so that
// it holds its load values before any code of the library runs.
#include "core/scalar_state.h"

namespace olvane {

inline constexpr uint32_t kLoadSeed = 30903;

constinit ScalarState g_scalar = {{kLoadSeed, kLoadSeed, kLoadSeed, kLoadSeed, 0}, {}};

}  // namespace olvane
