/*
 * Builds a new PDF from a list of page images. Pages are compressed as JPEG or CCITT Group 4 data
 * and given a size in points from their pixel size and resolution. They are kept in a TImageList
 * at a 1-based position. Saving writes the catalog as object 1, the page tree as object 2 and four
 * objects per page from object 3 on, recording each object's offset as TPdfText grows. A
 * cross-reference table and a trailer built from those offsets close the file.
 */
#include "control/formats/pdf/pdf_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "control/formats/bmp/bmpimage.h"
#include "control/formats/jpeg/jpeg_image.h"
#include "control/formats/pdf/pdf_objects.h"
#include "control/formats/support/icutils.h"
#include "control/formats/tiff/ccitt.h"
#include "platform/base/streams.h"
#include "platform/graphics/resolution.h"

namespace pictavo {

namespace {

// A point is 1/72 inch, so a metre holds 72 / 0.0254 points.
constexpr long double kPointsPerMetre = 2834.645669L;

// Points for a side of the given pixels at the resolution (pixels per metre), rounded half up.
// A resolution that gives no physical size counts as none: a point a pixel. A side never shrinks
// below one point, which a small image at a high resolution would otherwise get.
uint32_t PointsOf(uint32_t pixels, int32_t pels_per_metre) {
  if (!plat::GivesPhysicalSize(pels_per_metre)) return std::max<uint32_t>(pixels, 1);
  const long double r = pels_per_metre;
  // Adding half the resolution before dividing rounds half up: 300 pixels at 11811 pixels per
  // metre give about 72.0001 plus 0.5, truncated to 72 points.
  const long double points = std::trunc((r * 0.5L + pixels * kPointsPerMetre) / r);
  return std::max<uint32_t>(static_cast<uint32_t>(points), 1);
}

struct TNewDocument {
  explicit TNewDocument(const TImageList& pages) : pages(pages), out(0) {}

  void Write() {
    const int n = pages.Count();
    // One entry each for object 0, the catalog and the page tree, plus four per page, indexed by
    // object number: two pages need 11 entries.
    offsets.assign(4 * static_cast<size_t>(n) + 3, 0);
    out.Line("%PDF-1.3");
    offsets[1] = out.Offset();
    out.Line("1 0 obj");
    out.Line("<<");
    out.Line("/Type /Catalog");
    out.Line("/Pages 2 0 R >>");
    out.Line("endobj");
    WritePageTree();
    for (int k = 1; k <= n; ++k) {
      // Page k uses objects 4k-1 to 4k+2, so page 1 takes 3 to 6 and page 2 takes 7 to 10, all
      // with the page tree, object 2, as parent.
      const TPageNumbers numbers{4 * k - 1, 2, "/Im" + std::to_string(k)};
      const auto written = WritePageObjects(out, *pages.Items(k), numbers);
      std::copy(written.begin(), written.end(), offsets.begin() + numbers.first);
    }
    WriteXrefAndTrailer();
  }

  void WritePageTree() {
    offsets[2] = out.Offset();
    out.Line("2 0 obj");
    out.Line("<<");
    out.Line("/Type /Pages");
    std::string kids = "/Kids [";
    // Each /Kids reference names a page's first object, 3, 7, 11 and so on.
    for (int k = 1; k <= pages.Count(); ++k) kids += std::to_string(4 * k - 1) + " 0 R ";
    out.Line(kids + "]");
    out.Line("/Count " + std::to_string(pages.Count()));
    out.Line(">>");
    out.Line("endobj");
  }

  void WriteXrefAndTrailer() {
    const int64_t xref = out.Offset();
    const std::string size = std::to_string(offsets.size());
    out.Line("xref");
    out.Line("0 " + size);
    out.Line(kFreeHeadEntry);
    // Every object is in use and has generation 0.
    for (size_t number = 1; number < offsets.size(); ++number)
      out.Line(XrefEntry(offsets[number], 0));
    out.Line("trailer");
    out.Line("<< ");
    out.Line("/Size " + size);
    out.Line("/Root 1 0 R");
    out.Line(">> ");
    out.Line("startxref");
    out.Line(std::to_string(xref));
    out.Line("%%EOF");
  }

  const TImageList& pages;
  TPdfText out;
  std::vector<int64_t> offsets;  // by object number
};

}  // namespace

void TPDFImage::SetPageSize(const TBMPImage& bitmap) {
  PixelWidth = static_cast<uint32_t>(std::max(bitmap.Width(), 0));
  PixelHeight = static_cast<uint32_t>(std::max(bitmap.Height(), 0));
  Width = PointsOf(PixelWidth, bitmap.GetXPelsPerMeter());
  Height = PointsOf(PixelHeight, bitmap.GetYPelsPerMeter());
}

// Position is 1-based; one outside 1 to Count appends, and position 1 puts the page first.
void TImageList::Insert(std::unique_ptr<TPDFImage> page, int position) {
  const bool last = position <= 0 || position > Count();
  const auto at = last ? pages_.end() : pages_.begin() + (position - 1);
  pages_.insert(at, std::move(page));
}

// Pages are numbered from 1; any other number gives null.
const TPDFImage* TImageList::Items(int n) const {
  if (n < 1 || n > Count()) return nullptr;
  return pages_[static_cast<size_t>(n - 1)].get();
}

void TicPDF::AddJPEGPage(const TBMPImage& bitmap, int position, uint8_t quality) {
  RequirePixelsToWrite(bitmap.Width(), bitmap.Height());
  auto page = std::make_unique<TPDFImage>();
  const bool grey = bitmap.IsGrayscalePalette();
  TJPEGImageExtra jpeg;
  jpeg.Assign(static_cast<const plat::TBitmap&>(bitmap));
  // Quality is clamped to 1 to 100, so 0 becomes 1.
  jpeg.Quality = std::clamp<uint8_t>(quality, 1, 100);
  jpeg.SetGrayscale(grey);
  jpeg.JPEGNeeded();
  page->Data = jpeg.CompressedData();
  page->Kind = grey ? pkJPEGGray : pkJPEGColor;
  Insert(std::move(page), bitmap, position);
}

void TicPDF::AddG4Page(const TBMPImage& bitmap, int position) {
  RequirePixelsToWrite(bitmap.Width(), bitmap.Height());
  if (bitmap.PixelFormat() != plat::TPixelFormat::pf1bit)
    throw EPDFError("Group 4 pages need a 1-bit image");
  auto page = std::make_unique<TPDFImage>();
  plat::TMemoryStream encoded;
  EncodeGroup4(bitmap, encoded);
  page->Data = encoded.TakeBytes();
  page->Kind = pkGroup4;
  Insert(std::move(page), bitmap, position);
}

// The size is taken from the bitmap before the page moves into the list.
void TicPDF::Insert(std::unique_ptr<TPDFImage> page, const TBMPImage& bitmap, int position) {
  page->SetPageSize(bitmap);
  pages_.Insert(std::move(page), position);
}

void TicPDF::SaveToStream(plat::TStream& target) const {
  TNewDocument document(pages_);
  document.Write();
  const std::vector<uint8_t>& bytes = document.out.Bytes();
  target.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TicPDF::SaveToFile(const std::string& file_name) const {
  plat::WriteFileReplacing(file_name, [this](plat::TStream& out) { SaveToStream(out); });
}

// Offsets are written as ten zero-padded digits to fill the fixed-width entries of a
// cross-reference table: 1234 becomes 0000001234.
std::string TicPDF::FormatOffset(int64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(offset));
  return text;
}

}  // namespace pictavo
