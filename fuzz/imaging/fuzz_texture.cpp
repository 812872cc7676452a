// Texture_To_Bmp24 on any file: error codes only, never a read outside the file, and on
// success a 24-bit bitmap whose sizes agree with its length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "imaging/bmp_format.h"
#include "imaging/file_io.h"
#include "imaging/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx;
  const std::string& dir = fuzz::App_Dir_For_Fuzz();
  St.Tmp_Tex_File = dir + "/Temp/$Tex$.bmp";
  static uint8_t pal[1024];
  for (int i = 0; i < 1024; ++i) pal[i] = static_cast<uint8_t>(i * 7);
  const std::string src = dir + "/src.bin", dest = dir + "/Temp/dest.bmp";
  ::unlink(dest.c_str());
  if (!fuzz::Write_Bytes(src, data, size)) return 0;
  std::string description = "unchanged";
  int16_t err = -1;
  Texture_To_Bmp24(src, pal, dest, description, err);
  Mapped_File out;
  const bool written = out.Open(dest);
  if (err != Texture_Ok) {
    if ((err != Texture_Refused && err != Texture_Too_Short) || written || description != "unchanged") std::abort();
    return 0;
  }
  T_Bmp_File_Header fh;
  T_Bmp_Info_Header ih;
  if (!written || !Bmp_Headers_Read(out.Bytes(), fh, ih) || ih.biBitCount != 24 || description.empty() ||
      description == "unchanged")
    std::abort();
  // A plain 24-bit file is copied as it is; everything else is built with exact sizes.
  const bool copied = description.rfind("Bmp 24 Bits", 0) == 0;
  if (copied ? (out.Size() != size || std::memcmp(out.Bytes().data(), data, size) != 0) : fh.bfSize != out.Size())
    std::abort();
  if (File_Exists(St.Tmp_Tex_File)) std::abort();  // the work file never stays
  return 0;
}
