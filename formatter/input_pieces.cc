/*
 * Holds one stretch of a file in a buffer that is read further on demand, and packs cells into one
 * byte string to be handed to a store later. FindLf scans what is held and calls ReadTo for more
 * until it meets an LF, the file's end or the caller's limit. Add and StoreInto share one record
 * layout and must change together.
 */
#include "formatter/input_pieces.h"

#include <algorithm>
#include <cstring>

namespace formatter {

void InputPiece::Reset(std::uint64_t offset) {
  from = offset;
  held = 0;
}

bool InputPiece::ReadTo(const common::InputFile& input, std::uint64_t to, std::size_t most) {
  to = std::min(to, input.Size());
  const std::uint64_t have = End();
  if (to <= have) return true;
  if (to - from > most) return false;
  const std::size_t want = static_cast<std::size_t>(to - have);
  // The room grows, zero-filled, only past its largest size so far.
  if (bytes.size() < held + want) bytes.resize(std::max(held + want, 2 * bytes.size()));
  const std::size_t got = input.ReadAt(have, bytes.data() + held, want);
  held += got;
  return got == want;
}

bool InputPiece::FindLf(const common::InputFile& input, std::uint64_t at, std::size_t most,
                        std::uint64_t& lf) {
  for (;;) {
    const std::uint64_t have = End();
    if (at < have) {
      const char* data = bytes.data();
      const void* found =
          std::memchr(data + (at - from), '\n', static_cast<std::size_t>(have - at));
      if (found != nullptr) {
        lf = from + static_cast<std::uint64_t>(static_cast<const char*>(found) - data);
        return true;
      }
      // The held bytes have no LF, so the next search starts at the newly read ones.
      at = have;
    }
    if (have >= input.Size()) {
      lf = input.Size();
      return true;
    }
    // Asking for at least as much again as is held keeps the number of reads low on long lines.
    if (!ReadTo(input, have + std::max(kPieceReadStep, held), most)) return false;
  }
}

void PieceCells::Add(int column, int align, std::string_view head, std::string_view tail) {
  const std::uint64_t size = head.size() + tail.size();
  bytes.push_back(static_cast<char>(column));
  bytes.push_back(static_cast<char>(align));
  bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
  bytes.append(head);
  bytes.append(tail);
}

void PieceCells::StoreInto(common::CellStore& store, bool dataText, int columnCount,
                           int& column) const {
  const std::string_view cells = bytes;
  for (std::size_t at = 0; at < cells.size();) {
    // The column reads back unsigned and the alignment signed, so a negative alignment survives
    // its byte.
    const int given = static_cast<unsigned char>(cells[at]);
    const int align = static_cast<signed char>(cells[at + 1]);
    std::uint64_t size = 0;
    std::memcpy(&size, cells.data() + at + 2, sizeof size);
    at += 2 + sizeof size;
    // With 3 columns, a given 0 after column 3 wraps to 1, and after column 1 it gives 2.
    column = given > 0 ? given : (column >= columnCount ? 1 : column + 1);
    store.Append(column, align, cells.substr(at, static_cast<std::size_t>(size)), dataText);
    at += static_cast<std::size_t>(size);
  }
}

}  // namespace formatter
