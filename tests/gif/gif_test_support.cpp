/*
 * Supplies the GIF tests with a temporary folder, a way to catch library errors, shell tools run
 * as referees, and GIF bytes that are built, loaded, re-chunked or rendered through TGIFImage.
 * EncodeIndexedGIF builds a one-frame image over a global colour map and saves it to bytes.
 * LoadGIF loads bytes while a handler appends each warning to the returned LoadedGIF.
 * RechunkImageData works on the raw bytes in between, walking the GIF block layout.
 * DecodeWithImageMagick runs RunTool twice, once for the geometry and once for raw RGBA.
 */
#include "gif_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pictavo::test {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gif_test_XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of pattern; it
  // returns null when it cannot create the folder.
  char* made = mkdtemp(pattern.data());
  if (!made) throw std::runtime_error("cannot create a scratch folder");
  dir_ = made;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a removal that fails is ignored.
  std::filesystem::remove_all(dir_, ignored);
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    // Only plat::Exception is caught; any other exception reaches the test.
    action();
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return {};
}

std::string RunTool(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    // A non-fatal failure, so the caller goes on with empty output.
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the command's termination status; anything but 0 fails the check, but the output
  // read so far is still returned.
  int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

RgbImage DecodeWithImageMagick(const std::string& path) {
  RgbImage image;
  // The [0] suffix selects the first frame; %X %Y are its page offsets, read into left and top.
  std::istringstream geometry(RunTool("identify -format '%w %h %X %Y\\n' '" + path + "[0]'"));
  geometry >> image.width >> image.height >> image.left >> image.top;
  std::string rgba = RunTool("convert '" + path + "[0]' -depth 8 rgba:-");
  // i + 3 < size drops a trailing partial pixel: 10 bytes give pixels at 0 and 4, and bytes 8 and
  // 9 are ignored.
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    image.rgb.insert(image.rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    image.alpha.push_back(uint8_t(rgba[i + 3]));
  }
  return image;
}

std::vector<plat::TColor> DistinctColours(int n) {
  std::vector<plat::TColor> colours;
  for (int i = 0; i < n; ++i)
    colours.push_back(plat::RGB(uint8_t(i * 37 + 11), uint8_t(255 - i), uint8_t(i * 91 + 5)));
  return colours;
}

std::vector<uint8_t> EncodeIndexedGIF(const std::vector<uint8_t>& pixels, int width, int height,
                                      const std::vector<plat::TColor>& colours, bool interlaced,
                                      uint8_t compression) {
  TGIFImage image;
  image.CompressionMethod = compression;
  for (plat::TColor c : colours) image.GlobalColorMap().AppendColor(c);
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetBounds(0, 0, width, height);
  // pixels must hold at most width * height bytes; when it is empty, the copy is skipped.
  if (!pixels.empty()) std::copy(pixels.begin(), pixels.end(), frame->MutablePixelData().begin());
  frame->SetInterlaced(interlaced);
  image.AddFrame(std::move(frame));
  plat::TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

bool LoadedGIF::HasWarning(const std::string& text) const {
  // Matches a whole message exactly, not a substring.
  return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

LoadedGIF LoadGIF(const std::vector<uint8_t>& bytes) {
  LoadedGIF loaded;
  loaded.image->WarningHandler = [&warnings = loaded.warnings](const void*, int,
                                                               const std::string& message) {
    warnings.push_back(message);
  };
  plat::TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  loaded.image->LoadFromStream(stream);
  return loaded;
}

std::vector<uint8_t> RechunkImageData(const std::vector<uint8_t>& gif, int size) {
  // The first 13 bytes are the GIF signature, version and logical screen descriptor.
  std::vector<uint8_t> out(gif.begin(), gif.begin() + 13);
  size_t pos = 13;
  auto copy = [&](size_t n) {
    out.insert(out.end(), gif.begin() + pos, gif.begin() + pos + n);
    pos += n;
  };
  // Bit 7 flags a colour table, and the low 3 bits N give 2^(N+1) entries of 3 bytes. For example,
  // flags 0x87 give 3 << 8 = 768 bytes, and flags 0x07 give 0.
  auto table_size = [](uint8_t flags) { return flags & 0x80 ? size_t(3) << ((flags & 7) + 1) : 0; };
  pos = 13;
  // Byte 10 is the screen descriptor's packed field; the global table, if any, follows the header.
  copy(table_size(gif[10]));
  // Each sub-block is a length byte and its data, and a zero length ends the chain. Without
  // rechunk the chain is copied as it is. With rechunk the data is gathered and cut again: 300
  // bytes at size 100 become three blocks of 100. The zero terminator is copied last.
  auto sub_blocks = [&](bool rechunk) {
    std::vector<uint8_t> data;
    while (gif[pos] != 0) {
      size_t n = gif[pos];
      if (!rechunk) {
        copy(n + 1);
        continue;
      }
      data.insert(data.end(), gif.begin() + pos + 1, gif.begin() + pos + 1 + n);
      pos += n + 1;
    }
    // size must be 1 to 255: 0 never advances, and larger values do not fit the length byte.
    for (size_t i = 0; i < data.size(); i += size_t(size)) {
      size_t n = std::min(data.size() - i, size_t(size));
      out.push_back(uint8_t(n));
      out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    copy(1);
  };
  while (pos < gif.size() && gif[pos] != ';') {
    if (gif[pos] == '!') {
      // An extension is its '!' introducer and label byte, then sub-blocks kept verbatim.
      copy(2);
      sub_blocks(false);
    } else {
      // Otherwise this is a 10-byte image descriptor whose last byte holds the local table flag.
      // The byte copied after the table is the LZW minimum code size that precedes the data.
      uint8_t flags = gif[pos + 9];
      copy(10);
      copy(table_size(flags));
      copy(1);
      sub_blocks(true);
    }
  }
  // The trailer is appended even when the input ended without one.
  out.push_back(';');
  return out;
}

std::vector<uint8_t> RenderedRgb(TGIFImage& image) {
  const plat::TBitmap* bitmap = image.RenderedBitmap();
  std::vector<uint8_t> rgb;
  // A missing rendered bitmap yields an empty vector.
  if (!bitmap) return rgb;
  for (int y = 0; y < bitmap->Height(); ++y)
    for (int x = 0; x < bitmap->Width(); ++x) {
      plat::TColor c = bitmap->PixelColor(x, y);
      rgb.insert(rgb.end(), {plat::GetRValue(c), plat::GetGValue(c), plat::GetBValue(c)});
    }
  return rgb;
}

}  // namespace pictavo::test
