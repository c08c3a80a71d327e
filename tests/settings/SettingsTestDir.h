/*
 * Gives each test its own directory through SetUp and TearDown, so a fixture that overrides either
 * must call the one here too.
 */
#pragma once
// A fresh temporary directory per test, with whole-file helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class SettingsTestDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Pattern =
            (std::filesystem::temp_directory_path() / "velmora-settings-XXXXXX").string();
        // mkdtemp overwrites the X's in Pattern itself, so Dir can be taken from it only after
        // this call succeeds.
        ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
        Dir = Pattern;
    }
    void TearDown() override {
        std::error_code Error;
        std::filesystem::remove_all(Dir, Error);
    }
    static std::string ReadAll(const std::filesystem::path& Path) {
        std::ifstream In(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    static void WriteAll(const std::filesystem::path& Path, const std::string& Text) {
        std::ofstream(Path, std::ios::binary) << Text;
    }
    std::filesystem::path Dir;
};
