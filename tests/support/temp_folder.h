// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace quorb::test {

class TempFolder {
public:
    explicit TempFolder(const std::string &prefix) {
        std::mt19937_64 rng(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        dir_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(rng()));
        std::filesystem::create_directory(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    const std::filesystem::path &dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

}  // namespace quorb::test
