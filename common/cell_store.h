// The scratch cell store: the CellRecords of the table being collected, kept in a private
// temporary file (mkstemp, mode 0600, "boxgrid-" in $TMPDIR or /tmp) that never outlives
// the run.  Records are framed with a length, so any byte of a text is carried intact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

/// The scratch store of one run.
class CellStore {
 public:
  CellStore() = default;
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  /// Closes and removes the file.
  ~CellStore();

  /// Creates the file in `directory` ($TMPDIR when set and not empty, else /tmp when
  /// empty); a failure is "Cannot create DIRECTORY: REASON".
  void Create(std::string directory = {});
  /// Empties the store (a new table begins).
  void Clear();
  /// Appends one record.
  void Append(const CellRecord& record);
  /// Appends one record from its parts.
  void Append(int column, int align, std::string_view text, bool dataText = false);
  /// Starts reading from the first record (after the last Append).
  void Rewind();
  /// Reads the next record; false at the end.
  bool Next(CellRecord& record);
  /// Reads the next record's fields into `record` (its text left alone) and views its text
  /// in `text`, which stays valid until the next read; copies only a record that crosses
  /// the read buffer's end.  False at the end.
  bool NextView(CellRecord& record, std::string_view& text);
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
  void WriteAt(std::string_view bytes);  // at the end of the file
  bool ReadExact(char* out, size_t count);

  int fd_ = -1;
  std::string path_;
  std::string directory_;
  std::string writeBuffer_;
  std::uint64_t fileSize_ = 0;  // bytes on disk
  std::uint64_t count_ = 0;
  std::string readBuffer_;
  std::string crossing_;  // a record's text that crosses the read buffer's end (NextView)
  size_t readPos_ = 0;
  std::uint64_t readOffset_ = 0;  // file offset of readBuffer_'s end
};

/// The folder for scratch files: $TMPDIR when set and not empty, else /tmp.
std::string ScratchDirectory();

/// Creates a private scratch file "boxgrid-XXXXXX" (mkstemp, 0600) in `directory` and
/// registers it in `slot` for removal on a fatal signal, signals blocked meanwhile; sets
/// `path` and returns the descriptor.  A failure is "Cannot create DIRECTORY: REASON".
int CreateScratchFile(const std::string& directory, ScratchSlot slot, std::string& path);

/// Closes `fd` (when open), unregisters `slot` and removes `path` (when set); idempotent.
void RemoveScratchFile(int& fd, std::string& path, ScratchSlot slot);

}  // namespace common
