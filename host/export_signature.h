// An export's signature read off its declaration.
#pragma once

#include <tuple>
#include <type_traits>

#include "exports.h"
#include "quorb_export.h"

namespace quorb::host {

// Sorts the return and parameter types of an export's function pointer into the four operand
// kinds, at compile time, to fill an ExportInfo.
template <class T>
constexpr ValueType value_type() {
    if constexpr (std::is_void_v<T>) return ValueType::NONE;
    else if constexpr (std::is_pointer_v<T>) return ValueType::POINTER;
    else if constexpr (std::is_floating_point_v<T>) return ValueType::FLOAT;
    else return ValueType::INT;
}

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R(QUORB_CALL *)(A...)> {
    static_assert(sizeof...(A) <= kMaxInvokeParams, "an export with more parameters than INVOKE passes");
    using Params = std::tuple<A...>;
    // Param slots past sizeof...(A) are zero-filled, which reads as INT, so only the first params
    // entries mean anything.
    static constexpr ExportInfo info(const char *name) {
        return ExportInfo{name, static_cast<int32_t>(sizeof...(A)), value_type<R>(), {value_type<A>()...}};
    }
};

}  // namespace quorb::host
