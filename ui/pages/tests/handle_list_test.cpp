// The sheet's lists: order of walks, nested walks, moves and deletes, and
// what stays unchanged when a block cannot be had or locked.
#include "ui_pages/handle_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/internal/kernel_hooks.h"

namespace {

// Drives the handle list functions on global memory blocks and checks the outcome through the
// HandleList header and by whole walks. Every element is one block that begins with
// HandleListLinks, so Record repeats that layout and puts its value behind the links. The fixture
// starts each test with an empty list and clears it afterwards, and the count of live blocks must
// then be back where it began. A test that arms an allocation failure or damages a chain has to
// undo it before it ends or walks the list again.
struct Record {
  HandleListLinks links;
  int value;
};

class HandleListTest : public ::testing::Test {
 protected:
  // The hooks are reset before the count is taken, so a failure armed elsewhere cannot reach this
  // test. The count is the baseline that TearDown compares with.
  void SetUp() override {
    plat::ResetMemoryHooks();
    blocks_ = plat::LiveMemoryBlocks();
    InitHandleList(&list_, sizeof(Record));
  }
  void TearDown() override {
    plat::ResetMemoryHooks();
    // The clear has to come before the count, since the elements still in the list are live blocks
    // until then.
    EXPECT_TRUE(ClearHandleList(&list_));
    EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_) << "blocks left behind";
  }

  // The block is locked only while the value is written, and the list keeps owning the returned
  // handle. The lock result is used unchecked, so do not call this with an allocation failure
  // armed.
  HGLOBAL Add(int value) {
    HGLOBAL h = AddHandleListElement(&list_);
    auto* r = static_cast<Record*>(GlobalLock(h));
    r->value = value;
    GlobalUnlock(h);
    return h;
  }

  // One whole walk, as every user walks.
  std::vector<int> Walk() {
    std::vector<int> values;
    // A failed push gives an empty vector, just as an empty list does. No pop follows the loop
    // because the null at the end closes the walk.
    if (!PushHandleListCursor(&list_)) return values;
    while (void* p = NextHandleListElement(&list_)) values.push_back(static_cast<Record*>(p)->value);
    return values;
  }

  HandleList list_{};
  size_t blocks_ = 0;
};

TEST_F(HandleListTest, WalkOfAnEmptyListEndsAtOnceAndClosesItself) {
  ASSERT_TRUE(PushHandleListCursor(&list_));
  EXPECT_EQ(NextHandleListElement(&list_), nullptr);
  EXPECT_EQ(list_.cursorTop, nullptr);
  // The null above already removed the cursor, so there is none left to pop.
  EXPECT_FALSE(PopHandleListCursor(&list_));
  EXPECT_EQ(NextHandleListElement(&list_), nullptr) << "no walk open";
}

TEST_F(HandleListTest, WalkYieldsInOrderAndClosesAtTheEnd) {
  Add(1);
  Add(2);
  Add(3);
  EXPECT_EQ(list_.count, 3);
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list_.cursorTop, nullptr);
}

TEST_F(HandleListTest, ElementsAreZeroFilledBlocksOfTheListsSize) {
  HGLOBAL h = AddHandleListElement(&list_);
  // The element size given to InitHandleList includes the links, so nothing is added to it.
  EXPECT_EQ(GlobalSize(h), sizeof(Record));
  auto* r = static_cast<Record*>(GlobalLock(h));
  EXPECT_EQ(r->value, 0);
  EXPECT_EQ(HandleListPayload(r), &r->value);
  GlobalUnlock(h);
}

TEST_F(HandleListTest, NestedWalksKeepTheirOwnPlaces) {
  Add(1);
  Add(2);
  Add(3);
  ASSERT_TRUE(PushHandleListCursor(&list_));
  auto* outer = static_cast<Record*>(NextHandleListElement(&list_));
  ASSERT_EQ(outer->value, 1);
  // Kept to show that the pop below brings back this very cursor.
  HandleListCursor* outerFrame = list_.cursorTop;

  ASSERT_TRUE(PushHandleListCursor(&list_));
  EXPECT_EQ(static_cast<Record*>(NextHandleListElement(&list_))->value, 1);
  EXPECT_EQ(static_cast<Record*>(NextHandleListElement(&list_))->value, 2);
  // The inner walk stops after two of three elements, so it must be popped by hand. Left open, it
  // would answer the outer walk's next call with 3 instead of 2.
  ASSERT_TRUE(PopHandleListCursor(&list_));
  EXPECT_EQ(list_.cursorTop, outerFrame);

  EXPECT_EQ(static_cast<Record*>(NextHandleListElement(&list_))->value, 2);
  EXPECT_EQ(static_cast<Record*>(NextHandleListElement(&list_))->value, 3);
  EXPECT_EQ(NextHandleListElement(&list_), nullptr);
  EXPECT_EQ(list_.cursorTop, nullptr);
}

TEST_F(HandleListTest, MoveToFrontReordersWithoutChangingTheCount) {
  Add(1);
  Add(2);
  HGLOBAL last = Add(3);
  ASSERT_TRUE(MoveHandleListElementToFront(&list_, last));
  EXPECT_EQ(Walk(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(list_.count, 3);
  EXPECT_EQ(list_.first, last);
  // The old middle is the end now; walking back from it reaches the front.
  HandleListLinks links{};
  auto* p = static_cast<HandleListLinks*>(GlobalLock(list_.last));
  links = *p;
  GlobalUnlock(list_.last);
  EXPECT_EQ(links.next, nullptr);
  EXPECT_NE(links.prev, nullptr);
}

TEST_F(HandleListTest, DeleteUnlinksFirstMiddleAndLast) {
  HGLOBAL a = Add(1), b = Add(2), c = Add(3), d = Add(4);
  ASSERT_TRUE(DeleteHandleListElement(&list_, b));
  EXPECT_EQ(Walk(), (std::vector<int>{1, 3, 4}));
  ASSERT_TRUE(DeleteHandleListElement(&list_, a));
  ASSERT_TRUE(DeleteHandleListElement(&list_, d));
  EXPECT_EQ(Walk(), (std::vector<int>{3}));
  // With 2, 1 and 4 gone from 1, 2, 3, 4, the one element left must be both ends of the list.
  EXPECT_EQ(list_.first, c);
  EXPECT_EQ(list_.last, c);
  EXPECT_EQ(list_.count, 1);
}

TEST_F(HandleListTest, AnotherListsElementIsRefusedByDeleteAndMove) {
  HandleList other{};
  InitHandleList(&other, sizeof(Record));
  HGLOBAL foreign = AddHandleListElement(&other);
  Add(1);
  Add(2);
  EXPECT_FALSE(DeleteHandleListElement(&list_, foreign));
  EXPECT_FALSE(MoveHandleListElementToFront(&list_, foreign));
  EXPECT_FALSE(DeleteHandleListElement(&list_, nullptr));
  EXPECT_EQ(Walk(), (std::vector<int>{1, 2}));
  // A refusal must leave the owning list intact too, not only the list that was passed.
  EXPECT_EQ(other.count, 1);
  EXPECT_EQ(other.first, foreign);
  // TearDown clears only list_, so this list's block would otherwise upset the block count.
  EXPECT_TRUE(ClearHandleList(&other));
}

TEST_F(HandleListTest, MissingListFailsEveryOperation) {
  EXPECT_EQ(InitHandleList(nullptr, 8), nullptr);
  EXPECT_EQ(AddHandleListElement(nullptr), nullptr);
  EXPECT_FALSE(ClearHandleList(nullptr));
  EXPECT_FALSE(PushHandleListCursor(nullptr));
  EXPECT_EQ(NextHandleListElement(nullptr), nullptr);
  EXPECT_FALSE(PopHandleListCursor(nullptr));
}

TEST_F(HandleListTest, FailedAllocationsLeaveTheListAsItWas) {
  Add(1);
  plat::FailNthAllocation(1);
  EXPECT_EQ(AddHandleListElement(&list_), nullptr);
  EXPECT_EQ(list_.count, 1);
  // Armed again because the failed add used up the first one; a cursor needs an allocation of its
  // own.
  plat::FailNthAllocation(1);
  EXPECT_FALSE(PushHandleListCursor(&list_));
  EXPECT_EQ(list_.cursorTop, nullptr);
  plat::ResetMemoryHooks();
  EXPECT_EQ(Walk(), (std::vector<int>{1}));
}

TEST_F(HandleListTest, ClearEmptiesKeepsTheSizeAndTheListWorksAgain) {
  Add(1);
  Add(2);
  ASSERT_TRUE(ClearHandleList(&list_));
  EXPECT_EQ(list_.count, 0);
  EXPECT_EQ(list_.first, nullptr);
  EXPECT_EQ(list_.last, nullptr);
  EXPECT_EQ(list_.elementSize, sizeof(Record));
  // Checked here as well as in TearDown, so the blocks are known to go with this clear and not a
  // later one.
  EXPECT_EQ(plat::LiveMemoryBlocks(), blocks_);
  Add(5);
  EXPECT_EQ(Walk(), (std::vector<int>{5}));
}

// A chain that runs into a block that cannot be locked stops the clear
// before anything is freed: the header never names freed blocks.
TEST_F(HandleListTest, ClearThatCannotLockABlockFreesNothing) {
  HGLOBAL a = Add(1), b = Add(2);
  Add(3);
  // A handle whose block is already freed serves as the one that cannot be locked.
  HGLOBAL gone = GlobalAlloc(GMEM_FIXED, 16);
  GlobalFree(gone);
  auto* links = static_cast<HandleListLinks*>(GlobalLock(b));
  HGLOBAL savedNext = links->next;
  links->next = gone;
  GlobalUnlock(b);

  // The chain is now a, b, gone. A clear that freed blocks as it went would have lost a before it
  // met the bad handle.
  EXPECT_FALSE(ClearHandleList(&list_));
  EXPECT_EQ(list_.first, a);
  EXPECT_EQ(list_.count, 3);
  EXPECT_NE(GlobalLock(a), nullptr) << "the first block is still alive";
  GlobalUnlock(a);

  // The chain is mended so that the clear in TearDown can reach the third block and succeed.
  links = static_cast<HandleListLinks*>(GlobalLock(b));
  links->next = savedNext;
  GlobalUnlock(b);
  plat::ResetMemoryHooks();  // the bad handle was counted
}

}  // namespace
