/*
 * Checks the scratch store against real files: where the file is created and when it goes, that
 * records come back byte for byte, and where marks fall. Most tests append, call Rewind and read
 * back, as reading sees only what has been flushed. The piece tests shrink the write buffer to a
 * few dozen bytes, so that flushes, oversized records and marks all occur with little data. They
 * read through ReadEveryPiece or compare marks with the offsets that NextView passes.
 */
#include "common/cell_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/early_end.h"
#include "common/test_dir.h"

namespace common {
namespace {

// Sets $TMPDIR for one test and puts the old value back.
class TmpdirOverride {
 public:
  explicit TmpdirOverride(const char* value) {
    // Copied at once, because changing the environment may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", value, 1);
    }
  }
  ~TmpdirOverride() {
    if (old_) {
      ::setenv("TMPDIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  // Empty when the variable was not set, which differs from set to an empty text: the destructor
  // then unsets it.
  std::optional<std::string> old_;
};

// Names come in the order the directory gives them, which is unspecified; the callers here only
// ask whether there are none.
std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(ColumnCodeTest, SkipsTheLineEndCodes) {
  for (int column = 1; column <= 20; ++column) {
    int code = ColumnCode(column);
    // The codes must miss 10 to 13, and the next check shows that each still leads back to its
    // column.
    EXPECT_TRUE(code < 10 || code > 13) << column;
    EXPECT_EQ(ColumnFromCode(code), column);
  }
  EXPECT_EQ(ColumnCode(9), 9);
  EXPECT_EQ(ColumnCode(10), 14);
  EXPECT_EQ(ColumnCode(20), 24);
}

TEST(CellStoreTest, CreatesAPrivateFileInTmpdir) {
  TestDir dir;
  // Declared after dir and before store: the store's file is removed first, then the variable is
  // restored, and dir is destroyed last.
  TmpdirOverride tmpdir(dir.Path().c_str());
  EXPECT_EQ(ScratchDirectory(), dir.Path());
  CellStore store;
  store.Create();
  EXPECT_EQ(store.Directory(), dir.Path());
  const std::string name = std::filesystem::path(store.Path()).filename().string();
  EXPECT_EQ(name.rfind("boxgrid-", 0), 0u) << name;
  EXPECT_EQ(std::filesystem::path(store.Path()).parent_path().string(), dir.Path());
  struct stat st {};
  ASSERT_EQ(::stat(store.Path().c_str(), &st), 0);
  // The group and others get no access, whatever the umask of the test run.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(CellStoreTest, EmptyOrUnsetTmpdirMeansTmp) {
  {
    TmpdirOverride unset(nullptr);
    EXPECT_EQ(ScratchDirectory(), "/tmp");
  }
  // Set but empty must count as not set, otherwise the file would land in the root directory.
  TmpdirOverride empty("");
  EXPECT_EQ(ScratchDirectory(), "/tmp");
  CellStore store;
  store.Create();
  EXPECT_EQ(store.Path().rfind("/tmp/boxgrid-", 0), 0u) << store.Path();
}

TEST(CellStoreTest, CarriesEveryByteAndEveryColumnIntact) {
  TestDir dir;
  CellStore store;
  store.Create(dir.Path());
  std::vector<CellRecord> records;
  std::string all;
  // One text with each of the 256 byte values, NUL and the line ends among them; the stored
  // length, not a delimiter, ends a text.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  records.push_back({1, 6, all});
  records.push_back({2, 1, ""});
  records.push_back({3, 2, "\r\n"});
  records.push_back({4, 3, std::string("\0", 1)});
  records.push_back({5, 4, "line\r\nnext\rlone\nend"});
  for (int column = 1; column <= 20; ++column)
    records.push_back({column, 1 + column % 6, "c" + std::to_string(column)});
  // About 10 MB against a buffer of 262144 bytes: the record bypasses the write buffer, and
  // reading it back refills the read buffer some 40 times.
  records.push_back({20, 5, std::string(10 * 1024 * 1024, '\n') + all});
  for (const CellRecord& r : records) store.Append(r);
  EXPECT_EQ(store.Count(), records.size());

  // The second pass shows that Rewind can be repeated; with nothing left to flush it only resets
  // the read position.
  for (int pass = 0; pass < 2; ++pass) {
    store.Rewind();
    CellRecord got;
    for (const CellRecord& want : records) {
      ASSERT_TRUE(store.Next(got));
      EXPECT_EQ(got.column, want.column);
      EXPECT_EQ(got.align, want.align);
      ASSERT_EQ(got.text.size(), want.text.size());
      EXPECT_TRUE(got.text == want.text) << "column " << want.column;
    }
    EXPECT_FALSE(store.Next(got));
  }
}

TEST(CellStoreTest, ClearStartsANewTable) {
  TestDir dir;
  CellStore store;
  store.Create(dir.Path());
  // Both records fit the default write buffer (200011 + 14 bytes), so it is Rewind that puts them
  // on disk.
  store.Append(1, 1, std::string(200000, 'x'));
  store.Append(2, 1, "old");
  store.Rewind();
  CellRecord got;
  ASSERT_TRUE(store.Next(got));
  // Called with "old" still unread in the read buffer, so Clear must drop those bytes as well as
  // the file's.
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  store.Rewind();
  EXPECT_FALSE(store.Next(got));
  store.Append(7, 3, "new");
  store.Rewind();
  ASSERT_TRUE(store.Next(got));
  EXPECT_EQ(got.column, 7);
  EXPECT_EQ(got.align, 3);
  EXPECT_EQ(got.text, "new");
  EXPECT_FALSE(store.Next(got));
  // The one new record takes 11 + 3 = 14 bytes; a larger file would mean that the old table was
  // not cut off.
  EXPECT_LT(std::filesystem::file_size(store.Path()), 100u);
}

TEST(CellStoreTest, IsRemovedWhenTheRunEndsEarly) {
  TestDir dir;
  std::string path;
  try {
    CellStore store;
    store.Create(dir.Path());
    store.Append(1, 1, "cell");
    // Copied out of the block, since the store and its path are gone by the time the file is
    // looked for.
    path = store.Path();
    ASSERT_TRUE(std::filesystem::exists(path));
    // Leaves the block as a RunEnd exception, so unwinding runs the store's destructor, which
    // removes the file.
    EndRun(253);
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, 253);
  }
  ASSERT_FALSE(path.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(CellStoreTest, RemoveIsIdempotent) {
  TestDir dir;
  CellStore store;
  store.Create(dir.Path());
  store.Remove();
  // Finds no descriptor and no path left and does nothing; the destructor makes a third such call.
  store.Remove();
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST(CellStoreTest, MissingFolderIsAnIoFailureNamingIt) {
  TestDir dir;
  const std::string missing = dir.Join("gone");
  TmpdirOverride tmpdir(missing.c_str());
  CellStore store;
  try {
    // Fails before a path is set, so the store's destructor has nothing to remove. The message
    // names the folder, not the file name tried in it.
    store.Create();
    FAIL() << "created a store in a missing folder";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.message, "Cannot create " + missing + ": No such file or directory");
    EXPECT_FALSE(end.toStderr);
  }
}

TEST(CellStoreTest, FolderWithTrailingSlashIsNamedAsGiven) {
  TestDir dir;
  const std::string given = dir.Path() + "/";
  TmpdirOverride tmpdir(given.c_str());
  CellStore store;
  store.Create();
  // The folder is kept as given for messages, while the file's path gets no second slash.
  EXPECT_EQ(store.Directory(), given);
  EXPECT_EQ(std::filesystem::path(store.Path()).parent_path().string(), dir.Path());
}

}  // namespace
}  // namespace common

namespace common {
namespace {

// Reads the store piece by piece, between its marks, handing every record to `use`;
// false when a piece ends inside a record.
template <class Use>
bool ReadEveryPiece(const CellStore& store, Use&& use) {
  std::vector<std::uint64_t> starts;
  for (std::size_t m = 0; m < store.MarkCount(); ++m) starts.push_back(store.Mark(m).offset);
  // The end of the file closes the last piece, so n marks give n pieces. The caller must have
  // called Rewind, or the records still buffered would be missing.
  starts.push_back(store.Size());
  std::string bytes;
  bool whole = true;
  for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
    store.ReadPiece(starts[p], static_cast<std::size_t>(starts[p + 1] - starts[p]), bytes);
    // ForEachRecord stands first, so the remaining pieces are still read after one has failed.
    whole = CellStore::ForEachRecord(bytes, use) && whole;
  }
  return whole;
}

// Read piece by piece, between the marks, the store gives back every record in order:
// marks are records, also around a text longer than the write buffer.
TEST(CellStorePiecesTest, PiecesHoldWholeRecords) {
  TestDir dir;
  // With 32 bytes, "a" (12) and "" (11) share a buffer. The long text (111) forces them out and
  // goes straight to the file at offset 23, and "bc" starts a new buffer at 134.
  CellStore store(32);
  store.Create(dir.Path());
  const std::vector<std::string> texts = {"a", "", std::string(100, 'x'), "bc", "def", "\x01"};
  std::string expected;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      store.Append(static_cast<int>(i % 20) + 1, 2, texts[i], i % 2 == 0);
      // Column, kind and text are joined with a bar, so a lost, swapped or cut record changes the
      // string.
      expected += std::to_string(i % 20 + 1) + (i % 2 == 0 ? "d" : "m") + texts[i] + "|";
    }
  }
  store.Rewind();
  ASSERT_GT(store.MarkCount(), 3u);
  EXPECT_EQ(store.Mark(0).offset, 0u);
  std::string read;
  EXPECT_TRUE(ReadEveryPiece(store, [&read](const CellRecord& r, std::string_view t) {
    read += std::to_string(r.column) + (r.dataText ? "d" : "m") + std::string(t) + "|";
  }));
  EXPECT_EQ(read, expected);
  // A piece cut inside a record says so.
  std::string bytes;
  // Five bytes are less than the 11 of a header, so no record is handed over.
  store.ReadPiece(0, 5, bytes);
  EXPECT_FALSE(CellStore::ForEachRecord(bytes, [](const CellRecord&, std::string_view) {}));
}

}  // namespace
}  // namespace common

namespace common {
namespace {

// A record written from two pieces reads back as one text, whole in its piece, also when
// the two together outgrow the write buffer.
TEST(CellStorePiecesTest, JoinedRecordsReadBackWhole) {
  TestDir dir;
  CellStore store(32);
  store.Create(dir.Path());
  // The empty pair is stored as a bare header. Records of 52, 51 and 43 bytes (third, fourth and
  // last) exceed the buffer of 32 and are written as header, head and tail; the others are copied
  // into the buffer.
  const std::pair<std::string, std::string> parts[] = {{"a", " "},
                                                       {"", ""},
                                                       {std::string(40, 'x'), " "},
                                                       {"", std::string(40, 'y')},
                                                       {"bc", "d"},
                                                       {std::string(31, 'z'), "!"}};
  std::string expected;
  for (const auto& [head, tail] : parts) {
    store.AppendJoined(3, 6, head, tail);
    expected += head + tail + "|";
  }
  store.Rewind();
  std::string read;
  EXPECT_TRUE(ReadEveryPiece(store, [&read](const CellRecord& r, std::string_view t) {
    EXPECT_EQ(r.column, 3);
    EXPECT_EQ(r.align, 6);
    EXPECT_FALSE(r.dataText);
    read += std::string(t) + "|";
  }));
  EXPECT_EQ(read, expected);
  // Two pieces still count as one record.
  EXPECT_EQ(store.Count(), std::size(parts));
}

}  // namespace
}  // namespace common

namespace common {
namespace {

// Marks fall on records at least every mark interval and at every write buffer, each with
// the last table column before it; a store emptied starts them again.  Past the most
// marks, only write buffers are marked.
TEST(CellStorePiecesTest, MarksCarryTheColumnBefore) {
  TestDir dir;
  // The small buffer is flushed every few records, while the large one holds the whole table, so
  // there only the interval sets marks after the first.
  for (const std::size_t buffer : {std::size_t{40}, std::size_t{1} << 16}) {
    CellStore few(buffer, 1, 4);
    few.Create(dir.Path());
    for (int i = 0; i < 40; ++i) few.Append(1, 1, "abcdefgh");  // 19 bytes a record
    few.Rewind();
    // Two records a buffer of 40: each record marked until the fourth mark, then the 18
    // buffers left; in one large buffer, the first four records alone.
    EXPECT_EQ(few.MarkCount(), buffer == 40 ? 22u : 4u);
    CellStore store(buffer, 30);
    store.Create(dir.Path());
    // The second round fails if Clear leaves anything behind: the first table ends with column 3,
    // yet the new first mark must report 0.
    for (int round = 0; round < 2; ++round) {
      store.Clear();
      // 0 and 21 lie outside the table's columns, so the record after one of them must still see
      // the column before it: after 2, 0 comes 3, whose previous column is 2.
      const int columns[] = {1, 2, 0, 3, 21, 1, 5, 5, 2, 20, 1, 4};
      std::vector<std::uint64_t> offsets;
      std::vector<int> before;  // the last column 1..20 before each record
      int last = 0;
      for (int i = 0; i < 40; ++i) {
        const int c = columns[i % std::size(columns)];
        before.push_back(last);
        // Lengths of 0 to 8 give records of 11 to 19 bytes, so marks do not fall at a regular
        // step.
        store.Append(c, 1, std::string(static_cast<std::size_t>(i % 9), 'x'));
        if (c >= 1 && c <= STORE_COLUMNS) last = c;
      }
      store.Rewind();
      CellRecord record;
      std::string_view text;
      // The position is taken before each read, which makes it the offset where that record
      // starts.
      for (std::uint64_t at = store.Position(); store.NextView(record, text); at = store.Position())
        offsets.push_back(at);
      ASSERT_EQ(offsets.size(), before.size());
      ASSERT_GT(store.MarkCount(), 2u);
      std::uint64_t lastMark = 0;
      for (std::size_t m = 0, r = 0; r < offsets.size(); ++r) {
        const bool marked = m < store.MarkCount() && store.Mark(m).offset == offsets[r];
        // Only the marks that must exist are demanded here. Others may come sooner, at the start
        // of a write buffer, and are checked below like the rest.
        if (r == 0 || offsets[r] >= lastMark + 30) {
          EXPECT_TRUE(marked) << "record " << r;
        }
        if (!marked) continue;
        EXPECT_EQ(store.Mark(m).previousColumn, before[r]) << "record " << r;
        EXPECT_EQ(store.MarksUpTo(offsets[r]), m + 1);
        // One byte before a mark, that mark is not counted yet. Offset 0 has no byte before it, so
        // the first record is asked about itself and gives 1.
        EXPECT_EQ(store.MarksUpTo(offsets[r] - (r > 0 ? 1 : 0)), r > 0 ? m : 1);
        lastMark = offsets[r];
        ++m;
      }
    }
  }
}

}  // namespace
}  // namespace common
