// The export table's names and signatures: declarations only, so that the
// assembler can check INVOKE without linking the libraries.
#include <iterator>
#include <tuple>
#include <type_traits>

#include "export_signature.h"
#include "exports.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

#define QUORB_HOST_INFO(ret, name, bytes, params) Signature<decltype(&name)>::info(#name),
constexpr ExportInfo kExports[] = {QUORB_VM_EXPORTS(QUORB_HOST_INFO) QUORB_OLVANE_EXPORTS(QUORB_HOST_INFO)};
#undef QUORB_HOST_INFO

}  // namespace

int32_t export_count() { return static_cast<int32_t>(std::size(kExports)); }

int32_t find_export(const std::string &name) {
    for (int32_t i = 0; i < export_count(); ++i)
        if (name == kExports[i].name) return i;
    return -1;
}

const ExportInfo *export_info(int32_t index) {
    return index >= 0 && index < export_count() ? &kExports[index] : nullptr;
}

}  // namespace quorb::host
