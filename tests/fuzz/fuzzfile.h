// For fuzz targets of readers that take a path: the input as a file in a private scratch drawer
// made once per process (removed at exit), rewritten for every input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace orvani::fuzz {

inline const std::string& ScratchDrawer() {
  static const std::string drawer = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvani-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    static struct TRemover {
      std::string Path;
      ~TRemover() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
      }
    } remover{pattern};
    return pattern;
  }();
  return drawer;
}

// Writes bytes to name in the scratch drawer and returns the file's path.
inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDrawer() + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::abort();
  }
  return path;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

} // namespace orvani::fuzz
