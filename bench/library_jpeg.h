#pragma once
// libjpeg-turbo writing rows it is given to a file through stdio, with the settings our JPEG
// writer gives it (the float DCT and the quality asked for): the reference side of JPEG saves.
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace velmora_bench {

// `pixels` holds `height` rows of `width` pixels of `components` bytes each, in `space`.
inline void WriteLibraryJpeg(const uint8_t* pixels, int width, int height, int components,
                             J_COLOR_SPACE space, int quality, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  info.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t row_bytes = size_t(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels) + size_t{info.next_scanline} * row_bytes;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

}  // namespace velmora_bench
