#pragma once
// The text a racing preset writer gives save `id`: its length varies from save to save, so a
// file holding parts of two saves never reads back as one of them.
#include <string>

namespace vx::test {

inline std::string Racing_Preset_Text(const std::string& id)
{
  std::size_t h = 0;
  for (char c : id) h = h * 31 + static_cast<unsigned char>(c);
  return id + " " + std::string(h % 180 + 1, static_cast<char>('a' + h % 26));
}

} // namespace vx::test
