// The functions of classic programs, one list for the compiler (names,
// argument types) and the runner (what C_FUNCTION carries out).
//
// X(ID, "NAME", result, arguments)
//   NAME       as a program writes it; "" for the operators carried out here
//   result     'n' number, 's' string
//   arguments  one letter each: 'n' number, 's' string; upper case: may be
//              left out (only at the end)
#pragma once

#include <cstdint>

#define QUORB_CLASSIC_FUNCTIONS(X)    \
    X(INT, "INT", 'n', "n")           \
    X(ABS, "ABS", 'n', "n")           \
    X(SGN, "SGN", 'n', "n")           \
    X(SQR, "SQR", 'n', "n")           \
    X(SIN, "SIN", 'n', "n")           \
    X(COS, "COS", 'n', "n")           \
    X(TAN, "TAN", 'n', "n")           \
    X(ATN, "ATN", 'n', "n")           \
    X(EXP, "EXP", 'n', "n")           \
    X(LOG, "LOG", 'n', "n")           \
    X(RND, "RND", 'n', "N")           \
    X(LEN, "LEN", 'n', "s")           \
    X(LEFT, "LEFT$", 's', "sn")       \
    X(RIGHT, "RIGHT$", 's', "sn")     \
    X(MID, "MID$", 's', "snN")        \
    X(CHR, "CHR$", 's', "n")          \
    X(ASC, "ASC", 'n', "s")           \
    X(STR, "STR$", 's', "n")          \
    X(VAL, "VAL", 'n', "s")           \
    X(POWER, "", 'n', "nn")           \
    X(CONCAT, "", 's', "ss")          \
    X(TEXT_EQ, "", 'n', "ss")         \
    X(TEXT_NE, "", 'n', "ss")         \
    X(TEXT_LT, "", 'n', "ss")         \
    X(TEXT_GT, "", 'n', "ss")         \
    X(TEXT_LE, "", 'n', "ss")         \
    X(TEXT_GE, "", 'n', "ss")

namespace quorb::classic {

enum class Function : int32_t {
#define QUORB_CLASSIC_FUNCTION_ID(id, name, result, args) id,
    QUORB_CLASSIC_FUNCTIONS(QUORB_CLASSIC_FUNCTION_ID)
#undef QUORB_CLASSIC_FUNCTION_ID
    COUNT
};

struct FunctionInfo {
    const char *name;
    char result;
    const char *args;
};

inline constexpr FunctionInfo kFunctions[] = {
#define QUORB_CLASSIC_FUNCTION_INFO(id, name, result, args) {name, result, args},
    QUORB_CLASSIC_FUNCTIONS(QUORB_CLASSIC_FUNCTION_INFO)
#undef QUORB_CLASSIC_FUNCTION_INFO
};

}  // namespace quorb::classic
