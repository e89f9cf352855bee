// ilbmencode: writes IFF ILBM pictures from palette pictures, and the C++ source that embeds the
// program's artwork.
//
//   ilbmencode [--planes N] [--transparent RRGGBB] PICTURE OUTPUT.iff
//   ilbmencode --ppm PICTURE OUTPUT.ppm             the source picture as PPM, for comparisons
//   ilbmencode --embed OUTPUT.cpp NAME=PICTURE...   3-plane ILBM byte arrays as C++
//   ilbmencode --check OUTPUT.cpp NAME=PICTURE...   exit 1 when OUTPUT.cpp is not up to date
#include "ilbmencoder.h"

#include <fstream>
#include <iostream>
#include <iterator>

using namespace orvani::ilbm;

namespace {

constexpr const char* kUsage =
    "usage: ilbmencode [--planes N] [--transparent RRGGBB] PICTURE OUTPUT.iff\n"
    "       ilbmencode --ppm PICTURE OUTPUT.ppm\n"
    "       ilbmencode --embed OUTPUT.cpp NAME=PICTURE...\n"
    "       ilbmencode --check OUTPUT.cpp NAME=PICTURE...\n";

// Used for every embedded picture, and for a single picture when --planes is not given.
constexpr int kArtworkPlanes = 3;

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes of a P6 picture from being altered by newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw TEncodeError("cannot read " + path);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unlike ReadFile, this reports a file that cannot be opened as false instead of throwing, because
// the output does not exist before the first --embed.
bool ReadFileIfPresent(const std::string& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so the test below also notices a write that fails only at that
  // point.
  out.close();
  if (!out) {
    throw TEncodeError("cannot write " + path);
  }
}

// Encodes the pictures in command-line order and returns the whole source as text. Nothing is
// written here, so a picture that fails leaves the existing output untouched.
std::string EmbeddingSource(int argc, char** argv, int first) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    // The first equals sign splits the argument, so logo=art/a=b.txt names the picture logo and
    // reads art/a=b.txt. An empty name is refused.
    if (eq == 0 || eq == std::string::npos) {
      throw TEncodeError("NAME=PICTURE expected, got " + arg);
    }
    std::string path = arg.substr(eq + 1);
    try {
      files.emplace_back(arg.substr(0, eq),
                         EncodeIlbm(ReadPicture(ReadFile(path), ""), kArtworkPlanes));
    } catch (const TEncodeError& error) {
      // ReadPicture receives only the content, so the path is added here to tell which of several
      // pictures failed.
      throw TEncodeError(path + ": " + error.what());
    }
  }
  return WriteEmbeddingSource(files, "Written by tools/ilbmencode from tools/ilbmencode/art; "
                                     "rebuild it with the target \"artwork\".");
}

int Run(int argc, char** argv) {
  if (argc >= 3 && (std::string(argv[1]) == "--embed" || std::string(argv[1]) == "--check")) {
    std::string source = EmbeddingSource(argc, argv, 3);
    std::string present;
    // A missing output counts as out of date: --check then returns 1 and --embed creates it.
    bool upToDate = ReadFileIfPresent(argv[2], present) && present == source;
    if (std::string(argv[1]) == "--check") {
      if (!upToDate) {
        std::cerr << argv[2] << " does not match the pictures; rebuild the target \"artwork\"\n";
        return 1;
      }
      return 0;
    }
    if (!upToDate) { // leave an unchanged file alone so that nothing is rebuilt
      WriteFile(argv[2], source);
    }
    return 0;
  }
  // With any other number of arguments --ppm falls through to the code below, which answers with
  // the usage text.
  if (argc == 4 && std::string(argv[1]) == "--ppm") {
    WriteFile(argv[3], WritePpm(ReadPicture(ReadFile(argv[2]), "")));
    return 0;
  }
  int planes = kArtworkPlanes;
  std::string transparent;
  int i = 1;
  // Options come in pairs with their value, hence the step of 2, and i + 1 < argc guarantees that
  // the value exists. The second character is read only after a leading dash, so an empty argument
  // is not read past its end.
  for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
    std::string option = argv[i];
    if (option == "--planes") {
      // Text that is not a number makes stoi throw, which main turns into exit status 1 rather
      // than the 2 of a usage error.
      planes = std::stoi(argv[i + 1]);
    } else if (option == "--transparent") {
      transparent = argv[i + 1];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (argc - i != 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::vector<uint8_t> ilbm = EncodeIlbm(ReadPicture(ReadFile(argv[i]), transparent), planes);
  // Building the string from iterators keeps zero bytes, which are common in the encoded data.
  WriteFile(argv[i + 1], std::string(ilbm.begin(), ilbm.end()));
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "ilbmencode: " << error.what() << "\n";
    return 1;
  }
}
