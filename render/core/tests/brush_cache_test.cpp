#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/internal/kernel_hooks.h"
#include "platform/windows.h"
#include "render_core/brush.h"

namespace {

// A hand-laid brush: header then eight tile blocks of the given sizes.
class TestBrush {
 public:
  explicit TestBrush(const std::vector<DWORD>& sizes) {
    DWORD at = sizeof(RealizedBrush);
    for (DWORD cb : sizes) at += cb;
    bytes_.assign(at, 0);
    at = sizeof(RealizedBrush);
    for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
      brush()->adwOffset[b] = at;
      at += sizes[b];
    }
    brush()->dwTilesEnd = at;
    brush()->adwOffset[BRUSH_TILE_BLOCKS] = at;
  }
  RealizedBrush* brush() { return reinterpret_cast<RealizedBrush*>(bytes_.data()); }
  // Every byte of every block and the levels from one seed.
  void Paint(BYTE seed) {
    for (int b = 0; b < BRUSH_TILE_BLOCKS; ++b) {
      BYTE* p = BrushBlock(brush(), b);
      for (DWORD i = 0; i < BrushBlockSize(brush(), b); ++i) p[i] = BYTE(seed + 7 * b + i);
      brush()->abInk[b] = BYTE(seed + b);
    }
    brush()->fPlanes = seed & 0x1E;
  }
  std::vector<BYTE> Tiles() { return {bytes_.begin() + sizeof(RealizedBrush), bytes_.end()}; }

 private:
  std::vector<BYTE> bytes_;
};

const std::vector<DWORD> kSizes = {26, 26, 4, 10, 26, 26, 4, 10};

class BrushCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = CreateBrushCache();
    ASSERT_NE(cache_, nullptr);
  }
  void TearDown() override {
    FreeBrushCache(cache_);
    plat::ResetMemoryHooks();
  }
  void Insert(DWORD color) {
    TestBrush b(kSizes);
    b.Paint(BYTE(color));
    BrushCacheInsert(color, cache_, b.brush(), kSizes.data());
  }
  bool Holds(DWORD color) {
    TestBrush b(kSizes);
    return BrushCacheLookup(color, cache_, b.brush()) != FALSE;
  }
  BrushCache* cache_ = nullptr;
};

TEST_F(BrushCacheTest, NewCacheIsEmpty) {
  EXPECT_EQ(cache_->cUsed, 0u);
  for (const BrushCacheEntry& e : cache_->entries) {
    EXPECT_EQ(e.dwKey, BRUSH_CACHE_NO_KEY);
    for (BYTE* p : e.apBlock) EXPECT_EQ(p, nullptr);
  }
  EXPECT_FALSE(Holds(0x000000));
  EXPECT_FALSE(Holds(BRUSH_CACHE_NO_KEY));
}

TEST_F(BrushCacheTest, HitRestoresTilesLevelsAndFlags) {
  TestBrush made(kSizes);
  made.Paint(0x42);
  EXPECT_FALSE(BrushCacheInsert(0x123456, cache_, made.brush(), kSizes.data()));
  EXPECT_EQ(cache_->cUsed, 1u);

  TestBrush again(kSizes);
  ASSERT_TRUE(BrushCacheLookup(0x123456, cache_, again.brush()));
  EXPECT_EQ(again.Tiles(), made.Tiles());
  EXPECT_EQ(memcmp(again.brush()->abInk, made.brush()->abInk, 8), 0);
  EXPECT_EQ(again.brush()->fPlanes, made.brush()->fPlanes);
  EXPECT_EQ(cache_->cHits, 1u);
  EXPECT_EQ(cache_->cLookups, 1u);
}

// The 129th colour takes the entry of the least recently used one; a hit
// makes an entry the most recent.
TEST_F(BrushCacheTest, FullCacheEvictsTheLeastRecentlyUsed) {
  for (DWORD c = 0; c < BRUSH_CACHE_ENTRIES; ++c) Insert(c);
  EXPECT_EQ(cache_->cUsed, DWORD(BRUSH_CACHE_ENTRIES));
  ASSERT_TRUE(Holds(0));  // colour 1 is now the oldest

  TestBrush b(kSizes);
  b.Paint(0x99);
  EXPECT_TRUE(BrushCacheInsert(0xABCDEF, cache_, b.brush(), kSizes.data()));
  EXPECT_EQ(cache_->cUsed, DWORD(BRUSH_CACHE_ENTRIES));
  EXPECT_FALSE(Holds(1));
  EXPECT_TRUE(Holds(0));
  EXPECT_TRUE(Holds(2));
  TestBrush back(kSizes);
  ASSERT_TRUE(BrushCacheLookup(0xABCDEF, cache_, back.brush()));
  EXPECT_EQ(back.Tiles(), b.Tiles());
}

TEST_F(BrushCacheTest, ClearFreesEveryBlockAndForgetsEveryColour) {
  const size_t before = plat::LiveMemoryBlocks();
  for (DWORD c = 0; c < 5; ++c) Insert(c);
  EXPECT_EQ(plat::LiveMemoryBlocks(), before + 5 * 8);
  BrushCacheClear(cache_);
  EXPECT_EQ(cache_->cUsed, 0u);
  EXPECT_EQ(plat::LiveMemoryBlocks(), before);
  for (DWORD c = 0; c < 5; ++c) EXPECT_FALSE(Holds(c));
  Insert(3);
  EXPECT_TRUE(Holds(3));
}

// An entry whose block could not be allocated does not answer with an empty
// tile; the next insert of that colour fills it.
TEST_F(BrushCacheTest, EntryMissingABlockIsNotAHit) {
  plat::FailNthAllocation(3);
  Insert(0x0000FF);
  plat::FailNthAllocation(0);
  EXPECT_FALSE(Holds(0x0000FF));
  Insert(0x0000FF);
  EXPECT_EQ(cache_->cUsed, 1u);
  EXPECT_TRUE(Holds(0x0000FF));
}

// Tiles of other sizes (screens changed without a clear) are never copied
// over a brush's blocks.
TEST_F(BrushCacheTest, EntryOfOtherBlockSizesIsNotAHit) {
  Insert(0x00FF00);
  TestBrush bigger({52, 52, 8, 20, 52, 52, 8, 20});
  EXPECT_FALSE(BrushCacheLookup(0x00FF00, cache_, bigger.brush()));
  EXPECT_TRUE(Holds(0x00FF00));
}

}  // namespace
