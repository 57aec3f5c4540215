// Every export of the two libraries by name, so that a program can call any
// of them (INVOKE). The table comes from the libraries' own export lists.
#pragma once

#include <cstdint>
#include <string>

namespace quorb::host {

// How one operand is handed to a parameter, and how a result comes back.
enum class ValueType : uint8_t { INT, FLOAT, POINTER, NONE };

inline constexpr int32_t kMaxInvokeParams = 20;

struct ExportInfo {
    const char *name;
    int32_t params;
    ValueType result;
    ValueType param[kMaxInvokeParams];
};

// The export's index in the table, or -1.
int32_t find_export(const std::string &name);
// nullptr for an index outside the table.
const ExportInfo *export_info(int32_t index);
int32_t export_count();

// What a call reads its arguments from: operand k as an integer, as a float,
// or as an address (a string operand gives its characters).
class Arguments {
public:
    virtual int32_t integer(int32_t k) const = 0;
    virtual float real(int32_t k) const = 0;
    virtual void *address(int32_t k) const = 0;

protected:
    ~Arguments() = default;
};

struct Result {
    ValueType type = ValueType::NONE;
    int32_t i = 0;
    float f = 0;
};

// Calls export index with its arguments from args. False for an index
// outside the table.
bool invoke(int32_t index, const Arguments &args, Result &out);

}  // namespace quorb::host
