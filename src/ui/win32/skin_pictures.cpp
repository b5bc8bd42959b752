#include "ui/win32/skin_pictures.h"

#include <wincodec.h>

#include <iterator>
#include <string>

namespace morvane {
namespace {

constexpr const wchar_t* kResourceNames[] = {
    L"CHECK_OFF", L"CHECK_OFF_HOVER", L"CHECK_ON", L"CHECK_ON_HOVER", L"CLOSE",   L"MAXIMIZE",
    L"RESTORE",   L"MINIMIZE",        L"ROLLUP",   L"ROLLDOWN",       L"SYSMENU",
};
static_assert(std::size(kResourceNames) == kSkinPictureCount, "a name for every picture");
// Far larger than any picture of the skin; keeps the pixel buffer's size in
// range whatever the resource says.
constexpr UINT kMaxSide = 1024;

template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the decoders, for this thread while they run, whatever the caller
// has set up.
class ComScope {
 public:
  ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }

 private:
  HRESULT result_;
};

HBITMAP Decode(IWICImagingFactory& factory, HMODULE module, const std::wstring& name, int& width,
               int& height) {
  HRSRC found = ::FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return nullptr;
  const DWORD size = ::SizeofResource(module, found);
  HGLOBAL loaded = ::LoadResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data || size == 0) return nullptr;

  ComRef<IWICStream> stream;
  ComRef<IWICBitmapDecoder> decoder;
  ComRef<IWICBitmapFrameDecode> frame;
  ComRef<IWICBitmapSource> pixels;
  if (FAILED(factory.CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(const_cast<void*>(data)), size)) ||
      FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                             decoder.Out())) ||
      FAILED(decoder->GetFrame(0, frame.Out())) ||
      FAILED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.get(), pixels.Out()))) {
    return nullptr;
  }
  UINT w = 0, h = 0;
  if (FAILED(pixels->GetSize(&w, &h)) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) {
    return nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(w);
  info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  if (FAILED(pixels->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
    ::DeleteObject(bitmap);
    return nullptr;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return bitmap;
}

}  // namespace

std::unique_ptr<SkinPictures> SkinPictures::Load(HMODULE module) {
  ComScope com;
  ComRef<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
    return nullptr;
  }
  std::unique_ptr<SkinPictures> pictures(new SkinPictures);
  for (int i = 0; i < kSkinPictureCount; ++i) {
    for (int doubled = 0; doubled < 2; ++doubled) {
      Bitmap& bitmap = pictures->bitmaps_[i][doubled];
      const std::wstring name = std::wstring(kResourceNames[i]) + (doubled ? L"_2X" : L"");
      bitmap.handle = Decode(*factory.get(), module, name, bitmap.width, bitmap.height);
      if (!bitmap.handle) return nullptr;
    }
  }
  return pictures;
}

SkinPictures::~SkinPictures() {
  for (auto& scales : bitmaps_) {
    for (Bitmap& bitmap : scales) {
      if (bitmap.handle) ::DeleteObject(bitmap.handle);
    }
  }
}

SIZE SkinPictures::Size(SkinPicture picture, bool doubled) const {
  const Bitmap& bitmap = BitmapOf(picture, doubled);
  return {bitmap.width, bitmap.height};
}

void SkinPictures::Draw(HDC dc, SkinPicture picture, int dpi, const RECT& target) const {
  const Bitmap& bitmap = BitmapOf(picture, dpi >= 144);
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(source, bitmap.handle);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
               source, 0, 0, bitmap.width, bitmap.height, blend);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

}  // namespace morvane
