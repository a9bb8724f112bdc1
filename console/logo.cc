#include "console/logo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>

namespace console {
namespace {

constexpr std::uint64_t kBlockHead = 6;    // length (4), text length, glyph count
constexpr std::uint64_t kGlyphEntry = 17;  // character code and 16 scan lines
constexpr unsigned kMostGlyphs = 5;
constexpr size_t kElfHeaderRead = 64;  // enough for an ELF64 header

// Reads `count` bytes at `offset` into `out`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, size_t count, std::string& out)>;

std::uint64_t Unsigned(std::string_view bytes, size_t offset, size_t size, bool bigEndian) {
  std::uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) {
    size_t at = bigEndian ? offset + i : offset + size - 1 - i;
    value = value << 8 | static_cast<unsigned char>(bytes[at]);
  }
  return value;
}

// The text of block `index` of the chain at `start` in a source of `size` bytes.  Every
// block read on the way is checked against the source's end before anything it points at
// is read, so a damaged chain can neither over-read nor loop (each step moves on by 6 or
// more bytes).
std::string ChainText(const ReadAt& read, std::uint64_t size, std::uint64_t start, int index) {
  std::uint64_t pos = start;
  for (int block = 1;; ++block) {
    if (pos > size || size - pos < kBlockHead) return {};
    std::string head;
    if (!read(pos, kBlockHead, head)) return {};
    std::uint64_t length = Unsigned(head, 0, 4, false);
    std::uint64_t textSize = static_cast<unsigned char>(head[4]);
    unsigned glyphs = static_cast<unsigned char>(head[5]);
    if (glyphs > kMostGlyphs) return {};
    std::uint64_t textOffset = kBlockHead + kGlyphEntry * glyphs;
    if (length < textOffset + textSize || length > size - pos) return {};
    if (block >= index) {
      std::string text;
      if (!read(pos + textOffset, static_cast<size_t>(textSize), text)) return {};
      return text;
    }
    pos += length;
  }
}

// A regular file opened for positioned reads; anything else (missing, a directory, a FIFO)
// counts as absent.
class BlockFile {
 public:
  explicit BlockFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;
  ~BlockFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool IsOpen() const { return fd_ >= 0; }
  std::uint64_t Size() const { return size_; }

  bool Read(std::uint64_t offset, size_t count, std::string& out) const {
    out.assign(count, '\0');
    size_t done = 0;
    while (done < count) {
      if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
      ssize_t n = ::pread(fd_, out.data() + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  ReadAt Reader() const {
    return [this](std::uint64_t offset, size_t count, std::string& out) {
      return Read(offset, count, out);
    };
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace

bool ElfImageEnd(std::string_view header, std::uint64_t& end) {
  if (header.size() < 6 || header.substr(0, 4) !=
                               "\x7F"
                               "ELF")
    return false;
  const unsigned char elfClass = static_cast<unsigned char>(header[4]);
  const unsigned char data = static_cast<unsigned char>(header[5]);
  if (data != 1 && data != 2) return false;
  const bool big = data == 2;
  std::uint64_t shoff = 0;
  std::uint64_t shentsize = 0;
  std::uint64_t shnum = 0;
  if (elfClass == 1) {
    if (header.size() < 52) return false;
    shoff = Unsigned(header, 0x20, 4, big);
    shentsize = Unsigned(header, 0x2E, 2, big);
    shnum = Unsigned(header, 0x30, 2, big);
  } else if (elfClass == 2) {
    if (header.size() < 64) return false;
    shoff = Unsigned(header, 0x28, 8, big);
    shentsize = Unsigned(header, 0x3A, 2, big);
    shnum = Unsigned(header, 0x3C, 2, big);
  } else {
    return false;
  }
  const std::uint64_t table = shnum * shentsize;  // both 16-bit: cannot overflow
  if (shoff > std::numeric_limits<std::uint64_t>::max() - table) return false;
  end = shoff + table;
  return true;
}

std::string LogoTextFromBytes(std::string_view bytes, std::uint64_t chainStart, int index) {
  ReadAt read = [bytes](std::uint64_t offset, size_t count, std::string& out) {
    if (offset > bytes.size() || bytes.size() - offset < count) return false;
    out.assign(bytes.substr(static_cast<size_t>(offset), count));
    return true;
  };
  return ChainText(read, bytes.size(), chainStart, index);
}

std::string LoadLogo(std::string_view fileName, int index, const std::string& programPath) {
  if (programPath.empty()) return {};
  {
    BlockFile program(programPath);
    if (program.IsOpen()) {
      std::string header;
      std::uint64_t end = 0;
      size_t headerSize =
          static_cast<size_t>(std::min<std::uint64_t>(program.Size(), kElfHeaderRead));
      // A block after the image is the program's own: when it is damaged there is no logo,
      // rather than one from a file that happens to lie beside it.
      if (program.Read(0, headerSize, header) && ElfImageEnd(header, end) && end < program.Size())
        return ChainText(program.Reader(), program.Size(), end, index);
    }
  }
  std::string path = programPath.substr(0, programPath.rfind('/') + 1);
  path += fileName;
  BlockFile separate(path);
  if (!separate.IsOpen()) return {};
  return ChainText(separate.Reader(), separate.Size(), 0, 1);
}

}  // namespace console
