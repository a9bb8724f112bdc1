// The scratch cell store: the CellRecords of the table being collected, kept in a private
// temporary file (mkstemp, mode 0600, "boxgrid-" in $TMPDIR or /tmp) that never outlives
// the run.  Records are framed with a length, so any byte of a text is carried intact.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/process.h"

namespace common {

/// One cell as the scanner hands it to the layout, fields in their stored order.
struct CellRecord {
  int column = 0;    ///< column number 1..20
  int align = 0;     ///< the cell's alignment code 1..6
  std::string text;  ///< the decoded cell text
  /// A data text: LF is its only mark (a forced break), every other byte a character;
  /// otherwise 01h marks a forced break and a line of 02h a rule.
  bool dataText = false;
};

/// The column code stored for a column: the number for 1-9, the number + 4 for 10-20.
int ColumnCode(int column);
/// The column number of a stored code (code - 4 above 13).
int ColumnFromCode(int code);

/// Told of the records a store writes, as it writes them, so that they can be looked at
/// while the table is still being collected.
class StoreWatcher {
 public:
  virtual ~StoreWatcher() = default;
  /// `size` bytes of whole records were written at `offset`, a piece start: `bytes` holds
  /// them (valid during the call only), or is empty when they went straight to the file.
  virtual void Written(std::uint64_t offset, std::size_t size, std::string_view bytes) = 0;
  /// The store is being emptied.
  virtual void Cleared() = 0;
};

/// Columns 1..STORE_COLUMNS are a table's; a record of another column belongs to no row.
inline constexpr int STORE_COLUMNS = 20;

/// A record at which reading may begin, with what the rows before it leave behind.
struct RecordMark {
  std::uint64_t offset = 0;  ///< file offset of the record
  /// The column of the last record of a table column before it; 0: none.
  int previousColumn = 0;
};

/// The scratch store of one run.
class CellStore {
 public:
  /// A store that writes its records `writeBufferSize` bytes at a time and marks a record
  /// at least every `markInterval` bytes while it keeps fewer than `mostMarks` marks (1 MB
  /// of them: 2 GB of records), then only the first of each write buffer, so that the marks
  /// of a store of any size stay small (tests cut a small table into many pieces).
  explicit CellStore(std::size_t writeBufferSize = 1 << 18, std::size_t markInterval = 1 << 14,
                     std::size_t mostMarks = 1 << 17)
      : writeBufferSize_(writeBufferSize), markInterval_(markInterval), mostMarks_(mostMarks) {}
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  /// Closes and removes the file.
  ~CellStore();

  /// Creates the file in `directory` ($TMPDIR when set and not empty, else /tmp when
  /// empty); a failure is "Cannot create DIRECTORY: REASON".
  void Create(std::string directory = {});
  /// Empties the store (a new table begins).
  void Clear();
  /// Tells `watcher` (null: nobody) of every write and every Clear from now on.
  void Watch(StoreWatcher* watcher) { watcher_ = watcher; }
  /// Appends one record.
  void Append(const CellRecord& record);
  /// Appends one record from its parts.
  void Append(int column, int align, std::string_view text, bool dataText = false);
  /// Appends one record whose text is `head` followed by `tail`, not a data text, so that
  /// a text need not be put together first.
  void AppendJoined(int column, int align, std::string_view head, std::string_view tail);
  /// Starts reading from the first record (after the last Append).
  void Rewind();
  /// Reads the next record, its text copied into record.text; false at the end.  The
  /// passes read through NextView; this serves tests and the fuzz targets.
  bool Next(CellRecord& record);
  /// Reads the next record's fields into `record` (its text left alone) and views its text
  /// in `text`, which stays valid until the next read; copies only a record that crosses
  /// the read buffer's end.  False at the end.
  bool NextView(CellRecord& record, std::string_view& text);
  /// The marks of the records appended so far, in file order: the first record, the first
  /// of each write buffer and of each record longer than it, and (up to the most marks) one
  /// at least every mark interval, so that the store can be read in pieces on several
  /// threads (ReadPiece, ForEachRecord).
  std::size_t MarkCount() const { return marks_.size(); }
  /// Mark `i` (< MarkCount()).
  RecordMark Mark(std::size_t i) const {
    return {marks_[i] >> kMarkColumnBits, static_cast<int>(marks_[i] & kMarkColumnMask)};
  }
  /// The number of marks at or before file offset `offset`.
  std::size_t MarksUpTo(std::uint64_t offset) const;
  /// The bytes on disk (every record appended, after Rewind).
  std::uint64_t Size() const { return fileSize_; }
  /// The file offset of the record that Next or NextView reads next.
  std::uint64_t Position() const { return readOffset_ - (readBuffer_.size() - readPos_); }
  /// Reads the `size` bytes at `offset` into `bytes`; safe on any thread on bytes written
  /// already, while records are appended too.  A failure is "Cannot read DIRECTORY: REASON".
  void ReadPiece(std::uint64_t offset, std::size_t size, std::string& bytes) const;
  /// Calls `use(record, text)` for each record of `bytes`, whole records as ReadPiece reads
  /// them between piece starts (record.text is left alone); false when `bytes` end inside
  /// a record.
  template <class Use>
  static bool ForEachRecord(std::string_view bytes, Use&& use);

  /// The number of records appended since the last Clear.
  std::uint64_t Count() const { return count_; }
  /// The file's path (empty before Create).
  const std::string& Path() const { return path_; }
  /// The folder named in failures.
  const std::string& Directory() const { return directory_; }
  /// Removes the file now (idempotent).
  void Remove();

 private:
  void FlushWrites();
  void MarkRecord(std::uint64_t offset);
  void AppendParts(int column, int align, std::string_view head, std::string_view tail,
                   bool dataText);
  void WriteAt(std::string_view bytes);  // at the end of the file
  bool ReadExact(char* out, size_t count);

  int fd_ = -1;
  std::string path_;
  std::string directory_;
  // Records not yet written: the first writeUsed_ of writeBufferSize_ bytes, allocated
  // at the first Append.
  std::unique_ptr<char[]> writeBuffer_;
  std::size_t writeUsed_ = 0;
  std::uint64_t fileSize_ = 0;  // bytes on disk
  std::uint64_t count_ = 0;
  std::string readBuffer_;
  std::size_t writeBufferSize_;
  // Marks packed as offset << kMarkColumnBits | previous column: 8 bytes each, a store
  // of many GB keeps them in a few MB.
  static constexpr int kMarkColumnBits = 5;
  static constexpr std::uint64_t kMarkColumnMask = (1u << kMarkColumnBits) - 1;
  static_assert(STORE_COLUMNS <= static_cast<int>(kMarkColumnMask));
  std::size_t markInterval_;
  std::size_t mostMarks_;
  std::vector<std::uint64_t> marks_;
  std::uint64_t nextMark_ = 0;  // a record from this offset on is marked
  int lastColumn_ = 0;          // column of the last record of a table column
  StoreWatcher* watcher_ = nullptr;
  std::string crossing_;  // a record's text that crosses the read buffer's end (NextView)
  size_t readPos_ = 0;
  std::uint64_t readOffset_ = 0;  // file offset of readBuffer_'s end
};

/// The size of a stored record's header: column code, alignment code, data-text flag and
/// the text's 8-byte length.
inline constexpr std::size_t CELL_RECORD_HEADER = 11;

/// Sets the fields of `record` from a stored header (CELL_RECORD_HEADER bytes at `header`)
/// and returns the size of the text that follows it.
inline std::uint64_t ReadRecordHeader(const char* header, CellRecord& record) {
  record.column = ColumnFromCode(static_cast<unsigned char>(header[0]));
  record.align = static_cast<unsigned char>(header[1]);
  record.dataText = header[2] != 0;
  std::uint64_t size = 0;
  std::memcpy(&size, header + 3, sizeof size);
  return size;
}

template <class Use>
bool CellStore::ForEachRecord(std::string_view bytes, Use&& use) {
  CellRecord record;
  while (!bytes.empty()) {
    if (bytes.size() < CELL_RECORD_HEADER) return false;
    const std::uint64_t size = ReadRecordHeader(bytes.data(), record);
    bytes.remove_prefix(CELL_RECORD_HEADER);
    if (size > bytes.size()) return false;
    use(record, bytes.substr(0, static_cast<std::size_t>(size)));
    bytes.remove_prefix(static_cast<std::size_t>(size));
  }
  return true;
}

/// The folder for scratch files: $TMPDIR when set and not empty, else /tmp.
std::string ScratchDirectory();

/// Creates a private scratch file "boxgrid-XXXXXX" (mkstemp, 0600) in `directory` and
/// registers it in `slot` for removal on a fatal signal, signals blocked meanwhile; sets
/// `path` and returns the descriptor.  A failure is "Cannot create DIRECTORY: REASON".
int CreateScratchFile(const std::string& directory, ScratchSlot slot, std::string& path);

/// Closes `fd` (when open), unregisters `slot` and removes `path` (when set); idempotent.
void RemoveScratchFile(int& fd, std::string& path, ScratchSlot slot);

}  // namespace common
