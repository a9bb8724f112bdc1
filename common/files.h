// Checked, buffered file I/O: every open, read, write and close that fails ends the run
// with "Cannot OP NAME: REASON" and status 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/read_ahead.h"

namespace common {

/// A buffered writer on a file descriptor; failures are reported under `name`.
class FdWriter : public ByteSink {
 public:
  FdWriter() = default;
  /// Writes to `fd` (not owned); failures name `name`.
  FdWriter(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;
  ~FdWriter() override;

  void Write(std::string_view bytes) override;
  void Flush() override;
  /// Flushes without reporting failures (for paths that are ending anyway).
  void FlushQuietly() noexcept;

 protected:
  /// Called when a write fails with errno `err`; ends the run.
  [[noreturn]] virtual void Fail(int err);

  int fd_ = -1;
  std::string name_;
  std::string buffer_;
};

/// Standard output: a failure prints "Cannot write standard output: REASON" on standard error.
class StdoutWriter : public FdWriter {
 public:
  StdoutWriter() : FdWriter(1, "standard output") {}

 protected:
  [[noreturn]] void Fail(int err) override;
};

/// An output file, created (or emptied) on Create and written through a buffer.
class OutputFile : public FdWriter {
 public:
  OutputFile() = default;
  ~OutputFile() override;
  /// Creates `path`; failures are reported as "Cannot create NAME: ..." with `shownName`.
  void Create(const std::string& path, std::string_view shownName);
  /// Writes standard output instead ("Cannot write standard output: ..."); with `display`,
  /// the bytes are shown as a terminal of that mode shows a table (TerminalTableText).
  void CreateStandardOutput(std::optional<ConsoleMode> display);
  void Write(std::string_view bytes) override;
  /// Flushes and closes (standard output is flushed only); "Cannot write" or "Cannot
  /// close" on failure.
  void Close();
  /// True between Create and Close.
  bool IsOpen() const { return fd_ >= 0; }
  /// The path given to Create (empty for standard output).
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool owned_ = true;  // false for standard output, which stays open
  std::optional<ConsoleMode> display_;
};

/// A source of input lines, so that the scanners can be tested on in-memory texts.
class LineSource {
 public:
  virtual ~LineSource() = default;
  /// Reads the next line without its end (LF, or CR LF); false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  /// ReadLine as a view, valid until the next read; sources holding the bytes override it
  /// so that no line is copied.
  virtual bool ReadLineView(std::string_view& line);
  /// Skips the lines whose first byte is none of `firstBytes` (empty lines too) and reads
  /// the next one that begins with one of them, as ReadLineView; false at the end of input.
  /// `firstBytes` holds no LF.
  virtual bool ReadLineStartingWith(std::string_view firstBytes, std::string_view& line);

 private:
  std::string held_;  // the line of the default ReadLineView
};

/// Lines cut from a text held in memory (tests).
class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::string text) : text_(std::move(text)) {}
  bool ReadLine(std::string& line) override;
  bool ReadLineView(std::string_view& line) override;

 private:
  std::string text_;
  size_t pos_ = 0;
};

/// Cuts lines the way input files are read: a line ends at LF, one CR before the LF is
/// dropped, a last line without LF counts.  Shared by the file and string sources.
bool NextLine(std::string_view text, size_t& pos, std::string& line);
/// NextLine giving a view into `text`.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line);

/// An input file read as bytes or as lines, through a buffer.
class InputFile : public LineSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;
  /// Opens `path` for reading; failures are reported with `shownName`.
  void Open(const std::string& path, std::string_view shownName);
  /// Reads standard input (left open by Close); failures are reported with `shownName`.
  void OpenStandardInput(std::string_view shownName);
  /// The file's size in bytes (from fstat at open).
  std::uint64_t Size() const { return size_; }
  /// True when the input is a regular file, whose size is known; false for a pipe or device.
  bool IsRegular() const { return regular_; }
  /// True when the input is a terminal.
  bool IsTerminal() const;
  bool ReadLine(std::string& line) override;
  /// The view lies in the read buffer: no line is copied unless it crosses a refill.
  bool ReadLineView(std::string_view& line) override;
  /// Searches whole blocks for the bytes wanted (up to three) that follow an LF; the lines
  /// skipped are not cut.
  bool ReadLineStartingWith(std::string_view firstBytes, std::string_view& line) override;
  /// Lets the lines of a large regular file be read ahead on a thread of their own (when
  /// another CPU is usable): for a reader slower than the copying, which then overlaps it.
  void AllowReadAhead() { readAheadAllowed_ = true; }
  /// Appends up to `count` bytes to `out`; returns how many were read (0 at the end).
  size_t Read(std::string& out, size_t count);
  /// Reads up to `count` bytes to `to`; returns how many were read (0 at the end).
  size_t ReadInto(char* to, size_t count);
  /// Reads up to `count` bytes at `offset` of a regular file to `to`, leaving the reading
  /// position alone (safe from several threads at once); returns how many were read, fewer
  /// only at the end.
  size_t ReadAt(std::uint64_t offset, char* to, size_t count) const;
  /// Goes on reading a regular file at `offset`; the bytes buffered are dropped.
  void Seek(std::uint64_t offset);
  /// The file offset of the next byte to be read (of the next line after a line read).
  std::uint64_t NextOffset() const { return read_ - (end_ - pos_); }
  /// Closes the file; a close failure is reported.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  /// The file descriptor (-1 when closed), for reading the file by other means.
  int Descriptor() const { return fd_; }
  /// Ends the run with "Cannot read NAME: REASON" for errno `err`.
  [[noreturn]] void FailRead(int err) const;

 private:
  bool Fill();
  // Fill from the read-ahead thread: false at the end.
  bool FillAhead();
  // Starts reading ahead when the file is large and another CPU can do it.
  void MaybeReadAhead();
  // The position of the first LF at or after `from` among the bytes read, or end_.
  size_t FindLineEnd(size_t from);
  static constexpr size_t kNoneKnown = ~size_t{0};
  size_t KnownLineEnd(size_t from) const;

  // Takes `fd` (owned or not) and reads its size.
  void Adopt(int fd, bool owned);

  int fd_ = -1;
  bool owned_ = true;
  bool regular_ = true;
  std::string name_;
  std::uint64_t size_ = 0;
  std::string buffer_;  // bytes [pos_, end_) are read and not yet taken; the rest is room
  std::unique_ptr<ReadAhead> readAhead_;  // reads the file's blocks ahead, once started
  std::string spare_;                     // the buffer handed back to it next
  bool readAheadAllowed_ = false;
  bool readAheadTried_ = false;
  size_t pos_ = 0;
  size_t end_ = 0;
  std::uint64_t read_ = 0;  // the file offset just past the bytes read into buffer_
  bool eof_ = false;
  // The LFs of buffer_[lineEndsStart_, lineEndsStart_ + 64) as bits, when lineEndsKnown_:
  // one look at 64 bytes serves the several short lines they hold.
  std::uint64_t lineEnds_ = 0;
  size_t lineEndsStart_ = 0;
  bool lineEndsKnown_ = false;
};

}  // namespace common
