/*
 * How the Quorb libraries export their functions.
 *
 * Every export is extern "C", stdcall, and known by its decorated name: an
 * underscore, the name, '@' and the byte count of its arguments
 * ("_VM_Execute@12").  A Windows DLL exports exactly that name.  ELF symbol
 * names cannot hold '@', so on Linux the symbol is "_VM_Execute$12" and the
 * declaration binds the C name to it with an asm label: hosts simply call
 * VM_Execute(...) on both platforms.  (On Windows the label is the C-level
 * symbol of the export, so the same declaration links against the import
 * library.)
 *
 * Each library keeps one list of its exports as an X-macro (see quorb_vm.h
 * and quorb_olvane.h).  An entry is
 *
 *     X(result type, name, argument bytes, (parameters))
 *
 * and the declarations below, the Windows module-definition file and the
 * export-table test are all expanded from that one list.
 */
#ifndef QUORB_EXPORT_H
#define QUORB_EXPORT_H

#include <stdint.h>

#if defined(_WIN32)
#  define QUORB_CALL __stdcall
#  define QUORB_VISIBLE
/* The C-level symbol of export "_Name@N" (the one import libraries define). */
#  define QUORB_SYMBOL(name, bytes) __asm__("__" #name "@" #bytes)
#elif defined(__EMSCRIPTEN__)
/* WebAssembly has one calling convention; the symbols are the ELF ones. */
#  define QUORB_CALL
#  define QUORB_VISIBLE __attribute__((visibility("default")))
#  define QUORB_SYMBOL(name, bytes) __asm__("_" #name "$" #bytes)
#else
#  define QUORB_CALL __attribute__((stdcall))
#  define QUORB_VISIBLE __attribute__((visibility("default")))
#  define QUORB_SYMBOL(name, bytes) __asm__("_" #name "$" #bytes)
#endif

#ifdef __cplusplus
#  define QUORB_EXTERN_C extern "C"
#else
#  define QUORB_EXTERN_C extern
#endif

/* Expands one list entry into its declaration. */
#define QUORB_DECLARE_EXPORT(ret, name, bytes, params) \
    QUORB_EXTERN_C QUORB_VISIBLE ret QUORB_CALL name params QUORB_SYMBOL(name, bytes);

/* Definitions use this in place of the return type's calling convention:
 *     QUORB_API(int32_t) VM_GetPC(QuorbProgram *p) { ... }                  */
#define QUORB_API(ret) QUORB_EXTERN_C ret QUORB_CALL

#endif
