// Opcode numbers and operand kinds of the bytecode, the one list shared by
// the interpreter, its tests, the runner, the compiler and every other host.
#pragma once

#include <cstdint>

namespace quorb::op {

// Operand kinds: the word before each variable index.
inline constexpr int32_t KIND_INT = 1069;
inline constexpr int32_t KIND_FLOAT = 1070;
inline constexpr int32_t KIND_STRING = 1071;

// Control flow, calls and the VM stack.
inline constexpr int32_t JUMP = 1034;             // target
inline constexpr int32_t GOSUB = 1035;            // target
inline constexpr int32_t RETURN = 1036;           // -
inline constexpr int32_t JUMP_IF_FALSE = 1047;    // ref, target
inline constexpr int32_t JUMP_IF_FALSE_2 = 1048;  // ref, target (same as 1047)
inline constexpr int32_t JUMP_IF_ZERO = 1084;     // ref, target            (uncounted)
inline constexpr int32_t NEXT = 1053;             // counter ref, limit ref, target
inline constexpr int32_t JUMP_IF_GT = 1105;       // ref x, ref y, target
inline constexpr int32_t JUMP_IF_LT = 1106;       // ref x, ref y, target
inline constexpr int32_t JUMP_IF_NOT_NEG = 1107;  // ref x, ref y, target
inline constexpr int32_t JUMP_IF_PAST = 1108;     // ref step, ref counter, ref limit, target
inline constexpr int32_t SELECT_JUMP = 1089;      // ref, n, n targets
inline constexpr int32_t PUSH = 1060;             // ref
inline constexpr int32_t POP_INT = 1061;          // ref
inline constexpr int32_t POP_FLOAT = 1062;        // ref
inline constexpr int32_t PUSH_VARS = 1091;        // n, n refs
inline constexpr int32_t POP_VARS = 1090;         // n, n refs
inline constexpr int32_t CLEAR_LOCALS = 1092;     // list offset
inline constexpr int32_t SAVE_LOCALS = 1094;      // list offset
inline constexpr int32_t RESTORE_LOCALS = 1093;   // list offset
inline constexpr int32_t CALL = 1086;             // n, r, n refs, target
inline constexpr int32_t RETURN_VALUES = 1087;    // r refs (r from the frame)

// Moves, arithmetic, logic and comparisons.
inline constexpr int32_t MOVE = 1003;     // dest ref, source ref            (uncounted)
inline constexpr int32_t INC = 1055;      // ref
inline constexpr int32_t DEC = 1056;      // ref
inline constexpr int32_t ADD = 1117;      // dest ref, ref a, ref b          (uncounted)
inline constexpr int32_t SUB = 1119;      //                                 (uncounted)
inline constexpr int32_t MUL = 1121;      //                                 (uncounted)
inline constexpr int32_t DIV = 1123;      //                                 (uncounted)
inline constexpr int32_t ADD_INT = 1116;  // index a, index b, dest index    (uncounted)
inline constexpr int32_t SUB_INT = 1118;  //                                 (uncounted)
inline constexpr int32_t MUL_INT = 1120;  //                                 (uncounted)
inline constexpr int32_t DIV_INT = 1122;  //                                 (uncounted)
inline constexpr int32_t AND = 1095;      // dest ref, ref a, ref b
inline constexpr int32_t OR = 1096;
inline constexpr int32_t XOR = 1097;
inline constexpr int32_t NOT = 1098;      // dest ref, ref a
inline constexpr int32_t EQ = 1099;       // dest ref, ref a, ref b
inline constexpr int32_t NE = 1100;
inline constexpr int32_t LT = 1101;
inline constexpr int32_t GT = 1102;
inline constexpr int32_t LE = 1103;
inline constexpr int32_t GE = 1104;

// Stack entry kinds.
inline constexpr int32_t ENTRY_ADDRESS = 1;
inline constexpr int32_t ENTRY_INT = 2;
inline constexpr int32_t ENTRY_FLOAT = 3;
inline constexpr int32_t ENTRY_STRING = 4;

// Every opcode the VM carries out itself lies in FIRST..LAST; the rest of
// that range and everything outside it belongs to the host.
inline constexpr int32_t FIRST = 1003;
inline constexpr int32_t LAST = 1123;

}  // namespace quorb::op
