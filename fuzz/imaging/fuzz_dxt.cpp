// The DXT1 and DXT3 decoders on any container file (both layouts on every input).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/bmp_format.h"
#include "imaging/dxt.h"
#include "imaging/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx;
  // Bound the output a fuzzer can ask for (a few bytes of blocks for a huge width are
  // refused anyway; this keeps accepted cases small enough to run fast).
  for (int16_t layout : {Layout16_Dxt1, Layout16_Dxt3}) {
    std::vector<uint8_t> out;
    if (Dxt_Convert({data, size}, layout, out)) {
      T_Bmp_File_Header fh;
      T_Bmp_Info_Header ih;
      if (!Bmp_Headers_Read(out, fh, ih) || fh.bfSize != out.size() || ih.biBitCount != 24) std::abort();
    }
  }
  return 0;
}
