// GetOpenFileNameA over the headless chooser: the request record's sizes, its
// filters and folder as the chooser gets them, and what a choice writes back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/dialogs.h"
#include "backend/headless_dialogs.h"
#include "temp_folder.h"
#include "win32/dialogs.h"

namespace {

using vx::backend::HeadlessDialogBackend;

// Drives GetOpenFileNameA with no screen. SetUp clears the shared headless chooser and fills a
// request that is valid as it stands; a test then alters a field or two, queues an answer or a
// cancel, and makes the call. What the chooser was given is read from its recorded requests, what
// the caller gets from the record and the file buffer. The filter list needs two zeros at its end:
// the one written here and the literal's own terminator.
constexpr char kFilter[] = "Pictures\0*.jpg;*.png\0Bitmaps\0*.bmp\0All\0*.*\0";

class OpenFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::backend::SetCurrentDialogs(nullptr);
    dialogs().Reset();
    std::memset(&request, 0, sizeof(request));
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    request.lpstrFilter = kFilter;
    request.lpstrFile = file;
    request.nMaxFile = sizeof(file);
    request.lpstrInitialDir = "C:\\";
    request.lpstrTitle = "Pick one";
    request.Flags = OFN_FILEMUSTEXIST;
    // Two dots and capitals on purpose: the extension has to start after the last dot, giving
    // "JPG" and not "final.JPG", with its case kept.
    existing = folder / "Photo.final.JPG";
    vx::test::WriteFile(existing, "x");
  }
  static vx::backend::HeadlessDialogs& dialogs() { return HeadlessDialogBackend(); }

  vx::test::TempFolder folder;
  std::string existing;
  char file[256] = "";
  OPENFILENAMEA request;
};

TEST_F(OpenFileDialogTest, TheChooserGetsTheRequest) {
  dialogs().QueueFileCancel();
  EXPECT_FALSE(GetOpenFileNameA(&request));
  ASSERT_EQ(dialogs().FileChoosers().size(), 1u);
  const auto& got = dialogs().FileChoosers()[0].request;
  EXPECT_EQ(got.title, "Pick one");
  EXPECT_EQ(got.folder, "/");  // the drive's root is the file system's
  EXPECT_TRUE(got.mustExist);
  EXPECT_EQ(got.owner, 0u);  // not owned by a dialog of ours
  ASSERT_EQ(got.filters.size(), 3u);
  EXPECT_EQ(got.filters[0].description, "Pictures");
  EXPECT_EQ(got.filters[0].pattern, "*.jpg;*.png");
  EXPECT_EQ(got.filters[2].description, "All");
  EXPECT_EQ(got.filters[2].pattern, "*.*");
}

// nFilterIndex counts from one and selectedFilter from zero, so index 2 selects entry 1, the
// bitmaps.
TEST_F(OpenFileDialogTest, TheFilterIndexPicksAPair) {
  struct Case {
    DWORD index;
    int selected;
  };
  // 0 names the custom filter, which is not kept: the first pair is taken, as
  // for an index beyond the list.
  for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 0}}) {
    // Drops the chooser recorded in the round before, so that the count is one again and entry 0
    // belongs to this index.
    dialogs().Reset();
    request.nFilterIndex = c.index;
    dialogs().QueueFileCancel();
    GetOpenFileNameA(&request);
    ASSERT_EQ(dialogs().FileChoosers().size(), 1u);
    EXPECT_EQ(dialogs().FileChoosers()[0].request.selectedFilter, c.selected) << c.index;
  }
}

TEST_F(OpenFileDialogTest, AFilterListEndsAtItsEmptyTextOrAMissingPattern) {
  // After "Orphan" comes the empty text that closes the list, where its pattern would stand. The
  // incomplete pair is dropped and the complete one before it is kept.
  static const char kDangling[] = "Pictures\0*.jpg\0Orphan\0";
  request.lpstrFilter = kDangling;
  dialogs().QueueFileCancel();
  GetOpenFileNameA(&request);
  ASSERT_EQ(dialogs().FileChoosers().size(), 1u);
  EXPECT_EQ(dialogs().FileChoosers()[0].request.filters.size(), 1u);
}

TEST_F(OpenFileDialogTest, AChoiceWritesTheFullPathAndItsOffsets) {
  dialogs().QueueFileAnswer(existing);
  ASSERT_TRUE(GetOpenFileNameA(&request));
  EXPECT_EQ(std::string(file), existing);
  // Both offsets count from the start of the buffer, so adding one to file gives the tail of the
  // path from there.
  EXPECT_EQ(std::string(file + request.nFileOffset), "Photo.final.JPG");
  EXPECT_EQ(std::string(file + request.nFileExtension), "JPG");
}

TEST_F(OpenFileDialogTest, BothRecordSizesAreAcceptedAndNoOther) {
  for (DWORD size : {OPENFILENAME_SIZE_VERSION_400A, static_cast<DWORD>(sizeof(OPENFILENAMEA))}) {
    request.lStructSize = size;
    dialogs().QueueFileAnswer(existing);
    EXPECT_TRUE(GetOpenFileNameA(&request)) << size;
  }
  // Clears the two choosers shown above, so that the list can be empty at the end only if none of
  // the refused sizes opened one.
  dialogs().Reset();
  // The size has to be exact, not merely large enough: one byte more than the full record is
  // refused too.
  for (DWORD size : {0u, 75u, 77u, static_cast<DWORD>(sizeof(OPENFILENAMEA) + 1)}) {
    request.lStructSize = size;
    EXPECT_FALSE(GetOpenFileNameA(&request)) << size;
  }
  EXPECT_TRUE(dialogs().FileChoosers().empty());  // refused before anything was shown
  EXPECT_FALSE(GetOpenFileNameA(nullptr));
}

TEST_F(OpenFileDialogTest, APathThatDoesNotFitChangesNothing) {
  std::strcpy(file, "before");
  request.nMaxFile = static_cast<DWORD>(existing.size());  // one short of the terminator
  // A planted value: still finding 11 after the failed call shows that the offset was left alone
  // along with the buffer.
  request.nFileOffset = 11;
  dialogs().QueueFileAnswer(existing);
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_STREQ(file, "before");
  EXPECT_EQ(request.nFileOffset, 11);
  request.nMaxFile = static_cast<DWORD>(existing.size() + 1);  // exactly fits
  dialogs().QueueFileAnswer(existing);
  EXPECT_TRUE(GetOpenFileNameA(&request));
  EXPECT_EQ(std::string(file), existing);
}

TEST_F(OpenFileDialogTest, CancelAndRefusedChoicesChangeNothing) {
  std::strcpy(file, "before");
  dialogs().QueueFileCancel();
  EXPECT_FALSE(GetOpenFileNameA(&request));
  dialogs().QueueFileAnswer(folder / "missing.jpg");  // refused: the file must exist
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_STREQ(file, "before");
  EXPECT_EQ(dialogs().FileChoosers()[1].refused.size(), 1u);
  // A cancel counts as an answer, a refused path does not, so of the two choosers only the second
  // is unanswered.
  EXPECT_EQ(dialogs().UnansweredChoosers(), 1u);
}

}  // namespace
