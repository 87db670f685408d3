#include "platform/PngDecoder.h"

#include <algorithm>
#include <array>
#include <new>

#ifdef _WIN32
#include <objbase.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>
#else
#include <png.h>
#endif

namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kBytesPerPixel = 4;

bool sizeIsAllowed(unsigned width, unsigned height) {
  return width > 0 && height > 0 && std::size_t{width} * height <= PngDecoder::kMostPixels;
}

}  // namespace

bool PngDecoder::hasPngSignature(const unsigned char* bytes, std::size_t size) {
  return size >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes);
}

#ifdef _WIN32

namespace {

using Microsoft::WRL::ComPtr;

// COM for the calling thread while the object lives: started here when the
// thread has not started it yet (a window's thread has, as single-threaded
// apartment; another thread may have chosen the multithreaded one, which
// serves as well).
class ComOnThisThread {
 public:
  ComOnThisThread()
      : m_Started(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComOnThisThread() {
    if (m_Started) CoUninitialize();
  }
  ComOnThisThread(const ComOnThisThread&) = delete;
  ComOnThisThread& operator=(const ComOnThisThread&) = delete;

 private:
  bool m_Started;
};

// The first frame of the PNG in the bytes, as the Windows Imaging
// Component's PNG decoder reads it, or null.
ComPtr<IWICBitmapFrameDecode> firstPngFrame(IWICImagingFactory& factory,
                                            const std::vector<unsigned char>& bytes) {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  // The stream only reads the bytes; it takes a non-const pointer all the same.
  auto* data = const_cast<BYTE*>(bytes.data());
  if (FAILED(factory.CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory.CreateDecoder(GUID_ContainerFormatPng, nullptr, &decoder)) ||
      FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, &frame)))
    return nullptr;
  return frame;
}

// WIC gives blue, green, red, alpha (its most widely converted format);
// the picture keeps red first.
void swapRedAndBlue(std::vector<unsigned char>& pixels) {
  for (std::size_t i = 0; i + 2 < pixels.size(); i += kBytesPerPixel) std::swap(pixels[i], pixels[i + 2]);
}

std::optional<RgbaImage> decodeWithWic(const std::vector<unsigned char>& bytes) {
  const ComOnThisThread com;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(
          CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return std::nullopt;
  const ComPtr<IWICBitmapFrameDecode> frame = firstPngFrame(*factory.Get(), bytes);
  UINT width = 0, height = 0;
  if (!frame || FAILED(frame->GetSize(&width, &height)) || !sizeIsAllowed(width, height)) return std::nullopt;
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.Get(), &converted)))
    return std::nullopt;
  RgbaImage image{width, height, std::vector<unsigned char>(std::size_t{width} * height * kBytesPerPixel)};
  const auto stride = static_cast<UINT>(width * kBytesPerPixel);
  if (FAILED(converted->CopyPixels(nullptr, stride, static_cast<UINT>(image.rgba.size()), image.rgba.data())))
    return std::nullopt;
  swapRedAndBlue(image.rgba);
  return image;
}

}  // namespace

std::optional<RgbaImage> PngDecoder::decode(const std::vector<unsigned char>& bytes) {
  if (!hasPngSignature(bytes.data(), bytes.size()) || bytes.size() > MAXDWORD) return std::nullopt;
  try {
    return decodeWithWic(bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

#else

namespace {

// libpng's simplified reader; its state goes with this object whatever
// happens (freeing it twice is harmless, and libpng frees it itself when a
// read fails or ends).
class SimplifiedPngRead {
 public:
  SimplifiedPngRead() {
    m_Image.version = PNG_IMAGE_VERSION;
    m_Image.opaque = nullptr;
  }
  ~SimplifiedPngRead() { png_image_free(&m_Image); }
  SimplifiedPngRead(const SimplifiedPngRead&) = delete;
  SimplifiedPngRead& operator=(const SimplifiedPngRead&) = delete;

  std::optional<RgbaImage> decode(const std::vector<unsigned char>& bytes) {
    if (!png_image_begin_read_from_memory(&m_Image, bytes.data(), bytes.size())) return std::nullopt;
    if (!sizeIsAllowed(m_Image.width, m_Image.height)) return std::nullopt;
    // 16-bit samples are taken as they are stored, as Windows' decoder takes
    // them, not as linear light to be converted to sRGB.
    m_Image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    m_Image.format = PNG_FORMAT_RGBA;
    RgbaImage image{m_Image.width, m_Image.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(m_Image))};
    if (!png_image_finish_read(&m_Image, nullptr, image.rgba.data(), 0, nullptr)) return std::nullopt;
    return image;
  }

 private:
  png_image m_Image{};
};

}  // namespace

std::optional<RgbaImage> PngDecoder::decode(const std::vector<unsigned char>& bytes) {
  if (!hasPngSignature(bytes.data(), bytes.size())) return std::nullopt;
  try {
    return SimplifiedPngRead().decode(bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

#endif
