// Setting and clearing an environment variable for the length of a test.
#pragma once

#include <cstdlib>
#include <string>

namespace quorb::test {

class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::string &value) : name_(name) { set(value.c_str()); }
    ~ScopedEnv() { set(nullptr); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void set(const char *value) {
#if defined(_WIN32)
        _putenv_s(name_.c_str(), value ? value : "");
#else
        if (value) setenv(name_.c_str(), value, 1);
        else unsetenv(name_.c_str());
#endif
    }
    std::string name_;
};

}  // namespace quorb::test
