// Writing TIFF pages: tiffinfo must find each file clean, libtiff must decode our pixels, and
// the metadata must show where the format puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "control/formats/tiff/tif_pages.h"
#include "tiff/tiff_helpers.h"

namespace velmora_test {
namespace {

using plat::TPixelFormat;

// Builds a palette of evenly spaced greys from 0 up to 255, or from 255 down to 0 when reversed,
// using integer division; for example, 5 entries give 0, 63, 127, 191 and 255 (255 * 1 / 4 = 63).
plat::TColorTable Greys(int entries, bool reversed) {
  plat::TColorTable p(entries);
  for (int i = 0; i < entries; ++i) {
    uint8_t g = static_cast<uint8_t>(255 * (reversed ? entries - 1 - i : i) / (entries - 1));
    p[i] = {g, g, g, 0};
  }
  return p;
}

// Each channel is a simple function of the index, cast to uint8_t so it wraps modulo 256; for
// example, entry 7 gets red 259, which becomes 3.
plat::TColorTable Colours(int entries) {
  plat::TColorTable p(entries);
  for (int i = 0; i < entries; ++i)
    p[i] = {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 11),
            static_cast<uint8_t>(i * 91), 0};
  return p;
}

// A picture of 45 x 19 pixels using every index of its palette (or many colours at 24 bits).
plat::TBitmap Picture(TPixelFormat format, const plat::TColorTable& palette) {
  // The 1-bit and 4-bit cases only OR bits into each row, so they depend on the bitmap's scanlines
  // starting out zeroed.
  plat::TBitmap bmp(45, 19, format);
  if (!palette.empty()) bmp.SetColorTable(palette);
  for (int y = 0; y < 19; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < 45; ++x) {
      // A pattern that changes both across and down the picture; for example, x = 7 and y = 2 give
      // (21 + 10) ^ 1 = 30.
      int v = (x * 3 + y * 5) ^ (x / 7);
      switch (format) {
        case TPixelFormat::pf1bit:
          // Bits are packed most significant first, so x = 0 is bit 0x80 of byte 0; a pixel is
          // index 1 when v / 3 is odd, so v = 30 gives index 0.
          if ((v / 3) & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
          break;
        case TPixelFormat::pf4bit:
          // An even x goes in the high nibble. The index v & 15 ranges over 0 to 15 whatever the
          // palette size, so with Greys(5) an index such as 14 lies past the palette.
          row[x / 2] |= static_cast<uint8_t>((v & 15) << ((x & 1) ? 0 : 4));
          break;
        case TPixelFormat::pf8bit:
          // The modulo keeps each index inside the palette; for example, with Colours(5), v = 30
          // gives index 0.
          row[x] = static_cast<uint8_t>(v % palette.size());
          break;
        default:
          // Each 24-bit pixel takes three bytes per x, and each channel wraps modulo 256.
          row[3 * x] = static_cast<uint8_t>(v * 3);
          row[3 * x + 1] = static_cast<uint8_t>(y * 13);
          row[3 * x + 2] = static_cast<uint8_t>(x * 5);
      }
    }
  }
  return bmp;
}

// One row of the write table: the source format and palette, and what tiffinfo should report for
// an uncompressed page.
struct WriteCase {
  const char* name;
  TPixelFormat format;
  plat::TColorTable palette;
  // This is an index into photometricNames below: 0 is min-is-white, 1 is min-is-black, 2 is RGB
  // and 3 is palette.
  int photometric;  // expected for Compression 1
  // The expected Bits/Sample; the red/blue 1-bit case expects 4, because it is stored as a
  // palette.
  int bits;
};

const plat::TColorTable kBlackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
const plat::TColorTable kWhiteBlack = {{255, 255, 255, 0}, {0, 0, 0, 0}};
// Two colours that are not greys, so the bilevel photometric forms cannot express them.
const plat::TColorTable kRedBlue = {{0, 0, 255, 0}, {255, 0, 0, 0}};

// Writes every case with no compression, with PackBits and with Group 4, then checks tiffinfo's
// report, libtiff's decoded pixels and this code's own decode against the source bitmap.
TEST(TiffWriter, WriteTableIsCleanAndLibtiffDecodesOurPixels) {
  ScratchDir dir;
  const WriteCase cases[] = {
      {"1-bit black/white", TPixelFormat::pf1bit, kBlackWhite, 1, 1},
      {"1-bit white/black", TPixelFormat::pf1bit, kWhiteBlack, 0, 1},
      {"1-bit red/blue", TPixelFormat::pf1bit, kRedBlue, 3, 4},
      {"4-bit grey", TPixelFormat::pf4bit, Greys(16, false), 1, 4},
      {"4-bit reversed grey", TPixelFormat::pf4bit, Greys(16, true), 1, 4},
      {"2-bit grey", TPixelFormat::pf4bit, Greys(4, false), 1, 4},
      // Levels 63, 127 and 191 lie between the sixteen a 4-bit grey sample stands for.
      {"4-bit five greys", TPixelFormat::pf4bit, Greys(5, false), 3, 4},
      {"4-bit colour", TPixelFormat::pf4bit, Colours(16), 3, 4},
      {"8-bit grey ramp", TPixelFormat::pf8bit, Greys(256, false), 1, 8},
      {"8-bit reversed grey", TPixelFormat::pf8bit, Greys(256, true), 1, 8},
      {"8-bit colour", TPixelFormat::pf8bit, Colours(256), 3, 8},
      {"8-bit five colours", TPixelFormat::pf8bit, Colours(5), 3, 8},
      {"24-bit", TPixelFormat::pf24bit, {}, 2, 8},
  };
  for (const WriteCase& c : cases) {
    plat::TBitmap bmp = Picture(c.format, c.palette);
    // 1 is no compression, 32773 is PackBits and 4 is CCITT Group 4, matching compressionNames
    // below.
    for (uint16_t compression : {1, 32773, 4}) {
      SCOPED_TRACE(std::string(c.name) + " compression " + std::to_string(compression));
      pictavo::TTIFImage page;
      page.Compression = compression;
      page.XDPI = 300;
      page.YDPI = 150;
      page.Assign(bmp);
      const std::string file = dir.File("out.tif");
      page.SaveToFile(file);

      // The stderr redirect comes first and stdout is then discarded, so only warnings and errors
      // from reading every strip are captured; empty output means a clean file.
      EXPECT_EQ(Capture("tiffinfo -D '" + file + "' 2>&1 >/dev/null"), "");
      const std::string info = Capture("tiffinfo '" + file + "' 2>&1");
      // Only 1-bit pages whose palette is black/white or white/black count as bilevel.
      const bool bilevel = c.format == TPixelFormat::pf1bit && c.photometric < 2;
      // Group 4 is expected only for bilevel pages; any other page asked for Group 4 must come out
      // uncompressed.
      const int expectedCompression = compression == 4 && !bilevel ? 1 : compression;
      // With Group 4 the photometric is expected to flip; for example, black/white (1,
      // min-is-black) is reported as 0, min-is-white.
      const int photometric = bilevel && compression == 4 ? 1 - c.photometric : c.photometric;
      EXPECT_NE(info.find("Bits/Sample: " + std::to_string(c.bits)), std::string::npos) << info;
      EXPECT_NE(info.find("Resolution: 300, 150 pixels/inch"), std::string::npos) << info;
      const char* photometricNames[] = {"min-is-white", "min-is-black", "RGB color",
                                        "palette color"};
      EXPECT_NE(info.find(photometricNames[photometric]), std::string::npos) << info;
      const char* compressionNames[] = {"None", "PackBits", "CCITT Group 4"};
      // Maps 1 to None, 4 to CCITT Group 4 and anything else (32773) to PackBits.
      EXPECT_NE(info.find(std::string("Compression Scheme: ") +
                          compressionNames[expectedCompression == 1   ? 0
                                           : expectedCompression == 4 ? 2
                                                                      : 1]),
                std::string::npos)
          << info;

      // tiffcp removes the compression and tiff2rgba decodes through libtiff, giving a reference
      // that does not depend on this code's reader.
      ASSERT_TRUE(Shell(dir, "tiffcp -c none out.tif plain.tif && tiff2rgba plain.tif ref.tif"));
      ExpectSamePixels(bmp, ReadWithImageMagick(dir, dir.File("ref.tif")));
      ExpectSamePixels(bmp, ReadWithImageMagick(dir, dir.File("ref.tif")));
      // The page is also read back through this code's own decoder, and its colours are compared
      // pixel by pixel.
      pictavo::TBMPImage back = DecodeTiff(file);
      for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
          ASSERT_EQ(back.PixelColor(x, y), bmp.PixelColor(x, y)) << x << "," << y;
    }
  }
}

// A 24-bit page takes the bitmap's rows without copying them: what it writes and what it
// decodes stay the pixels it was given, also after the bitmap changes.
TEST(TiffWriter, ColourPageKeepsThePixelsItWasGivenAfterTheBitmapChanges) {
  // A second bitmap with the same pattern; it is never modified, so it stays the reference.
  ScratchDir dir;
  const plat::TBitmap given = Picture(TPixelFormat::pf24bit, {});
  for (uint16_t compression : {1, 32773}) {
    SCOPED_TRACE(compression);
    plat::TBitmap bmp = Picture(TPixelFormat::pf24bit, {});
    pictavo::TTIFImage page;
    page.Compression = compression;
    page.Assign(bmp);
    // Overwrites every pixel of the source after Assign, so any rows the page shares with it would
    // show green.
    bmp.FillRect({0, 0, bmp.Width(), bmp.Height()}, 0x00FF00);
    pictavo::TBMPImage decoded;
    // The page is decoded back without going through a file, and must still give the original
    // pattern.
    page.AssignTo(decoded);
    ASSERT_EQ(decoded.Width(), given.Width());
    for (int y = 0; y < given.Height(); ++y)
      for (int x = 0; x < given.Width(); ++x)
        ASSERT_EQ(decoded.PixelColor(x, y), given.PixelColor(x, y)) << x << "," << y;
    page.SaveToFile(dir.File("out.tif"));
    ASSERT_TRUE(Shell(dir, "tiffcp -c none out.tif plain.tif && tiff2rgba plain.tif ref.tif"));
    ExpectSamePixels(given, ReadWithImageMagick(dir, dir.File("ref.tif")));
  }
}

// A 2-colour palette that is not grey is written with 4 bits per sample, so the colour map has 3 *
// 16 = 48 SHORT values.
TEST(TiffWriter, TwoColourPaletteBecomesSixteenEntryColorMap) {
  ScratchDir dir;
  pictavo::TTIFImage page;
  page.Assign(Picture(TPixelFormat::pf1bit, kRedBlue));
  page.SaveToFile(dir.File("p.tif"));
  const std::string dump = Capture("tiffdump '" + dir.File("p.tif") + "'");
  EXPECT_NE(dump.find("Colormap (320) SHORT (3) 48<"), std::string::npos) << dump;
  EXPECT_NE(dump.find("BitsPerSample (258) SHORT (3) 1<4>"), std::string::npos) << dump;
}

// A 5-entry palette at 8 bits still gets a full colour map of 3 * 256 = 768 SHORT values.
TEST(TiffWriter, ShortEightBitPaletteFillsAllTwoHundredFiftySixEntries) {
  ScratchDir dir;
  pictavo::TTIFImage page;
  page.Assign(Picture(TPixelFormat::pf8bit, Colours(5)));
  page.SaveToFile(dir.File("p.tif"));
  const std::string dump = Capture("tiffdump '" + dir.File("p.tif") + "'");
  EXPECT_NE(dump.find("Colormap (320) SHORT (3) 768<"), std::string::npos) << dump;
  EXPECT_NE(dump.find("BitsPerSample (258) SHORT (3) 1<8>"), std::string::npos) << dump;
}

// Sets EXIF tags and IPTC file info, saves the page, and checks with tiffdump, exiftool and this
// code's own loader where each item lands in the file.
TEST(TiffWriter, MetadataLandsInExifSubIfdIptcAndCopyright) {
  ScratchDir dir;
  pictavo::TTIFImage page;
  page.Assign(Picture(TPixelFormat::pf24bit, {}));
  ASSERT_TRUE(page.Exif.SetAttribute("Copyright", u"ABCD"));
  ASSERT_TRUE(page.Exif.SetAttribute("Make", u"Velmora camera"));
  ASSERT_TRUE(page.Exif.SetAttribute("DateTime", u"2024:05:06 07:08:09"));
  ASSERT_TRUE(page.Exif.SetAttribute("ExposureTime", u"1/250"));
  page.FileInfo.Caption = "A caption";
  page.FileInfo.Keywords = {"one", "two"};
  page.FileInfo.ImageURL = "http://example.com/x";
  page.FileInfo.CopyrightFlag = true;
  page.FileInfo.HasFileInfo = true;
  const std::string file = dir.File("meta.tif");
  page.SaveToFile(file);

  EXPECT_EQ(Capture("tiffinfo -D '" + file + "' 2>&1 >/dev/null"), "");
  const std::string dump = Capture("tiffdump '" + file + "'");
  // ASCII counts include the closing NUL: "ABCD" is 4 + 1 = 5.
  EXPECT_NE(dump.find("Copyright (33432) ASCII (2) 5<ABCD\\0>"), std::string::npos) << dump;
  // The 19-character EXIF date plus its NUL gives a count of 20.
  EXPECT_NE(dump.find("DateTime (306) ASCII (2) 20<"), std::string::npos) << dump;
  // A date text of another length (as read from some file) keeps its own length.
  page.Exif.Tags.push_back("Artist=Jo");
  for (std::string& line : page.Exif.Tags)
    if (line.rfind("DateTime=", 0) == 0) line = "DateTime=2024:05:06";
  page.SaveToFile(file);
  const std::string again = Capture("tiffdump '" + file + "'");
  EXPECT_NE(again.find("Artist (315) ASCII (2) 3<Jo\\0>"), std::string::npos) << again;
  // The shorter date keeps its own length: 10 characters plus NUL gives 11.
  EXPECT_NE(again.find("DateTime (306) ASCII (2) 11<2024:05:06\\0>"), std::string::npos) << again;
  // Tag 34665 points to the EXIF sub-IFD, where ExposureTime is expected.
  EXPECT_NE(dump.find("34665 (0x8769) LONG (4) 1<"), std::string::npos) << dump;
  // Tag 33723 holds the IPTC datasets and nothing else (not the URL and copyright blocks).
  const uint64_t iptcBytes = page.FileInfo.ToSegment().Block(0).DataSize();
  // Tag 33723 is counted in LONGs, so the byte size is rounded up to whole 4-byte units; for
  // example, 45 bytes give 12.
  EXPECT_NE(dump.find("33723 (0x83bb) LONG (4) " + std::to_string((iptcBytes + 3) / 4) + "<"),
            std::string::npos)
      << dump;

  const std::string tags = Capture(
      "exiftool -s -s -s -Copyright -Make -ExposureTime -Caption-Abstract -Keywords -URL '" + file +
      "'");
  // exiftool prints one value per line in the order the tags were requested, and joins the
  // keywords with ", ".
  EXPECT_EQ(tags, "ABCD\nVelmora camera\n1/250\nA caption\none, two\nhttp://example.com/x\n")
      << tags;

  pictavo::TTIFImage back;
  back.LoadFromFile(file);
  EXPECT_EQ(back.FileInfo.Caption, "A caption");
  EXPECT_EQ(back.FileInfo.ImageURL, "http://example.com/x");
  EXPECT_TRUE(back.FileInfo.HasFileInfo);
  EXPECT_EQ(back.Exif.Value("Copyright"), "ABCD");
  EXPECT_EQ(back.Exif.Value("ExposureTime"), "1/250");
  // The layout tags of the file stay readable, as the file has them.
  EXPECT_EQ(back.Exif.Value("Compression"), "1");
  EXPECT_EQ(back.Exif.Value("ImageWidth"), "45");
}

// Indices past a short palette show black, in every reader; a missing colour table is no grey
// ramp, so the page is written as a (black) palette, not as greys invented from memory.
TEST(TiffWriter, GreyLookupsStayInsideAShortOrMissingPalette) {
  ScratchDir dir;
  struct PaletteCase {
    const char* name;
    plat::TColorTable palette;
    const char* photometric;
  };
  const PaletteCase cases[] = {
      {"five greys", Greys(5, false), "min-is-black"},
      {"no colour table", {}, "palette color"},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 8-bit indices here are x * 6 + y and reach up to 39 * 6 + 8 = 242, far past a 5-entry
    // palette.
    plat::TBitmap bmp(40, 9, TPixelFormat::pf8bit);
    bmp.SetColorTable(c.palette);
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(x * 6 + y);
    pictavo::TTIFImage page;
    page.Assign(bmp);
    const std::string file = dir.File("p.tif");
    page.SaveToFile(file);
    EXPECT_NE(Capture("tiffinfo '" + file + "' 2>&1").find(c.photometric), std::string::npos);
    ASSERT_TRUE(Shell(dir, "tiff2rgba p.tif ref.tif"));
    const RgbaImage theirs = ReadWithImageMagick(dir, dir.File("ref.tif"));
    const pictavo::TBMPImage back = DecodeTiff(file);
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) {
        const size_t index = bmp.ScanLine(y)[x];
        // Indices past the palette, or every index when the palette is empty, are expected to show
        // as black.
        const uint8_t level = index < c.palette.size() ? c.palette[index].rgbRed : 0;
        // The first and third channels from libtiff must both equal the grey level.
        ASSERT_EQ(theirs.At(x, y)[0], level) << x << "," << y;
        ASSERT_EQ(theirs.At(x, y)[2], level) << x << "," << y;
        ASSERT_EQ(back.PixelColor(x, y), plat::RGB(level, level, level)) << x << "," << y;
      }
  }
}

// A planar file keeps its layout tags readable in the EXIF store, and saving it again lays the
// pixels out as this writer does (chunky), whatever the store says.
TEST(TiffWriter, LayoutTagsStayReadableAndTheWriterTakesLayoutFromTheImage) {
  ScratchDir dir;
  WriteSources(dir);
  // ImageMagick's plane interlace writes PlanarConfiguration 2, which the next check confirms
  // through tiffinfo.
  ASSERT_TRUE(Shell(dir, "convert colour.ppm -depth 8 -interlace plane -compress none in.tif"));
  ASSERT_NE(Capture("tiffinfo '" + dir.File("in.tif") + "'").find("separate image planes"),
            std::string::npos);
  pictavo::TTIFImage loaded;
  loaded.LoadFromFile(dir.File("in.tif"));
  EXPECT_EQ(loaded.Exif.Value("PlanarConfiguration"), "2");
  EXPECT_EQ(loaded.Exif.Value("SamplesPerPixel"), "3");
  EXPECT_EQ(loaded.Exif.Value("ImageWidth"), "47");
  pictavo::TBMPImage pixels;
  pixels.Assign(loaded);

  pictavo::TTIFImage page;
  page.Assign(pixels);
  // The copied EXIF store still says planar, yet the saved file must come out single-plane,
  // because the writer follows the pixels.
  page.Exif.CopyFrom(loaded.Exif);
  const std::string file = dir.File("out.tif");
  page.SaveToFile(file);
  EXPECT_EQ(Capture("tiffinfo -D '" + file + "' 2>&1 >/dev/null"), "");
  EXPECT_NE(Capture("tiffinfo '" + file + "'").find("single image plane"), std::string::npos);
  // This code's decode of its own output is compared with ImageMagick's reading of the planar
  // input.
  ExpectSamePixels(DecodeTiff(file), ReadWithImageMagick(dir, dir.File("in.tif")));
}

// Pages go straight into their destination: into a stream that already holds other bytes, the
// file lands from the stream's position on with its offsets counted from its own first byte,
// byte for byte the file that SaveToFile writes, and the bytes around it stay.
TEST(TiffWriter, PagesWrittenIntoAFilledStreamAreTheFileItself) {
  ScratchDir dir;
  pictavo::TTIFImage grey, colour;
  grey.Compression = 32773;
  grey.Assign(Picture(TPixelFormat::pf8bit, Greys(256, false)));
  colour.Assign(Picture(TPixelFormat::pf24bit, {}));
  pictavo::TTIFList pages;
  pages.InsertPage(std::make_unique<pictavo::TTIFImage>(), 0);
  pages.PageAt(1)->Assign(Picture(TPixelFormat::pf1bit, kBlackWhite));
  pages.InsertPage(std::make_unique<pictavo::TTIFImage>(), 0);
  pages.PageAt(2)->Assign(Picture(TPixelFormat::pf4bit, Colours(16)));
  struct Case {
    const char* name;
    // Writes the whole TIFF (one page or a list) into the given stream.
    std::function<void(plat::TStream&)> save;
    int pages;
  };
  const Case cases[] = {
      {"8-bit PackBits page", [&](plat::TStream& s) { grey.SaveToStream(s); }, 1},
      {"24-bit page", [&](plat::TStream& s) { colour.SaveToStream(s); }, 1},
      {"two-page list", [&](plat::TStream& s) { pictavo::SaveTIFListToStream(pages, s); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference bytes come from writing the file on its own.
    plat::WriteFileReplacing(dir.File("alone.tif"), c.save);
    const std::vector<uint8_t> alone = ReadBytes(dir.File("alone.tif"));
    EXPECT_EQ(Capture("tiffinfo -D '" + dir.File("alone.tif") + "' 2>&1 >/dev/null"), "");
    EXPECT_EQ(Capture("tiffinfo '" + dir.File("alone.tif") + "' | grep -c 'TIFF Directory'"),
              std::to_string(c.pages) + "\n");

    // 37 marker bytes go before the file and 500 spare bytes after it, so the write fits inside
    // the existing buffer.
    const std::vector<uint8_t> before(37, 0xAB), after(alone.size() + 500, 0xCD);
    std::vector<uint8_t> filled = before;
    filled.insert(filled.end(), after.begin(), after.end());
    plat::TMemoryStream stream(filled);
    stream.SetPosition(static_cast<int64_t>(before.size()));
    c.save(stream);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // The position must end exactly after the file, with offsets counted from byte 37 rather than
    // from byte 0.
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(before.size() + alone.size()));
    // The stream must not grow, because the file overwrites bytes that already exist.
    ASSERT_EQ(bytes.size(), filled.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), bytes.begin() + 37));
    // Everything after the written file must still hold the 0xCD filler.
    EXPECT_TRUE(std::all_of(bytes.begin() + 37 + static_cast<ptrdiff_t>(alone.size()), bytes.end(),
                            [](uint8_t b) { return b == 0xCD; }));
  }
}

}  // namespace
}  // namespace velmora_test
