// INVOKE: one thunk per export, reading its arguments by parameter type.
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "export_signature.h"
#include "exports.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

// Calls an export by its table index, converting operands to the parameter types known at compile
// time. invoke picks a thunk, call_with recovers those types, and call reads one argument per
// parameter and stores the return value by kind. kThunks must list the exports in the same macro
// order as kExports, because one index serves both.
template <class T>
T argument(const Arguments &args, int32_t k) {
    if constexpr (std::is_pointer_v<T>) return static_cast<T>(args.address(k));
    else if constexpr (std::is_floating_point_v<T>) return static_cast<T>(args.real(k));
    else return static_cast<T>(args.integer(k));
}

// C++ leaves the order of the argument reads open, so an Arguments reader must not depend on it.
template <auto F, class... A, size_t... I>
Result call(const Arguments &args, std::index_sequence<I...>) {
    using R = decltype(F(std::declval<A>()...));
    Result r;
    r.type = value_type<R>();
    if constexpr (std::is_void_v<R>) {
        F(argument<A>(args, static_cast<int32_t>(I))...);
    } else {
        R v = F(argument<A>(args, static_cast<int32_t>(I))...);
        if constexpr (std::is_pointer_v<R>) r.i = static_cast<int32_t>(reinterpret_cast<uintptr_t>(v));
        else if constexpr (std::is_floating_point_v<R>) r.f = static_cast<float>(v);
        else r.i = static_cast<int32_t>(v);
    }
    return r;
}

// The tuple pointer is null and never read; it only lets A... be deduced.
template <auto F, class... A>
Result call_with(const Arguments &args, std::tuple<A...> *) {
    return call<F, A...>(args, std::index_sequence_for<A...>{});
}

template <auto F>
Result thunk(const Arguments &args) {
    return call_with<F>(args, static_cast<typename Signature<decltype(F)>::Params *>(nullptr));
}

using Thunk = Result (*)(const Arguments &);

#define QUORB_HOST_THUNK(ret, name, bytes, params) &thunk<&name>,
constexpr Thunk kThunks[] = {QUORB_VM_EXPORTS(QUORB_HOST_THUNK) QUORB_OLVANE_EXPORTS(QUORB_HOST_THUNK)};
#undef QUORB_HOST_THUNK

}  // namespace

// A refused index leaves out untouched.
bool invoke(int32_t index, const Arguments &args, Result &out) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(kThunks)) || index >= export_count()) return false;
    out = kThunks[index](args);
    return true;
}

}  // namespace quorb::host
