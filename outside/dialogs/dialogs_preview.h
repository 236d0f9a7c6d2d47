// English templates and bitmaps of the layout and watermark previews, booklet and poster pictures.
// Lists its resource entries in ENU_DIALOGS_PREVIEW (each ending in a comma).
#pragma once

#include <array>

#include "platform/windows.h"

namespace outside_preview {

// Page pictures: 24-bit bottom-up DIBs drawn at compile time. A first page
// has a title bar over its text lines and a picture below them; a later
// page has text lines and a smaller picture at its side.
constexpr int kPortraitW = 30, kPortraitH = 42;

constexpr unsigned Stride(int w) {
  return unsigned((w * 3 + 3) / 4 * 4);
}

struct PageLook {
  bool colour, first;
};

// 0x00RRGGBB of a pixel of a w x h page, y from the top.
constexpr unsigned PagePixel(int x, int y, int w, int h, PageLook look) {
  const unsigned white = 0xFFFFFF, rule = 0xA0A0A0;
  const unsigned title = look.colour ? 0x0040A0 : 0x404040;
  const unsigned sky = look.colour ? 0x60A0E0 : 0xB0B0B0;
  const unsigned land = look.colour ? 0x20A040 : 0x707070;
  const unsigned sun = look.colour ? 0xF0A000 : 0x303030;
  int m = w / 8 + 1;
  if (x < m || x >= w - m || y < m || y >= h - m) return white;
  if (look.first && y < m + h / 10) return title;
  int picTop = look.first ? h / 2 : h / 3, picLeft = look.first ? m : w / 2;
  int picBottom = look.first ? h - m - h / 8 : h / 3 + h / 4;
  if (x >= picLeft && y >= picTop && y < picBottom) {
    int sunX = picLeft + (w - m - picLeft) * 3 / 4, sunY = picTop + (picBottom - picTop) / 3;
    int dx = x - sunX, dy = y - sunY;
    if (dx * dx + dy * dy <= 4) return sun;
    return y < picTop + (picBottom - picTop) * 3 / 5 ? sky : land;
  }
  int line = look.first ? m + h / 10 + 2 : m + 1;
  if (y >= line && (y - line) % 3 == 0 && (x < picLeft - 1 || y >= picBottom || y < picTop)) return rule;
  return white;
}

template <int W, int H>
constexpr std::array<unsigned char, 40 + Stride(W) * H> PagePicture(PageLook look) {
  std::array<unsigned char, 40 + Stride(W) * H> b{};
  auto put32 = [&b](int at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[size_t(at + i)] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, unsigned(W));
  put32(8, unsigned(H));
  b[12] = 1;   // planes
  b[14] = 24;  // bits per pixel
  put32(20, Stride(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      unsigned rgb = PagePixel(x, y, W, H, look);
      size_t at = 40 + size_t(H - 1 - y) * Stride(W) + size_t(x) * 3;
      b[at] = static_cast<unsigned char>(rgb & 0xFF);
      b[at + 1] = static_cast<unsigned char>((rgb >> 8) & 0xFF);
      b[at + 2] = static_cast<unsigned char>((rgb >> 16) & 0xFF);
    }
  return b;
}

constexpr auto kColorFirstPortrait = PagePicture<kPortraitW, kPortraitH>({true, true});
constexpr auto kColorFirstLandscape = PagePicture<kPortraitH, kPortraitW>({true, true});
constexpr auto kMonoFirstPortrait = PagePicture<kPortraitW, kPortraitH>({false, true});
constexpr auto kMonoFirstLandscape = PagePicture<kPortraitH, kPortraitW>({false, true});
constexpr auto kColorLaterPortrait = PagePicture<kPortraitW, kPortraitH>({true, false});
constexpr auto kColorLaterLandscape = PagePicture<kPortraitH, kPortraitW>({true, false});
constexpr auto kMonoLaterPortrait = PagePicture<kPortraitW, kPortraitH>({false, false});
constexpr auto kMonoLaterLandscape = PagePicture<kPortraitH, kPortraitW>({false, false});

}  // namespace outside_preview

#define OUTSIDE_PREVIEW_BITMAP(id, pic) \
  plat_res::Raw(2, id, outside_preview::pic.data(), DWORD(outside_preview::pic.size())),

// 34x colour first pages, 35x monochrome first pages, 36x and 37x later
// pages; the last digit 0, 2-5 upright, 1, 6-9 turned (the booklet's own
// page shapes).
#define ENU_DIALOGS_PREVIEW                         \
  OUTSIDE_PREVIEW_BITMAP(340, kColorFirstPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(341, kColorFirstLandscape) \
  OUTSIDE_PREVIEW_BITMAP(342, kColorFirstPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(343, kColorFirstPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(344, kColorFirstPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(346, kColorFirstLandscape) \
  OUTSIDE_PREVIEW_BITMAP(348, kColorFirstLandscape) \
  OUTSIDE_PREVIEW_BITMAP(349, kColorFirstLandscape) \
  OUTSIDE_PREVIEW_BITMAP(350, kMonoFirstPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(351, kMonoFirstLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(352, kMonoFirstPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(353, kMonoFirstPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(354, kMonoFirstPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(356, kMonoFirstLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(358, kMonoFirstLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(359, kMonoFirstLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(360, kColorLaterPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(361, kColorLaterLandscape) \
  OUTSIDE_PREVIEW_BITMAP(362, kColorLaterPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(363, kColorLaterPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(364, kColorLaterPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(365, kColorLaterPortrait)  \
  OUTSIDE_PREVIEW_BITMAP(367, kColorLaterLandscape) \
  OUTSIDE_PREVIEW_BITMAP(368, kColorLaterLandscape) \
  OUTSIDE_PREVIEW_BITMAP(369, kColorLaterLandscape) \
  OUTSIDE_PREVIEW_BITMAP(370, kMonoLaterPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(371, kMonoLaterLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(372, kMonoLaterPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(373, kMonoLaterPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(374, kMonoLaterPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(375, kMonoLaterPortrait)   \
  OUTSIDE_PREVIEW_BITMAP(377, kMonoLaterLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(378, kMonoLaterLandscape)  \
  OUTSIDE_PREVIEW_BITMAP(379, kMonoLaterLandscape)
