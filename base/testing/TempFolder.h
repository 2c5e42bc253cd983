#pragma once
// One fresh temporary folder for a test, in both builds.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace tavrel::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> made{0};
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tavrel-test-" + std::to_string(random()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder's path, UTF-8, as the program's seams take it.
  std::string Folder() const {
    std::u8string text = path_.u8string();
    return std::string(text.begin(), text.end());
  }
  // A file's path in the folder, UTF-8, as the program's seams take it.
  std::string File(const std::string& name) const {
    std::u8string text = (path_ / name).u8string();
    return std::string(text.begin(), text.end());
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(std::filesystem::path(std::u8string(file.begin(), file.end())), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(std::u8string(file.begin(), file.end())), std::ios::binary);
    out << bytes;
  }
  static bool Exists(const std::string& file) {
    return std::filesystem::exists(std::filesystem::path(std::u8string(file.begin(), file.end())));
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tavrel::testing
