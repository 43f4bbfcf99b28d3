// Test support: the game's own source files, for the tests that read the tree (its layers, its one door to the operating system).
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The folders of the product; tests, benchmarks, fuzzers and tools are not.
inline constexpr std::string_view kProductFolders[] = {"app", "state", "game", "flight", "effects", "platform"};

// The files under the product folders of `root` whose names end in one of
// `extensions`, relative to root with '/' between folders, in name order.
// A product folder that is not there holds none.
std::vector<std::string> ProductSources(const std::filesystem::path& root,
                                        std::initializer_list<std::string_view> extensions);

// Calls `visit` with each line of `file` and its number, counted from 1.
void ForEachLine(const std::filesystem::path& file,
                 const std::function<void(int number, const std::string& line)>& visit);

}  // namespace testing_support
