#include "app/PngImageHandler.h"

#include <wx/log.h>
#include <wx/stream.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/PngDecoder.h"

namespace {

// What the stream holds from where it stands to its end.
std::vector<unsigned char> remainingBytes(wxInputStream& stream) {
  std::vector<unsigned char> bytes;
  std::array<unsigned char, 64 * 1024> chunk{};
  while (const std::size_t read = stream.Read(chunk.data(), chunk.size()).LastRead())
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
  return bytes;
}

// The decoded pixels into the image: red, green and blue into its data,
// alpha into its alpha channel.
void fillImage(wxImage& image, const RgbaImage& pixels) {
  image.Create(static_cast<int>(pixels.width), static_cast<int>(pixels.height), false);
  image.SetAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  const std::size_t count = std::size_t{pixels.width} * pixels.height;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* pixel = &pixels.rgba[i * 4];
    std::copy(pixel, pixel + 3, rgb + i * 3);
    alpha[i] = pixel[3];
  }
}

}  // namespace

PngImageHandler::PngImageHandler() {
  // As wx's own PNG handler names itself (see install()).
  m_name = "PNG file";
  m_extension = "png";
  m_type = wxBITMAP_TYPE_PNG;
  m_mime = "image/png";
}

void PngImageHandler::install() {
  if (wxImageHandler* installed = wxImage::FindHandler(wxBITMAP_TYPE_PNG))
    wxImage::RemoveHandler(installed->GetName());
  // wxImage owns its handlers and deletes them when the toolkit ends.
  wxImage::AddHandler(new PngImageHandler);
}

bool PngImageHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int /*index*/) {
  image->Destroy();
  const std::optional<RgbaImage> pixels = PngDecoder::decode(remainingBytes(stream));
  if (!pixels) {
    // As wx's own handlers do; a caller that shows its own message uses wxLogNull.
    if (verbose) wxLogError("The PNG image could not be read: the file is damaged or not a PNG file.");
    return false;
  }
  fillImage(*image, *pixels);
  return true;
}

bool PngImageHandler::DoCanRead(wxInputStream& stream) {
  std::array<unsigned char, 8> start{};
  stream.Read(start.data(), start.size());
  return PngDecoder::hasPngSignature(start.data(), stream.LastRead());
}
