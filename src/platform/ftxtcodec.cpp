// IFF-85 FTXT writing and reading.
#include "platform/ftxtcodec.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvani {

namespace {

using TChunkId = uint32_t;

constexpr TChunkId MakeId(const char (&id)[5]) {
  return (static_cast<TChunkId>(static_cast<unsigned char>(id[0])) << 24) |
         (static_cast<TChunkId>(static_cast<unsigned char>(id[1])) << 16) |
         (static_cast<TChunkId>(static_cast<unsigned char>(id[2])) << 8) |
         static_cast<TChunkId>(static_cast<unsigned char>(id[3]));
}

constexpr TChunkId IdForm = MakeId("FORM");
constexpr TChunkId IdList = MakeId("LIST");
constexpr TChunkId IdCat = MakeId("CAT ");
constexpr TChunkId IdFtxt = MakeId("FTXT");
constexpr TChunkId IdChrs = MakeId("CHRS");

constexpr std::size_t HeaderSize = 8; // chunk ID and size
constexpr std::size_t TypeSize = 4;   // form type of a container

void AppendBigEndian32(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

uint32_t ReadBigEndian32(std::string_view stream, uint64_t pos) {
  auto byte = [&](uint64_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(stream[i]));
  };
  return (byte(pos) << 24) | (byte(pos + 1) << 16) | (byte(pos + 2) << 8) | byte(pos + 3);
}

// An open FORM, LIST or CAT while reading: where its contents end (as declared) and its type.
struct TContainer {
  TChunkId Id;
  TChunkId Type;
  uint32_t Size;
  uint64_t End;
};

// Where reading goes on after a chunk that ends at chunkEnd: one pad byte later when the chunk has
// an odd size, unless its container ends right there (a missing pad byte is tolerated).
uint64_t AfterChunk(uint64_t chunkEnd, uint32_t size, uint64_t containerEnd) {
  if ((size & 1) != 0 && chunkEnd < containerEnd)
    return chunkEnd + 1;
  return chunkEnd;
}

void AppendUpToZero(std::string& text, std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  if (zero != nullptr)
    bytes =
        bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
  text.append(bytes);
}

} // namespace

std::optional<std::string> EncodeFtxt(std::string_view text) {
  if (text.size() > MaxFtxtTextLength)
    return std::nullopt;
  auto n = static_cast<uint32_t>(text.size());
  uint32_t pad = n & 1;
  std::string out;
  out.reserve(20 + text.size() + pad);
  out.append("FORM");
  AppendBigEndian32(out, TypeSize + HeaderSize + n + pad);
  out.append("FTXT");
  out.append("CHRS");
  AppendBigEndian32(out, n);
  out.append(text);
  if (pad != 0)
    out.push_back('\0');
  return out;
}

std::string DecodeFtxt(std::string_view stream) {
  std::string text;
  const uint64_t present = stream.size();
  uint64_t pos = 0;
  std::vector<TContainer> open;

  // The stream is one top-level container; its declared size may exceed the bytes present, and
  // reading then ends where the bytes run out.
  if (present < HeaderSize + TypeSize)
    return text;
  TChunkId topId = ReadBigEndian32(stream, 0);
  uint32_t topSize = ReadBigEndian32(stream, 4);
  if ((topId != IdForm && topId != IdList && topId != IdCat) || topSize < TypeSize)
    return text;
  open.push_back({topId, ReadBigEndian32(stream, 8), topSize, HeaderSize + uint64_t{topSize}});
  pos = HeaderSize + TypeSize;

  while (!open.empty()) {
    const TContainer container = open.back();
    if (pos >= container.End) {
      open.pop_back();
      if (!open.empty())
        pos = AfterChunk(container.End, container.Size, open.back().End);
      continue;
    }
    // A chunk header must fit in its container and be present.
    if (container.End - pos < HeaderSize || pos + HeaderSize > present)
      return text;
    TChunkId id = ReadBigEndian32(stream, pos);
    uint32_t size = ReadBigEndian32(stream, pos + 4);
    uint64_t dataStart = pos + HeaderSize;
    uint64_t chunkEnd = dataStart + size;
    if (chunkEnd > container.End)
      return text;

    if (id == IdForm || id == IdList || id == IdCat) {
      if (size < TypeSize || present - dataStart < TypeSize)
        return text;
      open.push_back({id, ReadBigEndian32(stream, dataStart), size, chunkEnd});
      pos = dataStart + TypeSize;
      continue;
    }
    // Text is only in CHRS chunks directly inside an FTXT form. Everything else, PROP chunks of a
    // LIST (shared properties) included, is skipped whole.
    if (id == IdChrs && container.Id == IdForm && container.Type == IdFtxt && size >= 1) {
      if (chunkEnd > present)
        return text;
      AppendUpToZero(text, stream.substr(static_cast<std::size_t>(dataStart), size));
    }
    pos = AfterChunk(chunkEnd, size, container.End);
  }
  return text;
}

} // namespace orvani
