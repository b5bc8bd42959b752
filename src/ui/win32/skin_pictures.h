#pragma once

#include <windows.h>

#include <array>
#include <memory>

namespace morvane {

enum class SkinPicture {
  kCheckOff,
  kCheckOffHover,
  kCheckOn,
  kCheckOnHover,
  kClose,
  kMaximize,
  kRestore,
  kMinimize,
  kRollUp,
  kRollDown,
  kSystemMenu,
};
inline constexpr int kSkinPictureCount = 11;

// The skin's pictures, drawn by make_skin_images and stored as PNG in the
// program's resources at 1x and 2x, decoded once into premultiplied 32-bit
// bitmaps.
class SkinPictures {
 public:
  // Every picture at both scales from `module`'s resources; nullptr when any
  // is missing or cannot be decoded.
  static std::unique_ptr<SkinPictures> Load(HMODULE module);
  ~SkinPictures();
  SkinPictures(const SkinPictures&) = delete;
  SkinPictures& operator=(const SkinPictures&) = delete;

  // The picture's size in pixels, at 1x or 2x.
  SIZE Size(SkinPicture picture, bool doubled) const;

  // Blends the picture into `target`, taking the 2x one from 144 pixels per
  // inch up, and scaling it to the target's size.
  void Draw(HDC dc, SkinPicture picture, int dpi, const RECT& target) const;

 private:
  SkinPictures() = default;
  struct Bitmap {
    HBITMAP handle = nullptr;
    int width = 0, height = 0;
  };
  const Bitmap& BitmapOf(SkinPicture picture, bool doubled) const {
    return bitmaps_[static_cast<int>(picture)][doubled ? 1 : 0];
  }
  std::array<std::array<Bitmap, 2>, kSkinPictureCount> bitmaps_{};
};

}  // namespace morvane
